/*
 * Reads the list in one pass and refuses it whole at the first bad band.
 */
#include "uBinsText.h"

#include "uCompareVerdict.h"
#include "uNumberText.h"

std::optional<std::vector<long double>> ParseBins(std::string_view Text) {
    std::vector<long double> Bins;
    std::size_t Start = 0;
    while (true) {
        const std::size_t End = Text.find(',', Start);
        // For the last band End is npos, and substr cuts the oversized length to the rest.
        const auto Band = TryParseReal(Text.substr(Start, End - Start));
        if (!Band || !IsTolerancePct(*Band) || (!Bins.empty() && *Band <= Bins.back())) return std::nullopt;
        Bins.push_back(*Band);
        if (End == std::string_view::npos) return Bins;
        Start = End + 1;
    }
}
