/*
 * Fits a measured impedance curve with each coil model asked for, ranks the fits that converged
 * and reports the figures of the best one. ChooseVoiceCoil drives the work: FitEach makes the
 * candidates, ModelOf gives the curve that the fitter and the misfit check evaluate, and FiguresOf
 * turns fitted parameters into the figures through which Propagate carries the covariance. The
 * order of VoiceCoils matters, because later models take their start from earlier fits.
 */
#include "uCoilModelChoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using TVector = std::vector<long double>;

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

// θ's driver figures.
enum : std::size_t { PRe, PFs, PQms, PRes };

// The closure holds Family by reference, so it must not outlive it. Re is fitted as a logarithm,
// which keeps it positive whatever the fitter tries.
TCurveModel ModelOf(const TCoilModelFamily& Family, TVoiceCoil Coil) {
    return [&Family, Coil](const TVector& t, long double Hz) {
        return std::exp(t[PRe]) + VoiceCoilImpedance(Coil, t, Family.Base, TwoPi * Hz) +
               Family.Motional(t, Hz);
    };
}

// Re, Le, fs, Qms, Qes, Qts, Res, L2, R2, K, n, then the family's own.
constexpr std::size_t DriverFigures = 11;
std::function<TVector(const TVector&)> FiguresOf(const TCoilModelFamily& Family, TVoiceCoil Coil) {
    return [&Family, Coil](const TVector& t) {
        const long double Re = std::exp(t[PRe]), Qms = std::exp(t[PQms]), Res = std::exp(t[PRes]);
        // With Re = 6, Res = 30 and Qms = 5, Qes is 1 and Qts is 5/6, about 0.83.
        const long double Qes = Qms * Re / Res;
        const TVoiceCoilFigures c = VoiceCoilValues(Coil, t, Family.Base);
        // The order here must match the pointer table at the end of ChooseVoiceCoil.
        TVector f = {Re,  c.Le, std::exp(t[PFs]), Qms, Qes, Qms * Qes / (Qms + Qes), Res, c.L2, c.R2,
                     c.K, c.N};
        if (Family.Own) {
            const TVector Own = Family.Own(t);
            f.insert(f.end(), Own.begin(), Own.end());
        }
        return f;
    };
}

struct TCandidate {
    TVoiceCoil Coil;
    TCurveFit Fit;
};

// The pointer leads into Fits and holds only until the next push_back. It is null when that model
// was not asked for or did not converge.
const TCurveFit* FitOf(const std::vector<TCandidate>& Fits, TVoiceCoil Coil) {
    for (const TCandidate& c : Fits)
        if (c.Coil == Coil) return &c.Fit;
    return nullptr;
}

// Each coil model fitted, in the order of VoiceCoils: L2 from the plain Le
// with R2 at its reactance in the band's middle, the semi-inductance from the
// reactance at the top, Le beside it from the plain Le.
std::vector<TCandidate> FitEach(const std::vector<TSweepPoint>& Curve, const TCoilModelFamily& Family,
                                const TVector& Start, const std::vector<TVoiceCoil>& Coils) {
    // Curve must not be empty and must ascend in frequency, since its ends are taken as the band's
    // limits.
    const TSweepPoint& Top = Curve.back();
    const long double TopOmega = TwoPi * Top.Freq, TopX = std::max<long double>(Top.Z.Im, 0);
    // The geometric mean: 20 Hz and 20 kHz give about 632 Hz.
    const long double MiddleOmega = TwoPi * std::sqrt(Curve.front().Freq * Top.Freq);
    const std::size_t b = Family.Base;
    std::vector<TCandidate> Fits;
    for (const TVoiceCoil Coil : VoiceCoils) {
        // Walking VoiceCoils rather than Coils makes the caller's order and any duplicates
        // irrelevant.
        if (std::find(Coils.begin(), Coils.end(), Coil) == Coils.end()) continue;
        const TCurveFit* Plain = FitOf(Fits, TVoiceCoil::Le);
        const TCurveFit* Semi = FitOf(Fits, TVoiceCoil::Semi);
        const TCurveFit* From = Coil == TVoiceCoil::LeSemi && Semi ? Semi : Plain;
        // Only the first b parameters carry over, because those after them belong to the other
        // coil model.
        TVector t =
            From ? TVector(From->Theta.begin(), From->Theta.begin() + static_cast<std::ptrdiff_t>(b)) : Start;
        TVector Figures = VoiceCoilStart(Coil, TopX, TopOmega);
        if (Plain && Coil == TVoiceCoil::LeL2R2 && Plain->Theta[b] > 0) {
            // Le itself is a parameter, while L2 and R2 start as logarithms, hence the check above
            // for a positive value. An Le of 0.5 mH with the middle at 632 Hz starts R2 near 2
            // ohms.
            const long double Le = Plain->Theta[b];
            Figures = {Le / 2, std::log(Le), std::log(MiddleOmega * Le)};
        }
        if (Plain && Semi && Coil == TVoiceCoil::LeSemi)
            Figures = {Plain->Theta[b] / 10, Semi->Theta[b], Semi->Theta[b + 1]};
        t.insert(t.end(), Figures.begin(), Figures.end());
        TCurveFit Fit = FitCurveModel(Curve, ModelOf(Family, Coil), t);
        if (Fit.Ok) Fits.push_back({Coil, std::move(Fit)});
    }
    return Fits;
}

}  // namespace

