/*
 * Registers --display and --average and, after the parse, checks them into TDisplayOptions. The
 * names in the help and in the error line both come from DisplayChoices, so the two texts cannot
 * drift apart. Options is written only once every test has passed.
 */
#include "uDisplayOptions.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "uEchoText.h"

namespace {

// "auto, ls-q, …, z-theta" and the last after Last ("or r-x").
std::string ChoiceList(const std::string& Last) {
    // The first name gets no separator, the last gets Last and the others a comma: a, b and c with
    // " or " give "a, b or c". The first position is tested before the last, so a single name
    // would stand alone.
    std::string List;
    const std::vector<TDisplayChoice>& Choices = DisplayChoices();
    for (std::size_t i = 0; i < Choices.size(); ++i)
        List += std::string(i == 0                    ? ""
                            : i + 1 == Choices.size() ? Last
                                                      : ", ") +
                DisplayChoiceName(Choices[i]);
    return List;
}

}  // namespace

void AddDisplayOptions(CLI::App* Command, TDisplayOptionText& Text) {
    Command->add_option("--display", Text.Display,
                        "Precise: " + ChoiceList(" or ") +
                            " (default auto, the fitted model's pair; the others at the test frequency)");
    Command->add_option(
        "--average", Text.Average,
        "Precise: readings pooled into each one shown, 1 to " + std::to_string(MaxAverage) + " (default 1)");
}

std::string CheckDisplayOptions(const TDisplayOptionText& Text, TEstimatorMode Mode,
                                TDisplayOptions& Options) {
    const auto Display = ParseDisplayChoice(Text.Display);
    if (!Display) return "--display: \"" + EchoText(Text.Display) + "\" is not one of " + ChoiceList(", ");
    if (Text.Average < 1 || Text.Average > MaxAverage)
        return "--average: " + std::to_string(Text.Average) + " is out of range (1 to " +
               std::to_string(MaxAverage) + ")";
    // Only the values are looked at, so "--display auto" and "--average 1" pass in the other mode
    // even when typed out. An unknown name or an average out of range has already been reported by
    // now, whatever the mode.
    if (Mode != TEstimatorMode::Precise) {
        if (*Display != TDisplayChoice::Auto) return "--display: needs --estimator precise";
        if (Text.Average != 1)
            return "--average: the described estimator reads every second; needs --estimator precise";
    }
    Options.Display = *Display;
    Options.Average = Text.Average;
    return "";
}
