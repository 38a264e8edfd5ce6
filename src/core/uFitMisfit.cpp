/*
 * Judges a fit by comparing the size of its residuals with the noise of the curve it was made on.
 * AssessFit takes the noise from CurveNoise, and only when the residual stands clearly above it
 * asks MisfitInflation for a factor and writes a warning. The factor is handed back in the result;
 * no uncertainty is changed here.
 */
#include "uFitMisfit.h"

#include <algorithm>
#include <cmath>

#include "uComplex.h"
#include "uPrintfText.h"

namespace {

using TZ = std::complex<long double>;

// Median absolute deviation of a normal variable over its σ.
constexpr long double MadOverSigma = 0.6744897501960817L;

// All or nothing: one point with a zero, infinite or NaN U sends the whole curve to the estimate
// from neighbours.
bool EveryPointHasItsUncertainty(const std::vector<TSweepPoint>& Curve) {
    return std::all_of(Curve.begin(), Curve.end(),
                       [](const TSweepPoint& P) { return std::isfinite(P.U) && P.U > 0; });
}

}  // namespace

// With U at 1 % of |Z| on every point the result is 0.01/√2, about 0.0071. The 0 for a short curve
// means unknown, and AssessFit then gives no warning.
long double CurveNoise(const std::vector<TSweepPoint>& Curve) {
    if (Curve.size() < 5) return 0;
    if (EveryPointHasItsUncertainty(Curve)) {
        long double Sum = 0;
        for (const TSweepPoint& P : Curve) Sum += P.U * P.U / CSqrAbs(P.Z);
        // U is of the complex value: half its variance in each part.
        return std::sqrt(Sum / static_cast<long double>(Curve.size()) / 2);
    }
    std::vector<long double> Deviations;
    Deviations.reserve(2 * Curve.size());
    // The two points at each end lack neighbours on one side and are only used to predict others.
    for (std::size_t i = 2; i + 2 < Curve.size(); ++i) {
        const long double x = std::log(Curve[i].Freq);
        const std::size_t Others[] = {i - 2, i - 1, i + 1, i + 2};
        TZ Predicted = 0;
        long double Spread = 1;  // the variance of the difference, in units of one point's
        for (const std::size_t j : Others) {
            // Lagrange weight of point j at x, so the frequencies must be positive and distinct.
            // Evenly spaced in log frequency the weights are −1/6, 2/3, 2/3, −1/6, and Spread
            // becomes 1.94.
            long double w = 1;
            for (const std::size_t k : Others)
                if (k != j)
                    w *= (x - std::log(Curve[k].Freq)) / (std::log(Curve[j].Freq) - std::log(Curve[k].Freq));
            Predicted += w * TZ(Curve[j].Z.Re, Curve[j].Z.Im);
            Spread += w * w;
        }
        const TZ Own(Curve[i].Z.Re, Curve[i].Z.Im);
        const TZ d = (Own - Predicted) / (std::abs(Own) * std::sqrt(Spread));
        Deviations.push_back(std::fabs(d.real()));
        Deviations.push_back(std::fabs(d.imag()));
    }
    // The count is even, so this is the upper of the two middle values; five points give two
    // deviations.
    const auto Middle = Deviations.begin() + static_cast<std::ptrdiff_t>(Deviations.size() / 2);
    std::nth_element(Deviations.begin(), Middle, Deviations.end());
    return *Middle / MadOverSigma;
}

// Residuals must be in frequency order, since neighbours in r are taken as neighbours on the
// curve. With ρ = 0.6 and at least 16 residuals, (1 + 0.6)/(1 − 0.6) = 4 and the factor is 2.
long double MisfitInflation(const std::vector<std::complex<long double>>& r) {
    long double Lagged = 0, Squares = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        Squares += std::norm(r[i]);
        if (i + 1 < r.size()) Lagged += r[i].real() * r[i + 1].real() + r[i].imag() * r[i + 1].imag();
    }
    if (!(Squares > 0)) return 1;
    // Negative correlation counts as none, and the upper limit keeps 1 − Rho off zero.
    const long double Rho = std::clamp<long double>(Lagged / Squares, 0, 0.999L);
    // Capped at a quarter of the points: 40 residuals allow at most 10, a factor of 3.16.
    const long double Together = std::min((1 + Rho) / (1 - Rho), static_cast<long double>(r.size()) / 4);
    return std::sqrt(std::max<long double>(Together, 1));
}

TFitQuality AssessFit(const std::vector<TSweepPoint>& Taken, std::size_t CurvePoints,
                      const std::vector<std::complex<long double>>& Residuals, const std::string& Model) {
    TFitQuality Q;
    Q.Points = Taken.size();
    Q.CurvePoints = CurvePoints;
    long double S = 0;
    for (const TZ& r : Residuals) S += std::norm(r);
    // Each complex residual has two parts, hence the 2; the max avoids dividing by zero when there
    // are none.
    Q.Residual = static_cast<double>(
        std::sqrt(S / static_cast<long double>(2 * std::max<std::size_t>(Residuals.size(), 1))));
    Q.Noise = static_cast<double>(CurveNoise(Taken));
    if (Q.Noise > 0 && Q.Residual > MisfitRatio * Q.Noise) {
        Q.Inflation = static_cast<double>(MisfitInflation(Residuals));
        Q.Warnings.push_back(
            PrintfText("the model %s leaves a residual of %.2g, %.0f times the curve's noise (%.2g): "
                       "the uncertainties are raised %.3g-fold",
                       Model.c_str(), Q.Residual, Q.Residual / Q.Noise, Q.Noise, Q.Inflation));
    }
    return Q;
}
