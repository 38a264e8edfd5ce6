/*
 * Turns a reading's quality into a JSON object or into one text line of warnings joined by "; ".
 */
#include "uQualityOutput.h"

#include <algorithm>

nlohmann::ordered_json QualityJson(const TReadingQuality& Quality) {
    nlohmann::ordered_json Warnings = nlohmann::ordered_json::array();
    for (const TQualityWarning& Warning : Quality.Warnings) Warnings.push_back(Warning.Key);
    nlohmann::ordered_json Object;
    // In dBc the value nearer zero is the worse: of -60 and -40 this gives -40.
    Object["distortion_dbc"] = std::max(Quality.DistortionDbc[0], Quality.DistortionDbc[1]);
    Object["hum_dbfs"] = {Quality.HumDbfs[0], Quality.HumDbfs[1]};
    Object["noise_dbfs"] = {Quality.NoiseDbfs[0], Quality.NoiseDbfs[1]};
    Object["clock_ppm"] = Quality.ClockKnown ? nlohmann::ordered_json(Quality.ClockPpm) : nullptr;
    Object["warnings"] = std::move(Warnings);
    return Object;
}

std::string QualityWarningLine(const TReadingQuality& Quality) {
    std::string Line;
    // An empty Line marks the first warning, which gets the prefix.
    for (const TQualityWarning& Warning : Quality.Warnings)
        Line += (Line.empty() ? "           Warning: " : "; ") + Warning.Text;
    return Line;
}
