// The mixers of the ALSA backend on the test server: the pulse control
// plugin (Master and Capture, cubic, no dB) and the card-like test plugin
// (dB ranges, sources, a capture-source enumeration).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "uAlsaBackend.h"
#include "uAlsaMixerDriver.h"
#include "uAlsaTestServer.h"
#include "uAlsaTestStreams.h"
#include "uAnswerWaitCounter.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uMixer.h"
#include "uMixerLog.h"
#include "uWaveIn.h"

using namespace platform;
using namespace std::chrono_literals;
using mixertest::TAnswerWaitCounter;

namespace {

// Checks the backend's mixers from two sides: through TMixer and the mixer dump within the
// program, and through amixer, which reads the same controls from outside. The dump tests cut one
// mixer's part out of the saved text and compare it line by line. The others mostly note the
// card's state, let mixers change it inside a block and expect the old state once the block has
// destroyed them. A probe in a process of its own plays the rival program or the one ended by a
// signal. SetUp registers the backend first; without it the driver lookup here yields null.
std::shared_ptr<TMixerDriver> AlsaMixerDriver() {
    for (const auto& Driver : MixerDrivers().Drivers())
        if (std::dynamic_pointer_cast<alsa::TAlsaMixerDriver>(Driver)) return Driver;
    return nullptr;
}

// Goes through a temporary file because SaveMixerToFile writes nowhere else here; carriage returns
// are dropped so that the expected texts can use plain line ends.
std::string Dump() {
    const std::string File = testing::TempDir() + "/tarvik-alsa-mixers.txt";
    SaveMixerToFile(File);
    std::ifstream In(File);
    std::stringstream Text;
    Text << In.rdbuf();
    std::filesystem::remove(File);
    std::string Result = Text.str();
    std::erase(Result, '\r');
    return Result;
}

// The part of the dump for one mixer, from its "Device" line to the next.
std::string MixerDump(const std::string& All, const std::string& Name) {
    // The comma before and the line end behind the name make it match as a whole, not as the
    // beginning of a longer name.
    const std::string::size_type Start = All.find(", " + Name + "\n");
    if (Start == std::string::npos) return {};
    // For the first line of the dump rfind finds nothing, and npos + 1 wraps round to 0, the start
    // of the text.
    const std::string::size_type Line = All.rfind('\n', Start) + 1;
    const std::string::size_type End = All.find("\nDevice ", Start);
    return All.substr(Line, End == std::string::npos ? std::string::npos : End - Line + 1);
}

// The second program in one of its waiting modes, started; Ready is the line it
// printed when it got ready ("" when it did not within 10 s).
struct TProbe {
    // Stays -1 when the pipe or the fork failed. Callers must check for a positive pid before they
    // signal it, as kill with -1 addresses every process it may reach.
    pid_t Child = -1;
    std::string Ready;
};

// Takes the arguments by value, since execv wants the program's own name in front and a null
// pointer at the end.
TProbe StartProbe(std::vector<const char*> Arguments) {
    Arguments.insert(Arguments.begin(), TARVIK_ALSA_PROBE);
    Arguments.push_back(nullptr);
    int Out[2];
    if (pipe(Out) != 0) return {};
    TProbe Probe;
    Probe.Child = fork();
    if (Probe.Child == 0) {
        dup2(Out[1], STDOUT_FILENO);
        execv(TARVIK_ALSA_PROBE, const_cast<char* const*>(Arguments.data()));
        // Reached only if execv failed. _exit leaves at once, so the copy of the test program
        // neither runs on nor flushes the parent's buffered output a second time.
        _exit(127);
    }
    // With the parent's write end closed, a probe that dies silently ends the pipe: poll returns,
    // read gives 0 and Ready stays empty instead of the wait lasting 10 s.
    close(Out[1]);
    pollfd Ready{Out[0], POLLIN, 0};
    // One byte more than is ever read, all zero, so the line is terminated whatever its length.
    char Line[16] = {};
    if (poll(&Ready, 1, 10000) == 1 && read(Out[0], Line, sizeof Line - 1) > 0) Probe.Ready = Line;
    close(Out[0]);
    return Probe;
}

// Ends the probe by SIGTERM; true when it ended by that signal.
bool EndedBySigterm(const TProbe& Probe) {
    kill(Probe.Child, SIGTERM);
    int Status = 0;
    // Polls for at most 500 times 10 ms, about 5 s. If the probe is still running then, Status is
    // still 0, which reads as a normal exit and gives false.
    for (int Waited = 0; Waited < 500 && waitpid(Probe.Child, &Status, WNOHANG) == 0; ++Waited) usleep(10000);
    return WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM;
}

class AlsaMixer : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        alsa::Register();
    }
    std::vector<std::string> Log;
    // Both kinds of message land in Log, the flag being ignored, so the tests tell them apart by
    // their text.
    TMessageCallback Collect = [this](const std::string& Text, bool) { Log.push_back(Text); };
};

}  // namespace

