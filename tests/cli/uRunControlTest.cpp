// The run control driving both chains on the virtual bench in virtual time:
// the whole calibration, measurements of real parts with the realistic bench,
// the level handlers, and the starts and stops of the one button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "uCurveFiles.h"
#include "uImpedanceEstimator.h"
#include "uMessageLoop.h"
#include "uPreciseStimulus.h"
#include "uRunControl.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uSimCard.h"
#include "uSimMixer.h"
#include "uSystem.h"

namespace {

using namespace std::chrono_literals;
using platform::sim::TFixture;
using platform::sim::TImperfections;

struct TLine {
    std::string Text;
    bool Ok;
};

// A front end as the run control sees it: it keeps what the run reports,
// and the bench's fixture follows the state; the clips are the test's own
// (Clips makes the fixture of a step out of the bench's component).
class TRecordingView : public TRunControlView {
  public:
    explicit TRecordingView(platform::sim::TSimBench& Bench) : FBench(Bench) {}

    void OnState(const TRunState& State) override {
        States.push_back(State);
        if (State.Capturing && !Running) ++Starts;
        Running = State.Capturing;
        RunMode = static_cast<std::int32_t>(State.Chosen);
        Wiring = WiringOf(State);
        FBench.SetFixture(Wiring == TRunMode::Calibration ? TFixture::Calibration : TFixture::Measurement);
        if (Clips && State.Activity == TRunActivity::Compensating)
            Clips(State.Step, State.LoadOhms);
        else if (Clips && Wiring == TRunMode::Measurement)
            Clips(std::nullopt, 0);
    }
    void OnLog(TLogKind, TSeverity Severity, const std::string& Text) override {
        AddMessage(Text, Severity == TSeverity::Info);
    }
    void OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) override {
        Results.emplace_back(Stage, Result);
        if (Result.Ended) ++CalibrationEnds;
    }
    void OnReading(const TReadingRecord& Reading) override { LastReading = Reading; }
    void OnCalibrationBlock(const TDataMatrix& Block) override { Plots.push_back(Block[0].size()); }
    void OnSweep(const TSweepProgress& Progress) override {
        SweepTones = Progress.Plan.Bins.size();
        Curve = Progress.Curve;
        SweepPeriods = Progress.Periods;
        ++SweepShows;
    }
    // The chains' log sink, and the run's lines.
    void AddMessage(const std::string& Text, bool Ok) {
        Log.push_back({Text, Ok});
        if (OnLine) OnLine(Text);
    }
    // The reading reported since the last call, if any.
    std::optional<TReadingRecord> TakeReading() { return std::exchange(LastReading, std::nullopt); }

    // The lines whose text begins with Prefix.
    std::vector<std::string> Lines(const std::string& Prefix = "") const {
        std::vector<std::string> Result;
        for (const TLine& Line : Log)
            if (Line.Text.starts_with(Prefix)) Result.push_back(Line.Text);
        return Result;
    }

    // The activities (with the stage while calibrating) in the order the
    // states reported them, each once.
    std::vector<std::string> Activities() const {
        std::vector<std::string> Seen;
        for (const TRunState& State : States) {
            std::string Name = State.Activity == TRunActivity::Idle           ? "idle"
                               : State.Activity == TRunActivity::Measuring    ? "measuring"
                               : State.Activity == TRunActivity::Sweeping     ? "sweeping"
                               : State.Activity == TRunActivity::Compensating ? "compensating"
                                                                              : "calibrating ";
            if (State.Activity == TRunActivity::Calibrating)
                Name += std::to_string(static_cast<int>(State.Stage));
            if (Seen.empty() || Seen.back() != Name) Seen.push_back(Name);
        }
        return Seen;
    }

    std::vector<TRunState> States;
    std::vector<TLine> Log;
    bool Running = false;
    int Starts = 0;  // captures begun (the indicator turned on)
    std::int32_t RunMode = 0;
    std::optional<TRunMode> Wiring;
    std::vector<std::size_t> Plots;  // the length of each calibration block
    std::vector<std::pair<TCalibrationStage, TCalibrationResult>> Results;
    int CalibrationEnds = 0;
    std::optional<TReadingRecord> LastReading;
    // The sweep as the view last saw it, and how often.
    std::size_t SweepTones = 0;
    std::vector<TSweepPoint> Curve;
    std::size_t SweepPeriods = 0;
    int SweepShows = 0;
    std::function<void(const std::string&)> OnLine;  // runs after each log line
    // The clips of a compensation step, or (nullopt) the part again.
    std::function<void(std::optional<TCompensationStep>, long double)> Clips;

  private:
    platform::sim::TSimBench& FBench;
};

class RunControl : public ::testing::Test {
  protected:
    RunControl() {
        Card.SetFreeRunning(true);
        bool Ok = false;
        Out = std::make_unique<TSignalOut>(nullptr, Sink(), Ok);
        In = std::make_unique<TSignalIn>(nullptr, Sink(), Ok);
        Run.AttachChains(*Out, *In);
        View.OnState(Run.State());
    }
    ~RunControl() override {
        Run.DetachChains();
        In.reset();
        Out.reset();
    }

