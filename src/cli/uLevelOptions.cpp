/*
 * Reads the volts options straight into TLevelOptions, checks them after the parse and settles
 * which full-scale volts a run uses. The options are bound to the fields by reference, so the
 * struct must outlive the parse. CheckLevelOptions stops at the first fault and tests each range
 * before the conflicts between options.
 */
#include "uLevelOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>

#include "uNumberText.h"
#include "uTestLevel.h"

namespace {

// A sound card's line output gives a few volts at most; 100 V is beyond any.
constexpr double MaxOutputVolts = 100;

bool LevelInRange(const char* Name, double Volts, std::string& Error) {
    // Written as what is accepted, so NaN fails both comparisons and is refused; 0 is refused and
    // exactly 100 passes.
    if (Volts > 0 && Volts <= MaxOutputVolts) return true;
    Error = std::string(Name) + ": must be above 0 and at most 100 V rms";
    return false;
}

}  // namespace

void AddOutputVoltsOption(CLI::App* Command, TLevelOptions& Text) {
    Command
        ->add_option("--output-volts", Text.OutputVolts,
                     "The card's full-scale output in volts rms (the virtual bench knows its own: " +
                         FormatReal(BenchOutputVolts()) + ")")
        ->type_name("VRMS");
}

void AddLevelOptions(CLI::App* Command, TLevelOptions& Text) {
    AddOutputVoltsOption(Command, Text);
    Command->add_option("--level", Text.Level, "The voltage across the part, volts rms")->type_name("VRMS");
    // The delimiter splits one argument into several values: "0.1,0.5" gives two levels.
    Command
        ->add_option("--levels", Text.Levels,
                     "Measure at each voltage across the part and report the change of the main value")
        ->delimiter(',')
        ->type_name("V1,V2");
}

bool CheckLevelOptions(const TLevelOptions& Text, std::size_t Count, std::string& Error) {
    if (Text.OutputVolts && !LevelInRange("--output-volts", *Text.OutputVolts, Error)) return false;
    if (Text.Level && !LevelInRange("--level", *Text.Level, Error)) return false;
    for (double Volts : Text.Levels)
        if (!LevelInRange("--levels", Volts, Error)) return false;
    if (Text.Level && !Text.Levels.empty()) {
        Error = "--level and --levels exclude each other";
        return false;
    }
    // Count is 0 when no row of parts was asked for, so only a real row conflicts.
    if (!Text.Levels.empty() && Count > 0) {
        Error = "--levels measures one part: not with --count";
        return false;
    }
    // An empty list passes, as it means one measurement; a change of the main value needs at least
    // two levels.
    if (Text.Levels.size() == 1) {
        Error = "--levels: give two levels or more (one is --level)";
        return false;
    }
    return true;
}

std::optional<double> OutputVoltsInUse(const TLevelOptions& Options, bool OnBench) {
    // Volts given by the user win even on the bench. With neither source the result is empty, and
    // a measurement that asks for a level is then refused by its caller.
    if (Options.OutputVolts) return Options.OutputVolts;
    if (OnBench) return BenchOutputVolts();
    return std::nullopt;
}
