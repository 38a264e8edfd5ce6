/*
 * Follows a run through the messages and data blocks the run control shows. Stage messages passing
 * through AddMessage switch the collecting of swings on, so they must arrive before the blocks
 * they announce. The wiring calls are handed on to callbacks, which may be unset.
 */
#include "uCliView.h"

#include <algorithm>

TCliView::TCliView(TCliLog& Log, std::function<void(TRunMode)> Rewire, std::optional<std::uint16_t> Bits,
                   std::optional<std::uint32_t> Sampling)
    : FLog(Log), FRewire(std::move(Rewire)), FBits(Bits), FSampling(Sampling) {}

void TCliView::AddMessage(const std::string& Text, bool Ok) {
    // The run control's stage lines tell which calibration blocks come next.
    if (Text == "Offset calibration...") {
        FAmplitudeStage = false;
        // A new calibration starts afresh, so swings of an earlier one can't hide a silent
        // channel.
        FSwings.clear();
    }
    if (Text == "Amplitude calibration...") FAmplitudeStage = true;
    FLog.Add(Text, Ok);
}

std::int32_t TCliView::PlotCalibrData(TDataMatrix& Block) {
    if (!FAmplitudeStage) return 0;
    FSwings.resize(std::max(FSwings.size(), Block.size()), 0);
    for (std::size_t c = 0; c < Block.size(); ++c) {
        // An empty channel keeps its entry, 0 if it never had data, which pulls the minimum to 0.
        if (Block[c].empty()) continue;
        const auto [Low, High] = std::minmax_element(Block[c].begin(), Block[c].end());
        FSwings[c] = std::max(FSwings[c], *High - *Low);
    }
    return 0;
}

long double TCliView::AmplitudeSwing() const {
    // Swings of 1.8 and 0.01 give 0.01, so one quiet channel shows even beside a loud one.
    return FSwings.empty() ? 0 : *std::min_element(FSwings.begin(), FSwings.end());
}

void TCliView::ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve, std::size_t Periods) {
    FSweepPlan = Plan;
    FSweepCurve = Curve;
    FSweepPeriods = Periods;
    if (Periods > 0) FLog.Add("Sweep period " + std::to_string(Periods) + " taken.", true);
}

void TCliView::SetRunIndicator(bool Running) { FRunning = Running; }

void TCliView::ShowWiring(TRunMode Mode) {
    if (FRewire) FRewire(Mode);
}

void TCliView::ShowCompensationWiring(TCompensationStep Step, long double LoadOhms) {
    if (OnCompensationWiring) OnCompensationWiring(Step, LoadOhms);
}
