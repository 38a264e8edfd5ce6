// A device that disappears mid-run (the sound server ends): the streams say
// so through the device notices, later calls fail with a code that names
// the ALSA error, and reset and close still finish at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "uAlsaBackend.h"
#include "uAlsaDeviceTable.h"
#include "uAlsaTestProgram.h"
#include "uAlsaTestServer.h"
#include "uAlsaTestStreams.h"
#include "uAlsaWaveDriver.h"
#include "uCommands.h"
#include "uMMSystem.h"
#include "uSimCard.h"
#include "uSoundCards.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Runs the ALSA wave driver, the mixer calls and the command-line measurement while their device
// goes away or keeps failing, and checks the notices, result codes and exit status that come of
// it. The stream tests queue headers that point into sample vectors, and a TSink gathers what the
// streams call back; the test thread sleeps in WaitFor until the gathered state meets a condition.
// The measurement tests go through RunMeasure and read its captured stderr instead. A test that
// stops the server sets Stopped, which makes TearDown start it again for the tests that follow.
class TSink final : public TWaveBufferSink {
  public:
    void BufferDone(WAVEHDR*, DWORD) override {
        std::lock_guard Guard(FLock);
        ++Done;
        FChanged.notify_all();
    }
    // Keeps failure texts only, but wakes the waiter for a good notice too; that does no harm, as
    // WaitFor checks its condition again on each wake.
    void DeviceNotice(const std::string& Text, bool Ok) override {
        std::lock_guard Guard(FLock);
        if (!Ok) Errors.push_back(Text);
        FChanged.notify_all();
    }
    // The condition runs with FLock held, so it may read Done and Errors directly but must not
    // lock again. On a timeout the condition is checked a last time and that value is returned, so
    // false means it was still unmet when Bound ran out.
    template <class TCondition>
    bool WaitFor(TCondition Condition, std::chrono::milliseconds Bound) {
        std::unique_lock Lock(FLock);
        return FChanged.wait_for(Lock, Bound, [&] { return Condition(*this); });
    }

    // Conditions read these two under the lock; outside WaitFor the tests read them only after
    // Reset has returned.
    std::size_t Done = 0;
    std::vector<std::string> Errors;

  private:
    std::mutex FLock;
    std::condition_variable FChanged;
};

// The first of several equal names wins. The -1 for a missing name has to be caught before the
// result serves as a device index.
int IndexOf(const std::vector<alsa::TPcmDevice>& Devices, const std::string& Name) {
    for (std::size_t i = 0; i < Devices.size(); ++i)
        if (Devices[i].Name == Name) return static_cast<int>(i);
    return -1;
}

// The headers point into Data without owning it, so Data must neither be resized nor go away while
// they are queued. Count must not be 0, and samples left over by the division belong to no header.
std::vector<WAVEHDR> Headers(std::vector<std::int16_t>& Data, std::size_t Count) {
    std::vector<WAVEHDR> Result(Count);
    const std::size_t Part = Data.size() / Count;
    for (std::size_t n = 0; n < Count; ++n) {
        Result[n].lpData = reinterpret_cast<char*>(Data.data() + n * Part);
        // The length is in bytes, two for each sample: 8820 samples in 2 headers give 4410
        // samples, or 8820 bytes, each.
        Result[n].dwBufferLength = static_cast<DWORD>(Part * 2);
    }
    return Result;
}

// Takes no lock itself, so while a stream is running it is passed to WaitFor as the condition. It
// searches the whole text because the quoted device name can stand in front.
bool Lost(const TSink& Sink) {
    for (const std::string& Error : Sink.Errors)
        if (Error.find("Device lost: ALSA error: ") != std::string::npos) return true;
    return false;
}

class AlsaDeviceLoss : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        alsa::Register();
    }
    // The other tests need the server back.
    void TearDown() override {
        if (Stopped) {
            EXPECT_TRUE(alsatest::StartServer());
        }
    }
    // Still false when SetUp leaves early, so a server that no test stopped is not started a
    // second time.
    bool Stopped = false;
};

}  // namespace

