/*
 * Fits a driver's small-signal figures to an impedance curve, and combines two such fits into its
 * compliance, moving mass and force factor. FitSpeaker checks and thins the curve, reads starting
 * values off its shape and hands them, as logarithms, to ChooseVoiceCoil together with the
 * motional term; the choice becomes the result. The two volume methods take finished fits of the
 * free and the altered driver and write the wanted figure as a function of a vector x, which
 * Combined evaluates and differentiates numerically to carry the uncertainties through.
 */
#include "uSpeakerFit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "uCoilModelChoice.h"
#include "uComplex.h"
#include "uCurveDecimation.h"
#include "uFloatToEng.h"
#include "uResonanceSearch.h"

namespace {

using TZ = std::complex<long double>;
using TVector = std::vector<long double>;

// θ: ln Re, ln fs, ln Qms, ln Res, then the voice coil's figures.
enum : std::size_t { PRe, PFs, PQms, PRes, PCoil };

// The logarithms keep fs, Qms and Res positive whatever step the fit takes. At Hz = fs the bracket
// vanishes and the term is the real Res; below fs its imaginary part is positive, above it
// negative. Hz must not be 0, which CurveForFit has ruled out.
TZ Motional(const TVector& t, long double Hz) {
    const long double Fs = std::exp(t[PFs]);
    return std::exp(t[PRes]) / TZ(1, std::exp(t[PQms]) * (Hz / Fs - Fs / Hz));
}

// Starting motional figures from the curve's shape: Re from the smallest
// real part, fs from the resonance's phase crossing, Res from the peak of
// the real part there, Qms from its half-height width.
bool Start(const std::vector<TSweepPoint>& Curve, TVector& t, std::string& Error) {
    const long double Re = SmallestRealPart(Curve);
    // Written as a negation so that a NaN fails too; the logarithm of Re is taken below.
    if (!(Re > 0)) {
        Error = "the curve's real part is not positive everywhere; it is not a loudspeaker's";
        return false;
    }
    std::vector<TResonancePeak> Peaks;
    if (!FindResonances(Curve, 1, Peaks, Error)) return false;
    const std::size_t Peak = Peaks.front().Index;
    const long double Res = Curve[Peak].Z.Re - Re, Fs = Peaks.front().Hz;
    // Walks from the peak one point at a time until the real part above Re falls through Res/2,
    // then interpolates linearly over ln f: a = 2 Ω at 100 Hz and b = −2 Ω at 121 Hz give the
    // midpoint in ln f, 110 Hz. The loop condition keeps j inside the curve; 0 means the curve
    // ended before the crossing.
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
    // The motional real part halves where Qms·(f/fs − fs/f) = ±1, and those two frequencies lie
    // exactly fs/Qms apart: fs = 50 Hz with a width of 10 Hz gives Qms = 5. When either side has
    // no crossing, 3 serves as the start.
    const long double Qms = Low > 0 && High > Low ? Fs / (High - Low) : 3;
    // The order must follow the enum PRe, PFs, PQms, PRes, as Motional reads the entries by those
    // indices.
    t = {std::log(Re), std::log(Fs), std::log(Qms), std::log(Res)};
    return true;
}

}  // namespace

bool CurveForFit(const std::vector<TSweepPoint>& Curve, std::vector<TSweepPoint>& Taken, std::string& Error) {
    if (Curve.size() < MinFitPoints) {
        Error = "the curve has " + std::to_string(Curve.size()) + " points; the fit needs at least " +
                std::to_string(MinFitPoints);
        return false;
    }
    for (std::size_t i = 0; i < Curve.size(); ++i) {
        const TSweepPoint& P = Curve[i];
        // The negated comparisons reject NaN frequencies as well as zero, negative, repeated or
        // falling ones. A zero impedance is refused because the residuals are relative to |Z|.
        if (!(P.Freq > 0) || !CIsFinite(P.Z) || (P.Z.Re == 0 && P.Z.Im == 0) ||
            (i > 0 && !(P.Freq > Curve[i - 1].Freq))) {
            Error = "point " + std::to_string(i + 1) + " is not a finite impedance at a rising frequency";
            return false;
        }
    }
    // Thinning comes after the checks, since log spacing needs positive, rising frequencies.
    Taken = DecimateCurve(Curve, MaxFitPoints);
    return true;
}