TEST_F(AlsaMixer, DumpsThePulseControlPlugin) {
    const std::string Text = MixerDump(Dump(), "Tarvik loopback output");
    // Drops the "Device" line, which is compared by name only in MixerDump. For a mixer that was
    // not found the text is empty and the comparison fails with an empty result.
    EXPECT_EQ(Text.substr(Text.find('\n') + 1),
              " Destination 0, \"Speakers\": [WAVEOUT] <DST_SPEAKERS> Ch= 2 Ctrls= 2\n"
              "   \"Master Volume\" <VOLUME> || Multi= 0 ID= 1\n"
              "   \"Master Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 2\n"
              " Destination 1, \"Recording Control\": [WAVEIN] <DST_WAVEIN> Ch= 2 Ctrls= 2\n"
              "   \"Capture Volume\" <VOLUME> || Multi= 0 ID= 3\n"
              "   \"Capture Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 4\n")
        << Text;
}

TEST_F(AlsaMixer, DumpsTheCardLikeMixer) {
    const std::string Text = MixerDump(Dump(), "Tarvik test card");
    // The IDs run on through the whole mixer in the order of the dump: the speakers' side ends at
    // 10, so the recording side begins at 11. The four items of the capture source match the four
    // sources listed below it, of which three have no control of their own.
    EXPECT_EQ(Text.substr(Text.find('\n') + 1),
              " Destination 0, \"Speakers\": [WAVEOUT] <DST_SPEAKERS> Ch= 2 Ctrls= 2\n"
              "   \"Master Volume\" <VOLUME> || Multi= 0 ID= 1\n"
              "   \"Master Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 2\n"
              "  Source 0, \"PCM\": [UNDEFINED] <SRC_WAVEOUT> Ch= 2 Ctrls= 2\n"
              "   \"PCM Volume\" <VOLUME> || Multi= 0 ID= 3\n"
              "   \"PCM Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 4\n"
              "  Source 1, \"Line\": [UNDEFINED] <SRC_LINE> Ch= 2 Ctrls= 2\n"
              "   \"Line Volume\" <VOLUME> || Multi= 0 ID= 5\n"
              "   \"Line Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 6\n"
              "  Source 2, \"CD\": [UNDEFINED] <SRC_COMPACTDISC> Ch= 2 Ctrls= 2\n"
              "   \"CD Volume\" <VOLUME> || Multi= 0 ID= 7\n"
              "   \"CD Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 8\n"
              "  Source 3, \"Mic\": [UNDEFINED] <SRC_MICROPHONE> Ch= 1 Ctrls= 2\n"
              "   \"Mic Volume\" <VOLUME> | UNIFORM | Multi= 0 ID= 9\n"
              "   \"Mic Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 10\n"
              " Destination 1, \"Recording Control\": [WAVEIN] <DST_WAVEIN> Ch= 2 Ctrls= 3\n"
              "   \"Capture Volume\" <VOLUME> || Multi= 0 ID= 11\n"
              "   \"Capture Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 12\n"
              "   \"Capture Source\" <MUX> | MULTIPLE  UNIFORM | Multi= 4 ID= 13\n"
              "  Source 0, \"Line\": [UNDEFINED] <SRC_LINE> Ch= 2 Ctrls= 1\n"
              "   \"Line Capture Volume\" <VOLUME> || Multi= 0 ID= 14\n"
              "  Source 1, \"CD\": [UNDEFINED] <SRC_COMPACTDISC> Ch= 2 Ctrls= 0\n"
              "  Source 2, \"Mic\": [UNDEFINED] <SRC_MICROPHONE> Ch= 2 Ctrls= 0\n"
              "  Source 3, \"Mix\": [UNDEFINED] <SRC_UNDEFINED> Ch= 2 Ctrls= 0\n")
        << Text;
}

