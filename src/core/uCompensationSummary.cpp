/*
 * Condenses the measured steps of a fixture compensation into short log lines and names the steps
 * in use. The open and short summaries fit one reactive element over the usable bins, while the
 * open loss and the load's scale and phase come from the single bin that SpotBin picks. A step
 * without a usable bin gives an empty string. The compensation is only read here.
 */
#include "uCompensationSummary.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "uComplex.h"
#include "uEngineeringText.h"
#include "uGeneralFormat.h"

namespace {

// Least squares through the origin of Y = ω·V over the bins: V = Σ ωY / Σ ω².
struct TSlopeFit {
    long double Sxy = 0, Sxx = 0;
    // Minimising the squared error weights each bin by ω, so high frequencies count most. The
    // points (1, 3) and (2, 6) give (3 + 12) / (1 + 4) = 3.
    void Add(long double Omega, long double Y) {
        Sxy += Omega * Y;
        Sxx += Omega * Omega;
    }
    // Without points Sxx is 0, and the slope reads 0 instead of NaN.
    long double Slope() const { return Sxx > 0 ? Sxy / Sxx : 0; }
};

long double Omega(long double Hz) { return 2 * std::numbers::pi_v<long double> * Hz; }

// Index of the usable bin of Step nearest SpotHz (the lower on a tie), or
// Step.size() when none is usable.
std::size_t SpotBin(const std::vector<TBinImpedance>& Step, long double SpotHz) {
    std::size_t Best = Step.size();
    for (std::size_t i = 0; i < Step.size(); ++i) {
        if (!Step[i].Usable) continue;
        // Best equal to the size means nothing has been found yet, and testing that first keeps
        // Step[Best] from reading past the end.
        if (Best == Step.size() || std::fabs(Step[i].Freq - SpotHz) < std::fabs(Step[Best].Freq - SpotHz))
            Best = i;
    }
    return Best;
}

std::string Eng(long double X, const char* Unit) { return EngineeringText(X, 3, Unit); }

}  // namespace

std::string OpenSummary(const TFixtureCompensation& Compensation, long double SpotHz) {
    const auto& Open = Compensation.Measured(TCompensationStep::Open);
    TSlopeFit C;
    for (std::size_t i = 0; i < Open.size(); ++i)
        if (Open[i].Usable) C.Add(Omega(Open[i].Freq), Compensation.OpenAdmittance(i, Open[i].Freq).Im);
    const std::size_t Spot = SpotBin(Open, SpotHz);
    if (Spot == Open.size()) return {};
    const long double G = Compensation.OpenAdmittance(Spot, Open[Spot].Freq).Re;
    // A tiny positive G can overflow 1/G to infinity, which also reads as no loss. A G of 0.5 µS
    // gives 2 MΩ.
    const std::string Loss = G > 0 && std::isfinite(1 / G) ? Eng(1 / G, "\u03A9") : std::string("no loss");
    return "Open: " + Eng(C.Slope(), "F") + ", " + Loss + " at " + Eng(Open[Spot].Freq, "Hz") + ".";
}

std::string ShortSummary(const TFixtureCompensation& Compensation) {
    const auto& Short = Compensation.Measured(TCompensationStep::Short);
    TSlopeFit L;
    long double SumR = 0;
    int Count = 0;
    for (const TBinImpedance& B : Short) {
        if (!B.Usable) continue;
        L.Add(Omega(B.Freq), B.Z.Im);
        SumR += B.Z.Re;
        ++Count;
    }
    // Guards the mean below against division by zero.
    if (Count == 0) return {};
    return "Short: " + Eng(SumR / Count, "\u03A9") + " + " + Eng(L.Slope(), "H") + ".";
}

std::string LoadSummary(const TFixtureCompensation& Compensation, long double SpotHz) {
    const auto& Load = Compensation.Measured(TCompensationStep::Load);
    const std::size_t Spot = SpotBin(Load, SpotHz);
    if (Spot == Load.size()) return {};
    const TComplex K = Compensation.Scale(Spot, Load[Spot].Freq);
    // Phase to a thousandth of a degree: finer than any fixture's, coarser than noise.
    const long double Deg =
        std::round(std::atan2(K.Im, K.Re) * 180e3L / std::numbers::pi_v<long double>) / 1e3L;
    // The rounding above works in thousandths of a degree: -0.0314° becomes -31.4, then -31, then
    // -0.031. CSqrAbs gives the squared magnitude, hence the root.
    return "Load: " + Eng(Compensation.LoadOhms(), "\u03A9") + ", scale " +
           FloatToGeneral(std::sqrt(CSqrAbs(K)), 5) + ", phase " + FloatToGeneral(Deg, 6) + "\u00B0 at " +
           Eng(Load[Spot].Freq, "Hz") + ".";
}

std::vector<std::string> CompensationSteps(const TFixtureCompensation& Compensation) {
    std::vector<std::string> Steps;
    if (Compensation.Has(TCompensationStep::Open)) Steps.emplace_back("open");
    if (Compensation.Has(TCompensationStep::Short)) Steps.emplace_back("short");
    if (Compensation.Has(TCompensationStep::Load))
        Steps.emplace_back("load");
    else if (Compensation.HasInputImpedance())
        Steps.push_back("input " + Compensation.InputImpedanceText());
    return Steps;
}

std::string CompensationName(const std::vector<std::string>& Steps) {
    std::string Name;
    // The separator goes in only once Name holds something, so it never leads or trails.
    for (const std::string& Step : Steps) Name += (Name.empty() ? "" : "+") + Step;
    return Name.empty() ? "none" : Name;
}

std::string CompensationName(const TFixtureCompensation& Compensation) {
    return CompensationName(CompensationSteps(Compensation));
}

std::string StepSummary(const TFixtureCompensation& Compensation, TCompensationStep Step,
                        long double SpotHz) {
    // SpotHz has no part in the short summary, which averages over its usable bins instead of
    // reading one.
    switch (Step) {
        case TCompensationStep::Open:
            return OpenSummary(Compensation, SpotHz);
        case TCompensationStep::Short:
            return ShortSummary(Compensation);
        case TCompensationStep::Load:
            return LoadSummary(Compensation, SpotHz);
    }
    return {};
}
