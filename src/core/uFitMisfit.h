// Whether a fit's residual is the curve's own noise or a misfit of the model,
// and how much a misfit should raise the fit's uncertainties.
//
// The curve's noise is the points' own uncertainty where every point has one
// (a sweep's period-to-period scatter); otherwise it is estimated from the
// curve alone, without any model: each point against the cubic through its
// two neighbours on either side (in log frequency), scaled for the noise of
// those neighbours, and the median of these, so that the few points on a
// sharp resonance do not count.
//
// A misfit is smooth: its residuals are correlated from point to point, so
// the covariance scaled by the residual (which takes them as independent)
// understates the uncertainty. The lag-one correlation ρ of the residuals
// gives the number of points that act as one, (1 + ρ)/(1 − ρ), and the
// uncertainties are raised by its square root.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "uSweepEstimator.h"

// The curve's noise as an rms relative error of one part (real or
// imaginary) of a point; 0 for fewer than five points.
long double CurveNoise(const std::vector<TSweepPoint>& Curve);

// The factor (≥ 1) for the uncertainties from the relative residuals.
long double MisfitInflation(const std::vector<std::complex<long double>>& Residuals);

// A residual above this many times the curve's noise is a misfit.
inline constexpr long double MisfitRatio = 2;

struct TFigure {
    double Value = 0;
    double U = 0;  // standard uncertainty, same unit
};

// How a fit went: what it took of the curve, its residual against the
// curve's noise, and what the reader should know.
struct TFitQuality {
    double Residual = 0;          // rms relative residual of one part of a point
    double Noise = 0;             // the curve's own, the same way (0: unknown)
    double Inflation = 1;         // the factor the misfit put on the uncertainties
    std::size_t Points = 0;       // taken by the fit
    std::size_t CurvePoints = 0;  // in the curve
    std::vector<std::string> Warnings;
};

// The quality of a fit of the model named Model to Taken (thinned from
// CurvePoints) that left the relative Residuals: a misfit warning and the
// inflation when the residual is above MisfitRatio times the noise.
TFitQuality AssessFit(const std::vector<TSweepPoint>& Taken, std::size_t CurvePoints,
                      const std::vector<std::complex<long double>>& Residuals, const std::string& Model);
