#include "uComponentFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "uComplex.h"
#include "uReadingFormat.h"

namespace {

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

// One point in the domain a model is fitted in (Z for series, Y for
// parallel): the two parts, the angular frequency, and the variance of each
// part.
struct TDomainPoint {
    long double Omega, Re, Im, S;
};

// Fit Re = A (a constant) and Im = B·Basis(ω); the parameters, their
// variances and the weighted residual.
struct TLinearFit {
    long double A = 0, B = 0, VarA = 0, VarB = 0, Chi2 = 0;
    bool Valid = false;
};

template <typename TBasis>
TLinearFit FitConstantAndOne(const std::vector<TDomainPoint>& Points, TBasis Basis, bool WithReactance) {
    TLinearFit F;
    long double Sw = 0, SwRe = 0, Sbb = 0, SbIm = 0;
    for (const TDomainPoint& P : Points) {
        const long double w = 1 / P.S, b = Basis(P.Omega);
        Sw += w;
        SwRe += w * P.Re;
        Sbb += w * b * b;
        SbIm += w * b * P.Im;
    }
    if (!(Sw > 0) || (WithReactance && !(Sbb > 0))) return F;
    F.A = SwRe / Sw;
    F.VarA = 1 / Sw;
    if (WithReactance) {
        F.B = SbIm / Sbb;
        F.VarB = 1 / Sbb;
    }
    for (const TDomainPoint& P : Points) {
        const long double dRe = P.Re - F.A, dIm = P.Im - F.B * Basis(P.Omega);
        F.Chi2 += (dRe * dRe + dIm * dIm) / P.S;
    }
    // A model that misses the points by more than their scatter has
    // parameters less certain than the scatter alone says.
    const long double Dof = 2 * static_cast<long double>(Points.size()) - (WithReactance ? 2 : 1);
    if (Dof > 0 && F.Chi2 > Dof) {
        F.VarA *= F.Chi2 / Dof;
        F.VarB *= F.Chi2 / Dof;
    }
    F.Valid = std::isfinite(F.A) && std::isfinite(F.B) && std::isfinite(F.Chi2);
    return F;
}

struct TCandidate {
    TCircuitModel Model;
    TLinearFit Fit;
};

// The reactance is needed: the model with it misses the points by clearly
// less than the constant alone does (by more than FitSignificance² in units
// of the points' scatter), and it turns the phase somewhere by more than
// MinReactivePhase. The misfit both share (the real part of a parallel
// circuit read as series) does not count against it.
bool Significant(const TCandidate& C, const TLinearFit& ConstantOnly, const std::vector<TDomainPoint>& Points,
                 long double (*Basis)(long double), long double NoiseScale) {
    const TLinearFit& F = C.Fit;
    if (!F.Valid || !(F.B > 0)) return false;
    // The drop is B²/Var(B) in units of the points' stated scatter; where
    // every model misses the points by more (coarse quantisation, a
    // reactance-free part read through rounding), the scatter is that
    // misfit: |X| < 3·u(X) at every point is no reactance.
    if (!(ConstantOnly.Chi2 - F.Chi2 > FitSignificance * FitSignificance * NoiseScale)) return false;
    for (const TDomainPoint& P : Points)
        if (std::fabs(std::atan2(F.B * Basis(P.Omega), F.A)) > MinReactivePhase) return true;
    return false;
}

long double Linear(long double w) { return w; }
long double Inverse(long double w) { return -1 / w; }

}  // namespace

long double ModelReactance(const TComponentReading& Reading, long double Freq) {
    const long double w = TwoPi * Freq;
    switch (Reading.Model) {
        case TCircuitModel::R:
            return 0;
        case TCircuitModel::SeriesL:
            return w * Reading.L;
        case TCircuitModel::SeriesC:
            return -1 / (w * Reading.C);
        case TCircuitModel::ParallelC:
        case TCircuitModel::ParallelL: {
            const long double G = std::isfinite(Reading.R) && Reading.R != 0 ? 1 / Reading.R : 0;
            const long double B =
                Reading.Model == TCircuitModel::ParallelC ? w * Reading.C : -1 / (w * Reading.L);
            return CInv({G, B}).Im;
        }
    }
    return 0;
}

