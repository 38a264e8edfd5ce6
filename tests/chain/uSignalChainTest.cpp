// The two signal chains on the simulated sound card in virtual time:
// creation and destruction with their messages, the step/volume coupling,
// and the calibration schedules with their block lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uMessageLoop.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uSimCard.h"
#include "uSimMixer.h"

namespace {

using namespace std::chrono_literals;
using platform::sim::TClockMode;
using platform::sim::TSimCard;
using platform::sim::TSimMixer;

struct TLine {
    std::string Text;
    bool Ok;
};

class SignalChains : public ::testing::Test {
  protected:
    SignalChains() { Card.SetFreeRunning(true); }

    TMessageCallback Sink() {
        return [this](const std::string& Text, bool Ok) { Log.push_back({Text, Ok}); };
    }
    // The index of the first line equal to Text, or of the first line that
    // begins with it when Prefix; -1 when there is none.
    int Find(const std::string& Text, bool Prefix = false) const {
        for (std::size_t i = 0; i < Log.size(); ++i)
            if (Prefix ? Log[i].Text.starts_with(Text) : Log[i].Text == Text) return static_cast<int>(i);
        return -1;
    }
    int FindLast(const std::string& Prefix) const {
        for (std::size_t i = Log.size(); i-- > 0;)
            if (Log[i].Text.starts_with(Prefix)) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> Result;
        for (const TLine& Line : Log) Result.push_back(Line.Text);
        return Result;
    }

    TSimCard Card{TClockMode::Virtual};
    std::vector<TLine> Log;
};

class SignalChainsWithMixer : public SignalChains {
  protected:
    TSimMixer Mixer{Card};
};

TEST_F(SignalChainsWithMixer, OutputChainCreatesDeviceThenMixerWithMessagesInOrder) {
    bool Ok = false;
    TSignalOut Out(nullptr, Sink(), Ok);
    ASSERT_TRUE(Ok);
    const int Creating = Find("MixerOut: Creating ...");
    ASSERT_GE(Creating, 0);
    EXPECT_EQ(Find("WaveOut: Creating ..."), 0);
    EXPECT_LT(FindLast("WaveOut: "), Creating);
    EXPECT_GT(Find("MixerOut: Set device", true), Creating);
    EXPECT_EQ(Log.back().Text, "SignalOut: Created.");
    EXPECT_TRUE(std::all_of(Log.begin(), Log.end(), [](const TLine& Line) { return Line.Ok; }));
}

TEST_F(SignalChainsWithMixer, InputChainCreatesDeviceMixerAndCalibratorWithMessagesInOrder) {
    bool Ok = false;
    TSignalIn In(nullptr, Sink(), Ok);
    ASSERT_TRUE(Ok);
    const int MixerCreating = Find("MixerIn: Creating ...");
    const int CalibrCreating = Find("CalibrIn: Creating ...");
    EXPECT_EQ(Find("WaveIn: Creating ..."), 0);
    EXPECT_LT(FindLast("WaveIn: "), MixerCreating);
    EXPECT_GT(Find("MixerIn: Set device", true), MixerCreating);
    EXPECT_LT(FindLast("MixerIn: Set"), CalibrCreating);
    EXPECT_EQ(Log.back().Text, "SignalIn: Created.");
    EXPECT_EQ(In.BlockSize, 1024u);
    EXPECT_EQ(In.GetStepCount(), 5);
}

TEST_F(SignalChainsWithMixer, DestructionReportsEveryPartInOrder) {
    bool Ok = false;
    auto Out = std::make_unique<TSignalOut>(nullptr, Sink(), Ok);
    auto In = std::make_unique<TSignalIn>(nullptr, Sink(), Ok);
    Log.clear();
    In.reset();
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"WaveIn destroyed.", "MixerIn destroyed.", "CalibrIn destroyed."}));
    Log.clear();
    Out.reset();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"WaveOut destroyed.", "MixerOut destroyed."}));
}

TEST_F(SignalChainsWithMixer, DestructionAfterCreationFailedAtTheDevice) {
    Card.Output().Formats = 0;
    Card.Input().Formats = 0;
    bool OutOk = true;
    bool InOk = true;
    auto Out = std::make_unique<TSignalOut>(nullptr, Sink(), OutOk);
    auto In = std::make_unique<TSignalIn>(nullptr, Sink(), InOk);
    EXPECT_FALSE(OutOk);
    EXPECT_FALSE(InOk);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"WaveOut: Creating ...", "WaveOut: Devices not found.",
                                                 "WaveIn: Creating ...", "WaveIn: Devices not found."}));
    // A failed chain starts nothing and still answers.
    In->StartOffsetCalibration();
    In->StartMeasurement();
    EXPECT_EQ(In->GetStepCount(), 0);
    EXPECT_EQ(Out->GetSourceCount(), 0);
    Log.clear();
    In.reset();
    Out.reset();
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"WaveIn destroyed.", "MixerIn destroyed.", "CalibrIn destroyed.",
                                        "WaveOut destroyed.", "MixerOut destroyed."}));
}