    TMessageCallback Sink() {
        return [this](const std::string& Text, bool Ok) { View.AddMessage(Text, Ok); };
    }
    // A front end's one button: Stop while a run goes on, else Start of
    // the chosen mode.
    void Click() {
        if (Run.State().Activity == TRunActivity::Idle)
            Run.Start(Run.State().Chosen);
        else
            Run.Stop();
    }
    bool Calibrate() {
        const int Ends = View.CalibrationEnds;
        Run.Start(TRunMode::Calibration);
        return platform::RunUntil([this, Ends] { return View.CalibrationEnds > Ends; }, 30s);
    }
    // Measures for Seconds of bench time and stops; the last reading.
    std::optional<TReadingRecord> Measure(double Seconds) {
        std::optional<TReadingRecord> Last;
        const double Began = platform::TimeOfDay();
        Run.Start(TRunMode::Measurement);
        platform::RunUntil(
            [&] {
                if (auto Reading = View.TakeReading()) Last = Reading;
                return (platform::TimeOfDay() - Began) * 86400 >= Seconds;
            },
            30s);
        Run.Stop();
        platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s);
        return Last;
    }

    // The input Channel goes dead when the stage whose line is StageLine
    // begins; a calibration then runs to its end.
    bool CalibrateWithDeadChannelAt(const std::string& StageLine, int Channel) {
        View.OnLine = [this, StageLine, Channel](const std::string& Text) {
            if (Text != StageLine) return;
            TImperfections Dead;
            Dead.Gain[Channel] = 0;
            Card.Bench().SetImperfections(Dead);
        };
        const bool Ended = Calibrate();
        View.OnLine = nullptr;
        return Ended;
    }
    // On a sound bench, a new calibration stopped by the button once the
    // stage whose line is StageLine captures (its second time in the log).
    bool StopCalibrationDuring(const std::string& StageLine) {
        Card.Bench().SetImperfections({});
        Run.ChooseMode(TRunMode::Calibration);
        Click();
        if (!platform::RunUntil([&] { return View.Lines(StageLine).size() == 2 && In->IsActive(); }, 30s))
            return false;
        Click();
        return platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s);
    }
    // The left input three times too loud: it saturates at step 0. The
    // left input's step at every block processed from then on.
    const std::vector<std::int32_t>& SaturateTheLeftInput() {
        TImperfections Loud;
        Loud.Gain[0] = 3;
        Card.Bench().SetImperfections(Loud);
        In->AddProcessor([this](TDataMatrix&) {
            LeftSteps.push_back(In->GetStep(0));
            return 0;
        });
        return LeftSteps;
    }
    // Sweeps until the view has seen Periods periods, and stops.
    bool Sweep(std::size_t Periods) {
        Run.ChooseMode(TRunMode::Sweep);
        View.SweepPeriods = 0;
        Click();
        const bool Done = platform::RunUntil([&] { return View.SweepPeriods >= Periods; }, 60s);
        Click();
        platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s);
        return Done;
    }

    std::vector<std::int32_t> LeftSteps;
    platform::sim::TSimCard Card{platform::sim::TClockMode::Virtual};
    platform::sim::TSimMixer Mixer{Card};
    TRecordingView View{Card.Bench()};
    TImpedanceEstimator Estimator;
    TRunControl Run{View, Estimator};
    std::unique_ptr<TSignalOut> Out;
    std::unique_ptr<TSignalIn> In;
};

TEST_F(RunControl, CalibrationRunsBothStagesAndHandsOverToMeasurement) {
    Card.Bench().SetImperfections(TImperfections::Realistic());
    EXPECT_EQ(View.Wiring, TRunMode::Calibration);
    ASSERT_TRUE(Calibrate());
    const std::vector<std::string> Stages = {"Offset calibration...", "Amplitude calibration...",
                                             "Calibration done."};
    std::vector<std::string> Seen;
    for (const TLine& Line : View.Log)
        if (std::find(Stages.begin(), Stages.end(), Line.Text) != Stages.end()) Seen.push_back(Line.Text);
    EXPECT_EQ(Seen, Stages);
    EXPECT_TRUE(std::none_of(View.Log.begin(), View.Log.end(), [](const TLine& Line) { return !Line.Ok; }));

    // Five 10 ms blocks, then nine of whole trapezium periods (48000 Hz).
    std::vector<std::size_t> Expected(5, 480);
    Expected.insert(Expected.end(), 9, 4770);
    EXPECT_EQ(View.Plots, Expected);
    // The indicator stays on from the first stage's capture to the last's.
    EXPECT_EQ(View.Starts, 1);
    EXPECT_FALSE(View.Running);
    EXPECT_EQ(View.RunMode, 1);
    EXPECT_EQ(View.Wiring, TRunMode::Measurement);
    EXPECT_EQ(In->GetStepCount(), 5);
}

// The realistic bench's channel mismatch, offsets and 16-bit noise, without
// its input stages (skew, coupling and low-pass corners), which a
// calibration of offsets and gains does not correct; calibrated once, then
// each part measured for three seconds.
TEST_F(RunControl, MeasuresPartsAcrossDecadesOnTheRealisticBench) {
    struct TPart {
        const char* Text;
        char Model;
        double Value;       // H or F
        double Resistance;  // the series resistance the points show
    };
    const TPart Parts[] = {
        {"100uH", 'L', 100e-6, 0},    {"1mH", 'L', 1e-3, 0},
        {"10mH", 'L', 10e-3, 0},      {"100nF", 'C', 100e-9, 0},
        {"10uF", 'C', 10e-6, 0},      {"1000uF", 'C', 1e-3, 0},
        {"47ohm+1mH", 'L', 1e-3, 47}, {"4.7ohm+100uF", 'C', 100e-6, 4.7},
    };
    Card.Bench().SetImperfections(TImperfections::RealisticWithoutInputStages());
    ASSERT_TRUE(Calibrate());
    for (const TPart& Part : Parts) {
        SCOPED_TRACE(Part.Text);
        std::string Error;
        ASSERT_TRUE(Card.Bench().SetComponent(Part.Text, Error)) << Error;
        const auto Reading = Measure(3);
        ASSERT_TRUE(Reading);
        ASSERT_EQ(Reading->Model, Part.Model) << Reading->Result;
        ASSERT_TRUE(Reading->Value);
        const double Error_ = *Reading->Value / Part.Value - 1;
        RecordProperty(Part.Text, std::to_string(Error_ * 100) + " %");
        EXPECT_LT(std::fabs(Error_), 0.005) << *Reading->Value;
        if (Part.Resistance > 0) {
            double Sum = 0;
            for (const TImpedancePoint& Point : Reading->Points) Sum += Point.Re;
            EXPECT_NEAR(Sum / Reading->Points.size(), Part.Resistance, 0.02 * Part.Resistance);
        }
    }
}