TEST_F(AlsaMixer, DumpsAnOnboardCodecWithItsInputSource) {
    // The headphone and speaker volumes are on the output path: no sources.
    const std::string Text = MixerDump(Dump(), "Tarvik HDA-like card");
    // Only three items here, and both microphone inputs get the microphone type, so the type alone
    // does not tell the sources apart.
    EXPECT_EQ(Text.substr(Text.find('\n') + 1),
              " Destination 0, \"Speakers\": [WAVEOUT] <DST_SPEAKERS> Ch= 2 Ctrls= 2\n"
              "   \"Master Volume\" <VOLUME> || Multi= 0 ID= 1\n"
              "   \"Master Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 2\n"
              "  Source 0, \"PCM\": [UNDEFINED] <SRC_WAVEOUT> Ch= 2 Ctrls= 1\n"
              "   \"PCM Volume\" <VOLUME> || Multi= 0 ID= 3\n"
              "  Source 1, \"Mic\": [UNDEFINED] <SRC_MICROPHONE> Ch= 2 Ctrls= 2\n"
              "   \"Mic Volume\" <VOLUME> || Multi= 0 ID= 4\n"
              "   \"Mic Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 5\n"
              " Destination 1, \"Recording Control\": [WAVEIN] <DST_WAVEIN> Ch= 2 Ctrls= 3\n"
              "   \"Capture Volume\" <VOLUME> || Multi= 0 ID= 6\n"
              "   \"Capture Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 7\n"
              "   \"Input Source\" <MUX> | MULTIPLE  UNIFORM | Multi= 3 ID= 8\n"
              "  Source 0, \"Mic\": [UNDEFINED] <SRC_MICROPHONE> Ch= 2 Ctrls= 0\n"
              "  Source 1, \"Line\": [UNDEFINED] <SRC_LINE> Ch= 2 Ctrls= 0\n"
              "  Source 2, \"Front Mic\": [UNDEFINED] <SRC_MICROPHONE> Ch= 2 Ctrls= 0\n")
        << Text;
}

TEST_F(AlsaMixer, SelectsTheLineInputAndLeavesTheOutputPathAlone) {
    const std::string Before = alsatest::Amixer("tarvik_hda", "");
    {
        // The block bounds the life of both mixers; their destructors give the controls back
        // before the state is compared again.
        TMixer Out(nullptr, Collect);
        TMixer In(nullptr, Collect);
        ASSERT_TRUE(Out.SetWaveOut(alsatest::OutputNamed("Tarvik HDA-like card")));
        ASSERT_TRUE(In.SetWaveIn(alsatest::InputNamed("Tarvik HDA-like card")));
        EXPECT_EQ(In.GetSourceName(In.CurrentSource), "Line");
        EXPECT_NE(alsatest::Amixer("tarvik_hda", "sget 'Input Source'").find("Item0: 'Line'"),
                  std::string::npos);
        // The sources were muted, but not the headphone and speaker outputs.
        EXPECT_NE(alsatest::Amixer("tarvik_hda", "sget Mic").find("[off]"), std::string::npos);
        EXPECT_EQ(alsatest::Amixer("tarvik_hda", "sget Headphone").find("[off]"), std::string::npos);
        EXPECT_EQ(alsatest::Amixer("tarvik_hda", "sget Speaker").find("[off]"), std::string::npos);
        EXPECT_EQ(alsatest::RawVolumes("tarvik_hda", "Headphone", "Playback"), "87 87");
    }
    // Compares every control amixer lists, so one that was changed without being noted for the
    // restore shows up too.
    EXPECT_EQ(alsatest::Amixer("tarvik_hda", ""), Before);
}

