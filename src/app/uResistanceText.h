// The reference resistor's value as the user gives it: one rule for the
// window's field, the settings file and tarvik-cli's --resistor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The reference resistors the meter takes, in ohms: 1 mΩ to 1 MΩ, a wide
// margin around the 1 Ω … 100 kΩ a sound card's inputs can use. Further out
// the readings are only rounding ("Rx= -0.000000000055297 fΩ" at 1e-30).
inline constexpr long double MinReferenceOhms = 1e-3L;
inline constexpr long double MaxReferenceOhms = 1e6L;

// Text in the notations of TryParseResistance ("10", "4.7", "1k", "470m",
// "2.2 kohm", "1 MΩ") whose value, the prefix applied, lies within the range
// above. Otherwise nullopt, with a phrase for after the quoted text in
// Fault: "is not a resistance", "is not a resistance above 0 ohm" or "is
// outside 1 mohm to 1 Mohm".
std::optional<double> ParseReferenceResistance(std::string_view Text, std::string& Fault);
