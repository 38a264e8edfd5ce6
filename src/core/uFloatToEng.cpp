#include "uFloatToEng.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// X in general format with 3 significant digits: fixed notation while the
// rounded value has at most 3 digits before the point and is at least 1E-5 in
// magnitude, scientific ("1.5E-7", "1E3") otherwise. Written without the C
// library's locale, so the separator is always '.'.
std::string FormatGeneral3(long double X) {
    if (std::isnan(X)) return "NAN";
    if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
    if (X == 0) return "0";

    // Scientific form "d.dde±x", correctly rounded to 3 significant digits.
    char buffer[32];
    const auto converted = std::to_chars(buffer, buffer + sizeof buffer, X, std::chars_format::scientific, 2);
    const std::string text(buffer, converted.ptr);
    const std::size_t ePos = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string result;
    if (negative) result += '-';
    if (exponent > 2 || exponent < -5) {
        result += digits[0];
        if (digits.size() > 1) result.append(".").append(digits, 1);
        result.append("E").append(std::to_string(exponent));
    } else if (exponent >= 0) {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        digits.resize(std::max(digits.size(), intDigits), '0');
        result.append(digits, 0, intDigits);
        if (digits.size() > intDigits) result.append(".").append(digits, intDigits);
    } else {
        result.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    }
    return result;
}

}  // namespace

std::string FloatToEng(long double X) {
    const long double a = std::fabs(X);
    if (a > 1000.0L && a > 1000000.0L) return FormatGeneral3(X * 1e-6L) + " M";
    if (a > 1000.0L) return FormatGeneral3(X * 1e-3L) + " k";
    if (a >= 1.0L) return FormatGeneral3(X) + " ";
    if (a >= 0.001L) return FormatGeneral3(X * 1e3L) + " m";
    if (a >= 0.000001L) return FormatGeneral3(X * 1e6L) + " \u00B5";
    if (a >= 0.000000001L) return FormatGeneral3(X * 1e9L) + " n";
    return FormatGeneral3(X * 1e12L) + " p";
}

std::int32_t MinInt(std::int32_t A, std::int32_t B) { return B < A ? B : A; }
