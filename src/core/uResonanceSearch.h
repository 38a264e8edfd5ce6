// The motional resonances of a loudspeaker's impedance curve, found from the
// curve's shape rather than from its largest |Z| (which a lossy voice coil
// may put at the top of the band): a resonance is where the phase crosses
// zero from + to − on a peak of the real part, searched from the lowest
// frequency up, so that the voice coil's rise at the top (phase + again
// above the impedance minimum) never counts. A curve whose phase never
// crosses so, e.g. a heavily damped driver behind a large inductance, falls
// back on the peaks of the real part that have half-height points on both
// sides.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "uSweepEstimator.h"

struct TResonancePeak {
    long double Hz = 0;     // the zero crossing, interpolated
    std::size_t Index = 0;  // the point of the largest real part on the peak
};

// The Count lowest resonances of Curve (ascending, finite), in Peaks. False
// with a sentence in Error when fewer are found: "no resonance inside the
// curve", saying when the curve starts above its resonance or ends below it.
bool FindResonances(const std::vector<TSweepPoint>& Curve, std::size_t Count,
                    std::vector<TResonancePeak>& Peaks, std::string& Error);

// The smallest real part of Curve: the start for Re.
long double SmallestRealPart(const std::vector<TSweepPoint>& Curve);