TEST_F(SignalChains, CreationFailsWithoutAMixerAndNeverMakesTheCalibrator) {
    bool Ok = true;
    auto In = std::make_unique<TSignalIn>(nullptr, Sink(), Ok);
    EXPECT_FALSE(Ok);
    EXPECT_GE(Find("MixerIn: Creating ..."), 0);
    EXPECT_EQ(Find("CalibrIn: Creating ..."), -1);
    EXPECT_EQ(Find("SignalIn: Created."), -1);
    EXPECT_FALSE(Log.back().Ok);
    bool OutOk = true;
    auto Out = std::make_unique<TSignalOut>(nullptr, Sink(), OutOk);
    EXPECT_FALSE(OutOk);
    EXPECT_EQ(Find("SignalOut: Created."), -1);
    Log.clear();
    In.reset();
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"WaveIn destroyed.", "MixerIn destroyed.", "CalibrIn destroyed."}));
}

TEST_F(SignalChainsWithMixer, InputStepSetsCalibratorStepAndInputVolume) {
    bool Ok = false;
    TSignalIn In(nullptr, Sink(), Ok);
    In.SetStep(1, 2);
    EXPECT_EQ(In.GetStep(1), 2);
    EXPECT_EQ(In.GetStep(0), 0);
    EXPECT_NEAR(static_cast<double>(Card.Bench().GetInputLevel(1)), 0.25, 1 / 65535.0);
    EXPECT_NEAR(static_cast<double>(Card.Bench().GetInputLevel(0)), 1.0, 1 / 65535.0);
    EXPECT_EQ(Log.back().Text, "MixerIn: Set volume: Channel: 1,  Value: 0.25.");
}

TEST_F(SignalChainsWithMixer, OutputVolumeSteps) {
    bool Ok = false;
    TSignalOut Out(nullptr, Sink(), Ok);
    EXPECT_EQ(Out.GetChannelCount(), 2);
    Out.SetVolumeStep(0, 3);
    EXPECT_EQ(Out.GetVolumeStep(0), 3);
    EXPECT_NEAR(static_cast<double>(Card.Bench().GetOutputLevel()), 0.125, 1 / 65535.0);
    // Step set -> step read back.
    const std::vector<std::pair<std::int32_t, std::int32_t>> Cases = {
        {0, 0},
        {1030, 1030},  // a subnormal volume, whose inverse a double cannot hold
        {1074, 1074},  // the smallest volume above 0
        {2000, 255},   // the volume comes out as exactly 0
    };
    for (const auto& [Step, Read] : Cases) {
        Out.SetVolumeStep(1, Step);
        EXPECT_EQ(Out.GetVolumeStep(1), Read) << Step;
    }
}

