/*
 * Turns a comparison into a JSON object or CSV fields, with a missing deviation or bin shown as
 * null in the one and as an empty field in the other.
 */
#include "uCompareWriting.h"

#include "uCompareVerdict.h"
#include "uPrintfText.h"

nlohmann::ordered_json CompareJson(const TCompareResult& Result) {
    nlohmann::ordered_json Object;
    Object["nominal"] = static_cast<double>(Result.Nominal.Value);
    Object["deviation_pct"] = Result.DeviationPct
                                  ? nlohmann::ordered_json(static_cast<double>(*Result.DeviationPct))
                                  : nlohmann::ordered_json(nullptr);
    // Any verdict other than Pass and Uncertain gives false here; "verdict" carries the exact
    // name.
    Object["pass"] = Result.Verdict == TVerdict::Uncertain
                         ? nlohmann::ordered_json(nullptr)
                         : nlohmann::ordered_json(Result.Verdict == TVerdict::Pass);
    Object["verdict"] = VerdictName(Result.Verdict);
    Object["uncertainty_pct"] = static_cast<double>(Result.UncertaintyPct);
    Object["tolerance_pct"] = static_cast<double>(Result.TolerancePct);
    Object["bin"] = Result.Bin ? nlohmann::ordered_json(*Result.Bin) : nlohmann::ordered_json(nullptr);
    return Object;
}

std::string CompareCsvFields(const std::optional<TCompareResult>& Result) {
    // One leading comma and three between the four empty fields, so the row keeps as many columns
    // as the header.
    if (!Result) return ",,,,";
    return "," + PrintfText("%.10Lg", Result->Nominal.Value) + "," +
           (Result->DeviationPct ? PrintfText("%.6Lg", *Result->DeviationPct) : std::string()) + "," +
           VerdictName(Result->Verdict) + "," + (Result->Bin ? std::to_string(*Result->Bin) : std::string());
}
