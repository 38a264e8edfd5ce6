// Values with a unit for the program's own log lines: "31.2 pF", "2.1 MΩ",
// "1 kHz". The reading's format (FormatReadingValue) with the trailing zeros
// of the mantissa dropped: the log says what was found, not to how many
// digits a reading is given.
#pragma once

#include <string>

// FormatReadingValue(X, Unit, Digits) without trailing zeros after the
// point, nor the point they leave: "41 mΩ", "2.1 MΩ", "1 kHz".
std::string EngineeringText(long double X, int Digits, const std::string& Unit);
