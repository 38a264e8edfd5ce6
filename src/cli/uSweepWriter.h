// The sweep's curve and the loudspeaker parameters as tarvik-cli prints them.
//
// Curve, text: a heading line (tones, band, density, crest factor, periods)
//   and a table f_hz, z_abs_ohm, phase_deg, re_ohm, im_ohm, u_ohm;
// csv: the curve file's CSV; zma: the .zma lines;
// json: {"sampling","length","density","crest_factor","periods","level":
//   {"v_rms","i_rms"} (null without the output's volts),"points":
//   [{"f","re","im","z_abs","phase_deg","u"}]} with u null while unknown;
// text and zma say the level on a line of its own after the heading.
// Parameters, text: a line per figure with its uncertainty; json: {"re",
//   "fs","qms","qes","qts","le","res","l2","r2","model","points","residual"}
//   in SI units, each figure's uncertainty as "u_<key>", then "vas", "bl",
//   "mms", "cms", "sd" when a second sweep gave them (null otherwise); "k",
//   "n" for the semi-inductance models; "points" (taken), "curve_points",
//   "residual", "noise", "u" (every uncertainty again by key), "warnings".
// A vented box, text: the peaks, fb, Vas/Vb, QL, Vb and Vas, the driver's
//   figures in the box and the model's line; json: {"fl","fh","fb","alpha",
//   "ql","vb","vas","re","fs","qms","qes","qts","le","l2","r2","k","n",
//   "model","free_air", then as above} with "u_<key>".
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "uReadingRecord.h"
#include "uSpeakerFit.h"
#include "uSweepEstimator.h"
#include "uVentedBox.h"

enum class TCurveFormat { Text, Csv, Json, Zma };

// "text", "csv", "json", "zma".
std::optional<TCurveFormat> ParseCurveFormat(const std::string& Name);

struct TSweepSummary {
    const TSweepPlan& Plan;
    double Density = 24;
    std::size_t Periods = 0;
    // The voltage across the part and the current through it over all the
    // sweep's tones; none when the output's volts are not known.
    std::optional<TPartLevel> Level;
};

void WriteCurve(std::ostream& Out, TCurveFormat Format, const TSweepSummary& Summary,
                const std::vector<TSweepPoint>& Curve);

// Text or JSON (Json false: text).
void WriteSpeakerParameters(std::ostream& Out, bool Json, const TSpeakerParameters& Parameters,
                            const std::optional<TSpeakerVolume>& Volume);
// A vented box's reading, text or JSON.
void WriteVentedBox(std::ostream& Out, bool Json, const TVentedBox& Box);