// The precise mode adds the tone stage: the measurement multi-sine on the
// bridged wiring for about a second, then its ratios in a line and in the
// estimator.
TEST_F(RunControl, PreciseCalibrationRunsTheToneStageLast) {
    Estimator.Mode = TEstimatorMode::Precise;
    Card.Bench().SetImperfections(TImperfections::Realistic());
    ASSERT_TRUE(Calibrate());
    const std::vector<std::string> Stages = {"Offset calibration...", "Amplitude calibration...",
                                             "Tone calibration...", "Calibration done."};
    std::vector<std::string> Seen;
    for (const TLine& Line : View.Log)
        if (std::find(Stages.begin(), Stages.end(), Line.Text) != Stages.end()) Seen.push_back(Line.Text);
    EXPECT_EQ(Seen, Stages);
    EXPECT_TRUE(std::none_of(View.Log.begin(), View.Log.end(), [](const TLine& Line) { return !Line.Ok; }));
    ASSERT_EQ(View.Lines("Tone calibration: gain ").size(), 1u);
    EXPECT_TRUE(Run.CalibrationComplete());
    // A ratio for every tone of the precise table at the card's rate.
    const std::size_t Tones = PlanPreciseStimulus(In->GetSampling()).Bins.size();
    ASSERT_TRUE(Estimator.ToneRatios);
    EXPECT_EQ(Estimator.ToneRatios->Ratio.size(), Tones);
    // One sequence of states: the three stages, then idle with the
    // measurement chosen.
    EXPECT_EQ(View.Activities(),
              (std::vector<std::string>{"idle", "calibrating 0", "calibrating 1", "calibrating 2", "idle"}));
    EXPECT_EQ(Run.State().Chosen, TRunMode::Measurement);
    // The one record of the calibration in use: the set-up, both channels'
    // tables, the tone ratios the estimator applies, no sweep stage.
    const std::optional<TCalibration> InUse = Run.Calibration();
    ASSERT_TRUE(InUse);
    EXPECT_EQ(InUse->Key.Sampling, In->GetSampling());
    EXPECT_EQ(InUse->Key.InputDevice, In->GetDeviceName(In->GetDeviceIndex()));
    EXPECT_EQ(InUse->Channels.size(), 2u);
    EXPECT_EQ(InUse->Tones.Ratio.size(), Tones);
    EXPECT_EQ(InUse->Tones.Ratio[3].Re, Estimator.ToneRatios->Ratio[3].Re);
    EXPECT_TRUE(InUse->SweepTones.Freq.empty());
    EXPECT_FALSE(View.Running);
    EXPECT_EQ(View.RunMode, 1);
    EXPECT_EQ(View.Wiring, TRunMode::Measurement);

    // Measured, the part reads to the bench's noise.
    std::string Error;
    ASSERT_TRUE(Card.Bench().SetComponent("2ohm+1mH", Error)) << Error;
    const auto Reading = Measure(2);
    ASSERT_TRUE(Reading && Reading->Component);
    EXPECT_EQ(Reading->Component->Model, TCircuitModel::SeriesL);
    EXPECT_NEAR(static_cast<double>(Reading->Component->L), 1e-3, 1e-3 * 2e-4);
    EXPECT_NEAR(static_cast<double>(Reading->Component->R), 2, 2e-3);
    EXPECT_TRUE(Estimator.ToneCorrected());
}

// The precise calibration's stages share the bridged wiring and run on one
// pair of open streams: each device opens once and closes at the end, the
// steps and stages restarting the capture in place. What they find is the
// bench's truth: without input stages every channel's gain at step s is
// 2^s over its own gain (channel 0 the reference), its offsets the bench's,
// and the tone and sweep ratios 1 within their own scatter.
TEST_F(RunControl, PreciseCalibrationRunsItsStagesOnOnePairOfOpenStreams) {
    Estimator.Mode = TEstimatorMode::Precise;
    Estimator.Speed = TReadingSpeed::Fast;
    Run.CalibrateSweep = true;
    const TImperfections Bench = TImperfections::RealisticWithoutInputStages();
    Card.Bench().SetImperfections(Bench);
    ASSERT_TRUE(Calibrate());
    ASSERT_TRUE(Run.CalibrationComplete());
    const std::vector<std::string> Lines = View.Lines();
    const auto First = std::find(Lines.begin(), Lines.end(), "Offset calibration...");
    const auto Done = std::find(Lines.begin(), Lines.end(), "Calibration done.");
    ASSERT_NE(First, Lines.end());
    ASSERT_NE(Done, Lines.end());
    const auto Count = [&](const std::string& Prefix) {
        return std::count_if(First, Done, [&](const std::string& Line) { return Line.starts_with(Prefix); });
    };
    EXPECT_EQ(Count("Amplitude calibration..."), 1);
    EXPECT_EQ(Count("Tone calibration..."), 1);
    EXPECT_EQ(Count("Sweep calibration..."), 1);
    EXPECT_EQ(Count("WaveIn: Start:"), 1);
    EXPECT_EQ(Count("WaveOut: Start:"), 1);
    EXPECT_EQ(Count("WaveIn: Stop."), 0);
    EXPECT_EQ(Count("WaveOut: Stop."), 0);
    EXPECT_EQ(std::count(Done, Lines.end(), "WaveIn: Stop."), 1);
    EXPECT_EQ(std::count(Done, Lines.end(), "WaveOut: Stop."), 1);
    EXPECT_FALSE(In->IsActive());
    EXPECT_FALSE(Out->IsActive());
    EXPECT_EQ(View.Activities(), (std::vector<std::string>{"idle", "calibrating 0", "calibrating 1",
                                                           "calibrating 2", "calibrating 3", "idle"}));

    const std::optional<TCalibration> InUse = Run.Calibration();
    ASSERT_TRUE(InUse);
    ASSERT_EQ(InUse->Channels.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::vector<TCalibrEntry>& Entries = InUse->Channels[c].Entries;
        ASSERT_EQ(Entries.size(), 5u);
        for (std::size_t s = 0; s < Entries.size(); ++s) {
            SCOPED_TRACE(s);
            // The 16-bit noise over a 10 ms block; the amplitude of the
            // weakest steps over their tenth of a second.
            EXPECT_NEAR(static_cast<double>(Entries[s].Offset), static_cast<double>(Bench.Offset[c]), 1e-5);
            const long double Truth = std::ldexp(Bench.Gain[0] / Bench.Gain[c], static_cast<int>(s));
            EXPECT_NEAR(static_cast<double>(Entries[s].Gain / Truth - 1), 0, 1e-4);
        }
    }
    const auto NearOne = [](const TToneRatios& Ratios) {
        ASSERT_FALSE(Ratios.Ratio.empty());
        ASSERT_EQ(Ratios.Variance.size(), Ratios.Ratio.size());
        for (std::size_t k = 0; k < Ratios.Ratio.size(); ++k) {
            const long double Re = Ratios.Ratio[k].Re - 1, Im = Ratios.Ratio[k].Im;
            EXPECT_LE(Re * Re + Im * Im, 25 * Ratios.Variance[k]) << Ratios.Freq[k] << " Hz";
        }
    };
    NearOne(InUse->Tones);
    NearOne(InUse->SweepTones);
}

