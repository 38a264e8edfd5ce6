/*
 * Derives the series and parallel equivalents of one measured impedance, and tells when they
 * disagree with the circuit model fitted to the whole reading. SpotParameters computes the full
 * set, SpotMainValue picks the value that corresponds to the model, and SpotDiffersFromModel
 * weighs the gap against both uncertainties. SpotAndModelText produces its sentence only if that
 * test finds a difference.
 */
#include "uSpotParameters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "uComplex.h"
#include "uComponentFit.h"
#include "uReadingFormat.h"
#include "uReadingText.h"

namespace {

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;
constexpr long double Infinity = std::numeric_limits<long double>::infinity();

// 1/X, infinite for X = 0 (the Rp of a lossless part).
long double Reciprocal(long double X) { return X != 0 ? 1 / X : Infinity; }

// Ratio of a standard deviation to a magnitude; 0 without a deviation.
long double Relative(long double Deviation, long double Magnitude) {
    // A positive deviation over a zero magnitude gives infinity, and SpotDiffersFromModel then
    // reports no difference.
    return Deviation > 0 ? Deviation / std::fabs(Magnitude) : 0;
}

}  // namespace

TSpotParameters SpotParameters(const TSpotImpedance& Spot) {
    TSpotParameters P;
    P.Freq = Spot.Freq;
    P.Rs = Spot.Re;
    P.Xs = Spot.Im;
    const TComplex Y = CInv({Spot.Re, Spot.Im});
    P.Gp = Y.Re;
    P.Bp = Y.Im;
    const long double Omega = TwoPi * Spot.Freq;
    P.Ls = P.Xs / Omega;
    // The minus sign makes a capacitive, negative reactance a positive capacitance: −159.15 Ω at 1
    // kHz gives 1 µF. An inductive part gets a negative Cs here. Lp is negated likewise, as an
    // inductor's Bp is negative.
    P.Cs = -Reciprocal(Omega * P.Xs);
    P.Lp = -Reciprocal(Omega * P.Bp);
    P.Cp = P.Bp / Omega;
    P.Rp = Reciprocal(P.Gp);
    // Only the reactance loses its sign, so a negative Rs shows up as negative D and Q. A zero
    // divisor gives infinity, for 0/0 too, and never NaN.
    P.D = std::fabs(P.Xs) > 0 ? P.Rs / std::fabs(P.Xs) : Infinity;
    P.Q = P.Rs != 0 ? std::fabs(P.Xs) / P.Rs : Infinity;
    P.ZAbs = std::hypot(Spot.Re, Spot.Im);
    P.ThetaDeg = std::atan2(Spot.Im, Spot.Re) * 180 / std::numbers::pi_v<long double>;
    // The variance is of both parts together; each part carries half. The
    // parallel form's |Bp| = |Xs|/|Z|² and u(Bp) = u(Xs)/|Z|², so its
    // reactive values have the series form's relative uncertainty.
    const long double PartDeviation = std::sqrt(std::max<long double>(Spot.Variance, 0) / 2);
    // A variance of 0.02 leaves a deviation of 0.1 for each part, so Xs = −50 Ω has a relative
    // uncertainty of 0.002.
    P.UReactiveRel = Relative(PartDeviation, P.Xs);
    P.UResistiveRel = Relative(PartDeviation, P.Rs);
    return P;
}

TSpotMainValue SpotMainValue(const TComponentReading& Reading) {
    const TSpotParameters P = SpotParameters(Reading.Spot);
    switch (Reading.Model) {
        case TCircuitModel::SeriesL:
            return {P.Ls, P.UReactiveRel};
        case TCircuitModel::SeriesC:
            return {P.Cs, P.UReactiveRel};
        case TCircuitModel::ParallelC:
            return {P.Cp, P.UReactiveRel};
        case TCircuitModel::ParallelL:
            return {P.Lp, P.UReactiveRel};
        // Resistance leaves the switch for the return below, which pairs Rs with the resistive
        // uncertainty instead of the reactive one.
        case TCircuitModel::R:
            break;
    }
    return {P.Rs, P.UResistiveRel};
}

bool SpotDiffersFromModel(const TComponentReading& Reading) {
    const long double Model = MainValue(Reading);
    const TSpotMainValue Spot = SpotMainValue(Reading);
    // Infinite values, such as Cs at zero reactance, cannot be compared, and a model value of 0
    // would be the divisor below.
    if (!std::isfinite(Model) || !std::isfinite(Spot.Value) || Model == 0) return false;
    // A resistance carries its uncertainty in absolute terms, so it is divided by the value first;
    // the other models supply a relative one.
    const long double ModelRel =
        Reading.Model == TCircuitModel::R ? Relative(Reading.UR, Model) : Reading.URel;
    // A floor keeps the last digits of a noiseless reading from counting.
    const long double URel = std::max(std::hypot(ModelRel, Spot.URel), FitRelativeFloor);
    // Relative uncertainties of 0.003 and 0.004 combine to 0.005, and a spot 3 % off the model is
    // then held against SpotCoverage times 0.005.
    return std::fabs(Spot.Value / Model - 1) > SpotCoverage * URel;
}

std::string CompactFrequencyText(long double Freq) {
    TValueText Text = FormatEngineering(Freq, 4);
    // Zeros are stripped only behind a decimal point: "1.500" becomes "1.5", while "100" must keep
    // its zeros. A point left at the end goes too.
    if (Text.Mantissa.find('.') != std::string::npos) {
        while (Text.Mantissa.ends_with('0')) Text.Mantissa.pop_back();
        if (Text.Mantissa.ends_with('.')) Text.Mantissa.pop_back();
    }
    return Text.Mantissa + " " + Text.Prefix + "Hz";
}

std::optional<std::string> SpotAndModelText(const TReadingRecord& Record) {
    // The order matters: the component is tested before it is dereferenced, and the points must
    // not be empty because both iterators from minmax_element are dereferenced below.
    if (!Record.Component || Record.Points.empty() || !SpotDiffersFromModel(*Record.Component))
        return std::nullopt;
    const TComponentReading& Reading = *Record.Component;
    const auto [Lowest, Highest] = std::minmax_element(
        Record.Points.begin(), Record.Points.end(),
        [](const TImpedancePoint& A, const TImpedancePoint& B) { return A.Freq < B.Freq; });
    // For a resistor the spot value is the series resistance, so it is labelled Rs and not with
    // the model's own symbol.
    const std::string Symbol = Reading.Model == TCircuitModel::R ? "Rs" : MainSymbol(Reading.Model);
    return Symbol + "= " + FormatReadingValue(SpotMainValue(Reading).Value, MainUnit(Reading.Model)) +
           " at " + CompactFrequencyText(Reading.Spot.Freq) + "; over " + CompactFrequencyText(Lowest->Freq) +
           "\u2026" + CompactFrequencyText(Highest->Freq) + ": " + CircuitModelName(Reading.Model);
}
