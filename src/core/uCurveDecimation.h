// A dense curve thinned for a fit: at most Limit points at even spacing in
// log frequency, each the point nearest its slot's centre (no averaging, so
// no smoothing of a sharp peak). Where the curve is sparser than the slots,
// every point stays. One pass: linear in the curve's length.
#pragma once

#include <cstddef>
#include <vector>

#include "uSweepEstimator.h"

std::vector<TSweepPoint> DecimateCurve(const std::vector<TSweepPoint>& Curve, std::size_t Limit);