// An output that fails inside its open never plays: the stages waiting on
// the open input for its signal capture after the bound all the same, hear
// none, and the calibration ends incomplete instead of waiting for ever.
TEST_F(RunControl, APreciseCalibrationWhoseOutputNeverPlaysEndsWithoutSignal) {
    Estimator.Mode = TEstimatorMode::Precise;
    Card.Bench().SetImperfections(TImperfections::Realistic());
    Card.OutputFaults()[platform::sim::TWaveCall::Queue].FailOnce(platform::MMSYSERR_ERROR);
    ASSERT_TRUE(Calibrate());
    EXPECT_FALSE(Run.CalibrationComplete());
    ASSERT_FALSE(View.Results.empty());
    const auto Amplitude = std::find_if(View.Results.begin(), View.Results.end(), [](const auto& Result) {
        return Result.first == TCalibrationStage::Amplitude;
    });
    ASSERT_NE(Amplitude, View.Results.end());
    EXPECT_EQ(Amplitude->second.Outcome, TStageOutcome::NoSignal);
    EXPECT_EQ(View.Lines("Tone calibration failed: ").size(), 1u);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    ASSERT_TRUE(platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s));
}

// A tone stage without signal on the driven channel, or a Stop while it
// runs, leaves the calibration incomplete and the estimator without ratios.
TEST_F(RunControl, AToneStageWithoutSignalOrStoppedLeavesTheCalibrationIncomplete) {
    Estimator.Mode = TEstimatorMode::Precise;
    ASSERT_TRUE(CalibrateWithDeadChannelAt("Tone calibration...", 0));
    EXPECT_FALSE(Run.CalibrationComplete());
    EXPECT_FALSE(Estimator.ToneRatios);
    EXPECT_TRUE(View.Lines("Calibration done.").empty());
    const auto Failed = std::find_if(View.Log.begin(), View.Log.end(), [](const TLine& Line) {
        return Line.Text.starts_with("Tone calibration failed: no signal at ");
    });
    ASSERT_NE(Failed, View.Log.end());
    EXPECT_FALSE(Failed->Ok);
    EXPECT_EQ(View.RunMode, 1);

    ASSERT_TRUE(StopCalibrationDuring("Tone calibration..."));
    ASSERT_EQ(View.Lines("Calibration aborted.").size(), 1u);
    EXPECT_FALSE(Run.CalibrationComplete());
    EXPECT_FALSE(Run.Calibration());
    EXPECT_EQ(Run.State().Chosen, TRunMode::Calibration);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    EXPECT_FALSE(View.Running);
}

TEST_F(RunControl, MeasurementBlocksAreOneTableLong) {
    // Sampling rate -> samples per block.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> Cases = {
        {44100, 2048}, {96000, 4096}, {192000, 8192}};
    for (const auto& [Rate, Length] : Cases) {
        SCOPED_TRACE(Rate);
        Out->SetSampling(Rate);
        In->SetSampling(Rate);
        Run.Start(TRunMode::Measurement);
        EXPECT_EQ(In->BlockSize, Length);
        EXPECT_EQ(Estimator.Sampling, Rate);
        // The estimator takes the length from the blocks themselves.
        ASSERT_TRUE(
            platform::RunUntil([&] { return View.Running && Estimator.BlockLength() == Length; }, 5s));
        Run.Stop();
        ASSERT_TRUE(platform::RunUntil([this] { return !View.Running && !Out->IsActive(); }, 5s));
    }
}

