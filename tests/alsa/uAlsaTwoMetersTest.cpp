// Two meters on one card: the second says in one line why it cannot run,
// and of two started together one runs.
#include <gtest/gtest.h>

#include "uAlsaTestProgram.h"
#include "uAlsaTestServer.h"

using namespace std::chrono_literals;

namespace {

// Starts command-line meters as separate programs and judges them by exit status and error text.
// The first test waits until one program has reached its calibration before it starts the next, so
// it is known which of them must be turned away. The other test starts both at once and works out
// afterwards which one ran.
const std::vector<std::string> MeasureOnTheCard = {
    "measure", "--output", "Tarvik test card", "--input", "Tarvik test card", "--seconds", "2", "--yes"};
const std::string Held = "tarvik-cli: the mixer control \"Master Volume\" is held by another process\n";

}  // namespace

TEST(AlsaTwoMeters, TheSecondMeterOnACardInUseSaysWhyInOneLine) {
    SKIP_WITHOUT_TEST_SERVER();
    alsatest::TProgram First(MeasureOnTheCard);
    ASSERT_TRUE(First.WaitForLine("Calibration:", 20s)) << First.Errors();
    alsatest::TProgram Second(MeasureOnTheCard);
    ASSERT_TRUE(Second.Wait(20s));
    EXPECT_EQ(Second.Status(), 3) << Second.Errors();
    EXPECT_EQ(Second.Errors(), Held);
    ASSERT_TRUE(First.Wait(30s));
    EXPECT_EQ(First.Status(), 0) << First.Errors();
}

TEST(AlsaTwoMeters, OfTwoStartedTogetherOneRuns) {
    SKIP_WITHOUT_TEST_SERVER();
    alsatest::TProgram One(MeasureOnTheCard);
    alsatest::TProgram Other(MeasureOnTheCard);
    ASSERT_TRUE(One.Wait(30s));
    ASSERT_TRUE(Other.Wait(30s));
    // The smaller status must be 0, so at least one ran, whichever it was.
    EXPECT_EQ(std::min(One.Status(), Other.Status()), 0) << One.Errors() << Other.Errors();
    const alsatest::TProgram& Failed = One.Status() == 0 ? Other : One;
    // Both may end with 0; Failed then names Other and nothing is left to check.
    if (Failed.Status() != 0) {
        EXPECT_EQ(Failed.Status(), 3) << Failed.Errors();
        EXPECT_EQ(Failed.Errors(), Held);
    }
}
