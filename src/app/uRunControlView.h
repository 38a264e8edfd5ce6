// The window's controls as the run control drives them. The Qt window
// implements this with its widgets; the command-line program with stderr
// and the virtual bench's wiring. Every call comes on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uDataTypes.h"
#include "uFixtureCompensation.h"
#include "uSweepEstimator.h"

// The run modes; Calibration has the component terminals bridged and no
// reference resistor, the others the component in series with it.
enum class TRunMode : std::int32_t {
    Calibration = 0,
    Measurement = 1,  // the ten tones and the component's reading
    Sweep = 2,        // the impedance curve on the sweep's dense tones
};

// The stages of a calibration, in their order.
enum class TCalibrationStage : std::int32_t {
    Offset = 0,     // the inputs' offsets, output silent
    Amplitude = 1,  // the inputs' gains, on one signal
    Tone = 2,       // the inputs' ratio at every tone of the measurement
    Sweep = 3,      // the same at every tone a sweep may have
};

class TRunControlView {
  public:
    virtual ~TRunControlView() = default;

    // The log sink: Ok false marks an error line.
    virtual void AddMessage(const std::string& Text, bool Ok) = 0;

    // The indicator: red while capturing, button face otherwise.
    virtual void SetRunIndicator(bool Running) = 0;
    // The caption of the one Start/Stop button.
    virtual void SetStartCaption(const std::string& Caption) = 0;
    // The run-mode selector and the output and input device lists.
    virtual void SetRunSelectorsEnabled(bool Enabled) = 0;

    // The item index of the run-mode selector: 0 Calibration, 1 Measurement,
    // 2 Sweep.
    virtual std::int32_t GetRunMode() const = 0;
    virtual void SetRunMode(std::int32_t ItemIndex) = 0;
    // Draw the circuit of that mode (the bridge shown and the resistor dotted
    // in Calibration mode; Sweep wires as Measurement). On the virtual bench
    // the wiring follows it.
    virtual void ShowWiring(TRunMode Mode) = 0;
    // A fixture compensation step runs: the clips open, shorted or on the
    // load resistor of LoadOhms. On the virtual bench the clips follow it;
    // ShowWiring(Measurement) puts the part back. Views without a fixture
    // ignore it.
    virtual void ShowCompensationWiring(TCompensationStep Step, long double LoadOhms) {
        (void)Step;
        (void)LoadOhms;
    }

    // The chart's bottom axis, logarithmic or linear, and its title.
    virtual void SetBottomAxis(bool Logarithmic, const std::string& Title) = 0;
    // The title of curve 0 (Re(Z) / channel 0), 1 (Im(Z) / channel 1) or 2
    // (the fit).
    virtual void SetCurveTitle(std::int32_t Curve, const std::string& Title) = 0;
    // Plots one uncorrected calibration block; the result is ignored.
    virtual std::int32_t PlotCalibrData(TDataMatrix& Block) = 0;

    // The calibration's progress for a guide; front ends that show only the
    // log lines ignore it. A stage begins; a stage ended with what it found
    // (one line, e.g. "channel 1 -0.00012, channel 2 0.00034"); the whole
    // calibration ended, Complete when every stage was done (false: aborted
    // or failed).
    virtual void ShowCalibrationStage(TCalibrationStage Stage) { (void)Stage; }
    virtual void ShowCalibrationResult(TCalibrationStage Stage, const std::string& Summary) {
        (void)Stage;
        (void)Summary;
    }
    virtual void ShowCalibrationEnd(bool Complete) { (void)Complete; }

    // A sweep runs: called at its start (no periods, Curve empty) and after
    // every period taken, with the reading at every tone of Plan so far.
    // Front ends without a curve view ignore it.
    virtual void ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve,
                           std::size_t Periods) {
        (void)Plan;
        (void)Curve;
        (void)Periods;
    }

    // The bit depth and sampling rate chosen in their lists; empty when no
    // item is chosen (the chains then keep what they have).
    virtual std::optional<std::uint16_t> GetChosenBits() const = 0;
    virtual std::optional<std::uint32_t> GetChosenSampling() const = 0;
};
