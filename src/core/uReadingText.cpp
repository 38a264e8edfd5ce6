/*
 * Turns a component reading into display text: numbers in engineering notation, and the symbols
 * and unit that go with each circuit model. The number formatters share two steps:
 * RoundSignificant finds the decade a value has after rounding, and that decade picks a power of
 * ten that is a multiple of three, which gives both the scale and the prefix. FormatEngineering
 * and FormatWithUncertainty differ only in the digit count they hand to Format, while
 * FormatToUncertainty fixes the last decimal place instead and lays out its text itself. The model
 * functions are plain lookups, and nothing here keeps state between calls.
 */
#include "uReadingText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// Bounds for FormatWithUncertainty, in significant digits; MaxDigits is also the precision at
// which a value's decade is judged.
constexpr int MinDigits = 3;
constexpr int MaxDigits = 7;
constexpr int DefaultDigits = 5;

// Prefixes from 10^-15 to 10^12, three decades apart.
constexpr std::array<const char*, 10> Prefixes{"f", "p", "n", "\u00b5", "m", "", "k", "M", "G", "T"};
// These two must match the ends of Prefixes: the index is (Exponent + 15) / 3, so -3 gives 4, "m",
// and 12 gives 9, "T".
constexpr int LowestPrefixExponent = -15;
constexpr int HighestPrefixExponent = 12;

// X with Decimals digits after the point, '.' whatever the locale.
std::string Fixed(long double X, int Decimals) {
    std::array<char, 64> Text{};
    const auto [End, Error] = std::to_chars(Text.data(), Text.data() + Text.size(), static_cast<double>(X),
                                            std::chars_format::fixed, std::max(Decimals, 0));
    // The text did not fit the 64 characters, as with a mantissa of 1e100.
    if (Error != std::errc{}) return "?";
    return std::string(Text.data(), End);
}

// Rounds towards minus infinity, where plain division would round towards zero: -4 gives -2, so
// decade -4 goes to exponent -6 and 0.00025 reads as 250 µ, not 0.25 m.
int FloorDiv3(int X) { return X >= 0 ? X / 3 : -((-X + 2) / 3); }

// The value of X rounded to Digits significant digits, with its decade (the
// exponent of its scientific form): the decimal rounding of to_chars, so
// 999.996e-6 at 5 digits is 1.0000e-3 and 0.1 has decade -1 exactly.
std::pair<double, int> RoundSignificant(long double X, int Digits) {
    std::array<char, 64> Text{};
    const auto [End, Error] = std::to_chars(Text.data(), Text.data() + Text.size(), static_cast<double>(X),
                                            std::chars_format::scientific, Digits - 1);
    double Rounded = 0;
    int Decade = 0;
    if (Error != std::errc{}) return {static_cast<double>(X), 0};
    const char* Mark = std::find(Text.data(), End, 'e');
    std::from_chars(Text.data(), End, Rounded, std::chars_format::scientific);
    // from_chars takes a minus sign but no plus, so the '+' of "e+03" has to be stepped over.
    std::from_chars(Mark + 1 + (Mark[1] == '+' ? 1 : 0), End, Decade);
    return {Rounded, Decade};
}

// The decade after rounding, which may be one above that of X itself: 9.96 at 2 digits is 1.0e+01,
// so 1.
int DecadeOf(long double X, int Digits) { return RoundSignificant(X, Digits).second; }

// Uncertainty 0 means none is shown. Non-finite values and zero leave before the rounding, since
// they have no decade to choose a prefix by.
TValueText Format(long double Value, int Digits, long double Uncertainty) {
    if (!std::isfinite(Value)) return {std::isnan(Value) ? "nan" : (Value > 0 ? "inf" : "-inf"), "", "", 0};
    Digits = std::clamp(Digits, 1, 15);
    if (Value == 0) return {"0", "", "", 0};
    const auto [Rounded, Decade] = RoundSignificant(Value, Digits);
    const int Exponent = std::clamp(3 * FloorDiv3(Decade), LowestPrefixExponent, HighestPrefixExponent);
    const double Scale = std::pow(10.0, Exponent);
    // Digits before the point use up part of Digits: 12345 at 5 digits has decade 4 and exponent
    // 3, so 5 - 1 - 1 = 3 decimals and "12.345" "k". With more digits before the point than asked
    // for, the count stops at 0.
    const int Decimals = std::max(Digits - 1 - (Decade - Exponent), 0);
    const std::size_t Prefix = static_cast<std::size_t>((Exponent - LowestPrefixExponent) / 3);
    // Rounded, not Value, is scaled, so the mantissa agrees with the decade that chose the prefix.
    TValueText Text{Fixed(Rounded / Scale, Decimals), Prefixes[Prefix], "", Exponent};
    if (Uncertainty > 0 && std::isfinite(Uncertainty))
        Text.Uncertainty = Fixed(Uncertainty / Scale, Decimals);
    return Text;
}

}  // namespace

