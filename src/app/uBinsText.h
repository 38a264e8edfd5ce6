// Sorting bands as the user gives them: percentages, ascending, separated
// by commas ("1,2,5"), each above 0 and at most 100. The same text in the
// window's "Bins" field and tarvik-cli's --bins.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The bands of Text, blanks allowed around each; none when any is not a
// percentage in range or not above the one before it.
std::optional<std::vector<long double>> ParseBins(std::string_view Text);

// What a refused list is not, after the quoted text.
inline constexpr const char* BinsFault =
    "is not a list of ascending percentages above 0 and up to 100 (\"1,2,5\")";
