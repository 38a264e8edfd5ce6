/*
 * Takes the level and main value out of a reading, and words how that value changes between the
 * lowest and highest level of a set of such pairs.
 */
#include "uLevelDependence.h"

#include <algorithm>
#include <cmath>

#include "uReadingFormat.h"
#include "uReadingText.h"

std::string LevelVoltsText(double Volts) {
    // Decimals reach the first significant digit: 0.02 gives floor(-1.7) = -2, so two decimals; 5
    // gives 0, raised to one. Zero and negative volts bypass the logarithm.
    const int Leading = Volts > 0 ? static_cast<int>(std::floor(std::log10(Volts))) : 0;
    return FormatFixed(Volts, std::clamp(-Leading, 1, 12));
}

std::optional<TLevelReading> LevelReading(const TReadingRecord& Reading) {
    if (!Reading.Level) return std::nullopt;
    if (Reading.Component)
        return TLevelReading{MainSymbol(Reading.Component->Model).substr(0, 1),
                             {Reading.Level->VRms, static_cast<double>(MainValue(*Reading.Component))}};
    if (Reading.Model && Reading.Value)
        return TLevelReading{std::string(1, *Reading.Model), {Reading.Level->VRms, *Reading.Value}};
    return std::nullopt;
}

std::optional<std::string> LevelDependenceText(const std::string& Symbol, std::vector<TLevelValue> Values) {
    if (Values.size() < 2) return std::nullopt;
    std::sort(Values.begin(), Values.end(),
              [](const TLevelValue& A, const TLevelValue& B) { return A.Volts < B.Volts; });
    const TLevelValue& Low = Values.front();
    const TLevelValue& High = Values.back();
    if (!std::isfinite(Low.Value) || !std::isfinite(High.Value) || Low.Value == 0) return std::nullopt;
    // Dividing by the magnitude keeps the direction for negative values: -10 to -9 is +10 %, a
    // rise.
    const double Percent = 100 * (High.Value - Low.Value) / std::fabs(Low.Value);
    const std::string Span =
        " from " + LevelVoltsText(Low.Volts) + " V to " + LevelVoltsText(High.Volts) + " V";
    // A smaller change would print as 0.0 % with one decimal, so a bound is stated instead.
    if (std::fabs(Percent) < 0.05) return Symbol + " stays within 0.05 %" + Span;
    return Symbol + (Percent < 0 ? " falls " : " rises ") + FormatFixed(std::fabs(Percent), 1) + " %" + Span;
}
