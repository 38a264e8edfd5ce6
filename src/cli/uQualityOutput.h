// A reading's signal quality as the writers print it.
//
// json: "quality": {"distortion_dbc", "hum_dbfs", "noise_dbfs", "clock_ppm",
//       "warnings": [...]} in the reading's object: the distortion of the
//       input that distorts more, hum and noise per input (left first), the
//       clocks' offset (null before it is known), the warnings' keys
//       ("distortion", "hum", "clock", "clipping", "dropout");
// text: a line of the warnings' sentences, when a warning is raised.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "uReadingRecord.h"

nlohmann::ordered_json QualityJson(const TReadingQuality& Quality);

// "           Warning: the signal distorts: lower the level; ..."; empty
// without a warning.
std::string QualityWarningLine(const TReadingQuality& Quality);
