#include "uEngineeringText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "uGeneralFormat.h"

namespace {

constexpr std::array<const char*, 8> Prefixes{"p", "n", "\u00B5", "m", "", "k", "M", "G"};
constexpr int UnitIndex = 4;  // the index of "" in Prefixes

}  // namespace

std::string EngineeringText(long double X, int Digits, const std::string& Unit) {
    if (X == 0 || !std::isfinite(X)) return FloatToGeneral(X, Digits) + " " + Unit;
    int Group = static_cast<int>(std::floor(std::log10(std::fabs(X)) / 3));
    Group = std::clamp(Group, -UnitIndex, static_cast<int>(Prefixes.size()) - 1 - UnitIndex);
    std::string Text = FloatToGeneral(X / std::pow(10.0L, 3 * Group), Digits);
    // Rounded up to 1000 of its prefix (999.96 at 3 digits): the next prefix.
    if (Text.find('E') != std::string::npos && Group + UnitIndex + 1 < static_cast<int>(Prefixes.size()) &&
        std::fabs(X) >= std::pow(10.0L, 3 * Group)) {
        ++Group;
        Text = FloatToGeneral(X / std::pow(10.0L, 3 * Group), Digits);
    }
    return Text + " " + Prefixes[Group + UnitIndex] + Unit;
}