bool FitSpeaker(const std::vector<TSweepPoint>& Curve, TSpeakerParameters& Result, std::string& Error) {
    std::vector<TSweepPoint> Taken;
    if (!CurveForFit(Curve, Taken, Error)) return false;
    TVector t;
    if (!Start(Taken, t, Error)) return false;
    const TCoilModelFamily Family{PCoil, Motional, {}};
    TCoilChoice Choice;
    // The size of the whole curve goes along because Taken may be the thinned one. Result is
    // assigned only after success, so a failed fit leaves the caller's figures as they were.
    if (!ChooseVoiceCoil(Taken, Curve.size(), Family, t, {VoiceCoils.begin(), VoiceCoils.end()}, Choice)) {
        Error = "the fit did not converge";
        return false;
    }
    Result = Choice.Driver;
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
        // The step is a millionth of the figure, with a floor so that a figure of 0 still gets a
        // nonzero step to divide by.
        const double h = 1e-6 * std::max(std::fabs(x[k]), 1e-30);
        Up[k] += h;
        Down[k] -= h;
        // Central difference, then a sum of squares: F = x² at x = 3 with u = 0.1 has slope 6 and
        // gives 9 ± 0.6.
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
    // Mms is recomputed from v rather than taken from the finished Result.Mms. A figure that
    // enters a formula twice, as fs does in BL directly and through Mms, is then shifted in both
    // places at once and counted with its net slope.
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
    // Equal resonances must fail as well: the ratio below would be 1 and the mass would be divided
    // by 0.
    if (!(Loaded.Fs.Value < Free.Fs.Value)) {
        Error = "the resonance with the added mass (" + FloatToEng(Loaded.Fs.Value) +
                "Hz) is not below the free one (" + FloatToEng(Free.Fs.Value) + "Hz)";
        return false;
    }
    const double Sd = Pi * Diameter * Diameter / 4;
    // Mms = M/((fs/fs')² − 1), Cms = 1/((2π fs)² Mms).
    const auto Cms = [Mass](const std::vector<double>& v) {
        // A free 50 Hz falling to 40 Hz with 10 g added gives 1.25² − 1 = 0.5625, so Mms is about
        // 17.8 g.
        const double Mms = Mass / (std::pow(v[0] / v[3], 2) - 1);
        return 1 / (std::pow(2 * Pi * v[0], 2) * Mms);
    };
    Result = {};
    // The first three entries keep the order FromCompliance relies on, fs, Qes, Re; the loaded
    // resonance follows as v[3], which only Cms reads.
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
        // A 20 l box that moves fs = 50 Hz, Qes = 0.5 to fc = 80 Hz, Qec = 0.75 gives 60/25 − 1 =
        // 1.4, so Vas = 28 l.
        return Volume * (v[3] * v[4] / (v[0] * v[1]) - 1);
    };
    const std::vector<double> x = {Free.Fs.Value, Free.Qes.Value, Free.Re.Value, Boxed.Fs.Value,
                                   Boxed.Qes.Value};
    const std::vector<double> u = {Free.Fs.U, Free.Qes.U, Free.Re.U, Boxed.Fs.U, Boxed.Qes.U};
    Result = {};
    if (Diameter > 0) {
        const double Sd = Pi * Diameter * Diameter / 4;
        // Vas is turned into a compliance by inverting the formula FromCompliance applies, so the
        // Vas it stores is again the one of the lambda above.
        FromCompliance(
            [&](const std::vector<double>& v) {
                return Vas(v) / (AirDensity * SoundSpeed * SoundSpeed * Sd * Sd);
            },
            x, u, Sd, Result);
    } else {
        Result.Vas = Combined(Vas, x, u);
    }
    // A higher resonance alone does not ensure this: fc/fs = 1.2 with Qec/Qes = 0.8 gives 0.96 −
    // 1, below zero. Result has been overwritten by now, so it must not be used after a false
    // return.
    if (!(Result.Vas.Value > 0)) {
        Error = "the box sweep gives no positive Vas";
        return false;
    }
    return true;
}
