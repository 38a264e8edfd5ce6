#include "uReadingFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string FormatFixed(long double X, int Decimals) {
    const int Length = std::snprintf(nullptr, 0, "%.*Lf", Decimals, X);
    std::string S(static_cast<std::size_t>(std::max(Length, 0)) + 1, '\0');
    std::snprintf(S.data(), S.size(), "%.*Lf", Decimals, X);
    S.pop_back();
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
    const int Leading = Magnitude > 0 ? static_cast<int>(std::floor(std::log10(Magnitude))) : 0;
    return FormatFixed(Value, std::clamp(Digits - 1 - Leading, 0, 30));
}

std::string ReadingHeadline(const TComponentReading& Reading) {
    return MainSymbol(Reading.Model) + "= " + FormatReadingValue(MainValue(Reading), MainUnit(Reading.Model));
}

std::string ReadingDetails(const TComponentReading& Reading) {
    std::string Text;
    const std::string Secondary = SecondarySymbol(Reading.Model);
    if (!Secondary.empty()) {
        Text += Secondary + "= " + FormatReadingValue(Reading.R, "\u03A9") + "  ";
        Text += "Q= " + FormatSignificant(Reading.Q, 5) + "  D= " + FormatSignificant(Reading.D, 5) + "  ";
    }
    Text += "|Z|= " + FormatReadingValue(Reading.Spot.ZAbs, "\u03A9") + " \u2220 " +
            FormatFixed(Reading.Spot.PhaseDeg, 3) + "\u00B0 at " +
            FormatReadingValue(Reading.Spot.Freq, "Hz", 4) +
            "  u= " + FormatSignificant(100 * Reading.URel, 2) + " %";
    return Text;
}
