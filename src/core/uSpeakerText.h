// Loudspeaker parameters as text: a line per figure with its uncertainty
// ("Re  = 6.2 Ω ± 0.31 mΩ (0.005 %)"), the voice-coil model's figures, the
// model's line (how it was chosen, the points taken, the residual against
// the curve's noise), a line per warning, and the figures of the second
// sweep when there was one.
#pragma once

#include <optional>
#include <string>

#include "uSpeakerFit.h"

std::string SpeakerParametersText(const TSpeakerParameters& Parameters,
                                  const std::optional<TSpeakerVolume>& Volume);

// "6.2 Ω ± 0.31 mΩ (0.005 %)"; without a unit "3.1 ± 0.0012 (0.04 %)".
std::string FigureText(const TFigure& Figure, const std::string& Unit);

// The driver's lines: Re, fs, Qms, Qes, Qts, the coil's figures as its model
// has them, Res.
std::string DriverFiguresText(const TSpeakerParameters& Parameters);

// "252 points, rms relative residual 1.2e-05 (the curve's noise 5e-05)", with
// "of N (decimated)" for a thinned curve, then "Warning: …" lines.
std::string FitQualityText(const TFitQuality& Quality);
