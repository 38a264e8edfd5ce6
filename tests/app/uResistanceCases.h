// The reference resistance texts every place that reads one (the window's
// field, the settings file, tarvik-cli's --resistor) must take or refuse
// alike: each case's text, its value in ohms when taken (0 when refused)
// and the phrase of the refusal.
#pragma once

#include <string>
#include <vector>

struct TResistanceCase {
    std::string Text;
    double Ohms;
    std::string Fault;
};

inline const std::vector<TResistanceCase>& ResistanceCases() {
    static const std::vector<TResistanceCase> Cases = {
        {"10", 10, ""},
        {"4.7", 4.7, ""},
        {"10k", 1e4, ""},
        {"10 kohm", 1e4, ""},
        {"470m", 0.47, ""},
        {"1 M\u03a9", 1e6, ""},
        {"1m", 1e-3, ""},  // the range's ends are in it
        {"1M", 1e6, ""},
        {"1e400", 0, "is outside 1 mohm to 1 Mohm"},  // finite as a long double only
        {"1e-400", 0, "is outside 1 mohm to 1 Mohm"},
        {"1e306k", 0, "is outside 1 mohm to 1 Mohm"},  // infinite once the prefix is applied
        {"1.1M", 0, "is outside 1 mohm to 1 Mohm"},
        {"0.9m", 0, "is outside 1 mohm to 1 Mohm"},
        {"inf", 0, "is not a resistance"},
        {"nan", 0, "is not a resistance"},
        {"12abc", 0, "is not a resistance"},
        {"4,7", 0, "is not a resistance"},  // the decimal point only, whatever the locale
        {"-5", 0, "is not a resistance above 0 ohm"},
        {"0", 0, "is not a resistance above 0 ohm"},
    };
    return Cases;
}
