// The sweep's curve and the loudspeaker parameters as tarvik-cli prints them.
//
// Curve, text: a heading line (tones, band, density, crest factor, periods)
//   and a table f_hz, z_abs_ohm, phase_deg, re_ohm, im_ohm, u_ohm;
// csv: the curve file's CSV; zma: the .zma lines;
// json: {"sampling","length","density","crest_factor","periods","points":
//   [{"f","re","im","z_abs","phase_deg","u"}]} with u null while unknown.
// Parameters, text: a line per figure with its uncertainty; json: {"re",
//   "fs","qms","qes","qts","le","res","l2","r2","model","points","residual"}
//   in SI units, each figure's uncertainty as "u_<key>", then "vas", "bl",
//   "mms", "cms", "sd" when a second sweep gave them (null otherwise).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "uSpeakerFit.h"
#include "uSweepEstimator.h"

enum class TCurveFormat { Text, Csv, Json, Zma };

// "text", "csv", "json", "zma".
std::optional<TCurveFormat> ParseCurveFormat(const std::string& Name);

struct TSweepSummary {
    const TSweepPlan& Plan;
    double Density = 24;
    std::size_t Periods = 0;
};

void WriteCurve(std::ostream& Out, TCurveFormat Format, const TSweepSummary& Summary,
                const std::vector<TSweepPoint>& Curve);

// Text or JSON (Json false: text).
void WriteSpeakerParameters(std::ostream& Out, bool Json, const TSpeakerParameters& Parameters,
                            const std::optional<TSpeakerVolume>& Volume);