TEST_F(AlsaDeviceLoss, ReportsTheLossAndStillResetsAndCloses) {
    // The test and the driver share one table, so an index found here by name means the same
    // device in Open.
    auto Devices = std::make_shared<alsa::TAlsaDeviceTable>();
    alsa::TAlsaWaveDriver Driver(Devices);
    const int Output = IndexOf(Devices->Devices(TWaveDirection::Output), "Tarvik loopback output");
    const int Input = IndexOf(Devices->Devices(TWaveDirection::Input), "Tarvik loopback monitor");
    ASSERT_GE(Output, 0);
    ASSERT_GE(Input, 0);

    // Declared ahead of the streams, so on every way out of the test the streams are destroyed
    // before the sinks they report to.
    TSink PlaySink, RecordSink;
    std::unique_ptr<TWaveStream> Player, Recorder;
    ASSERT_EQ(Driver.Open(TWaveDirection::Output, Output, alsatest::Stereo16, 0, PlaySink, Player), 0u);
    ASSERT_EQ(Driver.Open(TWaveDirection::Input, Input, alsatest::Stereo16, 0, RecordSink, Recorder), 0u);
    // The recording gets eight buffers of 4096 samples, 2048 stereo frames or 8192 bytes each.
    std::vector<std::int16_t> PlayData(2 * 4410, 1000), RecordData(8 * 2 * 2048);
    std::vector<WAVEHDR> Played = Headers(PlayData, 2), Recorded = Headers(RecordData, 8);
    // The two headers form one loop, and the count in its first header makes it practically
    // endless. Neither header is finished by playing, so the playback is still busy when the
    // server ends.
    Played[0].dwFlags = WHDR_BEGINLOOP;
    Played[1].dwFlags = WHDR_ENDLOOP;
    Played[0].dwLoops = 0xFFFFFFFF;
    for (WAVEHDR& Header : Played) ASSERT_EQ(Player->Queue(&Header), 0u);
    for (WAVEHDR& Header : Recorded) ASSERT_EQ(Recorder->Queue(&Header), 0u);
    // Only the recorder gets a Start; the player has none, its headers are just queued.
    ASSERT_EQ(Recorder->Start(), 0u);
    // Two filled buffers prove that the capture really ran, so what follows is a loss and not a
    // failed start.
    ASSERT_TRUE(RecordSink.WaitFor([](const TSink& Sink) { return Sink.Done >= 2; }, 5s));

    alsatest::StopServer();
    Stopped = true;
    EXPECT_TRUE(RecordSink.WaitFor(Lost, 5s)) << "no notice of the lost capture device";
    EXPECT_TRUE(PlaySink.WaitFor(Lost, 5s)) << "no notice of the lost playback device";

    // A fresh header that the stream has never seen, so a refusal can only come from the lost
    // device and not from a header queued twice.
    WAVEHDR Late{};
    Late.lpData = reinterpret_cast<char*>(RecordData.data());
    Late.dwBufferLength = 4 * 2048;
    const MMRESULT Refused = Recorder->Queue(&Late);
    std::string Text;
    EXPECT_TRUE(Driver.GetResultText(Refused, Text));
    // rfind with position 0 looks at the start of the text only, so this demands the prefix there.
    EXPECT_EQ(Text.rfind("ALSA error: ", 0), 0u) << Text;

    // The clock starts after both loss notices have arrived: the one second covers the two resets
    // and two closes together, not the time it took to notice the loss.
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Recorder->Reset(), 0u);
    EXPECT_EQ(Player->Reset(), 0u);
    // Each header of the endless loop comes back once, however many rounds it has played.
    EXPECT_EQ(PlaySink.Done, 2u);
    EXPECT_EQ(RecordSink.Done, Recorded.size());  // every header back once, the filled ones before the loss
    EXPECT_EQ(Recorder->Close(), 0u);
    EXPECT_EQ(Player->Close(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 1s);
}

