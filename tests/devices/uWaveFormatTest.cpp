// How both wave devices find their device and choose the format, against
// what the simulated card accepts.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "uWaveIn.h"
#include "uWaveOut.h"
#include "uWaveTestBench.h"

using namespace platform;
using platform::sim::TFormatRule;

namespace {

struct TFormatCase {
    const char* Name;
    std::vector<TFormatRule> Refused;
    DWORD Formats = sim::SimFormatsAll;
    DWORD Support = sim::SimSupportDefault;
    // Expected:
    bool Ok = true;
    DWORD Rate = 0;
    DWORD Flags = 0;  // of the output; the input has the same without WAVE_ALLOWSYNC
    WORD Bits = 16;
    WORD Channels = 2;
};

const TFormatCase FormatCases[] = {
    {"every rate accepted: 192000 too, so back to 48000",
     {},
     sim::SimFormatsAll,
     sim::SimSupportDefault,
     true,
     48000,
     CALLBACK_WINDOW | WAVE_FORMAT_DIRECT},
    {"48000 refused", {{48000}}, sim::SimFormatsAll, sim::SimSupportDefault, true, 44100, CALLBACK_WINDOW},
    {"96000 refused",
     {{96000}},
     sim::SimFormatsAll,
     sim::SimSupportDefault,
     true,
     48000,
     CALLBACK_WINDOW | WAVE_FORMAT_DIRECT},
    {"192000 refused",
     {{192000}},
     sim::SimFormatsAll,
     sim::SimSupportDefault,
     true,
     96000,
     CALLBACK_WINDOW | WAVE_FORMAT_DIRECT},
    {"direct flag refused at 48000",
     {{48000, 0, 0, WAVE_FORMAT_DIRECT}},
     sim::SimFormatsAll,
     sim::SimSupportDefault,
     true,
     48000,
     CALLBACK_WINDOW},
    {"synchronous output device",
     {{48000}},
     sim::SimFormatsAll,
     sim::SimSupportDefault | WAVECAPS_SYNC,
     true,
     44100,
     CALLBACK_WINDOW | WAVE_ALLOWSYNC},
    {"synchronous, every rate",
     {},
     sim::SimFormatsAll,
     sim::SimSupportDefault | WAVECAPS_SYNC,
     true,
     48000,
     CALLBACK_WINDOW | WAVE_ALLOWSYNC | WAVE_FORMAT_DIRECT},
    {"only 11025 Hz in the mask: no higher rate tried",
     {},
     0x0000000F,
     sim::SimSupportDefault,
     true,
     11025,
     CALLBACK_WINDOW},
    {"22050 Hz 8-bit mono", {}, 0x00000010, sim::SimSupportDefault, true, 22050, CALLBACK_WINDOW, 8, 1},
};

class FormatChoice : public TWaveBench {
  protected:
    template <class TDevice>
    void Check(const std::string& LogName) {
        for (const TFormatCase& Case : FormatCases) {
            SCOPED_TRACE(LogName + ": " + Case.Name);
            for (sim::TSimDeviceConfig* Config : {&Card.Output(), &Card.Input()}) {
                Config->Refused = Case.Refused;
                Config->Formats = Case.Formats;
                Config->Support = Case.Support;
            }
            Log.clear();
            bool Ok = false;
            TDevice Device(nullptr, Sink, Ok);
            EXPECT_EQ(Ok, Case.Ok);
            EXPECT_EQ(Device.DeviceIndex, Card.OutputDeviceId());
            EXPECT_EQ(Device.GetSampling(), Case.Rate);
            EXPECT_EQ(Device.GetBits(), Case.Bits);
            EXPECT_EQ(Device.GetChannels(), Case.Channels);
            EXPECT_EQ(Device.OpenFlags, LogName == "WaveIn" ? Case.Flags & ~WAVE_ALLOWSYNC : Case.Flags);
            const std::vector<TLogLine> Expected = {
                {LogName + ": Creating ...", true},
                {LogName + ": \"Virtual bench (simulated)\": Set format: " + Device.GetFormatText() + ".",
                 true}};
            EXPECT_EQ(Log, Expected);
            EXPECT_FALSE(Device.Active);
        }
    }
};

TEST_F(FormatChoice, Output) { Check<TWaveOut>("WaveOut"); }

TEST_F(FormatChoice, Input) { Check<TWaveIn>("WaveIn"); }

TEST_F(FormatChoice, FirstFormatRefused) {
    Card.Output().Refused = {{44100}};
    Card.Input().Refused = {{44100}};
    bool OutOk = true, InOk = true;
    TWaveOut Out(nullptr, Sink, OutOk);
    TWaveIn In(nullptr, Sink, InOk);
    EXPECT_FALSE(OutOk);
    EXPECT_FALSE(InOk);
    const std::vector<TLogLine> Expected = {
        {"WaveOut: Creating ...", true},
        {"WaveOut: \"Virtual bench (simulated)\": Invalid wave format: Channels=2, Sampling=44100, Bits=16.",
         false},
        {"WaveIn: Creating ...", true},
        {"WaveIn: \"Virtual bench (simulated)\": Invalid wave format: Channels=2, Sampling=44100, Bits=16.",
         false}};
    EXPECT_EQ(Log, Expected);
}

TEST_F(FormatChoice, NoUsableDevice) {
    Card.Output().Formats = 0;
    Card.Input().Formats = 0;
    bool OutOk = true, InOk = true;
    TWaveOut Out(nullptr, Sink, OutOk);
    TWaveIn In(nullptr, Sink, InOk);
    EXPECT_FALSE(OutOk);
    EXPECT_FALSE(InOk);
    EXPECT_EQ(Out.DeviceIndex, -1);
    EXPECT_EQ(In.DeviceIndex, -1);
    const std::vector<TLogLine> Expected = {{"WaveOut: Creating ...", true},
                                            {"WaveOut: Devices not found.", false},
                                            {"WaveIn: Creating ...", true},
                                            {"WaveIn: Devices not found.", false}};
    EXPECT_EQ(Log, Expected);
    // Without a device the input ignores the format setters, the output not.
    In.SetSampling(22050);
    In.SetBits(8);
    Out.SetSampling(22050);
    Out.SetBits(8);
    EXPECT_EQ(In.GetSampling(), 0u);
    EXPECT_EQ(In.GetBits(), 0u);
    EXPECT_EQ(Out.GetSampling(), 22050u);
    EXPECT_EQ(Out.GetBits(), 8u);
    // Nothing to open.
    Log.clear();
    In.Open();
    In.Close();
    Out.Close();
    Pump();
    EXPECT_FALSE(In.Active);
    EXPECT_TRUE(Log.empty());
}

// A format test whose device cannot be closed again ends after the bound
// instead of hanging the program, and counts as refused. The test device is
// closed again before the next open; its close notification then comes after
// that open and is not taken for the close of the device opened since.
TEST_F(FormatChoice, ProbeThatCannotCloseIsBounded) {
    Card.InputFaults()[sim::TWaveCall::Close].FailFrom(MMSYSERR_ERROR);
    bool Ok = true;
    TWaveIn In(nullptr, Sink, Ok);
    int Stops = 0;
    In.OnStop = [&Stops](void*) { ++Stops; };
    EXPECT_FALSE(Ok);
    EXPECT_TRUE(Logged({"WaveIn: Format test: Can not close device.", false}));
    EXPECT_TRUE(Logged(
        {"WaveIn: \"Virtual bench (simulated)\": Invalid wave format: Channels=2, Sampling=44100, Bits=16.",
         false}));

    // Still open: the test device keeps the card's input.
    Log.clear();
    In.Open();
    Pump();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Open: " + ErrorText(MMSYSERR_ALLOCATED), false}}));

    Card.InputFaults()[sim::TWaveCall::Close].Clear();
    Log.clear();
    In.Open();
    Pump();
    EXPECT_TRUE(In.Active);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Start: Channels=2, Sampling=44100, Bits=16.", true}}));
    EXPECT_EQ(Stops, 0);
    In.Close();
    Pump();
    EXPECT_FALSE(In.Active);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Stop.", true}));
    EXPECT_EQ(Stops, 1);
}

// The same for a higher-rate test: the rate it tested is given up and the
// device is used at the last accepted one.
TEST_F(FormatChoice, HigherRateProbeThatCannotCloseIsBounded) {
    Card.OutputFaults()[sim::TWaveCall::Close].FailOnce(MMSYSERR_ERROR, 2);
    bool Ok = false;
    TWaveOut Out(nullptr, Sink, Ok);
    int Stops = 0;
    Out.OnStop = [&Stops](void*) { ++Stops; };
    EXPECT_TRUE(Ok);
    const std::vector<TLogLine> Created = {
        {"WaveOut: Creating ...", true},
        {"WaveOut: Format test: Can not close device.", false},
        {"WaveOut: \"Virtual bench (simulated)\": Set format: Channels=2, Sampling=44100, Bits=16.", true}};
    EXPECT_EQ(Log, Created);
    EXPECT_EQ(Out.OpenFlags, CALLBACK_WINDOW);

    Log.clear();
    Out.MultiSin(9, 1, 1024);
    Pump();
    EXPECT_TRUE(Out.Active);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Start: Channels=2, Sampling=44100, Bits=16.", true}}));
    EXPECT_EQ(Stops, 0);
    Out.Close();
    Pump();
    EXPECT_FALSE(Out.Active);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveOut: Stop.", true}));
    EXPECT_EQ(Stops, 1);
}

// While the device is open but not Active (the open notification still
// pending, or on the output a failure inside the open handler), the device
// and format setters change nothing: a format test then would take over the
// handle of the open device, which could then never be closed or opened again.
class FormatWhileInUse : public TWaveBench {
  protected:
    template <class TDevice>
    void ExpectSettersIgnored(TDevice& Device) {
        const WAVEFORMATEX Format = Device.Format;
        const std::uint32_t Handle = Device.DeviceHandle;
        const DWORD Flags = Device.OpenFlags;
        Log.clear();
        Device.SetDeviceIndex(Device.DeviceIndex);
        Device.SetSampling(11025);
        Device.SetBits(8);
        EXPECT_EQ(std::memcmp(&Device.Format, &Format, sizeof Format), 0);
        EXPECT_EQ(Device.DeviceHandle, Handle);
        EXPECT_EQ(Device.OpenFlags, Flags);
        EXPECT_FALSE(Device.Probing);
        EXPECT_TRUE(Log.empty());
    }
    // The device closes with "Stop." and then opens again.
    template <class TDevice>
    void ExpectClosesAndReopens(TDevice& Device, const std::function<void()>& Open) {
        Log.clear();
        Device.Close();
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{Device.LogName + ": Stop.", true}}));
        Log.clear();
        Open();
        Pump();
        EXPECT_TRUE(Device.Active);
        EXPECT_EQ(
            Log,
            (std::vector<TLogLine>{{Device.LogName + ": Start: " + Device.GetFormatText() + ".", true}}));
    }
};

