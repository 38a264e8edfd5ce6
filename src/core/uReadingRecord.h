// One output of the impedance estimator as a plain record, in either mode:
// the points, the fit, the headline, the model and its value, the whole
// reading when precise, and the tones left out and why. The window's chart,
// panel, history and recorder and the command-line writers all read this
// record; none of them takes a title or a text apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "uCompareResult.h"
#include "uComponentReading.h"
#include "uSignalQuality.h"

struct TImpedancePoint {
    double Freq = 0;  // Hz
    double Re = 0;    // ohms
    double Im = 0;    // ohms
};

struct TFitPoint {
    double Freq = 0;  // Hz
    double X = 0;     // the fitted reactance, ohms
};

// How clean the window's signal was: distortion, hum, noise, the clocks'
// offset and the warnings they raise.
using TReadingQuality = TSignalQuality;

// The test level of a reading: the voltage across the part and the current
// through it (see uPartLevel.h).
struct TPartLevel {
    double VRms = 0;  // volts across the part
    double IRms = 0;  // amperes through it
};

struct TReadingRecord {
    TEstimatorMode Mode = TEstimatorMode::Described;
    // Seconds of audio from the first block the estimator took (after its
    // construction) to the end of this window; a front end may stamp its
    // own time instead.
    double Time = 0;
    // The headline: "Lx= 1 mH", "Cx= 10 µF", "Lx, Cx= ?" (described);
    // "Ls= 1.0001 mH", "Zx= ?" (precise).
    std::string Result;
    // 'L' or 'C' with the value in henries or farads; none for a resistor
    // or when no model could be fitted.
    std::optional<char> Model;
    std::optional<double> Value;
    std::vector<TImpedancePoint> Points;  // the tones shown, ascending
    std::vector<TFitPoint> Fit;           // the fit at the shown tones; empty without a fit
    // The whole reading of the precise mode; none in the described mode or
    // when no model could be fitted.
    std::optional<TComponentReading> Component;
    // Tones that carry a tone of the stimulus but show no point: their
    // weight is below a fiftieth of the mean (below the noise), or their
    // value is not finite.
    std::size_t LeftOut = 0;
    std::string LeftOutReason;  // "below the noise", "on the mains hum" (or both) when any was left out
    // The precise window's blocks stepped from one part to another: the
    // reading is of the blocks of one of them alone.
    bool PartChanged = false;
    // The reading against the part's nominal value, when one is given; the
    // front end that has the nominal fills it in.
    std::optional<TCompareResult> Compare;
    // The precise table's windows only.
    std::optional<TReadingQuality> Quality;
    // The voltage across the part and the current through it; none when the
    // output's full-scale volts are not known.
    std::optional<TPartLevel> Level;
};

// The text the records give for points below the noise.
inline constexpr const char* BelowTheNoise = "below the noise";
// The text for tones left out because they share their bin with the mains hum.
inline constexpr const char* OnTheHum = "on the mains hum";