// Another program changes the wave volume that the output mixer captured; the
// mixer puts it back and fires its change event. A change whose notification
// comes in while freeing the chain waits for the playback device to close
// no longer reaches the bound handler.
TEST_F(SignalChainsWithMixer, FreeingTheOutputChainFiresNoMixerChange) {
    bool Ok = false;
    auto Out = std::make_unique<TSignalOut>(nullptr, Sink(), Ok);
    int Changes = 0;
    Out->SetOnMixerChange([&Changes](void*) { ++Changes; });
    Out->Trapezium(0.0001L, 0.001L);
    const platform::DWORD Wave = Mixer.ControlID(platform::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                                 platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                                 platform::MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_EQ(Mixer.ChangeFromOutside(Wave, {0, 0}), 0u);
    platform::ProcessMessages();
    ASSERT_EQ(Changes, 1);
    ASSERT_TRUE(Out->IsActive());
    Changes = 0;
    ASSERT_EQ(Mixer.ChangeFromOutside(Wave, {0, 0}), 0u);
    Out.reset();
    EXPECT_EQ(Changes, 0);
}

TEST_F(SignalChainsWithMixer, AnInvalidDeviceKeepsTheOldOneAndItsMixer) {
    bool Ok = false;
    TSignalOut Out(nullptr, Sink(), Ok);
    const std::int32_t Device = Out.GetDeviceIndex();
    EXPECT_TRUE(Out.SetDeviceIndex(Out.GetDeviceCount() + 3));
    EXPECT_EQ(Out.GetDeviceIndex(), Device);
}

// One chain pair on the bench's calibration wiring, recording what each
// calibration block looked like.
class CalibrationSchedule : public SignalChainsWithMixer {
  protected:
    struct TBlock {
        std::size_t Length;
        std::int32_t Step0, Step1;
    };

    CalibrationSchedule() {
        Card.Bench().SetFixture(platform::sim::TFixture::Calibration);
        bool Ok = false;
        Out = std::make_unique<TSignalOut>(nullptr, Sink(), Ok);
        MakeInput();
    }
    ~CalibrationSchedule() override {
        In.reset();
        Out.reset();
    }

    void MakeInput() {
        In.reset();
        bool Ok = false;
        In = std::make_unique<TSignalIn>(nullptr, Sink(), Ok);
        In->OnStart = [this](void*) { ++Starts; };
        In->SetOnStop([this](void* Sender) {
            ++Stops;
            StopSender = Sender;
        });
        In->SetOnCalibrData([this](TDataMatrix& Block) {
            Blocks.push_back({Block[0].size(), In->GetStep(0), In->GetStep(1)});
            return 0;
        });
    }

    void UseRate(std::uint32_t Rate) {
        Out->SetSampling(Rate);
        In->SetSampling(Rate);
    }
    bool RunToStop() {
        return platform::RunUntil([this] { return Stops > 0; }, 10s);
    }
    void StartAmplitude() {
        Out->Trapezium(0.0001L, 0.001L);
        In->StartAmplitudeCalibration(static_cast<long double>(Out->GetSampling()) / Out->GetBufferLength());
    }

    std::unique_ptr<TSignalOut> Out;
    std::unique_ptr<TSignalIn> In;
    std::vector<TBlock> Blocks;
    int Starts = 0;
    int Stops = 0;
    void* StopSender = nullptr;
};

TEST_F(CalibrationSchedule, OffsetCalibrationTakesOneTenMillisecondBlockPerStep) {
    for (const std::uint32_t Rate : {11025u, 48000u}) {
        SCOPED_TRACE(Rate);
        Blocks.clear();
        Starts = Stops = 0;
        UseRate(Rate);
        In->StartOffsetCalibration();
        ASSERT_TRUE(RunToStop());
        ASSERT_EQ(Blocks.size(), 5u);
        for (std::int32_t s = 0; s < 5; ++s) {
            EXPECT_EQ(Blocks[s].Length, Rate / 100);
            EXPECT_EQ(Blocks[s].Step0, s);
            EXPECT_EQ(Blocks[s].Step1, s);
        }
        EXPECT_EQ(Starts, 5);
        EXPECT_EQ(Stops, 1);
        EXPECT_EQ(StopSender, In.get());
    }
}

TEST_F(CalibrationSchedule, AmplitudeCalibrationWalksBothPhases) {
    UseRate(48000);
    StartAmplitude();
    ASSERT_TRUE(RunToStop());
    const std::vector<std::pair<int, int>> Expected = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4},
                                                       {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    ASSERT_EQ(Blocks.size(), Expected.size());
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
        EXPECT_EQ(std::make_pair(Blocks[i].Step0, Blocks[i].Step1), Expected[i]) << i;
        // 45 periods of the 106-sample trapezium at 48000 Hz.
        EXPECT_EQ(Blocks[i].Length, 4770u);
    }
    EXPECT_EQ(Starts, 9);
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Find("No signal on amplitude calibration."), -1);
}

TEST_F(CalibrationSchedule, AmplitudeBlockIsWholePeriodsOfAboutATenthOfASecond) {
    // Frequency in Hz -> frames per block at 48000 Hz.
    const std::vector<std::pair<long double, std::size_t>> Cases = {
        {25, 3840},  // 2.5 periods round to 2 (ties to even)
        {4, 12000},  // below one period: 1
        {48000.0L / 106, 4770},
    };
    UseRate(48000);
    for (const auto& [Frequency, Length] : Cases) {
        SCOPED_TRACE(static_cast<double>(Frequency));
        Blocks.clear();
        Stops = 0;
        In->SetOnStop([this](void*) { ++Stops; });
        In->StartAmplitudeCalibration(Frequency);
        ASSERT_TRUE(platform::RunUntil([this] { return !Blocks.empty(); }, 10s));
        EXPECT_EQ(Blocks.front().Length, Length);
        In->Stop();
        ASSERT_TRUE(RunToStop());
    }
}

