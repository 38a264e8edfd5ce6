// The share of the converters' distortion in a reading's uncertainty.
//
// The products of order 2 and 3 of the precise table fall on its detection
// lines, never on a tone; but the cubic term of a converter also changes the
// gain at every tone, by 3·a3·σ² for a signal of variance σ². A signal of
// many tones is near Gaussian, and its cubic products off the tones then
// carry the power 6·a3²·σ⁶: the gain change is √1.5 times their amplitude
// relative to the signal. The tone calibration saw both inputs at the driven
// end's level and took their gain change there into its ratios; the
// measurement sees the junction's input at its own, lower level, so the
// junction's ratio is off by up to the change at the driven end's level:
// that of the input that distorts more, taken from its products at the
// detection lines (orders 2 and 3 together, an upper bound of the cubic's).
// A ratio off by ε moves Zx by ε·(Zx + R), as the tone ratios' own error
// does.
#pragma once

#include "uComponentReading.h"
#include "uSignalQuality.h"

// The ratio error ε the window's distortion allows; 0 when none stands above
// the noise.
long double DistortionRatioError(const TSignalQuality& Quality);

// Raises Reading's uncertainties (URel, and UR of its resistance) by what a
// ratio error of DistortionRatioError makes of the spot impedance with the
// reference resistor RefResistor.
void CoverDistortion(TComponentReading& Reading, const TSignalQuality& Quality, long double RefResistor);
