// The comparison options of measure and analyze: --nominal VALUE (in the
// component notation's units: "4.7uF", "1mH", "47ohm"), --tolerance PCT and
// --bins P1,P2,… (sorting bands in percent); measure's --count N parts in a
// row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "uCompareVerdict.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// The options as given.
struct TCompareOptionText {
    std::string Nominal;
    double Tolerance = 0;
    std::string Bins;
    std::size_t Count = 0;
    CLI::Option* NominalOption = nullptr;
    CLI::Option* ToleranceOption = nullptr;
    CLI::Option* BinsOption = nullptr;
    CLI::Option* CountOption = nullptr;
};

// --nominal, --tolerance and --bins on Command; --count too with Parts.
void AddCompareOptions(CLI::App* Command, TCompareOptionText& Text, bool Parts);

// The comparison the options ask for (none without --nominal); false with
// the option's error line in Error. --tolerance defaults to the widest band
// of --bins; one of them is needed with --nominal, and neither goes without it.
bool CheckCompareOptions(const TCompareOptionText& Text, std::optional<TCompareSettings>& Settings,
                         std::string& Error);