// Each case sets the input and output steps, calls one level handler and
// checks its result, the steps afterwards and the saturation lines.
TEST_F(RunControl, LevelHandlersMoveOneStepInTheDescribedOrder) {
    enum class THandler { SaturationMeasure, SaturationCalibr, LowLevelMeasure };
    struct TCase {
        const char* Name;
        THandler Handler;
        std::int32_t Channel;
        std::int32_t InBefore[2], OutBefore[2];
        std::int32_t Result;
        std::int32_t InAfter[2], OutAfter[2];
        std::size_t SaturationLines;
    };
    const TCase Cases[] = {
        {"saturation lowers the input", THandler::SaturationMeasure, 0, {2, 0}, {0, 0}, 1, {3, 0}, {0, 0}, 1},
        {"at the last input step an output is halved",
         THandler::SaturationMeasure,
         1,
         {0, 4},
         {0, 0},
         1,
         {0, 4},
         {0, 1},
         2},
        {"the less attenuated output is halved",
         THandler::SaturationCalibr,
         0,
         {0, 0},
         {2, 0},
         1,
         {0, 0},
         {2, 1},
         1},
        {"on equal steps the saturated channel's output",
         THandler::SaturationCalibr,
         0,
         {0, 0},
         {1, 1},
         1,
         {0, 0},
         {2, 1},
         1},
        {"a weak channel first gets more input",
         THandler::LowLevelMeasure,
         1,
         {0, 2},
         {1, 1},
         1,
         {0, 1},
         {1, 1},
         0},
        {"then the more attenuated output",
         THandler::LowLevelMeasure,
         0,
         {0, 0},
         {0, 2},
         1,
         {0, 0},
         {0, 1},
         0},
        {"on equal steps its own output", THandler::LowLevelMeasure, 1, {0, 0}, {1, 1}, 1, {0, 0}, {1, 0}, 0},
        {"nothing left to raise: the block is measured",
         THandler::LowLevelMeasure,
         0,
         {0, 0},
         {0, 0},
         0,
         {0, 0},
         {0, 0},
         0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        for (std::int32_t c = 0; c < 2; ++c) {
            In->SetStep(c, Case.InBefore[c]);
            Out->SetVolumeStep(c, Case.OutBefore[c]);
        }
        View.Log.clear();
        std::int32_t Result = -1;
        switch (Case.Handler) {
            case THandler::SaturationMeasure:
                Result = Run.OnSaturationMeasure(Case.Channel);
                break;
            case THandler::SaturationCalibr:
                Result = Run.OnSaturationCalibr(Case.Channel);
                break;
            case THandler::LowLevelMeasure:
                Result = Run.OnLowLevelMeasure(Case.Channel);
                break;
        }
        EXPECT_EQ(Result, Case.Result);
        for (std::int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(In->GetStep(c), Case.InAfter[c]) << "input " << c;
            EXPECT_EQ(Out->GetVolumeStep(c), Case.OutAfter[c]) << "output " << c;
        }
        const std::vector<std::string> Saturation = View.Lines("Saturation. Channel: ");
        EXPECT_EQ(Saturation.size(), Case.SaturationLines);
        for (const std::string& Line : Saturation)
            EXPECT_EQ(Line, "Saturation. Channel: " + std::to_string(Case.Channel));
        for (const TLine& Line : View.Log) EXPECT_EQ(Line.Ok, !Line.Text.starts_with("Saturation."));
    }
}

// A saturating input during a measurement: the block is dropped, the input
// step moves, and the capture restarts behind a new false buffer, so every
// processed block was taken entirely at the new step.
TEST_F(RunControl, SaturationDuringMeasurementMovesTheInputStepAndRestarts) {
    const std::vector<std::int32_t>& StepsSeen = SaturateTheLeftInput();
    Run.ChooseMode(TRunMode::Measurement);
    Measure(1);
    EXPECT_EQ(View.Lines("Saturation. Channel: "), std::vector<std::string>{"Saturation. Channel: 0"});
    ASSERT_FALSE(StepsSeen.empty());
    EXPECT_TRUE(std::all_of(StepsSeen.begin(), StepsSeen.end(), [](std::int32_t Step) { return Step == 1; }));
}

TEST_F(RunControl, EveryVolumeChangeRestartsTheCapture) {
    // Bench time (s) at each processed block; an output volume changes after
    // the third block and an input volume after the sixth. The under-level
    // handler, which would give the volume back at once, is left out.
    std::vector<double> Times;
    In->AddProcessor([&](TDataMatrix&) {
        Times.push_back(platform::TimeOfDay() * 86400);
        if (Times.size() == 3) Out->SetVolumeStep(0, 1);
        if (Times.size() == 6) In->SetStep(1, 1);
        return 0;
    });
    Run.Start(TRunMode::Measurement);
    In->SetOnLowLevel(nullptr);
    ASSERT_TRUE(platform::RunUntil([&] { return Times.size() >= 9; }, 10s));
    Run.Stop();
    const double Block = 2048.0 / 48000;
    const double FalseBuffer = (48000 / 10 + 100) / 48000.0;
    for (std::size_t i = 1; i < 9; ++i) {
        const double Gap = Times[i] - Times[i - 1];
        if (i == 3 || i == 6)
            EXPECT_GT(Gap, Block + FalseBuffer - 0.011) << i;
        else
            EXPECT_LT(Gap, Block + 0.011) << i;
    }
    ASSERT_TRUE(platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s));
}

TEST_F(RunControl, StartRightAfterAStopWaitsForTheDevicesToClose) {
    Run.ChooseMode(TRunMode::Measurement);
    Click();
    ASSERT_TRUE(platform::RunUntil([this] { return View.Running; }, 5s));
    Click();                      // stop
    EXPECT_TRUE(In->IsActive());  // still closing
    // Start again at once; one more click arrives while the start waits
    // (from inside its message pump, as the window's events do) and is
    // dropped.
    int Clicks = 0;
    platform::SetProcessMessagesHook([&] {
        if (Clicks++ == 0) Click();
    });
    Click();
    platform::SetProcessMessagesHook({});
    EXPECT_GT(Clicks, 0);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Measuring);
    ASSERT_TRUE(platform::RunUntil([this] { return View.Running && Out->IsActive(); }, 5s));
    const std::vector<std::string> Lines = View.Lines();
    const auto Stopped = std::find(Lines.begin(), Lines.end(), "Stop measurement.");
    ASSERT_NE(Stopped, Lines.end());
    EXPECT_NE(std::find(Stopped, Lines.end(), "WaveOut: Stop."), Lines.end());
    EXPECT_EQ(std::count(Stopped, Lines.end(), "Start measurement..."), 1);
    EXPECT_EQ(std::count_if(Stopped, Lines.end(),
                            [](const std::string& Line) { return Line.starts_with("WaveOut: Start:"); }),
              1);
    Click();
}

TEST_F(RunControl, ClickDuringTheOffsetStageAbortsTheCalibration) {
    Click();
    ASSERT_TRUE(platform::RunUntil([this] { return View.Plots.size() == 2; }, 5s));
    Click();
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    ASSERT_TRUE(platform::RunUntil([this] { return !View.Running; }, 5s));
    platform::RunUntil([] { return false; }, 50ms);  // the bench runs on: nothing more comes
    EXPECT_EQ(View.Plots.size(), 2u);
    ASSERT_FALSE(View.Log.empty());
    const auto Aborted = std::find_if(View.Log.begin(), View.Log.end(),
                                      [](const TLine& Line) { return Line.Text == "Calibration aborted."; });
    ASSERT_NE(Aborted, View.Log.end());
    EXPECT_FALSE(Aborted->Ok);
    EXPECT_EQ(View.RunMode, 0);
    EXPECT_TRUE(View.Lines("Amplitude calibration...").empty());
}

// The front ends free the input chain first, then the output chain; freeing
// either pumps messages while its device closes. Another program changing the
// output's wave volume meanwhile makes the output mixer put it back and fire
// its change event, which must reach neither the input chain being freed nor
// the freed one (a use after free under ASan).
TEST_F(RunControl, OutputMixerChangesAfterDetachingDoNotReachTheInputChain) {
    Run.ChooseMode(TRunMode::Measurement);
    Click();
    ASSERT_TRUE(platform::RunUntil([this] { return View.Running && Out->IsActive(); }, 5s));
    const platform::DWORD Wave = Mixer.ControlID(platform::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                                 platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                                 platform::MIXERCONTROL_CONTROLTYPE_VOLUME);
    Run.DetachChains();
    ASSERT_EQ(Mixer.ChangeFromOutside(Wave, {0, 0}), 0u);
    In.reset();
    ASSERT_EQ(Mixer.ChangeFromOutside(Wave, {0, 0}), 0u);
    ASSERT_TRUE(Out->IsActive());
    Out.reset();
    EXPECT_EQ(View.Lines("WaveOut destroyed.").size(), 1u);
}

