#include "uSpeakerFit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "uComplex.h"
#include "uDenseSolve.h"
#include "uFloatToEng.h"

namespace {

using TZ = std::complex<long double>;
using TVector = std::vector<long double>;

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;
constexpr std::size_t MinPoints = 8;
constexpr int MaxIterations = 300;

// θ: ln Re, ln fs, ln Qms, ln Res, Le [, ln L2, ln R2]. Logarithms keep the
// positive figures positive; Le may come out at or near 0.
enum : std::size_t { PRe, PFs, PQms, PRes, PLe, PL2, PR2 };

TZ Model(const TVector& t, long double Hz) {
    const long double w = TwoPi * Hz;
    const long double Fs = std::exp(t[PFs]);
    TZ Z =
        TZ(std::exp(t[PRe]), w * t[PLe]) + std::exp(t[PRes]) / TZ(1, std::exp(t[PQms]) * (Hz / Fs - Fs / Hz));
    if (t.size() > PR2) {
        const TZ L2(0, w * std::exp(t[PL2]));
        const long double R2 = std::exp(t[PR2]);
        Z += L2 * R2 / (L2 + R2);
    }
    return Z;
}

TVector Residuals(const std::vector<TSweepPoint>& Curve, const TVector& t) {
    TVector r(2 * Curve.size());
    for (std::size_t i = 0; i < Curve.size(); ++i) {
        const TZ Measured(Curve[i].Z.Re, Curve[i].Z.Im);
        const TZ e = (Model(t, Curve[i].Freq) - Measured) / std::abs(Measured);
        r[2 * i] = e.real();
        r[2 * i + 1] = e.imag();
    }
    return r;
}

long double SumOfSquares(const TVector& r) {
    long double S = 0;
    for (const long double v : r) S += v * v;
    return S;
}

// Central differences of F (m values) at t.
TDenseMatrix Jacobian(const std::function<TVector(const TVector&)>& F, const TVector& t, std::size_t m) {
    TDenseMatrix J(m, TVector(t.size()));
    for (std::size_t k = 0; k < t.size(); ++k) {
        const long double h = 1e-7L * std::max<long double>(1, std::fabs(t[k])) +
                              (k == PLe ? 1e-9L : 0);  // Le is in henries, not a logarithm
        TVector Up = t, Down = t;
        Up[k] += h;
        Down[k] -= h;
        const TVector a = F(Up), b = F(Down);
        for (std::size_t i = 0; i < m; ++i) J[i][k] = (a[i] - b[i]) / (2 * h);
    }
    return J;
}

struct TFit {
    TVector Theta;
    long double S = 0;
    TDenseMatrix Covariance;  // of θ
    bool Ok = false;
};

TFit LevenbergMarquardt(const std::vector<TSweepPoint>& Curve, TVector t) {
    const auto F = [&Curve](const TVector& x) { return Residuals(Curve, x); };
    const std::size_t m = 2 * Curve.size(), p = t.size();
    TVector r = F(t);
    long double S = SumOfSquares(r);
    long double Lambda = 1e-3L;
    TDenseMatrix J;
    for (int Iteration = 0; Iteration < MaxIterations && std::isfinite(S); ++Iteration) {
        J = Jacobian(F, t, m);
        TDenseMatrix A(p, TVector(p, 0));
        TVector g(p, 0);
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t a = 0; a < p; ++a) {
                g[a] -= J[i][a] * r[i];
                for (std::size_t b = 0; b < p; ++b) A[a][b] += J[i][a] * J[i][b];
            }
        bool Improved = false;
        long double Before = S;
        while (Lambda < 1e12L) {
            TDenseMatrix D = A;
            for (std::size_t a = 0; a < p; ++a) D[a][a] += Lambda * (A[a][a] > 0 ? A[a][a] : 1);
            TVector Step;
            if (DenseSolve(D, g, Step)) {
                TVector Trial = t;
                for (std::size_t a = 0; a < p; ++a) Trial[a] += Step[a];
                const TVector rt = F(Trial);
                const long double St = SumOfSquares(rt);
                if (std::isfinite(St) && St <= S) {
                    t = Trial;
                    r = rt;
                    S = St;
                    Lambda = std::max(Lambda / 10, 1e-12L);
                    Improved = true;
                    break;
                }
            }
            Lambda *= 10;
        }
        if (!Improved || Before - S <= 1e-14L * Before) break;
    }
    TFit Fit;
    Fit.Theta = t;
    Fit.S = S;
    J = Jacobian(F, t, m);
    TDenseMatrix A(p, TVector(p, 0));
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t a = 0; a < p; ++a)
            for (std::size_t b = 0; b < p; ++b) A[a][b] += J[i][a] * J[i][b];
    Fit.Ok = std::isfinite(S) && m > p && DenseInverse(A, Fit.Covariance);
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

