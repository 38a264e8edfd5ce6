// Values with a unit in engineering notation for the program's own log
// lines: "31.2 pF", "2.1 MΩ", "1 kHz". Unlike FloatToEng, whose ranges and
// digits the reading's text keeps as they are, every range here is [1, 1000)
// of its prefix, so 1000 Hz is "1 kHz".
#pragma once

#include <string>

// X with Digits significant digits (trailing zeros dropped), a blank, the
// prefix (p n µ m, none, k M G) and Unit. Values beyond the prefixes keep the
// outermost one ("0.5 pF", "2E3 GΩ"); zero is "0 " + Unit; non-finite values
// are "NAN", "INF" or "-INF" followed by the blank and Unit.
std::string EngineeringText(long double X, int Digits, const std::string& Unit);
