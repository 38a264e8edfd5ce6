#include "uReadingFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct TPrefix {
    int Exponent;
    const char* Symbol;
};

constexpr TPrefix Prefixes[] = {{-15, "f"}, {-12, "p"}, {-9, "n"},     {-6, "\u00B5"}, {-3, "m"},
                                {0, ""},    {3, "k"},   {6, "M"},      {9, "G"},       {12, "T"}};

}  // namespace

std::string FormatFixed(long double X, int Decimals) {
    const int Length = std::snprintf(nullptr, 0, "%.*Lf", Decimals, X);
    std::string S(static_cast<std::size_t>(std::max(Length, 0)) + 1, '\0');
    std::snprintf(S.data(), S.size(), "%.*Lf", Decimals, X);
    S.pop_back();
    std::replace(S.begin(), S.end(), ',', '.');
    return S;
}

namespace {

// The prefix exponent (a multiple of 3 within the table) for a magnitude.
int PrefixExponent(long double Magnitude) {
    if (!(Magnitude > 0)) return 0;
    const int e = static_cast<int>(std::floor(std::log10(Magnitude) / 3)) * 3;
    return std::clamp(e, Prefixes[0].Exponent, Prefixes[std::size(Prefixes) - 1].Exponent);
}

const char* PrefixSymbol(int Exponent) {
    for (const TPrefix& P : Prefixes)
        if (P.Exponent == Exponent) return P.Symbol;
    return "";
}

}  // namespace

std::string FormatReadingValue(long double Value, const std::string& Unit, int Digits) {
    Digits = std::clamp(Digits, 1, 18);
    if (std::isnan(Value)) return "? " + Unit;
    if (std::isinf(Value)) return std::string(Value < 0 ? "-" : "") + "\u221E " + Unit;
    int e = PrefixExponent(std::fabs(Value));
    for (int Pass = 0; Pass < 2; ++Pass) {
        const long double Mantissa = Value / std::pow(10.0L, e);
        const long double Magnitude = std::fabs(Mantissa);
        const int IntegerDigits = Magnitude >= 1 ? static_cast<int>(std::floor(std::log10(Magnitude))) + 1 : 1;
        const int Decimals = std::max(0, Digits - IntegerDigits);
        std::string Text = FormatFixed(Mantissa, Decimals);
        // Rounding may carry into a fourth integer digit (999.996 → 1000.00):
        // then the next prefix up.
        const long double Rounded = std::fabs(std::strtold(Text.c_str(), nullptr));
        if (Rounded >= 1000 && Pass == 0 && e < Prefixes[std::size(Prefixes) - 1].Exponent) {
            e += 3;
            continue;
        }
        return Text + " " + PrefixSymbol(e) + Unit;
    }
    return FormatFixed(Value, 0) + " " + Unit;
}

std::string FormatSignificant(long double Value, int Digits) {
    Digits = std::clamp(Digits, 1, 18);
    if (std::isnan(Value)) return "?";
    if (std::isinf(Value)) return Value < 0 ? "-\u221E" : "\u221E";
    const long double Magnitude = std::fabs(Value);
    const int Leading = Magnitude > 0 ? static_cast<int>(std::floor(std::log10(Magnitude))) : 0;
    return FormatFixed(Value, std::clamp(Digits - 1 - Leading, 0, 30));
}

std::string ModelName(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::R: return "R";
        case TCircuitModel::SeriesL: return "Rs+Ls";
        case TCircuitModel::SeriesC: return "Rs+Cs";
        case TCircuitModel::ParallelC: return "Rp||Cp";
        case TCircuitModel::ParallelL: return "Rp||Lp";
    }
    return "R";
}

long double MainValue(const TComponentReading& Reading) {
    switch (Reading.Model) {
        case TCircuitModel::SeriesL:
        case TCircuitModel::ParallelL: return Reading.L;
        case TCircuitModel::SeriesC:
        case TCircuitModel::ParallelC: return Reading.C;
        case TCircuitModel::R: return Reading.R;
    }
    return Reading.R;
}

std::string MainUnit(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::SeriesL:
        case TCircuitModel::ParallelL: return "H";
        case TCircuitModel::SeriesC:
        case TCircuitModel::ParallelC: return "F";
        case TCircuitModel::R: return "\u03A9";
    }
    return "\u03A9";
}

std::string MainLabel(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::SeriesL: return "Ls";
        case TCircuitModel::ParallelL: return "Lp";
        case TCircuitModel::SeriesC: return "Cs";
        case TCircuitModel::ParallelC: return "Cp";
        case TCircuitModel::R: return "Rx";
    }
    return "Rx";
}

std::string SecondaryLabel(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::SeriesL:
        case TCircuitModel::SeriesC: return "Rs";
        case TCircuitModel::ParallelL:
        case TCircuitModel::ParallelC: return "Rp";
        case TCircuitModel::R: return "";
    }
    return "";
}

std::string ReadingHeadline(const TComponentReading& Reading) {
    return MainLabel(Reading.Model) + "= " + FormatReadingValue(MainValue(Reading), MainUnit(Reading.Model));
}

std::string ReadingDetails(const TComponentReading& Reading) {
    std::string Text;
    const std::string Secondary = SecondaryLabel(Reading.Model);
    if (!Secondary.empty()) {
        Text += Secondary + "= " + FormatReadingValue(Reading.R, "\u03A9") + "  ";
        Text += "Q= " + FormatSignificant(Reading.Q, 5) + "  D= " + FormatSignificant(Reading.D, 5) + "  ";
    }
    Text += "|Z|= " + FormatReadingValue(Reading.Spot.ZAbs, "\u03A9") + " \u2220 " + FormatFixed(Reading.Spot.PhaseDeg, 3) +
            "\u00B0 at " + FormatReadingValue(Reading.Spot.Freq, "Hz", 4) + "  u= " +
            FormatSignificant(100 * Reading.URel, 2) + " %";
    return Text;
}
