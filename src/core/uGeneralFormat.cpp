/*
 * Writes a long double as short decimal text by working on its digits rather than on the binary
 * value. The number is expanded to a digit string and an exponent, the string is rounded and
 * stripped of trailing zeros, and only then is the notation chosen, because rounding can raise the
 * exponent.
 */
#include "uGeneralFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// The decimal digits a long double holds without loss.
constexpr int DecimalDigits = std::numeric_limits<long double>::digits10;

// A positive finite number as D1.D2D3… · 10^Exponent.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
};

// A written out to DecimalDigits digits, correctly rounded.
TDecimal Expand(long double A) {
    char Buffer[64];
    const auto Converted =
        std::to_chars(Buffer, Buffer + sizeof Buffer, A, std::chars_format::scientific, DecimalDigits - 1);
    const std::string_view Text(Buffer, Converted.ptr);
    const std::size_t EPos = Text.find('e');
    TDecimal Result;
    for (const char C : Text.substr(0, EPos))
        if (C != '.') Result.Digits += C;
    // Skips the 'e' and the sign, which to_chars always writes; from_chars would reject a '+'.
    // "e-07" gives 7, negated below.
    const std::string_view ExponentText = Text.substr(EPos + 2);
    std::from_chars(ExponentText.data(), ExponentText.data() + ExponentText.size(), Result.Exponent);
    if (Text[EPos + 1] == '-') Result.Exponent = -Result.Exponent;
    return Result;
}

// Rounds to Count digits, halves away from zero; a carry out of the first
// digit ("999" → "1000") moves the exponent.
void RoundTo(TDecimal& Decimal, std::size_t Count) {
    // Only the first dropped digit decides, so Count must be less than the number of digits.
    const bool Up = Decimal.Digits[Count] >= '5';
    Decimal.Digits.resize(Count);
    if (!Up) return;
    for (std::size_t I = Count; I-- > 0;) {
        if (Decimal.Digits[I] != '9') {
            ++Decimal.Digits[I];
            return;
        }
        Decimal.Digits[I] = '0';
    }
    // Reached only when every kept digit was 9 and is now 0; dropping the last zero keeps the
    // length at Count.
    Decimal.Digits.insert(0, 1, '1');
    Decimal.Digits.pop_back();
    ++Decimal.Exponent;
}

}  // namespace

std::string FloatToGeneral(long double X, int Digits) {
    if (std::isnan(X)) return "NAN";
    if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
    if (X == 0) return "0";

    TDecimal Decimal = Expand(std::fabs(X));
    const int Precision = std::clamp(Digits, 1, DecimalDigits);
    if (Precision < DecimalDigits) RoundTo(Decimal, static_cast<std::size_t>(Precision));
    std::string& Significant = Decimal.Digits;
    // The first digit is never '0', so at least one digit remains.
    Significant.erase(Significant.find_last_not_of('0') + 1);
    const int Exponent = Decimal.Exponent;

    std::string Result = X < 0 ? "-" : "";
    // With 3 digits, 999.6 has become "1" with exponent 3, which no longer fits and gives "1E3".
    if (Exponent >= Precision || Exponent < -5) {
        Result += Significant[0];
        if (Significant.size() > 1) Result.append(".").append(Significant, 1);
        Result.append("E").append(std::to_string(Exponent));
    } else if (Exponent >= 0) {
        const std::size_t IntegerDigits = static_cast<std::size_t>(Exponent) + 1;
        // Restores zeros stripped from the integer part: 1200 is held as "12" with exponent 3 and
        // needs four digits.
        Significant.resize(std::max(Significant.size(), IntegerDigits), '0');
        Result.append(Significant, 0, IntegerDigits);
        if (Significant.size() > IntegerDigits) Result.append(".").append(Significant, IntegerDigits);
    } else {
        // 0.00012 has exponent −4, so three zeros go before "12".
        Result.append("0.").append(static_cast<std::size_t>(-Exponent - 1), '0').append(Significant);
    }
    return Result;
}
