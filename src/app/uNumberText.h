// Numbers as the window and its settings file write and read them: always
// with '.' as the decimal separator, whatever the C locale says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A 32-bit integer in decimal with an optional sign, or, when the text is
// longer than two characters and begins with 0x or 0X, in hexadecimal.
// Anything else, including a value outside the 32-bit range, is nullopt.
std::optional<std::int32_t> TryParseInteger(std::string_view Text);

// A finite real number in the usual notations ("10", "4.7", ".5", "-2e-3"),
// blanks around it allowed. Infinities, NaN and every other text are nullopt.
std::optional<long double> TryParseReal(std::string_view Text);

// A resistance as the user types it: a real number (TryParseReal), then an
// optional SI prefix m, k or M and an optional unit ohm, Ohm or Ω, blanks
// allowed between them: "10", "4.7", "1k", "2.2 kohm", "1 MΩ". Any other
// text is nullopt; the sign and the size are the caller's to judge.
std::optional<long double> TryParseResistance(std::string_view Text);

// X in the general number format with up to 15 significant digits: 10 as
// "10", 4.7 as "4.7", 1e20 as "1E20" (see FloatToGeneral).
std::string FormatReal(double X);