// Channel 1 without any signal: the amplitude stage cuts the step table to
// nothing at its first block and ends there; a measurement afterwards runs
// uncorrected and still gives readings.
TEST_F(RunControl, CalibrationWithTheTableCutToNothingEndsCleanly) {
    TImperfections Dead;
    Dead.Gain[1] = 0;
    Card.Bench().SetImperfections(Dead);
    ASSERT_TRUE(Calibrate());
    EXPECT_EQ(In->GetStepCount(), 0);
    EXPECT_EQ(View.Plots.size(), 5u + 1u);
    EXPECT_EQ(View.Lines("Calibration done.").size(), 1u);
    Card.Bench().SetImperfections({});
    const auto Reading = Measure(1.5);
    ASSERT_TRUE(Reading);
    EXPECT_EQ(Reading->Result.substr(0, 4), "Lx= ");
}

// A fixture made of the bench's component itself (leads of 40 mΩ + 250 nH
// in series, 300 pF across the terminals): each compensation step puts the
// clips' state on the bench, the steps are measured through the estimator,
// and the part then reads without the fixture.
TEST_F(RunControl, CompensationStepsRemoveTheFixtureFromThePreciseReading) {
    Estimator.Mode = TEstimatorMode::Precise;
    Card.Bench().SetImperfections(TImperfections::Realistic());
    ASSERT_TRUE(Calibrate());
    const std::string Leads = "40mohm+250nH+";
    const std::string Part = Leads + "(100uH||300pF)";
    std::string Error;
    View.Clips = [&](std::optional<TCompensationStep> Step, long double LoadOhms) {
        std::string Text = Part;
        if (Step == TCompensationStep::Open) Text = Leads + "300pF";
        if (Step == TCompensationStep::Short) Text = Leads + "0ohm";
        if (Step == TCompensationStep::Load)
            Text = Leads + "(" + std::to_string(static_cast<double>(LoadOhms)) + "ohm||300pF)";
        ASSERT_TRUE(Card.Bench().SetComponent(Text, Error)) << Text << ": " << Error;
    };
    View.Clips(std::nullopt, 0);
    const auto Before = Measure(2);
    ASSERT_TRUE(Before && Before->Component);
    const double Uncompensated = static_cast<double>(Before->Component->L) / 100e-6 - 1;
    EXPECT_GT(Uncompensated, 0.002);

    const auto Step = [this](TCompensationStep S, long double Ohms) {
        Run.StartCompensation(S, Ohms);
        EXPECT_EQ(Run.State().Activity, TRunActivity::Compensating);
        EXPECT_EQ(Run.CompensationRunning(), S);
        ASSERT_TRUE(platform::RunUntil([this] { return Run.State().Activity == TRunActivity::Idle; }, 30s));
        platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s);
        EXPECT_TRUE(Run.Compensation().Has(S));
    };
    Step(TCompensationStep::Open, 0);
    Step(TCompensationStep::Short, 0);
    Step(TCompensationStep::Load, 10);
    ASSERT_EQ(View.Lines("Open: leave the clips open").size(), 1u);
    ASSERT_EQ(View.Lines("Open: ").size(), 2u);
    // 300 pF to the bench's noise: the open's junction signal is a few
    // 16-bit steps at each tone, and the step moves by some 2 pF from one
    // alignment of the captured frames to the next.
    const std::string OpenLine = View.Lines("Open: ")[1];
    ASSERT_TRUE(OpenLine.starts_with("Open: ")) << OpenLine;
    EXPECT_NEAR(std::stod(OpenLine.substr(6)), 300, 6) << OpenLine;
    EXPECT_NE(OpenLine.find(" pF, "), std::string::npos) << OpenLine;
    ASSERT_EQ(View.Lines("Short: ").size(), 2u);
    EXPECT_EQ(View.Lines("Short: ")[1], "Short: 40 m\u03A9 + 250 nH.");
    ASSERT_EQ(View.Lines("Load: ").size(), 2u);
    EXPECT_EQ(View.Wiring, TRunMode::Measurement);

    const auto After = Measure(2);
    ASSERT_TRUE(After && After->Component);
    EXPECT_EQ(After->Component->Model, TCircuitModel::SeriesL) << After->Result;
    const double Compensated = static_cast<double>(After->Component->L) / 100e-6 - 1;
    RecordProperty("uncompensated", std::to_string(Uncompensated * 100) + " %");
    RecordProperty("compensated", std::to_string(Compensated * 100) + " %");
    EXPECT_LT(std::fabs(Compensated), 0.0005);
    EXPECT_NEAR(static_cast<double>(After->Component->R), 0, 2e-3);

    // A step stopped with the button leaves the compensation as it was.
    const auto Short = Run.Compensation().Measured(TCompensationStep::Short);
    Run.StartCompensation(TCompensationStep::Short);
    Click();
    platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    EXPECT_FALSE(Run.CompensationRunning());
    EXPECT_EQ(View.Lines("Compensation step aborted.").size(), 1u);
    EXPECT_EQ(Run.Compensation().Measured(TCompensationStep::Short)[0].Z.Re, Short[0].Z.Re);

    // The described reading has no compensation.
    Estimator.Mode = TEstimatorMode::Described;
    Run.StartCompensation(TCompensationStep::Open);
    EXPECT_EQ(View.Lines("Fixture compensation needs the precise reading.").size(), 1u);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
}

}  // namespace

