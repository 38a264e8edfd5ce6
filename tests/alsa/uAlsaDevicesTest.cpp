// The wave devices of the ALSA backend on the test server: the device list,
// the format mask, and the exact-format open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uAlsaBackend.h"
#include "uAlsaTestServer.h"
#include "uCommands.h"
#include "uMMSystem.h"
#include "uSimCard.h"
#include "uWaveDriver.h"

using namespace platform;

namespace {

struct TDevice {
    std::string Name;  // as the capability record holds it
    DWORD Formats;
    std::string Whole;
};

std::vector<TDevice> Outputs() {
    std::vector<TDevice> Result;
    for (UINT Device = 0; Device < waveOutGetNumDevs(); ++Device) {
        WAVEOUTCAPSA Caps{};
        EXPECT_EQ(waveOutGetDevCapsA(Device, &Caps, sizeof Caps), MMSYSERR_NOERROR);
        Result.push_back({Caps.szPname, Caps.dwFormats, {}});
        EXPECT_EQ(waveOutGetDevName(Device, Result.back().Whole), MMSYSERR_NOERROR);
    }
    return Result;
}

std::vector<TDevice> Inputs() {
    std::vector<TDevice> Result;
    for (UINT Device = 0; Device < waveInGetNumDevs(); ++Device) {
        WAVEINCAPSA Caps{};
        EXPECT_EQ(waveInGetDevCapsA(Device, &Caps, sizeof Caps), MMSYSERR_NOERROR);
        Result.push_back({Caps.szPname, Caps.dwFormats, {}});
        EXPECT_EQ(waveInGetDevName(Device, Result.back().Whole), MMSYSERR_NOERROR);
    }
    return Result;
}

int IndexOf(const std::vector<TDevice>& Devices, const std::string& Name) {
    for (std::size_t i = 0; i < Devices.size(); ++i)
        if (Devices[i].Name == Name) return static_cast<int>(i);
    return -1;
}

WAVEFORMATEX Pcm16(DWORD Rate) { return {WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0}; }

class AlsaDevices : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        alsa::Register();
        Card = std::make_unique<sim::TSimCard>(sim::TClockMode::Virtual);
    }
    std::unique_ptr<sim::TSimCard> Card;
};

}  // namespace

TEST_F(AlsaDevices, ListsTheServersPcmsBeforeTheVirtualBench) {
    const std::vector<TDevice> Out = Outputs();
    const std::vector<TDevice> In = Inputs();
    ASSERT_GE(Out.size(), 4u);
    EXPECT_EQ(Out.back().Name, "Virtual bench (simulated)");
    EXPECT_EQ(In.back().Name, "Virtual bench (simulated)");
    // Playback only, capture only (by their hints), and both.
    EXPECT_GE(IndexOf(Out, "Tarvik loopback output"), 0);
    EXPECT_EQ(IndexOf(In, "Tarvik loopback output"), -1);
    EXPECT_GE(IndexOf(In, "Tarvik loopback monitor"), 0);
    EXPECT_EQ(IndexOf(Out, "Tarvik loopback monitor"), -1);
    EXPECT_GE(IndexOf(Out, "Tarvik test card"), 0);
    EXPECT_GE(IndexOf(In, "Tarvik test card"), 0);
    // The discard device is no sound card.
    EXPECT_EQ(IndexOf(Out, "Discard all samples (playback) or generate zero samples (capture)"), -1);
    // A long description is cut to the 31 characters of the caps record;
    // the whole name is there for the lists and the choice by name.
    const std::string Long = "Playback/recording through the PulseAudio sound server";
    const int Cut = IndexOf(Out, Long.substr(0, 31));
    ASSERT_GE(Cut, 0);
    EXPECT_EQ(Out[Cut].Whole, Long);
    EXPECT_EQ(In[IndexOf(In, Long.substr(0, 31))].Whole, Long);
    UINT Mixer = 0;
    std::string MixerName;
    ASSERT_EQ(mixerGetID(static_cast<UINT>(Cut), &Mixer, MIXER_OBJECTF_WAVEOUT), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerGetDevName(Mixer, MixerName), MMSYSERR_NOERROR);
    EXPECT_EQ(MixerName, Long);
    testing::internal::CaptureStdout();
    RunDevices();
    const std::string Listed = testing::internal::GetCapturedStdout();
    EXPECT_NE(Listed.find("  " + std::to_string(Cut) + "  " + Long + "  Channels="), std::string::npos)
        << Listed;
}

TEST_F(AlsaDevices, MasksEveryFormatTheServerAccepts) {
    const std::vector<TDevice> Out = Outputs();
    const std::vector<TDevice> In = Inputs();
    // 11025, 22050 and 44100 Hz, mono and stereo, 8 and 16 bits.
    EXPECT_EQ(Out[IndexOf(Out, "Tarvik loopback output")].Formats, 0xFFFu);
    EXPECT_EQ(In[IndexOf(In, "Tarvik loopback monitor")].Formats, 0xFFFu);
}

TEST_F(AlsaDevices, OpensWithTheExactFormatAndNamesWhatAlsaRefused) {
    const std::vector<TDevice> Out = Outputs();
    const UINT Device = IndexOf(Out, "Tarvik loopback output");
    const WAVEFORMATEX Good = Pcm16(48000);
    HWAVEOUT Handle = 0;
    ASSERT_EQ(waveOutOpen(&Handle, Device, &Good, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(Handle), MMSYSERR_NOERROR);

    // The code is the backend's own; its text (which the wave service's
    // error text calls ask the backends for) names what alsa-lib refused.
    const WAVEFORMATEX Refused = Pcm16(1000000);
    const MMRESULT Result = waveOutOpen(&Handle, Device, &Refused, 0, 0, 0);
    ASSERT_NE(Result, MMSYSERR_NOERROR);
    std::string Text;
    EXPECT_TRUE(WaveDrivers().Drivers().front()->GetResultText(Result, Text));
    EXPECT_EQ(Text, "ALSA error: Invalid argument");
}

TEST(AlsaNoCard, LeavesOnlyTheVirtualBench) {
    // A configuration without the server: no sound card is left at all.
    std::string Output;
    alsatest::Run(
        "env ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf PULSE_SERVER=unix:/nonexistent " TARVIK_ALSA_PROBE
        " list",
        &Output);
    EXPECT_NE(Output.find("output: Virtual bench (simulated)\ninput: Virtual bench (simulated)\n"),
              std::string::npos)
        << Output;
    EXPECT_EQ(Output.find("output: Playback"), std::string::npos) << Output;
}