TEST_F(FormatWhileInUse, OutputOpenPending) {
    bool Ok = false;
    TWaveOut Out(nullptr, Sink, Ok);
    const auto Play = [&Out] { Out.MultiSin(9, 1, 1024); };
    Play();
    ExpectSettersIgnored(Out);
    Pump();
    EXPECT_TRUE(Out.Active);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Start: Channels=2, Sampling=48000, Bits=16.", true}}));
    ExpectClosesAndReopens(Out, Play);
}

TEST_F(FormatWhileInUse, OutputStartFailed) {
    bool Ok = false;
    TWaveOut Out(nullptr, Sink, Ok);
    const auto Play = [&Out] { Out.MultiSin(9, 1, 1024); };
    Card.OutputFaults()[sim::TWaveCall::Prepare].FailOnce(MMSYSERR_NOMEM);
    Play();
    Pump();
    ASSERT_FALSE(Out.Active);
    ExpectSettersIgnored(Out);
    ExpectClosesAndReopens(Out, Play);
}

TEST_F(FormatWhileInUse, InputOpenPending) {
    bool Ok = false;
    TWaveIn In(nullptr, Sink, Ok);
    const auto Capture = [&In] { In.Open(); };
    In.Processor = [](TDataMatrix&) { return 0; };
    Capture();
    ExpectSettersIgnored(In);
    Pump();
    EXPECT_TRUE(In.Active);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Start: Channels=2, Sampling=48000, Bits=16.", true}}));
    ExpectClosesAndReopens(In, Capture);
}

}  // namespace