TEST_F(RunControl, ALostDeviceStopsTheRunWhichStartsAgainOnceItIsBack) {
    using platform::TWaveDirection;
    for (const TWaveDirection Direction : {TWaveDirection::Output, TWaveDirection::Input})
        for (const bool Calibrating : {true, false}) {
            SCOPED_TRACE(std::string(Direction == TWaveDirection::Output ? "output" : "input") +
                         (Calibrating ? ", calibrating" : ", measuring"));
            View.Log.clear();
            if (Calibrating)
                Run.Start(TRunMode::Calibration);
            else
                Run.Start(TRunMode::Measurement);
            ASSERT_TRUE(platform::RunUntil([this] { return In->IsActive() && Out->IsActive(); }, 5s));
            ASSERT_TRUE(
                Card.RaiseDeviceLost(Direction, "\"Virtual bench (simulated)\": Device lost: unplugged."));
            EXPECT_TRUE(platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s));
            EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
            EXPECT_EQ(
                View.Lines("Run stopped: a device is gone."),
                std::vector<std::string>{"Run stopped: a device is gone. Start again once it is back."});
            EXPECT_FALSE(View.Running);
        }
    // The device answers again: a measurement runs and reads.
    EXPECT_TRUE(Measure(3).has_value());
}

// The precise calibration with the sweep's stage, then sweeps of an RLC
// network on the realistic bench: every point of the curve within 0.1 % and
// 0.05° of the analytic one, with the inputs' roles either way (the sweep
// calibration is of the physical channels, so the swap needs no new one).
TEST_F(RunControl, ASweepAfterThePreciseCalibrationMatchesTheAnalyticCurve) {
    Estimator.Mode = TEstimatorMode::Precise;
    Run.CalibrateSweep = true;
    Card.Bench().SetImperfections(TImperfections::Realistic());
    ASSERT_TRUE(Calibrate());
    const std::vector<std::string> Stages = {"Tone calibration...", "Sweep calibration...",
                                             "Calibration done."};
    std::vector<std::string> Seen;
    for (const TLine& Line : View.Log)
        if (std::find(Stages.begin(), Stages.end(), Line.Text) != Stages.end()) Seen.push_back(Line.Text);
    EXPECT_EQ(Seen, Stages);
    ASSERT_EQ(View.Lines("Sweep calibration: gain ").size(), 1u);
    EXPECT_TRUE(Run.CalibrationComplete());
    ASSERT_TRUE(Run.SweepCalibration());
    EXPECT_EQ(Run.SweepCalibration()->Sampling, In->GetSampling());

    std::string Error;
    ASSERT_TRUE(Card.Bench().SetComponent("(2ohm+1mH)||10uF", Error)) << Error;
    const auto Zx = [](double Hz) {
        const double w = 2 * std::numbers::pi * Hz;
        const std::complex<double> A(2, w * 1e-3), B(0, -1 / (w * 10e-6));
        return A * B / (A + B);
    };
    // The bench's capture begins behind the stream's lead: every period it
    // takes is in the curve, the first one included.
    std::size_t SweepBlocks = 0;
    In->AddProcessor([&SweepBlocks](TDataMatrix& Block) {
        if (Block[0].size() == 65536) ++SweepBlocks;
        return 0;
    });
    for (const bool Swap : {false, true}) {
        Card.Bench().SetInputsSwapped(Swap);
        Estimator.Swap = Swap;
        SweepBlocks = 0;
        ASSERT_TRUE(Sweep(3));
        EXPECT_EQ(SweepBlocks, View.SweepPeriods);
        EXPECT_EQ(In->BlockSize, 65536u);
        EXPECT_EQ(View.Lines("Start sweep: ").size(), Swap ? 2u : 1u);
        EXPECT_TRUE(View.Lines("No sweep calibration").empty());
        ASSERT_EQ(View.Curve.size(), View.SweepTones);
        ASSERT_GT(View.Curve.size(), 240u);
        for (const TSweepPoint& Point : View.Curve) {
            const std::complex<double> Want = Zx(static_cast<double>(Point.Freq));
            ASSERT_LT(std::fabs(Magnitude(Point) / std::abs(Want) - 1), 0.001)
                << Swap << " at " << Point.Freq;
            ASSERT_LT(std::fabs(PhaseDegrees(Point) - std::arg(Want) * 180 / std::numbers::pi), 0.05)
                << Swap << " at " << Point.Freq;
        }
    }
    EXPECT_EQ(View.Lines("Stop sweep.").size(), 2u);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
}

// Without its calibration a sweep says so and runs; settings out of range do
// not start; the measurement's level handlers keep the sweep in range.
TEST_F(RunControl, ASweepWithoutItsCalibrationOrOutOfRangeOrTooLoud) {
    Run.SweepSettings.Density = 6;
    Run.ChooseMode(TRunMode::Sweep);
    Click();
    ASSERT_EQ(View.Lines("Can not sweep: ").size(), 1u);
    EXPECT_EQ(View.Lines("Can not sweep: ").front(),
              "Can not sweep: the density must lie between 12 and 48 tones per octave.");
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    EXPECT_FALSE(In->IsActive());

    Run.SweepSettings = {};
    const std::vector<std::int32_t>& StepsSeen = SaturateTheLeftInput();
    ASSERT_TRUE(Sweep(2));
    ASSERT_EQ(View.Lines("No sweep calibration for ").size(), 1u);
    EXPECT_EQ(View.Lines("No sweep calibration for ").front(), "No sweep calibration for " +
                                                                   std::to_string(In->GetSampling()) +
                                                                   " Hz: the sweep is not tone corrected.");
    EXPECT_EQ(View.Lines("Saturation. Channel: "), std::vector<std::string>{"Saturation. Channel: 0"});
    ASSERT_FALSE(StepsSeen.empty());
    EXPECT_TRUE(std::all_of(StepsSeen.begin(), StepsSeen.end(), [](std::int32_t Step) { return Step == 1; }));
}

