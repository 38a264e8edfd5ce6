// What the backends tell through the wave service besides buffers: the texts
// of their own result codes, and notices on a running device, which reach the
// component's target on the message loop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uMMSystem.h"
#include "uSimCard.h"
#include "uSimRig.h"
#include "uWaveDriver.h"

using namespace platform;
using namespace platform::sim;
using namespace rig;

namespace platform {
// GoogleTest finds this by argument-dependent lookup, hence the namespace. A failed comparison
// then shows "+again" instead of raw bytes.
void PrintTo(const TWaveNotice& Notice, std::ostream* Out) { *Out << (Notice.Ok ? "+" : "-") << Notice.Text; }
}  // namespace platform

namespace {

constexpr MMRESULT CablePulled = 0x02000001;

// A backend without devices that defines one code of its own, and tries to
// give a multimedia code a text of its own too.
class TCodeDriver final : public TWaveDriver {
  public:
    // With no devices of its own, the driver can be registered without adding any to the service;
    // only its texts matter here.
    UINT GetNumDevs(TWaveDirection) override { return 0; }
    MMRESULT GetDevCaps(TWaveDirection, UINT, TWaveDeviceCaps&) override { return MMSYSERR_BADDEVICEID; }
    MMRESULT Open(TWaveDirection, UINT, const WAVEFORMATEX&, DWORD, TWaveBufferSink&,
                  std::unique_ptr<TWaveStream>&) override {
        return MMSYSERR_BADDEVICEID;
    }
    // False means that the code is not this backend's, and the service then reports
    // MMSYSERR_BADERRNUM if nothing else covers it.
    bool GetResultText(MMRESULT Code, std::string& Text) override {
        if (Code == CablePulled)
            Text = "Test card error: cable pulled";
        else if (Code == WAVERR_BADFORMAT)
            Text = "shadowed";
        else
            return false;
        return true;
    }
};

struct TText {
    MMRESULT Result;
    std::string Text;
};

// Calls either the output or the input function, which share a signature. Size must not exceed the
// 128 bytes of the local buffer.
TText ErrorText(MMRESULT (*Get)(MMRESULT, char*, UINT), MMRESULT Code, UINT Size) {
    char Text[128];
    // The filler makes a missing terminator visible as trailing x's, and strnlen keeps the read
    // inside the buffer even then.
    std::memset(Text, 'x', sizeof Text);
    const MMRESULT Result = Get(Code, Text, Size);
    return {Result, std::string(Text, strnlen(Text, sizeof Text))};
}

// Opens one output and one input of the simulated card, both reporting to the same target. The
// destructor body runs before the members are destroyed, so the handles are closed while the card
// and the target still exist.
class WaveNotices : public ::testing::Test {
  protected:
    WaveNotices() {
        EXPECT_EQ(waveOutOpen(&Out, Card.OutputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        EXPECT_EQ(waveInOpen(&In, Card.InputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        Notices.Take();  // the open notifications
    }
    ~WaveNotices() override {
        waveOutClose(Out);
        // The result is ignored because a test may have closed In already.
        waveInClose(In);
    }

    TSimCard Card{TClockMode::Virtual};
    TNotices Notices;
    WAVEFORMATEX F = Format(44100);
    HWAVEOUT Out = 0;
    HWAVEIN In = 0;
};

// The list starts with a stale entry, so a call that appended to it or left it alone would show.
// It has to come back replaced, and empty when the handle is refused.
std::vector<TWaveNotice> InNotices(HWAVEIN Handle, MMRESULT Expected = MMSYSERR_NOERROR) {
    std::vector<TWaveNotice> Taken{{"left over", true}};
    EXPECT_EQ(waveInGetNotices(Handle, Taken), Expected);
    return Taken;
}

}  // namespace

TEST(WaveBackendText, CodesNoMultimediaTextCoversComeFromTheBackendThatDefinesThem) {
    const auto Driver = std::make_shared<TCodeDriver>();
    WaveDrivers().Register(Driver, TDriverKind::Real);
    // A size of 10 leaves room for 9 characters and the terminator, hence "Test card". For
    // WAVERR_BADFORMAT the multimedia text wins over the driver's "shadowed".
    const struct {
        MMRESULT Code;
        UINT Size;
        MMRESULT Result;
        const char* Text;
    } Cases[] = {
        {CablePulled, 128, MMSYSERR_NOERROR, "Test card error: cable pulled"},
        {CablePulled, 10, MMSYSERR_NOERROR, "Test card"},
        {CablePulled + 1, 128, MMSYSERR_BADERRNUM, ""},
        {WAVERR_BADFORMAT, 128, MMSYSERR_NOERROR,
         "The specified format is not supported or cannot be translated."},
    };
    for (const auto& C : Cases)
        for (auto Get : {waveOutGetErrorTextA, waveInGetErrorTextA}) {
            const TText Got = ErrorText(Get, C.Code, C.Size);
            EXPECT_EQ(Got.Result, C.Result) << C.Code << " in " << C.Size;
            EXPECT_EQ(Got.Text, C.Text) << C.Code << " in " << C.Size;
        }
    EXPECT_EQ(waveOutGetErrorTextA(CablePulled, nullptr, 128), MMSYSERR_INVALPARAM);

    // The registration is shared by the whole process, so it is removed by hand; the check after
    // it shows that the text goes with the driver.
    WaveDrivers().Unregister(Driver.get());
    EXPECT_EQ(ErrorText(waveOutGetErrorTextA, CablePulled, 128).Result, MMSYSERR_BADERRNUM);
}

TEST_F(WaveNotices, ReachTheTargetOnTheLoopFromTheBackendsThreadOneMessagePerBatch) {
    std::thread Backend([this] {
        EXPECT_TRUE(Card.RaiseDeviceNotice(TWaveDirection::Output, "underrun, recovered.", true));
        EXPECT_TRUE(Card.RaiseDeviceNotice(TWaveDirection::Input, "overrun, recovered.", false));
        EXPECT_TRUE(Card.RaiseDeviceNotice(TWaveDirection::Input, "Device lost: pulled.", false));
    });
    // Joining before the loop runs means that all three notices are waiting when Take delivers the
    // messages.
    Backend.join();
    const auto Got = Notices.Take();
    // Three notices make two messages: the second input notice joins the first, which has not been
    // taken yet.
    ASSERT_EQ(Got.size(), 2u);
    EXPECT_EQ(Got[0].Msg, MM_WOM_NOTICE);
    EXPECT_EQ(Got[0].WParam, Out);
    EXPECT_EQ(Got[1].Msg, MM_WIM_NOTICE);
    EXPECT_EQ(Got[1].WParam, In);
    // The message carries no text; it only tells the receiver to fetch the waiting notices by
    // handle.
    EXPECT_EQ(Got[1].LParam, 0);

    std::vector<TWaveNotice> Taken;
    // The refused call must not use up the output's notice, which the next line still expects to
    // find.
    EXPECT_EQ(waveInGetNotices(Out, Taken), MMSYSERR_INVALHANDLE) << "an output handle";
    EXPECT_EQ(waveOutGetNotices(Out, Taken), 0u);
    EXPECT_EQ(Taken, (std::vector<TWaveNotice>{{"underrun, recovered.", true}}));
    EXPECT_EQ(InNotices(In),
              (std::vector<TWaveNotice>{{"overrun, recovered.", false}, {"Device lost: pulled.", false}}));
    EXPECT_TRUE(InNotices(In).empty()) << "taken once";

    // Once taken, the next notice is told again.
    Card.RaiseDeviceNotice(TWaveDirection::Input, "again", true);
    ASSERT_EQ(Notices.Take().size(), 1u);
    EXPECT_EQ(InNotices(In), (std::vector<TWaveNotice>{{"again", true}}));
}

TEST_F(WaveNotices, OfAClosedHandleAreGoneAndAClosedStreamRaisesNone) {
    Card.RaiseDeviceNotice(TWaveDirection::Input, "Device lost: pulled.", false);
    // Closing drops the waiting notice but not the message already posted for it. A receiver can
    // therefore get MM_WIM_NOTICE for a handle that is no longer valid and must accept
    // MMSYSERR_INVALHANDLE when it asks.
    ASSERT_EQ(waveInClose(In), 0u);
    const auto Got = Notices.Take();
    ASSERT_EQ(Got.size(), 2u);
    EXPECT_EQ(Got[0].Msg, MM_WIM_NOTICE) << "posted before the close";
    EXPECT_EQ(Got[1].Msg, MM_WIM_CLOSE);
    EXPECT_TRUE(InNotices(Got[0].WParam, MMSYSERR_INVALHANDLE).empty());
    // With the input closed there is no stream to tell, and the card says so by returning false.
    EXPECT_FALSE(Card.RaiseDeviceNotice(TWaveDirection::Input, "late", false));
    EXPECT_TRUE(Notices.Take().empty());
}

TEST(WaveNoticeLimit, AtMostTheLimitWaitTheNewestKeptAndWithoutTargetNothingIsPosted) {
    TSimCard Card{TClockMode::Virtual};
    TNotices Notices;
    const WAVEFORMATEX F = Format(44100);
    HWAVEIN In = 0;
    ASSERT_EQ(waveInOpen(&In, Card.InputDeviceId(), &F, 0, 0, 0), 0u) << "no callback";
    // Six more than fit, so the texts "0" to "5" are dropped and "6" is the oldest one left.
    const std::size_t Raised = WaveNoticeLimit + 6;
    for (std::size_t N = 0; N < Raised; ++N)
        Card.RaiseDeviceNotice(TWaveDirection::Input, std::to_string(N), false);
    // Without a target nothing is posted, yet the notices are kept for a caller that asks for
    // them.
    EXPECT_TRUE(Notices.Take().empty());
    const std::vector<TWaveNotice> Taken = InNotices(In);
    // This has to be an ASSERT, as front and back on an empty list would be undefined.
    ASSERT_EQ(Taken.size(), WaveNoticeLimit);
    EXPECT_EQ(Taken.front().Text, std::to_string(Raised - WaveNoticeLimit));
    EXPECT_EQ(Taken.back().Text, std::to_string(Raised - 1));
    EXPECT_EQ(waveInClose(In), 0u);
}
