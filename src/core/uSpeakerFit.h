// Loudspeaker small-signal parameters from an impedance curve of a driver in
// free air, by least squares of the electro-mechanical model to the complex
// curve:
//   Z(f) = Re + jωLe [+ jωL2 ∥ R2] + Res/(1 + jQms(f/fs − fs/f)),
//   Res = Re·Qms/Qes, Qts = Qms·Qes/(Qms + Qes).
// The residuals are relative (each point's error over its |Z|), real and
// imaginary parts alike, minimised by Levenberg-Marquardt. The plain Le model
// is fitted first; the semi-inductance model (L2 ∥ R2) is kept when it halves
// the residual and its L2 and R2 are significant. Each figure's standard
// uncertainty comes from the fit's covariance, scaled by its residual.
//
// Vas and BL need a second curve: the same driver with a known added mass on
// its cone (added-mass method) or in a known closed volume (known-volume
// method), and the cone's effective diameter for Sd.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uSweepEstimator.h"

struct TFigure {
    double Value = 0;
    double U = 0;  // standard uncertainty, same unit
};

struct TSpeakerParameters {
    TFigure Re, Le, Fs, Qms, Qes, Qts, Res;  // ohm, H, Hz, -, -, -, ohm
    bool SemiInductance = false;             // L2 and R2 were fitted
    TFigure L2, R2;                          // H, ohm
    double Residual = 0;                     // rms relative residual of the fit
    std::size_t Points = 0;
};

// Fits Curve (at least 8 points, ascending, finite, with the resonance inside
// it). On failure returns false with a sentence in Error.
bool FitSpeaker(const std::vector<TSweepPoint>& Curve, TSpeakerParameters& Result, std::string& Error);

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