TEST_F(AlsaDeviceLoss, TheMixerAnswersWithoutItsDriver) {
    UINT Mixer = 0;
    ASSERT_EQ(mixerGetID(alsatest::OutputNamed("Tarvik loopback output"), &Mixer, MIXER_OBJECTF_WAVEOUT), 0u);
    HMIXER Handle = 0;
    ASSERT_EQ(mixerOpen(&Handle, Mixer, 0, 0, 0), 0u);
    DWORD Values[2] = {};
    // Control 1 with two channels, one DWORD for each, so the driver fills both elements of
    // Values.
    MIXERCONTROLDETAILS Details{sizeof Details, 1, 2, 0, sizeof(DWORD), Values};
    // Has to succeed while the server runs; otherwise the error awaited below would prove nothing
    // about the loss.
    ASSERT_EQ(mixerGetControlDetailsA(Handle, &Details, MIXER_OBJECTF_HMIXER), 0u);

    alsatest::StopServer();
    Stopped = true;
    MMRESULT Result = 0;
    // The loss may take a moment to show, so the read is repeated for up to 50 times 100 ms, about
    // 5 s. The loop ends at the first error, and that very first one must be the missing driver.
    for (int Tries = 0; Tries < 50 && Result == 0; ++Tries) {
        std::this_thread::sleep_for(100ms);
        Result = mixerGetControlDetailsA(Handle, &Details, MIXER_OBJECTF_HMIXER);
    }
    EXPECT_EQ(Result, MMSYSERR_NODRIVER);
    // The handle outlives the driver and must still close without an error.
    EXPECT_EQ(mixerClose(Handle), 0u);
}

// The sound server ends while the command-line program calibrates or
// measures: the run ends within 2 s with status 3 and one line that names
// the device, also without --log.
TEST_F(AlsaDeviceLoss, AMeasurementEndsSoonAfterTheServerWithStatus3AndOneLine) {
    struct TCase {
        const char* Stage;
        bool Calibrate;
        std::chrono::milliseconds StopAfter;
    };
    // The calibration's stages close and open the capture between them: the
    // server may end while the device is closed.
    for (const TCase& Case : {TCase{"calibration", true, 1000ms}, TCase{"calibration, later", true, 2500ms},
                              TCase{"measurement", false, 1500ms}}) {
        SCOPED_TRACE(Case.Stage);
        // The case before has ended the server; TearDown would bring it back only after the last
        // case.
        if (Stopped) {
            ASSERT_TRUE(alsatest::StartServer());
        }
        TSoundCards Cards(sim::TClockMode::RealTime);
        TMeasureOptions Options;
        Options.Output = "Tarvik loopback output";
        Options.Input = "Tarvik loopback monitor";
        Options.Calibrate = Case.Calibrate;
        // Far beyond the 1.5 s after which the measurement loses its server, so that run cannot be
        // over by itself first.
        Options.Seconds = 20;
        Options.Yes = true;
        // Written by the stopper thread and read only after the join, which is why it needs no
        // lock.
        std::chrono::steady_clock::time_point StoppedAt;
        std::thread Stopper([&] {
            std::this_thread::sleep_for(Case.StopAfter);
            alsatest::StopServer();
            StoppedAt = std::chrono::steady_clock::now();
        });
        // Set before the run, because from here on the thread will stop the server whatever the
        // run does.
        Stopped = true;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int Status = RunMeasure(Options, Cards);
        // Taken before the join, so waiting for the stopper thread does not count as time of the
        // run.
        const auto Ended = std::chrono::steady_clock::now();
        const std::string Errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        Stopper.join();
        EXPECT_EQ(Status, ExitNoDevice) << Errors;
        EXPECT_LT(Ended - StoppedAt, 2s) << Errors;
        EXPECT_EQ(alsatest::MessageLines(Errors), 1u) << Errors;
        // The name is cut where the two devices differ, as either the output or the monitor may be
        // the one reported.
        EXPECT_NE(Errors.find("device failed: \"Tarvik loopback "), std::string::npos) << Errors;
    }
}