TEST_F(AlsaMixer, SetsTheCardThroughItsDbRangesAndGivesItBackOnInit) {
    const std::string Before = alsatest::Amixer("tarvik_card", "");
    {
        TMixer Out(nullptr, Collect);
        TMixer In(nullptr, Collect);
        ASSERT_TRUE(Out.SetWaveOut(alsatest::OutputNamed("Tarvik test card")));
        ASSERT_TRUE(In.SetWaveIn(alsatest::InputNamed("Tarvik test card")));
        // Master at the top of its range, the wave source chosen, its volume
        // taken over; on the recording side the line selected.
        EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "Master", "Playback"), "31 31");
        EXPECT_EQ(Out.GetSourceName(Out.CurrentSource), "PCM");
        EXPECT_EQ(In.GetSourceName(In.CurrentSource), "Line");
        // The line selected as capture source; its capture volume holds the
        // second pattern of the capture test until it is set.
        EXPECT_NE(alsatest::Amixer("tarvik_card", "sget Line").find("Capture 31 [100%] [34.50dB] [on]"),
                  std::string::npos);
        EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "Line", "Capture"), "31 0");
        // A volume of 0.5 is 6 dB down: 30 steps of 0.2 dB on the PCM fader.
        Out.SetVolume(0, 0.5);
        // 0.25 is 12 dB down, or 60 steps of 0.2 dB: from 255 at the top to 195, next to the 225
        // of the other channel.
        Out.SetVolume(1, 0.25);
        EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "PCM", "Playback"), "225 195");
        In.SetVolume(1, 0.5);
        // Only channel 1 was set, so the left value stays at 31, while 6 dB takes the right one 4
        // steps of 1.5 dB down to 27.
        EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "Line", "Capture"), "31 27");
        for (const std::string& Line : Log) EXPECT_EQ(Line.find("Can not"), std::string::npos) << Line;
        // Makes sure the card does differ at this point; otherwise the equality after the block
        // would hold without any restore.
        EXPECT_NE(alsatest::Amixer("tarvik_card", ""), Before);
    }
    EXPECT_EQ(alsatest::Amixer("tarvik_card", ""), Before);
}

TEST_F(AlsaMixer, GivesTheControlsBackWhenTheProgramEndsBySigterm) {
    const std::string Before = alsatest::Amixer("tarvik_card", "");
    const TProbe Probe = StartProbe({"hold", "Tarvik test card"});
    ASSERT_GT(Probe.Child, 0);
    EXPECT_EQ(Probe.Ready, "holding\n");
    // 12 dB in steps of 1.5 dB are 8 steps, from 31 down to 23.
    EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "Master", "Playback"), "23 23");  // 0.25: -12 dB
    // Returns true only after the process has been waited for, so the state read next is the one
    // it left behind. An ordinary exit would not do: the probe must still end by the signal.
    ASSERT_TRUE(EndedBySigterm(Probe)) << "the probe did not end by the signal";
    EXPECT_EQ(alsatest::Amixer("tarvik_card", ""), Before);
}

