#include "uNumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "uGeneralFormat.h"

namespace {

constexpr bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

std::string_view TrimBlanks(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

// Parses the whole of Text as T in the given base; any text left over fails.
template <typename T>
std::optional<T> ParseWhole(std::string_view Text, int Base) {
    T Value{};
    const char* End = Text.data() + Text.size();
    const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value, Base);
    if (Error != std::errc{} || Ptr != End) return std::nullopt;
    return Value;
}

}  // namespace

std::optional<std::int32_t> TryParseInteger(std::string_view Text) {
    const bool Hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
    if (!Hex) return ParseWhole<std::int32_t>(Text, 10);
    const std::string_view Digits = Text.substr(2);
    // from_chars would take a minus after the prefix; a hexadecimal value has no sign.
    if (Digits.front() == '-') return std::nullopt;
    return ParseWhole<std::int32_t>(Digits, 16);
}

std::optional<long double> TryParseReal(std::string_view Text) {
    Text = TrimBlanks(Text);
    // from_chars knows the minus sign only.
    if (Text.starts_with('+')) {
        Text.remove_prefix(1);
        if (Text.starts_with('-')) return std::nullopt;
    }
    long double Value = 0;
    const char* End = Text.data() + Text.size();
    const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value, std::chars_format::general);
    if (Error != std::errc{} || Ptr != End || !std::isfinite(Value)) return std::nullopt;
    return Value;
}

std::optional<long double> TryParseResistance(std::string_view Text) {
    Text = TrimBlanks(Text);
    for (const std::string_view Unit : {"ohm", "Ohm", "\u03a9"}) {
        if (Text.ends_with(Unit)) {
            Text = TrimBlanks(Text.substr(0, Text.size() - Unit.size()));
            break;
        }
    }
    // A number never ends in a letter, so a last letter is a prefix: a
    // power of ten to multiply by, or for milli to divide by (exact for
    // "470m" as for "0.47").
    long double Multiplier = 1, Divisor = 1;
    if (Text.ends_with('m')) Divisor = 1e3L;
    if (Text.ends_with('k')) Multiplier = 1e3L;
    if (Text.ends_with('M')) Multiplier = 1e6L;
    if (Multiplier != 1 || Divisor != 1) Text = TrimBlanks(Text.substr(0, Text.size() - 1));
    const auto Number = TryParseReal(Text);
    if (!Number || !std::isfinite(*Number * Multiplier)) return std::nullopt;
    return *Number * Multiplier / Divisor;
}

std::string FormatReal(double X) { return FloatToGeneral(X, 15); }
