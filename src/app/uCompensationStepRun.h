// One fixture compensation step as it runs: says what to connect, averages
// the precise estimator's raw bin impedances over at least a second, then
// sets the step on the compensation and reports its result. The run control
// and the command-line program drive it; the bench or the user makes the
// connection it asks for.
//
// Main thread only: AddWindow is called from the estimator's output.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uBinAverager.h"
#include "uFixtureCompensation.h"

// The log sink: Ok false marks an error line.
using TStepMessage = std::function<void(const std::string& Text, bool Ok)>;

// What the user connects for Step: "Open: leave the clips open, with no part
// between them.", "Short: short the clips together.", "Load: connect the
// 10 Ω load resistor between the clips."
std::string CompensationPrompt(TCompensationStep Step, long double LoadOhms = 0);

class TCompensationStepRun {
  public:
    TCompensationStepRun(TFixtureCompensation& Compensation, TStepMessage Message);

    // Starts Step and logs its prompt (when Prompt). A load step needs the load's value
    // (finite, above 0); without it the step does not start (error logged,
    // false).
    bool Start(TCompensationStep Step, long double LoadOhms = 0);
    // The step running, if any.
    std::optional<TCompensationStep> Running() const { return FStep; }
    // One output of the estimator while the step runs: the window's raw bin
    // impedances and its length of signal. Once MinSeconds are averaged the
    // step is set and its summary logged, or, without a usable bin, an error
    // logged and the step left as it was; either way the run ends. True when
    // the run ended with this window.
    bool AddWindow(const std::vector<TBinImpedance>& Raw, long double Seconds);
    // Ends the run without setting the step.
    void Cancel();

    long double MinSeconds = 1;
    bool Prompt = true;         // Start logs what to connect (not for a step from a recording)
    long double SpotHz = 1000;  // where the open and load summaries give their figures

  private:
    TFixtureCompensation& FCompensation;
    TStepMessage FMessage;
    std::optional<TCompensationStep> FStep;
    long double FLoadOhms = 0;
    TBinAverager FAverager;
};
