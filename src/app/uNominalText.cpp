/*
 * Reads a nominal from its right end: the unit comes off first and sets the kind, then at most one
 * prefix, and what is left has to be a plain number. Fault is written only on failure. "4.7uF"
 * loses F and u, and 4.7 * 1 / 1e6 gives 4.7e-6.
 */
#include "uNominalText.h"

#include <cmath>

#include "uNumberText.h"

namespace {

// Compared unsigned, since the bytes of a UTF-8 sign such as Ω are above 127 and would count as
// blanks where char is signed.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

void TrimEnd(std::string_view& Text) {
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
}

// Removes Suffix from the end of Text when it is there.
bool TakeSuffix(std::string_view& Text, std::string_view Suffix) {
    if (!Text.ends_with(Suffix)) return false;
    Text.remove_suffix(Suffix.size());
    return true;
}

}  // namespace

std::optional<TNominal> ParseNominal(std::string_view Text, std::string& Fault) {
    TrimEnd(Text);
    TNominal Nominal;
    if (TakeSuffix(Text, "ohm") || TakeSuffix(Text, "Ohm") || TakeSuffix(Text, "\u03a9"))
        Nominal.Kind = TQuantityKind::Resistance;
    else if (TakeSuffix(Text, "H"))
        Nominal.Kind = TQuantityKind::Inductance;
    else if (TakeSuffix(Text, "F"))
        Nominal.Kind = TQuantityKind::Capacitance;
    else {
        Fault = "has no unit (ohm, H or F)";
        return std::nullopt;
    }
    TrimEnd(Text);
    // The prefixes below one divide, so "4.7u" is as exact as "0.0000047".
    static const struct {
        std::string_view Text;
        long double Multiplier, Divisor;
    } Prefixes[] = {{"p", 1, 1e12L},     {"n", 1, 1e9L}, {"u", 1, 1e6L}, {"\u00b5", 1, 1e6L},
                    {"\u03bc", 1, 1e6L}, {"m", 1, 1e3L}, {"k", 1e3L, 1}, {"M", 1e6L, 1}};
    long double Multiplier = 1, Divisor = 1;
    // One prefix at most: "5kkH" leaves "5k", which TryParseReal rejects.
    for (const auto& Prefix : Prefixes)
        if (TakeSuffix(Text, Prefix.Text)) {
            Multiplier = Prefix.Multiplier;
            Divisor = Prefix.Divisor;
            break;
        }
    const auto Number = TryParseReal(Text);
    if (!Number) {
        Fault = "is not a value";
        return std::nullopt;
    }
    Nominal.Value = *Number * Multiplier / Divisor;
    if (!(Nominal.Value > 0)) {
        Fault = "is not above 0";
        return std::nullopt;
    }
    // The readings and the files carry doubles.
    const auto Written = static_cast<double>(Nominal.Value);
    // A long double can hold values a double cannot: 1e400 would become infinite and 1e-400 would
    // become 0.
    if (!(std::isfinite(Written) && Written > 0)) {
        Fault = "is out of range";
        return std::nullopt;
    }
    return Nominal;
}
