// Loudspeaker small-signal parameters from an impedance curve of a driver in
// free air, by least squares of the electro-mechanical model to the complex
// curve:
//   Z(f) = Re + Zcoil(f) + Res/(1 + jQms(f/fs − fs/f)),
//   Res = Re·Qms/Qes, Qts = Qms·Qes/(Qms + Qes),
// with the voice coil's Zcoil one of the models of uVoiceCoil. The residuals
// are relative (each point's error over its |Z|), real and imaginary parts
// alike, minimised by Levenberg-Marquardt (uCurveLeastSquares). Each coil
// model is fitted and the one of the lowest Bayesian information criterion
// kept. The resonance the fit starts from is found from the curve's shape
// (uResonanceSearch). A curve denser than MaxFitPoints is thinned to that
// many points at even log spacing first.
//
// Each figure's standard uncertainty comes from the fit's covariance, scaled
// by its residual; a residual above MisfitRatio times the curve's own noise
// (uFitMisfit) is a misfit of the model: the uncertainties are raised by its
// correlation and a warning says so.
//
// Vas and BL need a second curve: the same driver with a known added mass on
// its cone (added-mass method) or in a known closed volume (known-volume
// method), and the cone's effective diameter for Sd.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uFitMisfit.h"
#include "uSweepEstimator.h"
#include "uVoiceCoil.h"

struct TSpeakerParameters {
    TFigure Re, Le, Fs, Qms, Qes, Qts, Res;  // ohm, H, Hz, -, -, -, ohm
    TVoiceCoil Coil = TVoiceCoil::Le;        // the voice-coil model kept
    TFigure L2, R2;                          // H, ohm (Le+L2||R2)
    TFigure K, N;                            // ohm·s^n, - (the semi-inductance models)
    TFitQuality Quality;
};

// The most points a fit takes; a denser curve is decimated.
inline constexpr std::size_t MaxFitPoints = 2000;
// Fewest points a fit takes.
inline constexpr std::size_t MinFitPoints = 8;

// Fits Curve (at least MinFitPoints points, ascending, finite, with the
// resonance inside it). On failure returns false with a sentence in Error.
bool FitSpeaker(const std::vector<TSweepPoint>& Curve, TSpeakerParameters& Result, std::string& Error);

// Checks a curve for a fit (enough points, each finite at a rising
// frequency) and thins it to MaxFitPoints; false with Error.
bool CurveForFit(const std::vector<TSweepPoint>& Curve, std::vector<TSweepPoint>& Taken, std::string& Error);

// Air at 20 °C: density (kg/m³) and speed of sound (m/s).
inline constexpr double AirDensity = 1.204;
inline constexpr double SoundSpeed = 343.2;

struct TSpeakerVolume {
    TFigure Vas;                 // m³
    std::optional<TFigure> Bl;   // T·m (with the diameter)
    std::optional<TFigure> Mms;  // kg
    std::optional<TFigure> Cms;  // m/N
    double Sd = 0;               // m², 0 without the diameter
};

// Added-mass method: Loaded is the fit with Mass (kg) on the cone; Diameter
// the cone's effective diameter (m). False with Error when the loaded
// resonance is not below the free one.
bool AddedMassVolume(const TSpeakerParameters& Free, const TSpeakerParameters& Loaded, double Mass,
                     double Diameter, TSpeakerVolume& Result, std::string& Error);
// Known-volume method: Boxed is the fit of the driver in a closed box of Volume
// (m³); Diameter (m) may be 0 (no Sd: Vas only). False with Error when the
// boxed resonance is not above the free one.
bool KnownVolumeVolume(const TSpeakerParameters& Free, const TSpeakerParameters& Boxed, double Volume,
                       double Diameter, TSpeakerVolume& Result, std::string& Error);
