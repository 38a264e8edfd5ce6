// One impedance curve against a reference: at each point of the curve inside
// the reference's band, its Z over the reference's (interpolated linearly in
// log frequency between the reference's neighbouring points, real and
// imaginary parts alike), so |ratio| is the magnitude ratio and its angle the
// phase difference. The point's uncertainty is carried over relatively.
#pragma once

#include <vector>

#include "uSweepEstimator.h"

std::vector<TSweepPoint> CurveRatio(const std::vector<TSweepPoint>& Curve,
                                    const std::vector<TSweepPoint>& Reference);