// A device whose stream fails at every period (a sound server gone behind its
// plugin, which never says the device is lost): the first recovery is
// logged, the rest counted, and after a second the device counts as lost.
TEST_F(AlsaDeviceLoss, ADeviceThatKeepsFailingIsLostAfterASecond) {
    struct TCase {
        const char* Output;
        const char* Input;
        const char* Says;
        const char* Recovered;
    };
    // Each case pairs the failing device with a working one on the other side, so the message must
    // pick the right side.
    for (const TCase& Case :
         {TCase{"Tarvik failing device", "Tarvik loopback monitor",
                "the output device failed: \"Tarvik failing device\": Device lost: it keeps failing (",
                "Underrun, recovered."},
          TCase{"Tarvik loopback output", "Tarvik failing device",
                "the input device failed: \"Tarvik failing device\": Device lost: it keeps failing (",
                "Overrun: "}}) {
        SCOPED_TRACE(Case.Says);
        TSoundCards Cards(sim::TClockMode::RealTime);
        TMeasureOptions Options;
        Options.Output = Case.Output;
        Options.Input = Case.Input;
        Options.Calibrate = false;
        Options.Seconds = 20;
        Options.Yes = true;
        // The recovery notice is looked for in the log, unlike the loss, which is reported without
        // it too.
        Options.Log = true;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const auto Start = std::chrono::steady_clock::now();
        const int Status = RunMeasure(Options, Cards);
        const auto Took = std::chrono::steady_clock::now() - Start;
        const std::string Errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Status, ExitNoDevice) << Errors;
        // Leaves room for the second of failing plus the start, and is far below the 20 s of a
        // full run.
        EXPECT_LT(Took, 3s) << Errors;
        EXPECT_NE(Errors.find(std::string("tarvik-cli: ") + Case.Says), std::string::npos) << Errors;
        // The device fails at every period, yet the word may occur once only: the later recoveries
        // go into the count of the loss message.
        std::size_t Recoveries = 0;
        for (std::size_t At = Errors.find("recovered"); At != std::string::npos;
             At = Errors.find("recovered", At + 1))
            ++Recoveries;
        EXPECT_EQ(Recoveries, 1u) << Errors;
        EXPECT_NE(Errors.find(Case.Recovered), std::string::npos) << Errors;
    }
}

// Underruns at every period for half a second, then none: the first is
// reported, the stretch once it has ended as one line with its count, and
// the device stays.
TEST_F(AlsaDeviceLoss, AStretchOfRecoveriesIsReportedAsOneCountedLine) {
    auto Devices = std::make_shared<alsa::TAlsaDeviceTable>();
    alsa::TAlsaWaveDriver Driver(Devices);
    const int Output = IndexOf(Devices->Devices(TWaveDirection::Output), "Tarvik briefly failing device");
    ASSERT_GE(Output, 0);
    TSink PlaySink;
    std::unique_ptr<TWaveStream> Player;
    ASSERT_EQ(Driver.Open(TWaveDirection::Output, Output, alsatest::Stereo16, 0, PlaySink, Player), 0u);
    std::vector<std::int16_t> PlayData(2 * 4410, 1000);
    std::vector<WAVEHDR> Played = Headers(PlayData, 2);
    Played[0].dwFlags = WHDR_BEGINLOOP;
    Played[1].dwFlags = WHDR_ENDLOOP;
    Played[0].dwLoops = 0xFFFFFFFF;
    for (WAVEHDR& Header : Played) ASSERT_EQ(Player->Queue(&Header), 0u);
    // The second notice comes when the stretch has ended, so waiting for it also waits for the
    // device to work again.
    EXPECT_TRUE(PlaySink.WaitFor([](const TSink& Sink) { return Sink.Errors.size() >= 2; }, 5s));
    // Gives a surplus third notice time to arrive; the exact count below would then fail.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Player->Reset(), 0u);
    EXPECT_EQ(Player->Close(), 0u);
    // Must stop the test on a mismatch, since both elements are indexed next.
    ASSERT_EQ(PlaySink.Errors.size(), 2u);
    EXPECT_EQ(PlaySink.Errors[0], "\"Tarvik briefly failing device\": Underrun, recovered.");
    const std::string Prefix = "\"Tarvik briefly failing device\": Underrun, recovered (\u00D7";
    ASSERT_EQ(PlaySink.Errors[1].rfind(Prefix, 0), 0u) << PlaySink.Errors[1];
    // About one every few milliseconds for half a second.
    EXPECT_GT(std::stoi(PlaySink.Errors[1].substr(Prefix.size())), 20) << PlaySink.Errors[1];
    // The stretch lasted less than a second, so its printed length has to begin with a zero.
    EXPECT_NE(PlaySink.Errors[1].find(" in 0."), std::string::npos) << PlaySink.Errors[1];
}
