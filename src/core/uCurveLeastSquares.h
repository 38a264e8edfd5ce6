// Least squares of a complex impedance model to a curve, by
// Levenberg-Marquardt. The residuals are relative: each point's error over
// its |Z|, real and imaginary parts alike. The Jacobian is taken point by
// point (central differences) and folded into the normal equations at once,
// so memory does not grow with the curve and time grows linearly with it.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include "uDenseSolve.h"
#include "uSweepEstimator.h"

// The model's impedance at Hz for the figures θ.
using TCurveModel =
    std::function<std::complex<long double>(const std::vector<long double>& Theta, long double Hz)>;

struct TCurveFit {
    std::vector<long double> Theta;
    long double S = 0;          // the sum of squared relative residuals
    TDenseMatrix Covariance;    // of θ, scaled by the residual
    std::size_t Residuals = 0;  // two per point
    bool Ok = false;            // converged to finite figures with an invertible curvature
};

TCurveFit FitCurveModel(const std::vector<TSweepPoint>& Curve, const TCurveModel& Model,
                        std::vector<long double> Start);

// Schwarz's Bayesian information criterion of a fit, m·ln(S/m) + p·ln(m)
// for m residuals and p figures: of two models the lower one is kept, so a
// model with more figures wins only when it lowers the residual beyond what
// its added figures would by chance. Residuals below 1e-8 (rms) count as
// 1e-8, so that on an exact model curve the rounding does not choose.
long double InformationCriterion(const TCurveFit& Fit);

// Each point's relative error (model − curve)/|curve| at θ.
std::vector<std::complex<long double>> RelativeResiduals(const std::vector<TSweepPoint>& Curve,
                                                         const TCurveModel& Model,
                                                         const std::vector<long double>& Theta);

// Figures f(θ) with their standard uncertainties from θ's covariance (the
// Jacobian of f by central differences).
struct TPropagated {
    std::vector<long double> Value, U;
};
TPropagated Propagate(const std::function<std::vector<long double>(const std::vector<long double>&)>& Figures,
                      const std::vector<long double>& Theta, const TDenseMatrix& Covariance);