TValueText FormatEngineering(long double Value, int Digits) { return Format(Value, Digits, 0); }

// For 1.0001e-3 with URel 2e-4 the uncertainty is about 2.0e-7; the decades -3 and -7 give -3 + 7
// + 2 = 6 digits, hence "1.00010" "m" "0.00020".
TValueText FormatWithUncertainty(long double Value, long double URel) {
    const long double Uncertainty = std::fabs(Value * URel);
    // Written as !(x > 0) so that a NaN uncertainty also takes this branch.
    if (!(Uncertainty > 0) || !std::isfinite(Uncertainty) || Value == 0 || !std::isfinite(Value))
        return Format(Value, DefaultDigits, 0);
    // The last digit shown is the uncertainty's second significant one.
    const int Digits =
        std::clamp(DecadeOf(Value, MaxDigits) - DecadeOf(Uncertainty, 2) + 2, MinDigits, MaxDigits);
    return Format(Value, Digits, Uncertainty);
}

// Unlike FormatWithUncertainty, this has no least number of digits, and a zero Value keeps its
// uncertainty: 0 ± 18e-6 gives "0" "µ" "18".
TValueText FormatToUncertainty(long double Value, long double Uncertainty) {
    if (!(Uncertainty > 0) || !std::isfinite(Uncertainty) || !std::isfinite(Value))
        return Format(Value, DefaultDigits, 0);
    // The power of ten of the uncertainty's second digit: 18e-6 has decade -5, so -6.
    const int LastDigit = DecadeOf(Uncertainty, 2) - 1;
    // Taking the larger of the two keeps the decade defined when Value is 0.
    const int Decade = DecadeOf(std::max(std::fabs(Value), Uncertainty), MaxDigits);
    const int Exponent = std::clamp(3 * FloorDiv3(Decade), LowestPrefixExponent, HighestPrefixExponent);
    // For 0.50211 ± 0.00020 the exponent is -3 and LastDigit -5, so 2 decimals.
    const int Decimals = std::max(Exponent - LastDigit, 0);
    const double Scale = std::pow(10.0, Exponent);
    const std::size_t Prefix = static_cast<std::size_t>((Exponent - LowestPrefixExponent) / 3);
    std::string Mantissa = Fixed(Value / Scale, Decimals);
    // A value that rounds to nothing at this precision is 0, not "-0".
    if (Mantissa.find_first_not_of("-0.") == std::string::npos) Mantissa = Fixed(0, Decimals);
    return {Mantissa, Prefixes[Prefix], Fixed(Uncertainty / Scale, Decimals), Exponent};
}

std::string CircuitModelName(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::R:
            return "R";
        case TCircuitModel::SeriesL:
            return "Rs+Ls";
        case TCircuitModel::SeriesC:
            return "Rs+Cs";
        case TCircuitModel::ParallelC:
            return "Rp||Cp";
        case TCircuitModel::ParallelL:
            return "Rp||Lp";
    }
    // Reached by a value that no case names; the lookups below end in the same way, with a neutral
    // result.
    return "?";
}

std::string MainSymbol(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::R:
            return "Rx";
        case TCircuitModel::SeriesL:
            return "Ls";
        case TCircuitModel::SeriesC:
            return "Cs";
        case TCircuitModel::ParallelC:
            return "Cp";
        case TCircuitModel::ParallelL:
            return "Lp";
    }
    return "?";
}

std::string MainUnit(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::R:
            return "\u03a9";
        case TCircuitModel::SeriesL:
        case TCircuitModel::ParallelL:
            return "H";
        case TCircuitModel::SeriesC:
        case TCircuitModel::ParallelC:
            return "F";
    }
    return "";
}

// Returned in the base unit, unscaled, so it pairs with MainUnit and can go straight to the
// formatters, which add the prefix.
long double MainValue(const TComponentReading& Reading) {
    switch (Reading.Model) {
        case TCircuitModel::R:
            return Reading.R;
        case TCircuitModel::SeriesL:
        case TCircuitModel::ParallelL:
            return Reading.L;
        case TCircuitModel::SeriesC:
        case TCircuitModel::ParallelC:
            return Reading.C;
    }
    return 0;
}

std::string SecondarySymbol(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::R:
            return "";
        case TCircuitModel::SeriesL:
            return "Rs";
        case TCircuitModel::SeriesC:
            return "ESR";
        case TCircuitModel::ParallelC:
        case TCircuitModel::ParallelL:
            return "Rp";
    }
    return "";
}