// The reported figures from θ: Re, Le, fs, Qms, Qes, Qts, Res [, L2, R2].
TVector Figures(const TVector& t) {
    const long double Re = std::exp(t[PRe]), Qms = std::exp(t[PQms]), Res = std::exp(t[PRes]);
    const long double Qes = Qms * Re / Res;
    TVector f = {Re, t[PLe], std::exp(t[PFs]), Qms, Qes, Qms * Qes / (Qms + Qes), Res};
    if (t.size() > PR2) {
        f.push_back(std::exp(t[PL2]));
        f.push_back(std::exp(t[PR2]));
    }
    return f;
}

std::vector<TFigure> Propagate(const TFit& Fit) {
    const TVector f = Figures(Fit.Theta);
    const TDenseMatrix D = Jacobian(Figures, Fit.Theta, f.size());
    std::vector<TFigure> Result(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        long double Var = 0;
        for (std::size_t a = 0; a < Fit.Theta.size(); ++a)
            for (std::size_t b = 0; b < Fit.Theta.size(); ++b)
                Var += D[i][a] * Fit.Covariance[a][b] * D[i][b];
        Result[i] = {static_cast<double>(f[i]),
                     static_cast<double>(std::sqrt(std::max<long double>(Var, 0)))};
    }
    return Result;
}

// Starting values from the curve's shape: Re from the smallest real part,
// fs and Res from the motional peak of the real part, Qms from its half-height
// width, Le from the reactance at the top.
bool Start(const std::vector<TSweepPoint>& Curve, TVector& t, std::string& Error) {
    long double Re = Curve.front().Z.Re;
    std::size_t Peak = 0;
    for (std::size_t i = 0; i < Curve.size(); ++i) {
        Re = std::min(Re, Curve[i].Z.Re);
        if (Curve[i].Z.Re > Curve[Peak].Z.Re) Peak = i;
    }
    if (!(Re > 0)) {
        Error = "the curve's real part is not positive everywhere; it is not a loudspeaker's";
        return false;
    }
    const long double Res = Curve[Peak].Z.Re - Re;
    if (Peak == 0 || Peak + 1 == Curve.size() || !(Res > 0.05L * Re)) {
        Error = "no resonance inside the curve";
        return false;
    }
    const long double Fs = Curve[Peak].Freq;
    const auto Half = [&](std::size_t From, int Direction) {
        for (std::size_t i = From; i > 0 && i + 1 < Curve.size(); i += Direction) {
            const std::size_t j = i + Direction;
            const long double a = Curve[i].Z.Re - Re - Res / 2, b = Curve[j].Z.Re - Re - Res / 2;
            if (a >= 0 && b < 0)
                return std::exp(std::log(Curve[i].Freq) +
                                (std::log(Curve[j].Freq) - std::log(Curve[i].Freq)) * a / (a - b));
        }
        return 0.0L;
    };
    const long double Low = Half(Peak, -1), High = Half(Peak, +1);
    const long double Qms = Low > 0 && High > Low ? Fs / (High - Low) : 3;
    const TSweepPoint& Top = Curve.back();
    const long double Le = std::max<long double>(Top.Z.Im / (TwoPi * Top.Freq), 0);
    t = {std::log(Re), std::log(Fs), std::log(Qms), std::log(Res), Le};
    return true;
}

}  // namespace

bool FitSpeaker(const std::vector<TSweepPoint>& Curve, TSpeakerParameters& Result, std::string& Error) {
    if (Curve.size() < MinPoints) {
        Error = "the curve has " + std::to_string(Curve.size()) + " points; the fit needs at least " +
                std::to_string(MinPoints);
        return false;
    }
    for (std::size_t i = 0; i < Curve.size(); ++i) {
        const TSweepPoint& P = Curve[i];
        if (!(P.Freq > 0) || !CIsFinite(P.Z) || (P.Z.Re == 0 && P.Z.Im == 0) ||
            (i > 0 && !(P.Freq > Curve[i - 1].Freq))) {
            Error = "point " + std::to_string(i + 1) + " is not a finite impedance at a rising frequency";
            return false;
        }
    }
    TVector t;
    if (!Start(Curve, t, Error)) return false;
    TFit Simple = LevenbergMarquardt(Curve, t);
    if (!Simple.Ok) {
        Error = "the fit did not converge";
        return false;
    }
    TFit Best = Simple;
    bool Semi = false;
    const long double Le = Simple.Theta[PLe];
    if (Le > 0) {
        const long double Middle = std::sqrt(std::exp(Simple.Theta[PFs]) * Curve.back().Freq);
        TVector s = Simple.Theta;
        s[PLe] = Le / 2;
        s.push_back(std::log(Le));
        s.push_back(std::log(TwoPi * Middle * Le));
        const TFit Wide = LevenbergMarquardt(Curve, s);
        if (Wide.Ok && Wide.S < Simple.S / 2) {
            const std::vector<TFigure> f = Propagate(Wide);
            if (f[7].U < 0.5 * f[7].Value && f[8].U < 0.5 * f[8].Value) {
                Best = Wide;
                Semi = true;
            }
        }
    }
    const std::vector<TFigure> f = Propagate(Best);
    Result = {};
    Result.Re = f[0];
    Result.Le = f[1];
    Result.Fs = f[2];
    Result.Qms = f[3];
    Result.Qes = f[4];
    Result.Qts = f[5];
    Result.Res = f[6];
    Result.SemiInductance = Semi;
    if (Semi) {
        Result.L2 = f[7];
        Result.R2 = f[8];
    }
    Result.Points = Curve.size();
    Result.Residual = static_cast<double>(std::sqrt(Best.S / static_cast<long double>(2 * Curve.size())));
    return true;
}

