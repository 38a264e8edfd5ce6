/*
 * Fits the figures θ of a complex model to a curve. FitCurveModel repeats one round:
 * NormalEquations builds JᵀJ and the downhill vector at θ, DenseSolve gives a damped step, and
 * SumOfSquares decides whether to take it; the damping λ falls after an accepted step and rises
 * after a refused one. At the end the scaled inverse of JᵀJ becomes the covariance, which
 * Propagate can carry on to figures derived from θ. InformationCriterion compares finished fits of
 * different models to the same curve.
 */
#include "uCurveLeastSquares.h"

#include <algorithm>
#include <cmath>

namespace {

using TZ = std::complex<long double>;
using TVector = std::vector<long double>;

constexpr int MaxIterations = 300;

// Absolute up to |x| = 1 and relative above: 0.001 is shifted by 1e-7, 500 by 5e-5. A figure at 0
// thus still gets a nonzero step, which the differences divide by.
long double StepOf(long double x) { return 1e-7L * std::max<long double>(1, std::fabs(x)); }

TZ Measured(const TSweepPoint& P) { return {P.Z.Re, P.Z.Im}; }

long double SumOfSquares(const std::vector<TSweepPoint>& Curve, const TCurveModel& Model, const TVector& t) {
    long double S = 0;
    // A point with |Z| = 0 makes S infinite or NaN; FitCurveModel then skips its loop and returns
    // with Ok false.
    for (const TSweepPoint& P : Curve)
        S += std::norm(Model(t, P.Freq) - Measured(P)) / std::norm(Measured(P));
    return S;
}

// JᵀJ and −Jᵀr at t, point by point.
void NormalEquations(const std::vector<TSweepPoint>& Curve, const TCurveModel& Model, const TVector& t,
                     TDenseMatrix& A, TVector& g) {
    const std::size_t p = t.size();
    A.assign(p, TVector(p, 0));
    g.assign(p, 0);
    std::vector<TZ> Row(p);
    TVector Shifted = t;
    for (const TSweepPoint& P : Curve) {
        const long double Scale = 1 / std::abs(Measured(P));
        const TZ r = (Model(t, P.Freq) - Measured(P)) * Scale;
        for (std::size_t k = 0; k < p; ++k) {
            const long double h = StepOf(t[k]);
            Shifted[k] = t[k] + h;
            const TZ Up = Model(Shifted, P.Freq);
            Shifted[k] = t[k] - h;
            const TZ Down = Model(Shifted, P.Freq);
            Shifted[k] = t[k];
            Row[k] = (Up - Down) * (Scale / (2 * h));
        }
        // Real and imaginary parts act as two separate rows of J, so each sum adds their products.
        // Just the upper triangle is gathered here and mirrored after the last point.
        for (std::size_t a = 0; a < p; ++a) {
            g[a] -= Row[a].real() * r.real() + Row[a].imag() * r.imag();
            for (std::size_t b = a; b < p; ++b)
                A[a][b] += Row[a].real() * Row[b].real() + Row[a].imag() * Row[b].imag();
        }
    }
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = 0; b < a; ++b) A[a][b] = A[b][a];
}

}  // namespace

