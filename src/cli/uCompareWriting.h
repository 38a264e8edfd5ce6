// The comparison of a reading in the command-line writers' formats: the JSON
// object "compare": {"nominal", "deviation_pct", "pass", "verdict", "bin"}
// ("pass" true, false, or null when uncertain) and the CSV columns
// nominal,deviation_pct,verdict,bin.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "uCompareResult.h"

nlohmann::ordered_json CompareJson(const TCompareResult& Result);

// The CSV header's columns of the comparison, after a comma.
inline constexpr const char* CompareCsvColumns = ",nominal,deviation_pct,verdict,bin";
// A row's fields for those columns, after a comma; empty fields without a comparison.
std::string CompareCsvFields(const std::optional<TCompareResult>& Result);