bool ChooseVoiceCoil(const std::vector<TSweepPoint>& Taken, std::size_t CurvePoints,
                     const TCoilModelFamily& Family, const TVector& Start,
                     const std::vector<TVoiceCoil>& Coils, TCoilChoice& Result) {
    const std::vector<TCandidate> Fits = FitEach(Taken, Family, Start, Coils);
    if (Fits.empty()) return false;
    // Lowest BIC first: the kept model, then the next.
    std::vector<const TCandidate*> Ranked;
    for (const TCandidate& c : Fits) Ranked.push_back(&c);
    std::sort(Ranked.begin(), Ranked.end(), [](const TCandidate* a, const TCandidate* b) {
        return InformationCriterion(a->Fit) < InformationCriterion(b->Fit);
    });
    const TCandidate& Best = *Ranked.front();
    // Cleared only now, so a failed call leaves the caller's Result as it was.
    Result = {};
    TSpeakerParameters& D = Result.Driver;
    D.Coil = Best.Coil;
    D.Quality =
        AssessFit(Taken, CurvePoints, RelativeResiduals(Taken, ModelOf(Family, Best.Coil), Best.Fit.Theta),
                  VoiceCoilName(Best.Coil));
    const double Inflation = D.Quality.Inflation;
    const TPropagated f = Propagate(FiguresOf(Family, Best.Coil), Best.Fit.Theta, Best.Fit.Covariance);
    std::vector<TFigure> All;
    for (std::size_t i = 0; i < f.Value.size(); ++i)
        All.push_back({static_cast<double>(f.Value[i]), static_cast<double>(f.U[i]) * Inflation});
    // A model short of the coil errs where the next model errs otherwise:
    // their difference in each motional figure and each of the family's own
    // joins its uncertainty.
    if (Inflation > 1 && Ranked.size() > 1) {
        // Figures 1 and 7 to 10 are the coil's (Le, L2, R2, K, n) and differ in meaning between
        // models, so they are left out. An uncertainty of 0.3 and a difference of 0.4 combine to
        // 0.5.
        const TVector Next = FiguresOf(Family, Ranked[1]->Coil)(Ranked[1]->Fit.Theta);
        for (std::size_t i = 0; i < All.size(); ++i)
            if (i == 0 || (i >= 2 && i <= 6) || i >= DriverFigures)
                All[i].U = std::hypot(All[i].U, static_cast<double>(Next[i] - f.Value[i]));
        // back() needs a warning to be present, so AssessFit must add one whenever Inflation
        // exceeds 1.
        D.Quality.Warnings.back() +=
            std::string(", and by the difference to the next model, ") + VoiceCoilName(Ranked[1]->Coil);
    }
    TFigure* Figures[] = {&D.Re, &D.Le, &D.Fs, &D.Qms, &D.Qes, &D.Qts, &D.Res, &D.L2, &D.R2, &D.K, &D.N};
    for (std::size_t i = 0; i < DriverFigures; ++i) *Figures[i] = All[i];
    Result.Own.assign(All.begin() + DriverFigures, All.end());
    return true;
}