TEST_F(AlsaMixer, FindsWhatAVolumeDaemonDefendsAndTakesTheRestInOnePassEach) {
    // Noted before the probe starts, so the comparisons at the end cover whatever the probe does
    // to the card as well.
    const std::string Before = alsatest::Amixer("tarvik_card", "");
    // A volume daemon holds the master volume.
    const TProbe Probe = StartProbe({"defend", "tarvik_card", "Master Playback Volume"});
    ASSERT_GT(Probe.Child, 0);
    ASSERT_EQ(Probe.Ready, "defending\n");
    {
        // Set up before both mixers so that the waits of each are counted, and destroyed after
        // them.
        TAnswerWaitCounter Counter(AlsaMixerDriver(), TDriverKind::Real);
        TMixer Out(nullptr, Collect);
        EXPECT_FALSE(Out.SetWaveOut(alsatest::OutputNamed("Tarvik test card")));
        EXPECT_EQ(Counter.Waits(), 2) << "one pass: a wait for each pattern";
        EXPECT_EQ(Out.HeldControl, "Master Volume");
        EXPECT_NE(std::find(Log.begin(), Log.end(), "MixerOut: CaptureControl: Captured by another process."),
                  Log.end());
        // The recording side is nobody else's: taken, in one pass too.
        TMixer In(nullptr, Collect);
        EXPECT_TRUE(In.SetWaveIn(alsatest::InputNamed("Tarvik test card")));
        EXPECT_EQ(In.GetSourceName(In.CurrentSource), "Line");
        // The count runs on: two waits of the output mixer and two of this one.
        EXPECT_EQ(Counter.Waits(), 4);
    }
    // Compared while the probe still defends its control and again after it has ended, so neither
    // the mixers nor the probe may leave a change.
    EXPECT_EQ(alsatest::Amixer("tarvik_card", ""), Before);
    ASSERT_TRUE(EndedBySigterm(Probe)) << "the probe did not end by the signal";
    EXPECT_EQ(alsatest::Amixer("tarvik_card", ""), Before);
}

TEST_F(AlsaMixer, DefendsAControlAnotherProgramChangesAndRestartsTheCapture) {
    bool Ok = false;
    TWaveIn Capture(nullptr, Collect, Ok);
    ASSERT_TRUE(Ok);
    Capture.SetDeviceIndex(alsatest::InputNamed("Tarvik loopback monitor"));
    Capture.SetSampling(44100);
    int Blocks = 0, Invalidations = 0;
    // The comma expression counts the block and returns 0 to the capture.
    Capture.Processor = [&](TDataMatrix&) { return ++Blocks, 0; };
    Capture.OnInvalidate = [&](void*) { ++Invalidations; };
    TMixer In(nullptr, Collect);
    ASSERT_TRUE(In.SetWaveIn(alsatest::InputNamed("Tarvik loopback monitor")));
    // Joins the two halves: a foreign change seen by the mixer invalidates the capture, which
    // counts it in OnInvalidate. The mixer is declared after the capture and so destroyed first,
    // and this callback never meets a capture that is gone.
    In.OnMixerChange = [&](void*) { Capture.Invalidate(nullptr); };
    Capture.Open();
    ASSERT_TRUE(RunUntil([&] { return Blocks >= 5; }, 10s));
    // The mixer's own settings must not have counted as a change by another program.
    ASSERT_EQ(Invalidations, 0);
    ASSERT_EQ(alsatest::RawVolumes("tarvik_monitor", "Capture", "Capture"), "65536 65536");

    alsatest::Amixer("tarvik_monitor", "sset Capture 30%");
    // Waits for both effects, one invalidation and the volume back at 65536, since either may be
    // seen first.
    EXPECT_TRUE(RunUntil(
        [&] {
            return Invalidations == 1 &&
                   alsatest::RawVolumes("tarvik_monitor", "Capture", "Capture") == "65536 65536";
        },
        5s));
    // The capture goes on behind a new false buffer.
    const int Seen = Blocks;
    EXPECT_TRUE(RunUntil([&] { return Blocks >= Seen + 3; }, 10s));
    // Asked again three blocks later: writing the volume back must not itself count as a second
    // foreign change.
    EXPECT_EQ(Invalidations, 1);
    Capture.Close();
    // Close only asks for the end; the message loop has to run on until the capture is no longer
    // active.
    EXPECT_TRUE(RunUntil([&] { return !Capture.Active; }, 5s));
}

