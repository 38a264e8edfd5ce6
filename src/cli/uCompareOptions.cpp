/*
 * Handles the comparison options in two steps around the command-line parse. AddCompareOptions
 * binds the fields of Text to the options by reference, so Text must stay in place until the parse
 * is done. CheckCompareOptions then uses the kept option pointers to tell an option that was given
 * from one left at its default.
 */
#include "uCompareOptions.h"

#include <CLI/CLI.hpp>

#include "uBinsText.h"
#include "uEchoText.h"
#include "uNominalText.h"

void AddCompareOptions(CLI::App* Command, TCompareOptionText& Text, bool Parts) {
    Text.NominalOption = Command->add_option(
        "--nominal", Text.Nominal, "The part's nominal value with its unit (\"4.7uF\", \"1mH\", \"47ohm\")");
    Text.ToleranceOption =
        Command->add_option("--tolerance", Text.Tolerance, "--nominal: the tolerance in percent");
    Text.BinsOption = Command->add_option("--bins", Text.Bins,
                                          "--nominal: sorting bands in percent, ascending (\"1,2,5\")");
    // Without Parts CountOption stays null, which is why the checks test that pointer before
    // dereferencing it.
    if (Parts)
        Text.CountOption =
            Command->add_option("--count", Text.Count,
                                "--nominal: measure this many parts in a row, each after a change of part");
}

bool CheckCompareOptions(const TCompareOptionText& Text, std::optional<TCompareSettings>& Settings,
                         std::string& Error) {
    // An option converts to true when it was on the command line, whatever its value, so "--count
    // 0" without --nominal is refused too.
    const bool Given = (Text.ToleranceOption && *Text.ToleranceOption) ||
                       (Text.BinsOption && *Text.BinsOption) || (Text.CountOption && *Text.CountOption);
    if (!*Text.NominalOption) {
        if (Given) Error = "--tolerance, --bins and --count go with --nominal";
        return !Given;
    }
    // Filled aside and moved out at the end, so a failed check leaves Settings as it was.
    TCompareSettings Made;
    std::string Fault;
    const auto Nominal = ParseNominal(Text.Nominal, Fault);
    if (!Nominal) {
        Error = "--nominal: \"" + EchoText(Text.Nominal) + "\" " + Fault;
        return false;
    }
    Made.Nominal = *Nominal;
    if (*Text.BinsOption) {
        const auto Bins = ParseBins(Text.Bins);
        if (!Bins) {
            Error = "--bins: \"" + EchoText(Text.Bins) + "\" " + BinsFault;
            return false;
        }
        Made.BinsPct = *Bins;
    }
    if (*Text.ToleranceOption) {
        if (!IsTolerancePct(Text.Tolerance)) {
            Error = "--tolerance: must be a percentage above 0 and up to 100";
            return false;
        }
        Made.TolerancePct = Text.Tolerance;
    } else if (!Made.BinsPct.empty()) {
        // Bands ascend, so the last is the widest: "1,2,5" without --tolerance gives 5 percent.
        Made.TolerancePct = Made.BinsPct.back();
    } else {
        Error = "--nominal: give the --tolerance in percent (or sorting --bins)";
        return false;
    }
    // Tested only when given, because the default of 0 stands for no row of parts.
    if (Text.CountOption && *Text.CountOption && Text.Count < 1) {
        Error = "--count: must be 1 or more";
        return false;
    }
    Settings = std::move(Made);
    return true;
}
