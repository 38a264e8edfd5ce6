// The backend's notices on a running device in the components' log: one line
// each under the device's log name, red unless the backend marked it Ok.
#include <memory>
#include <string>
#include <thread>

#include "uWaveIn.h"
#include "uWaveOut.h"
#include "uWaveTestBench.h"

using namespace platform;

namespace {

const std::string Device = "\"Virtual bench (simulated)\": ";

class WaveDeviceNotice : public TWaveBench {
  protected:
    WaveDeviceNotice() {
        bool Ok = false;
        Out = std::make_unique<TWaveOut>(nullptr, Sink, Ok);
        EXPECT_TRUE(Ok);
        In = std::make_unique<TWaveIn>(nullptr, Sink, Ok);
        EXPECT_TRUE(Ok);
        In->Processor = [](TDataMatrix&) { return 0; };
        Out->MultiSin(9, 1, 1024);
        In->SetBufferLength(2048);
        In->Open();
        Pump();
        EXPECT_TRUE(Out->Active);
        EXPECT_TRUE(In->Active);
        Log.clear();
    }
    ~WaveDeviceNotice() override {
        In.reset();
        Out.reset();
    }

    std::unique_ptr<TWaveOut> Out;
    std::unique_ptr<TWaveIn> In;
};

}  // namespace

TEST_F(WaveDeviceNotice, EachNoticeIsOneLineOfItsDeviceRedUnlessOk) {
    std::thread Backend([this] {
        Card.RaiseDeviceNotice(TWaveDirection::Input, Device + "Overrun, recovered.", true);
        Card.RaiseDeviceNotice(TWaveDirection::Input, Device + "Device lost: cable pulled.", false);
        Card.RaiseDeviceNotice(TWaveDirection::Output, Device + "Device lost: cable pulled.", false);
    });
    Backend.join();
    EXPECT_TRUE(Log.empty()) << "only on the loop";
    Run(4096);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: " + Device + "Overrun, recovered.", true},
                                          {"WaveIn: " + Device + "Device lost: cable pulled.", false},
                                          {"WaveOut: " + Device + "Device lost: cable pulled.", false}}));
    EXPECT_TRUE(In->Active);  // a notice alone does not stop the device
}

TEST_F(WaveDeviceNotice, ANoticeOfTheClosedDeviceIsNotLogged) {
    // The reset hands the buffers back; the stream closes when the last one
    // is delivered, after the notice was raised and before it is delivered.
    In->Close();
    EXPECT_TRUE(Card.RaiseDeviceNotice(TWaveDirection::Input, Device + "Device lost: cable pulled.", false));
    Pump();
    ASSERT_FALSE(In->Active);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Stop.", true}}));
}