TEST_F(CalibrationSchedule, ReplacedStopHandlerEndsTheScheduleAtTheNextStop) {
    UseRate(48000);
    In->StartOffsetCalibration();
    ASSERT_TRUE(platform::RunUntil([this] { return Starts > 0; }, 10s));
    void* Sender = nullptr;
    In->SetOnStop([&Sender](void* S) { Sender = S; });
    In->Stop();
    ASSERT_TRUE(platform::RunUntil([&Sender] { return Sender != nullptr; }, 10s));
    platform::RunUntil([] { return false; }, 50ms);  // the bench runs on: nothing more comes
    EXPECT_TRUE(Blocks.empty());
    EXPECT_EQ(Starts, 1);
    EXPECT_NE(Sender, In.get());  // the wave input reports its own close
    EXPECT_FALSE(In->IsActive());
}

// The window's shutdown frees the chains without stopping a run first. The
// close that freeing the wave input brings would otherwise call the chain's
// step-end handler, which steps the input volume (reaching the wave input
// being freed through the mixer's change event) and opens the device again.
TEST_F(CalibrationSchedule, FreeingTheInputChainMidRunCallsNoHandler) {
    struct TCase {
        const char* Name;
        std::function<void()> Start;
        int Starts;  // captures begun before the chain is freed
    };
    const std::vector<TCase> Cases = {
        {"offset calibration", [this] { In->StartOffsetCalibration(); }, 2},
        {"measurement", [this] { In->StartMeasurement(); }, 1},
        {"amplitude calibration, second phase", [this] { StartAmplitude(); }, 6},
    };
    UseRate(48000);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        MakeInput();
        Starts = Stops = 0;
        Case.Start();
        ASSERT_TRUE(platform::RunUntil([&] { return Starts >= Case.Starts; }, 10s));
        ASSERT_TRUE(In->IsActive());
        Log.clear();
        const int StartsBefore = Starts;
        In.reset();
        EXPECT_EQ(Starts, StartsBefore);
        EXPECT_EQ(Stops, 0);
        std::vector<std::string> Destroyed;
        for (const TLine& Line : Log)
            if (Line.Text.ends_with(" destroyed.")) Destroyed.push_back(Line.Text);
        EXPECT_EQ(Destroyed, (std::vector<std::string>{"WaveIn destroyed.", "MixerIn destroyed.",
                                                       "CalibrIn destroyed."}));
        EXPECT_EQ(Find("WaveIn: Start", true), -1);
        EXPECT_TRUE(std::all_of(Log.begin(), Log.end(), [](const TLine& Line) { return Line.Ok; }));
    }
}

TEST_F(CalibrationSchedule, ChannelWithoutSignalCutsTheTableAndTheScheduleFollows) {
    // Channel 1 sees 1.2e-4 of the signal: one or two 16-bit steps at input
    // steps 0 and 1, nothing left at step 2.
    platform::sim::TImperfections Weak;
    Weak.Gain[1] = 1.2e-4L;
    Card.Bench().SetImperfections(Weak);
    UseRate(48000);
    StartAmplitude();
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(In->GetStepCount(), 2);
    const std::vector<std::pair<int, int>> Expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
    ASSERT_EQ(Blocks.size(), Expected.size());
    for (std::size_t i = 0; i < Blocks.size(); ++i)
        EXPECT_EQ(std::make_pair(Blocks[i].Step0, Blocks[i].Step1), Expected[i]) << i;
}

TEST_F(CalibrationSchedule, TableCutToNothingEndsTheStageWithoutCapturingAMissingStep) {
    platform::sim::TImperfections Silent;
    Silent.Gain[1] = 0;
    Card.Bench().SetImperfections(Silent);
    UseRate(48000);
    StartAmplitude();
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(In->GetStepCount(), 0);
    ASSERT_EQ(Blocks.size(), 1u);
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(StopSender, In.get());
    // A new amplitude stage has no step to capture at either; the next offset
    // calibration starts from the full table again.
    Blocks.clear();
    StartAmplitude();
    EXPECT_EQ(Stops, 2);
    EXPECT_TRUE(Blocks.empty());
    Out->Stop();
    Stops = 0;
    Card.Bench().SetImperfections({});
    In->StartOffsetCalibration();
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(In->GetStepCount(), 5);
    EXPECT_EQ(Blocks.size(), 5u);
}

}  // namespace