namespace {

// Combined standard uncertainty of F at x with independent uncertainties u.
TFigure Combined(const std::function<double(const std::vector<double>&)>& F, const std::vector<double>& x,
                 const std::vector<double>& u) {
    const double Value = F(x);
    double Var = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (u[k] == 0) continue;
        std::vector<double> Up = x, Down = x;
        const double h = 1e-6 * std::max(std::fabs(x[k]), 1e-30);
        Up[k] += h;
        Down[k] -= h;
        const double d = (F(Up) - F(Down)) / (2 * h);
        Var += d * d * u[k] * u[k];
    }
    return {Value, std::sqrt(Var)};
}

constexpr double Pi = std::numbers::pi;

// From Cms (m/N) with fs, Re, Qes and Sd: Vas, Mms, BL.
void FromCompliance(const std::function<double(const std::vector<double>&)>& Cms,
                    const std::vector<double>& x, const std::vector<double>& u, double Sd,
                    TSpeakerVolume& Result) {
    // x: fs, Qes, Re, then the method's own figures.
    Result.Sd = Sd;
    Result.Cms = Combined(Cms, x, u);
    Result.Vas = Combined(
        [&](const std::vector<double>& v) { return AirDensity * SoundSpeed * SoundSpeed * Sd * Sd * Cms(v); },
        x, u);
    const auto Mms = [&](const std::vector<double>& v) { return 1 / (std::pow(2 * Pi * v[0], 2) * Cms(v)); };
    Result.Mms = Combined(Mms, x, u);
    Result.Bl = Combined(
        [&](const std::vector<double>& v) { return std::sqrt(2 * Pi * v[0] * Mms(v) * v[2] / v[1]); }, x, u);
}

}  // namespace

bool AddedMassVolume(const TSpeakerParameters& Free, const TSpeakerParameters& Loaded, double Mass,
                     double Diameter, TSpeakerVolume& Result, std::string& Error) {
    if (!(Mass > 0) || !(Diameter > 0)) {
        Error = "the added-mass method needs the mass and the cone's diameter";
        return false;
    }
    if (!(Loaded.Fs.Value < Free.Fs.Value)) {
        Error = "the resonance with the added mass (" + FloatToEng(Loaded.Fs.Value) +
                "Hz) is not below the free one (" + FloatToEng(Free.Fs.Value) + "Hz)";
        return false;
    }
    const double Sd = Pi * Diameter * Diameter / 4;
    // Mms = M/((fs/fs')² − 1), Cms = 1/((2π fs)² Mms).
    const auto Cms = [Mass](const std::vector<double>& v) {
        const double Mms = Mass / (std::pow(v[0] / v[3], 2) - 1);
        return 1 / (std::pow(2 * Pi * v[0], 2) * Mms);
    };
    Result = {};
    FromCompliance(Cms, {Free.Fs.Value, Free.Qes.Value, Free.Re.Value, Loaded.Fs.Value},
                   {Free.Fs.U, Free.Qes.U, Free.Re.U, Loaded.Fs.U}, Sd, Result);
    return true;
}

bool KnownVolumeVolume(const TSpeakerParameters& Free, const TSpeakerParameters& Boxed, double Volume,
                       double Diameter, TSpeakerVolume& Result, std::string& Error) {
    if (!(Volume > 0)) {
        Error = "the known-volume method needs the box volume";
        return false;
    }
    if (!(Boxed.Fs.Value > Free.Fs.Value)) {
        Error = "the resonance in the box (" + FloatToEng(Boxed.Fs.Value) +
                "Hz) is not above the free one (" + FloatToEng(Free.Fs.Value) + "Hz)";
        return false;
    }
    // Vas = Vb·(fc·Qec/(fs·Qes) − 1); x: fs, Qes, Re, fc, Qec.
    const auto Vas = [Volume](const std::vector<double>& v) {
        return Volume * (v[3] * v[4] / (v[0] * v[1]) - 1);
    };
    const std::vector<double> x = {Free.Fs.Value, Free.Qes.Value, Free.Re.Value, Boxed.Fs.Value,
                                   Boxed.Qes.Value};
    const std::vector<double> u = {Free.Fs.U, Free.Qes.U, Free.Re.U, Boxed.Fs.U, Boxed.Qes.U};
    Result = {};
    if (Diameter > 0) {
        const double Sd = Pi * Diameter * Diameter / 4;
        FromCompliance(
            [&](const std::vector<double>& v) {
                return Vas(v) / (AirDensity * SoundSpeed * SoundSpeed * Sd * Sd);
            },
            x, u, Sd, Result);
    } else {
        Result.Vas = Combined(Vas, x, u);
    }
    if (!(Result.Vas.Value > 0)) {
        Error = "the box sweep gives no positive Vas";
        return false;
    }
    return true;
}
