/*
 * Turns a measurement setup into aligned text lines and prints them where they do not mix with
 * data output. MeasurementSetupLines gathers name and value pairs in display order, then pads and
 * joins them in one loop, so a new item needs only another pair. TellConditions takes finished
 * lines and never looks at the setup, so the caller passes the result of the first to the second.
 */
#include "uMeasurementSetup.h"

#include <algorithm>
#include <iostream>

#include "uCalibrationText.h"
#include "uCheckedOutput.h"
#include "uNumberText.h"

namespace {

std::string Device(std::int32_t Index, const std::string& Name) {
    return "#" + std::to_string(Index) + " " + Name;
}

std::string ModelChoiceText(TModelChoice Model) {
    switch (Model) {
        case TModelChoice::Series:
            return "series models";
        case TModelChoice::Parallel:
            return "parallel models";
        case TModelChoice::Auto:
            // Auto leaves the switch for the final return, which also answers a value outside the
            // enumerators. Having no default lets a compiler warn when a new model is not handled.
            break;
    }
    return "model chosen by the fit";
}

// The reading's speed as the estimator line ends: ", speed fast (a reading
// about every 0.1 s)", ", speed fast, 4 pooled (a reading about every 0.4 s)".
std::string SpeedText(TReadingSpeed Speed, std::uint32_t Average) {
    // Any speed but Fast and Medium counts as 1 s. Pooling multiplies the interval: Medium with an
    // Average of 4 gives 0.5 * 4 = 2 s.
    const double Every = Speed == TReadingSpeed::Fast ? 0.1 : Speed == TReadingSpeed::Medium ? 0.5 : 1;
    return std::string(", speed ") + ReadingSpeedName(Speed) +
           (Average > 1 ? ", " + std::to_string(Average) + " pooled" : "") + " (a reading about every " +
           FormatReal(Every * Average) + " s)";
}

}  // namespace

std::vector<std::string> MeasurementSetupLines(const TMeasurementSetup& Setup) {
    std::vector<std::pair<std::string, std::string>> Items = {
        {"Output", Device(Setup.OutputIndex, Setup.OutputName)},
        {"Input", Device(Setup.InputIndex, Setup.InputName)},
    };
    // IdealBench matters only when there is a part; on a real card it is ignored.
    if (Setup.BenchPart)
        Items.emplace_back("Part",
                           *Setup.BenchPart + " on the virtual bench" +
                               (Setup.IdealBench ? std::string(" (ideal)")
                                                 : std::string(" (realistic: 3 % channel mismatch, offsets, "
                                                               "16-bit noise, input stages that differ)")));
    Items.emplace_back("Resistor", FormatReal(Setup.Resistor) + " ohm" +
                                       (Setup.Swap ? ", inputs swapped (right at the driven end)" : ""));
    Items.emplace_back("Format",
                       std::to_string(Setup.Sampling) + " Hz, " + std::to_string(Setup.Bits) + " bits");
    const bool Precise = Setup.Mode == TEstimatorMode::Precise;
    Items.emplace_back("Estimator", Precise ? "precise (exact spectrum, tone calibration, " +
                                                  ModelChoiceText(Setup.Model) + ", spot " +
                                                  FormatReal(Setup.Spot) + " Hz" +
                                                  SpeedText(Setup.Speed, Setup.Average) + ")"
                                            : "described (ten octave-spaced tones, series L or C fit)");
    // The order of the tests decides: Calibrate off wins even over a kept calibration, and the
    // mode counts only when the run calibrates afresh.
    Items.emplace_back("Calibration", !Setup.Calibrate ? "none (the calibrator's initial table)"
                                      : !Setup.KeptCalibration.empty() ? "kept, made " + Setup.KeptCalibration
                                      : Precise                        ? "offset, amplitude, then tones"
                                                                       : "offset, then amplitude");
    if (Setup.OnlyStep.empty())
        Items.emplace_back("Measuring", FormatReal(Setup.Seconds) + " s");
    else
        Items.emplace_back("Compensating",
                           Setup.OnlyStep + " step, kept with the calibration; no measurement");

    std::vector<std::string> Lines;
    for (const auto& [Name, Value] : Items) {
        std::string Line = Name + ":";
        // Values start at column 13, or one space after a longer name: "Output:" gets six spaces,
        // while "Compensating:" already fills 13 and grows to 14, so its value sits one column
        // further right.
        Line.resize(std::max<std::size_t>(13, Line.size() + 1), ' ');
        Lines.push_back(Line + Value);
    }
    // Added after the loop because it has no name to pad.
    if (!Setup.Calibrate) Lines.emplace_back(NotCalibrated);
    return Lines;
}

void TellConditions(const std::vector<std::string>& Lines, TOutputFormat Format) {
    const bool Text = Format == TOutputFormat::Text;
    std::ostream& Out = Text ? TCheckedOutput::StandardOutput().Stream() : std::cerr;
    for (const std::string& Line : Lines) Out << Line << '\n';
    if (Text) {
        Out << '\n';
        // Without this flush the conditions could stay buffered while the measurement runs.
        TCheckedOutput::StandardOutput().Flush();
    } else {
        Out.flush();
    }
}