TCurveFit FitCurveModel(const std::vector<TSweepPoint>& Curve, const TCurveModel& Model, TVector t) {
    const std::size_t m = 2 * Curve.size(), p = t.size();
    long double S = SumOfSquares(Curve, Model, t);
    long double Lambda = 1e-3L;
    TDenseMatrix A;
    TVector g;
    for (int Iteration = 0; Iteration < MaxIterations && std::isfinite(S); ++Iteration) {
        NormalEquations(Curve, Model, t, A, g);
        bool Improved = false;
        const long double Before = S;
        while (Lambda < 1e12L) {
            TDenseMatrix D = A;
            // Damping scales with the diagonal, so figures of unlike size are held back alike: at
            // λ = 1e-3 a 50 becomes 50.05. A figure with no effect on the model has a zero there
            // and gets λ itself, so its column is not all zero.
            for (std::size_t a = 0; a < p; ++a) D[a][a] += Lambda * (A[a][a] > 0 ? A[a][a] : 1);
            TVector Step;
            if (DenseSolve(D, g, Step)) {
                TVector Trial = t;
                for (std::size_t a = 0; a < p; ++a) Trial[a] += Step[a];
                const long double St = SumOfSquares(Curve, Model, Trial);
                if (std::isfinite(St) && St <= S) {
                    t = Trial;
                    S = St;
                    Lambda = std::max(Lambda / 10, 1e-12L);
                    Improved = true;
                    break;
                }
            }
            // A refused trial costs no new Jacobian: A and g still belong to t, and just λ grows
            // tenfold.
            Lambda *= 10;
        }
        // Done when a step no longer gains a part in 10^10, or the residual
        // is down to the rounding of an exact model curve.
        if (!Improved || Before - S <= 1e-10L * Before || S <= 1e-28L * static_cast<long double>(m)) break;
    }
    TCurveFit Fit;
    Fit.Theta = t;
    Fit.S = S;
    Fit.Residuals = m;
    bool Finite = std::isfinite(S);
    for (const long double v : t) Finite = Finite && std::isfinite(v);
    if (!Finite || m <= p) return Fit;
    // The loop's A dates from before its last accepted step, so it is built anew at the final t.
    NormalEquations(Curve, Model, t, A, g);
    Fit.Ok = DenseInverse(A, Fit.Covariance);
    if (Fit.Ok) {
        // A perfect fit (a model curve) still gets the uncertainty its
        // rounding leaves, not zero.
        const long double s2 =
            std::max(S, 1e-30L * static_cast<long double>(m)) / static_cast<long double>(m - p);
        for (auto& Row : Fit.Covariance)
            for (long double& v : Row) v *= s2;
    }
    return Fit;
}

long double InformationCriterion(const TCurveFit& Fit) {
    constexpr long double Floor = 1e-16L;  // (1e-8)²
    const auto m = static_cast<long double>(Fit.Residuals);
    // With m = 100 an added figure costs ln 100 = 4.6, so S must fall by more than about 4.5 % to
    // pay for it.
    return m * std::log(std::max(Fit.S / m, Floor)) +
           static_cast<long double>(Fit.Theta.size()) * std::log(m);
}

std::vector<std::complex<long double>> RelativeResiduals(const std::vector<TSweepPoint>& Curve,
                                                         const TCurveModel& Model, const TVector& Theta) {
    std::vector<TZ> r;
    r.reserve(Curve.size());
    for (const TSweepPoint& P : Curve)
        r.push_back((Model(Theta, P.Freq) - Measured(P)) / std::abs(Measured(P)));
    return r;
}

TPropagated Propagate(const std::function<TVector(const TVector&)>& Figures, const TVector& Theta,
                      const TDenseMatrix& Covariance) {
    TPropagated Result;
    Result.Value = Figures(Theta);
    const std::size_t n = Result.Value.size(), p = Theta.size();
    TDenseMatrix D(n, TVector(p));
    for (std::size_t k = 0; k < p; ++k) {
        const long double h = StepOf(Theta[k]);
        TVector Up = Theta, Down = Theta;
        Up[k] += h;
        Down[k] -= h;
        const TVector a = Figures(Up), b = Figures(Down);
        for (std::size_t i = 0; i < n; ++i) D[i][k] = (a[i] - b[i]) / (2 * h);
    }
    Result.U.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The variance of figure i is d·C·dᵀ, d being its row of D. Covariance must be p by p, as
        // a fit with Ok set gives it; rounding can push a tiny variance below 0, hence the clamp.
        long double Var = 0;
        for (std::size_t a = 0; a < p; ++a)
            for (std::size_t b = 0; b < p; ++b) Var += D[i][a] * Covariance[a][b] * D[i][b];
        Result.U[i] = std::sqrt(std::max<long double>(Var, 0));
    }
    return Result;
}
