/*
 * Turns a component reading into one-line UTF-8 texts. Values with a unit go through the
 * engineering notation, plain ratios and angles through fixed decimals, and both paths deal with
 * NaN and infinity before any digits are worked out. The details line joins the secondary value, Q
 * and D, and the impedance at the spot frequency; a model without a secondary symbol shows the
 * impedance alone.
 */
#include "uReadingFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string FormatFixed(long double X, int Decimals) {
    // The first call only measures, so that the buffer fits any magnitude; a failed call gives a
    // negative length, taken as 0.
    const int Length = std::snprintf(nullptr, 0, "%.*Lf", Decimals, X);
    std::string S(static_cast<std::size_t>(std::max(Length, 0)) + 1, '\0');
    std::snprintf(S.data(), S.size(), "%.*Lf", Decimals, X);
    S.pop_back();
    // printf writes the decimal sign of the C locale, which may be a comma.
    std::replace(S.begin(), S.end(), ',', '.');
    return S;
}

std::string FormatReadingValue(long double Value, const std::string& Unit, int Digits) {
    if (std::isnan(Value)) return "? " + Unit;
    if (std::isinf(Value)) return std::string(Value < 0 ? "-" : "") + "\u221E " + Unit;
    const TValueText Text = FormatEngineering(Value, std::clamp(Digits, 1, 15));
    return Text.Mantissa + " " + Text.Prefix + Unit;
}

std::string FormatSignificant(long double Value, int Digits) {
    Digits = std::clamp(Digits, 1, 18);
    if (std::isnan(Value)) return "?";
    if (std::isinf(Value)) return Value < 0 ? "-\u221E" : "\u221E";
    const long double Magnitude = std::fabs(Value);
    // The decade of the leading digit sets the decimals: 0.079915 has decade -2, so five digits
    // need 5 - 1 + 2 = 6 decimals. Zero has no logarithm and counts as decade 0.
    const int Leading = Magnitude > 0 ? static_cast<int>(std::floor(std::log10(Magnitude))) : 0;
    return FormatFixed(Value, std::clamp(Digits - 1 - Leading, 0, 30));
}

std::string QualityFactorText(long double Value, int Digits) {
    constexpr long double Largest = 1e4L, Smallest = 1e-4L;
    if (std::isnan(Value)) return "?";
    // Written negated so that it also takes an infinite value; NaN has already returned.
    if (!(std::fabs(Value) <= Largest)) return "> 10\u2074";
    if (std::fabs(Value) < Smallest) return "< 10\u207B\u2074";
    return FormatSignificant(Value, Digits);
}

std::string Labelled(const std::string& Symbol, const std::string& Value) {
    // A bound brings its own sign, so no "=" is put before it.
    return Symbol + (Value.starts_with('>') || Value.starts_with('<') ? "" : "=") + " " + Value;
}

std::string SecondaryText(const TComponentReading& Reading, bool ApproximateZero) {
    const std::string Symbol = SecondarySymbol(Reading.Model);
    if (Symbol.empty()) return "";
    const std::string Ohm = "\u03A9";
    const long double U = Reading.UR;
    const bool Parallel =
        Reading.Model == TCircuitModel::ParallelC || Reading.Model == TCircuitModel::ParallelL;
    if (Parallel && Reading.UG > 0) {
        // A conductance G = 1/Rp within two of its uncertainties of zero
        // only bounds Rp from below.
        const long double G = std::isfinite(Reading.R) && Reading.R > 0 ? 1 / Reading.R : 0;
        // With Rp = 1 MΩ and UG = 1 µS, G = 1 µS is below 2 µS, and the bound is 1/(3 µS), about
        // 333 kΩ. An infinite or non-positive R counts as G = 0.
        if (G < 2 * Reading.UG) return Symbol + " > " + FormatReadingValue(1 / (G + 2 * Reading.UG), Ohm, 3);
    }
    // A zero, negative, NaN or infinite uncertainty cannot set the digits, so the value stands
    // alone.
    if (!(U > 0) || !std::isfinite(U)) return Symbol + "= " + FormatReadingValue(Reading.R, Ohm);
    const TValueText Text = FormatToUncertainty(Reading.R, U);
    const std::string Unit = " " + Text.Prefix + Ohm;
    if (ApproximateZero && !Parallel && std::fabs(Reading.R) < 2 * U)
        return Symbol + " \u2248 0 \u00B1 " + Text.Uncertainty + Unit;
    return Symbol + "= " + Text.Mantissa + Unit + " \u00B1 " + Text.Uncertainty + Unit;
}

std::string ReadingHeadline(const TComponentReading& Reading) {
    return MainSymbol(Reading.Model) + "= " + FormatReadingValue(MainValue(Reading), MainUnit(Reading.Model));
}

std::string ReadingDetails(const TComponentReading& Reading) {
    std::string Text;
    const std::string Secondary = SecondarySymbol(Reading.Model);
    if (!Secondary.empty()) {
        Text += SecondaryText(Reading) + "  ";
        Text += Labelled("Q", QualityFactorText(Reading.Q)) + "  " +
                Labelled("D", QualityFactorText(Reading.D)) + "  ";
    }
    // URel is a fraction, shown in percent: 0.00004 reads 0.0040 %.
    Text += "|Z|= " + FormatReadingValue(Reading.Spot.ZAbs, "\u03A9") + " \u2220 " +
            FormatFixed(Reading.Spot.PhaseDeg, 3) + "\u00B0 at " +
            FormatReadingValue(Reading.Spot.Freq, "Hz", 4) +
            "  u= " + FormatSignificant(100 * Reading.URel, 2) + " %";
    return Text;
}
