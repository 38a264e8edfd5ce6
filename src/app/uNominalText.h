// A part's nominal value as the user gives it, for a comparison: a number,
// an optional SI prefix (p n u µ m k M) and the unit that says what it is
// (ohm, Ohm or Ω; H; F), blanks allowed between them: "4.7uF", "1mH",
// "47ohm", "2.2 kΩ". The same text in the window's field and tarvik-cli's
// --nominal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "uCompareResult.h"

// The nominal of Text, finite and greater than 0 after the prefix; otherwise
// nullopt with a phrase for after the quoted text in Fault: "has no unit
// (ohm, H or F)", "is not a value", "is not above 0" or "is out of range"
// (beyond a double's range).
std::optional<TNominal> ParseNominal(std::string_view Text, std::string& Fault);