std::optional<TComponentReading> FitComponent(const std::vector<TFitSample>& Samples, TModelChoice Choice,
                                              long double SpotFreq) {
    std::vector<TDomainPoint> ZPoints, YPoints;
    const TFitSample* Spot = nullptr;
    for (const TFitSample& S : Samples) {
        const long double Abs2 = CSqrAbs(S.Z);
        if (!(S.Freq > 0) || !std::isfinite(Abs2) || !(Abs2 > 0) || !std::isfinite(S.Variance)) continue;
        const long double Var = std::max(S.Variance, FitRelativeFloor * FitRelativeFloor * Abs2);
        const long double w = TwoPi * S.Freq;
        const TComplex Y = CInv(S.Z);
        ZPoints.push_back({w, S.Z.Re, S.Z.Im, Var / 2});
        YPoints.push_back({w, Y.Re, Y.Im, Var / (2 * Abs2 * Abs2)});
        if (!Spot || std::fabs(std::log(S.Freq / SpotFreq)) < std::fabs(std::log(Spot->Freq / SpotFreq)))
            Spot = &S;
    }
    if (!Spot) return std::nullopt;

    const TCandidate Resistor{TCircuitModel::R, FitConstantAndOne(ZPoints, Linear, false)};
    if (!Resistor.Fit.Valid) return std::nullopt;
    const TLinearFit ConductanceOnly = FitConstantAndOne(YPoints, Linear, false);
    const bool Series = Choice != TModelChoice::Parallel, Parallel = Choice != TModelChoice::Series;
    const TCandidate Candidates[] = {
        {TCircuitModel::SeriesL, FitConstantAndOne(ZPoints, Linear, true)},
        {TCircuitModel::SeriesC, FitConstantAndOne(ZPoints, Inverse, true)},
        {TCircuitModel::ParallelC, FitConstantAndOne(YPoints, Linear, true)},
        {TCircuitModel::ParallelL, FitConstantAndOne(YPoints, Inverse, true)},
    };
    // How much more than their stated scatter the points scatter about the
    // model that describes them best, whichever models Choice allows.
    long double NoiseScale = 1;
    {
        const long double N = static_cast<long double>(ZPoints.size());
        long double Least = Resistor.Fit.Chi2 / std::max(2 * N - 1, 1.0L);
        for (const TCandidate& C : Candidates)
            if (C.Fit.Valid) Least = std::min(Least, C.Fit.Chi2 / std::max(2 * N - 2, 1.0L));
        NoiseScale = std::max(NoiseScale, Least);
    }
    const TCandidate* Best = nullptr;
    const TCandidate* BestSeries = nullptr;
    for (const TCandidate& C : Candidates) {
        const bool IsSeries = C.Model == TCircuitModel::SeriesL || C.Model == TCircuitModel::SeriesC;
        if (IsSeries ? !Series : !Parallel) continue;
        const bool InY = !IsSeries;
        // In Z an inductance has a reactance growing with ω; in Y it is the
        // capacitance that does.
        const bool LinearBasis = (C.Model == TCircuitModel::SeriesL) || (C.Model == TCircuitModel::ParallelC);
        if (!Significant(C, InY ? ConductanceOnly : Resistor.Fit, InY ? YPoints : ZPoints,
                         LinearBasis ? Linear : Inverse, NoiseScale))
            continue;
        if (!Best || C.Fit.Chi2 < Best->Fit.Chi2) Best = &C;
        if (IsSeries && (!BestSeries || C.Fit.Chi2 < BestSeries->Fit.Chi2)) BestSeries = &C;
    }
    // Both kinds describe a nearly ideal part equally well: the series form
    // is the usual reading unless it misses the points by more than their
    // scatter and the parallel one fits clearly better.
    // A parallel model whose conductance lies below zero by more than its
    // uncertainty describes no physical part (a negative Rp) and never wins
    // over a series one. The series models are kept whatever their Rs: a
    // periodic signal's fixed rounding can put a lossless part's Rs a little
    // below zero beyond a scatter it does not have.
    const long double Dof = 2 * static_cast<long double>(ZPoints.size()) - 2;
    const bool NegativeConductance =
        Best && Best != BestSeries && Best->Fit.A < -FitSignificance * std::sqrt(Best->Fit.VarA);
    if (Best && BestSeries && Best != BestSeries &&
        (NegativeConductance ||
         !(Best->Fit.Chi2 < 0.5L * BestSeries->Fit.Chi2 && BestSeries->Fit.Chi2 > Dof)))
        Best = BestSeries;
    const TCandidate& Chosen = Best ? *Best : Resistor;

    TComponentReading R;
    R.Model = Chosen.Model;
    TLinearFit F = Chosen.Fit;
    // A loss below zero but within its uncertainty is a loss too small to
    // see: it reads as none (Rs = 0, or Rp infinite), never as a negative
    // resistance with a negative Q.
    const long double UA = std::sqrt(F.VarA);
    if (Chosen.Model != TCircuitModel::R && F.A < 0) F.A = 0;
    const long double SpotOmega = TwoPi * Spot->Freq;
    long double X = 0;  // the model's reactance (series) or susceptance magnitude (parallel) at the spot
    switch (Chosen.Model) {
        case TCircuitModel::R:
            R.R = F.A;
            R.UR = UA;
            R.URel = UA / std::fabs(F.A);
            break;
        case TCircuitModel::SeriesL:
            R.R = F.A;
            R.UR = UA;
            R.L = F.B;
            R.URel = std::sqrt(F.VarB) / F.B;
            X = SpotOmega * R.L;
            break;
        case TCircuitModel::SeriesC:
            R.R = F.A;
            R.UR = UA;
            R.C = 1 / F.B;
            R.URel = std::sqrt(F.VarB) / F.B;
            X = F.B / SpotOmega;
            break;
        case TCircuitModel::ParallelC:
            R.R = 1 / F.A;
            R.UR = UA / (F.A * F.A);
            R.UG = UA;
            R.C = F.B;
            R.URel = std::sqrt(F.VarB) / F.B;
            X = SpotOmega * R.C;
            break;
        case TCircuitModel::ParallelL:
            R.R = 1 / F.A;
            R.UR = UA / (F.A * F.A);
            R.UG = UA;
            R.L = 1 / F.B;
            R.URel = std::sqrt(F.VarB) / F.B;
            X = F.B / SpotOmega;
            break;
    }
    // D is the loss over the reactive part: Rs/|Xs| in series, G/|B| in
    // parallel (F.A is Rs or G).
    if (Chosen.Model == TCircuitModel::R) {
        R.Q = 0;
        R.D = std::numeric_limits<long double>::infinity();
    } else {
        R.D = F.A / X;
        R.Q = 1 / R.D;
    }
    R.Spot.Freq = Spot->Freq;
    R.Spot.Re = Spot->Z.Re;
    R.Spot.Im = Spot->Z.Im;
    R.Spot.Variance = Spot->Variance;
    R.Spot.ZAbs = std::hypot(Spot->Z.Re, Spot->Z.Im);
    R.Spot.PhaseDeg = std::atan2(Spot->Z.Im, Spot->Z.Re) * 180 / std::numbers::pi_v<long double>;
    R.Headline = ReadingHeadline(R);
    return R;
}
