/*
 * Takes one compensation step from its prompt to its result. Start arms the step with a fresh
 * averager, AddWindow feeds it until enough signal is in and then hands the mean to the
 * compensation, and Cancel drops it. FStep is what marks a run: while it is empty, windows are
 * ignored.
 */
#include "uCompensationStepRun.h"

#include <algorithm>
#include <cmath>

#include "uCompensationSummary.h"
#include "uEngineeringText.h"

namespace {

const char* StepName(TCompensationStep Step) {
    switch (Step) {
        case TCompensationStep::Open:
            return "Open";
        case TCompensationStep::Short:
            return "Short";
        case TCompensationStep::Load:
            break;
    }
    return "Load";
}

}  // namespace

std::string CompensationPrompt(TCompensationStep Step, long double LoadOhms) {
    switch (Step) {
        case TCompensationStep::Open:
            return "Open: leave the clips open, with no part between them.";
        case TCompensationStep::Short:
            return "Short: short the clips together.";
        case TCompensationStep::Load:
            break;
    }
    return "Load: connect the " + EngineeringText(LoadOhms, 6, "\u03A9") +
           " load resistor between the clips.";
}

TCompensationStepRun::TCompensationStepRun(TFixtureCompensation& Compensation, TStepMessage Message)
    : FCompensation(Compensation), FMessage(std::move(Message)) {}

bool TCompensationStepRun::Start(TCompensationStep Step, long double LoadOhms) {
    // Checked before any member changes, so a refused start leaves a step already running as it
    // was. The finite test also turns away infinity, which is above 0.
    if (Step == TCompensationStep::Load && !(std::isfinite(LoadOhms) && LoadOhms > 0)) {
        FMessage("Load: the load resistor's value is needed (in ohms, above 0).", false);
        return false;
    }
    FStep = Step;
    FLoadOhms = LoadOhms;
    // MinSeconds is taken over here, so a later change counts from the next start. Starting during
    // a run discards the windows averaged so far.
    FAverager = TBinAverager(MinSeconds);
    if (Prompt) FMessage(CompensationPrompt(Step, LoadOhms), true);
    return true;
}

bool TCompensationStepRun::AddWindow(const std::vector<TBinImpedance>& Raw, long double Seconds) {
    if (!FStep) return false;
    FAverager.Add(Raw, Seconds);
    if (!FAverager.Complete()) return false;
    // The step is copied and FStep emptied before anything is reported, so Running() is already
    // empty when FMessage is called below.
    const TCompensationStep Step = *FStep;
    FStep.reset();
    std::vector<TBinImpedance> Mean = FAverager.Average();
    // none_of is also true for an empty list, so a mean without bins ends here too, before it
    // could replace the step set earlier. The result is still true because the run is over.
    if (std::none_of(Mean.begin(), Mean.end(), [](const TBinImpedance& B) { return B.Usable; })) {
        FMessage(std::string(StepName(Step)) + ": no usable signal; the step is left as it was.", false);
        return true;
    }
    switch (Step) {
        case TCompensationStep::Open:
            FCompensation.SetOpen(std::move(Mean));
            break;
        case TCompensationStep::Short:
            FCompensation.SetShort(std::move(Mean));
            break;
        case TCompensationStep::Load:
            FCompensation.SetLoad(std::move(Mean), FLoadOhms);
            break;
    }
    FMessage(StepSummary(FCompensation, Step, SpotHz), true);
    return true;
}

void TCompensationStepRun::Cancel() {
    FStep.reset();
    FAverager.Clear();
}