// A sweep stage without signal leaves no sweep calibration but the ten tones
// calibrated; a Stop while it runs aborts the calibration.
TEST_F(RunControl, ASweepStageWithoutSignalOrStoppedLeavesNoSweepCalibration) {
    Estimator.Mode = TEstimatorMode::Precise;
    Run.CalibrateSweep = true;
    ASSERT_TRUE(CalibrateWithDeadChannelAt("Sweep calibration...", 1));
    EXPECT_TRUE(Run.CalibrationComplete());
    EXPECT_FALSE(Run.SweepCalibration());
    EXPECT_TRUE(Estimator.ToneRatios);
    ASSERT_EQ(View.Lines("Sweep calibration failed: no signal at ").size(), 1u);
    EXPECT_EQ(View.Lines("Sweeps are not tone corrected; the measurement is.").size(), 1u);
    EXPECT_EQ(View.Lines("Calibration done.").size(), 1u);

    ASSERT_TRUE(StopCalibrationDuring("Sweep calibration..."));
    ASSERT_EQ(View.Lines("Calibration aborted.").size(), 1u);
    // The stage's close does not end the calibration a second time.
    platform::RunUntil([] { return false; }, 200ms);
    EXPECT_FALSE(Run.CalibrationComplete());
    EXPECT_FALSE(Run.SweepCalibration());
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    EXPECT_EQ(View.Lines("Calibration done.").size(), 1u);
}

// A compensation step waits for a sweep to stop, and gives the button back
// to the chosen mode; a measurement after a sweep reads as ever.
TEST_F(RunControl, CompensationStepsWaitForTheSweepAndGiveTheButtonBackToItsMode) {
    Estimator.Mode = TEstimatorMode::Precise;
    Run.ChooseMode(TRunMode::Sweep);
    Click();
    ASSERT_TRUE(platform::RunUntil([this] { return In->IsActive(); }, 10s));
    EXPECT_FALSE(Run.CompensationAllowed());
    Run.StartCompensation(TCompensationStep::Open);
    EXPECT_EQ(View.Lines("Compensation: stop the calibration or the sweep first.").size(), 1u);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Sweeping);
    Click();
    ASSERT_TRUE(platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s));

    EXPECT_TRUE(Run.CompensationAllowed());
    Run.StartCompensation(TCompensationStep::Short);
    EXPECT_EQ(Run.State().Activity, TRunActivity::Compensating);
    ASSERT_TRUE(
        platform::RunUntil([this] { return Run.State().Activity != TRunActivity::Compensating; }, 30s));
    EXPECT_EQ(Run.State().Activity, TRunActivity::Idle);
    EXPECT_TRUE(Run.Compensation().Has(TCompensationStep::Short));

    Run.Compensation() = {};
    Run.ChooseMode(TRunMode::Measurement);
    EXPECT_TRUE(Measure(2).has_value());
}

namespace {

// Every reading of a run in which the bench's part is swapped at SwapAt
// seconds of bench time (after two readings at least).
std::vector<TReadingRecord> ReadingsAcrossASwap(platform::sim::TSimCard& Card, TRecordingView& View,
                                                TRunControl& Run, const std::string& Second, double SwapAt) {
    std::vector<TReadingRecord> Readings;
    const double Began = platform::TimeOfDay();
    const auto Seconds = [Began] { return (platform::TimeOfDay() - Began) * 86400; };
    bool Swapped = false;
    Run.Start(TRunMode::Measurement);
    platform::RunUntil(
        [&] {
            if (auto Reading = View.TakeReading()) Readings.push_back(*Reading);
            if (!Swapped && Readings.size() >= 2 && Seconds() >= SwapAt) {
                std::string Error;
                EXPECT_TRUE(Card.Bench().SetComponent(Second, Error)) << Error;
                Swapped = true;
            }
            return Readings.size() >= 6;
        },
        30s);
    Run.Stop();
    return Readings;
}

}  // namespace

// A part swapped in the middle of a window: no reading mixes the two. Each
// reads the first part or the second as the bench has them, wherever in the
// window the swap falls; the window of the swap reads the blocks of one part
// and says so, or, too short for that (fast: one block), gives none.
TEST_F(RunControl, NoReadingMixesThePartsOfAWindowThatStraddlesASwap) {
    Estimator.Mode = TEstimatorMode::Precise;
    Card.Bench().SetImperfections(TImperfections::Realistic());
    ASSERT_TRUE(Calibrate());
    const struct {
        TReadingSpeed Speed;
        double SwapAt;  // s of bench time from the start
    } Cases[] = {{TReadingSpeed::Slow, 2.3},
                 {TReadingSpeed::Slow, 2.75},
                 {TReadingSpeed::Medium, 1.2},
                 {TReadingSpeed::Fast, 0.42}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.SwapAt);
        Estimator.Speed = Case.Speed;
        std::string Error;
        ASSERT_TRUE(Card.Bench().SetComponent("0.1ohm+10uF", Error)) << Error;
        const auto Readings = ReadingsAcrossASwap(Card, View, Run, "2ohm+1mH", Case.SwapAt);
        ASSERT_GE(Readings.size(), 6u);
        bool SecondPart = false;
        if (Case.Speed == TReadingSpeed::Fast) {
            // One window's time is missing between two readings.
            std::vector<double> Gaps;
            for (std::size_t i = 1; i < Readings.size(); ++i)
                Gaps.push_back(Readings[i].Time - Readings[i - 1].Time);
            EXPECT_GT(*std::max_element(Gaps.begin(), Gaps.end()),
                      1.5 * *std::min_element(Gaps.begin(), Gaps.end()));
        } else {
            EXPECT_TRUE(std::any_of(Readings.begin(), Readings.end(),
                                    [](const TReadingRecord& Reading) { return Reading.PartChanged; }));
        }
        for (const TReadingRecord& Reading : Readings) {
            SCOPED_TRACE(Reading.Result);
            ASSERT_TRUE(Reading.Component);
            const TComponentReading& Whole = *Reading.Component;
            if (Whole.Model == TCircuitModel::SeriesC) {
                EXPECT_FALSE(SecondPart);  // the first part never comes back
                EXPECT_NEAR(static_cast<double>(Whole.C), 10e-6, 10e-6 * 1e-3);
                EXPECT_NEAR(static_cast<double>(Whole.R), 0.1, 0.01);
            } else {
                SecondPart = true;
                EXPECT_EQ(Whole.Model, TCircuitModel::SeriesL);
                EXPECT_NEAR(static_cast<double>(Whole.L), 1e-3, 1e-3 * 1e-3);
                EXPECT_NEAR(static_cast<double>(Whole.R), 2, 0.01);
            }
        }
        EXPECT_TRUE(SecondPart);
        platform::RunUntil([this] { return !In->IsActive() && !Out->IsActive(); }, 5s);
    }
}