TEST_F(AlsaMixer, HalvingTheVolumeHalvesTheCapturedAmplitude) {
    // A 441 Hz sine at 0.8 of full scale.
    std::vector<std::int16_t> Sine;
    for (int i = 0; i < 4410; ++i) {
        // One period takes 100 frames, which is 441 Hz at 44100 frames per second, and the peak is
        // about 0.8 * 32767 = 26214.
        const auto Value = static_cast<std::int16_t>(std::lrint(0.8 * 32767 * std::sin(2 * M_PI * i / 100)));
        Sine.insert(Sine.end(), {Value, Value});
    }
    alsatest::TLoopPlayer Player(Sine);
    ASSERT_EQ(Player.Start(alsatest::OutputNamed("Tarvik loopback output")), MMSYSERR_NOERROR);
    alsatest::TRecorder Recorder;
    ASSERT_EQ(Recorder.Start(alsatest::InputNamed("Tarvik loopback monitor")), MMSYSERR_NOERROR);
    TMixer Out(nullptr, Collect);
    ASSERT_TRUE(Out.SetWaveOut(alsatest::OutputNamed("Tarvik loopback output")));

    const double Full = Recorder.PeakAfter(500ms, 300ms);
    // Confirms that the mixer starts at full volume, so the ratios below begin from the undamped
    // signal.
    EXPECT_NEAR(Full, 0.8, 0.01);
    double Previous = Full;
    for (double Volume : {0.5, 0.25, 0.125}) {
        // Both channels carry the sine, so both are turned down alike.
        Out.SetVolume(0, Volume);
        Out.SetVolume(1, Volume);
        const double Peak = Recorder.PeakAfter(300ms, 300ms);
        // Each peak is measured against the one before, 0.8 to 0.4 to 0.2 to 0.1, so each halving
        // is judged by itself and an error in one step is not carried into the next.
        EXPECT_NEAR(Peak / Previous, 0.5, 0.01) << "volume " << Volume << ": peak " << Peak;
        Previous = Peak;
    }
}

TEST_F(AlsaMixer, AControlDeviceThatStopsAnsweringIsLostAfterOneDeadline) {
    using TClock = std::chrono::steady_clock;
    {
        TMixer Out(nullptr, Collect);
        ASSERT_TRUE(Out.SetWaveOut(alsatest::OutputNamed("Tarvik test card")));
        // Made after the mixer has taken the card, so the mixer is already in use when the answers
        // stop. It is also destroyed first, ahead of the mixer's destructor.
        alsatest::THungCard Hung;
        const auto Start = TClock::now();
        Out.SetVolume(0, 0.5);
        const auto First = TClock::now() - Start;
        Out.SetVolume(1, 0.5);
        Out.SetVolume(0, 0.25);
        // The first call waits out the deadline (1 s); the mixer is lost
        // then, and the calls after it, the restore of the destructor
        // among them, answer at once.
        EXPECT_GE(First, 900ms);
        EXPECT_LT(First, 2s);
        EXPECT_LT(TClock::now() - Start - First, 200ms);
        const auto Leaving = TClock::now();
        // Called by hand while the card is still silent, so that the restore is timed in that
        // state; the destructor runs only after Hung is gone.
        Out.Init();
        EXPECT_LT(TClock::now() - Leaving, 200ms);
    }
    // Answering again, the card is loaded anew by the next mixer.
    Log.clear();
    TMixer Again(nullptr, Collect);
    ASSERT_TRUE(Again.SetWaveOut(alsatest::OutputNamed("Tarvik test card")));
    Again.SetVolume(0, 0.5);
    Again.SetVolume(1, 0.5);
    // Both channels at 6 dB down, 30 steps below 255, show that the new mixer reaches the card
    // again.
    EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "PCM", "Playback"), "225 225");
    for (const std::string& Line : Log) EXPECT_EQ(Line.find("Can not"), std::string::npos) << Line;
}
