// The run control's view in the command-line program: the log goes to the
// program's log sink, the format choices come from the options, and on the
// virtual bench the fixture follows the run mode. Of the chart only the swing
// of the amplitude-calibration blocks is kept, to tell a calibration that saw
// no signal; the rest of the window (caption, selectors) has nothing to show
// here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "uCliLog.h"
#include "uRunControlView.h"

class TCliView : public TRunControlView {
  public:
    // Rewire is called with each run mode shown; Bits and Sampling are the
    // chosen format (empty: keep the device's).
    TCliView(TCliLog& Log, std::function<void(TRunMode)> Rewire, std::optional<std::uint16_t> Bits,
             std::optional<std::uint32_t> Sampling);

    void AddMessage(const std::string& Text, bool Ok) override;
    void SetRunIndicator(bool Running) override;
    void SetStartCaption(const std::string&) override {}
    void SetRunSelectorsEnabled(bool) override {}
    std::int32_t GetRunMode() const override { return FRunMode; }
    void SetRunMode(std::int32_t ItemIndex) override { FRunMode = ItemIndex; }
    void ShowWiring(TRunMode Mode) override;
    void ShowCompensationWiring(TCompensationStep Step, long double LoadOhms) override;
    void SetBottomAxis(bool, const std::string&) override {}
    void SetCurveTitle(std::int32_t, const std::string&) override {}
    std::int32_t PlotCalibrData(TDataMatrix& Block) override;
    // Keeps the sweep's plan, curve and periods; with the log, a line per
    // period ("Sweep period 2 taken.").
    void ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve,
                   std::size_t Periods) override;
    std::optional<std::uint16_t> GetChosenBits() const override { return FBits; }
    std::optional<std::uint32_t> GetChosenSampling() const override { return FSampling; }

    // Capturing, as the indicator shows it.
    bool Running() const { return FRunning; }
    // The amplitude calibration's blocks: the smallest over the channels of
    // each channel's largest peak-to-peak swing (full scale is 2); 0 before
    // the first block.
    long double AmplitudeSwing() const;

    // The sweep as last shown: its plan (none before a sweep started), the
    // curve so far and its periods.
    const std::optional<TSweepPlan>& SweepPlan() const { return FSweepPlan; }
    const std::vector<TSweepPoint>& SweepCurve() const { return FSweepCurve; }
    std::size_t SweepPeriods() const { return FSweepPeriods; }

    // Called with the clips of each compensation step shown.
    std::function<void(TCompensationStep, long double)> OnCompensationWiring;

  private:
    TCliLog& FLog;
    std::function<void(TRunMode)> FRewire;
    std::optional<std::uint16_t> FBits;
    std::optional<std::uint32_t> FSampling;
    std::int32_t FRunMode = 0;
    bool FRunning = false;
    bool FAmplitudeStage = false;
    std::vector<long double> FSwings;  // per channel
    std::optional<TSweepPlan> FSweepPlan;
    std::vector<TSweepPoint> FSweepCurve;
    std::size_t FSweepPeriods = 0;
};
