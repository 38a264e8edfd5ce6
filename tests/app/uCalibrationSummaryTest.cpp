#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uCalibrationSummary.h"

namespace {

TEST(CalibrationSummary, TheRightInputsGainIsSaidAgainstTheLeftsBeyondEachStep) {
    const struct {
        std::vector<TInputGain> Gains;
        std::string Expected;
    } Cases[] = {
        // Step 4's nominal gain is 16: the left reads true, the right 0.97 of it.
        {{{4, 16}, {4, 16 / 0.97L}}, "Gain of the right input: 1.031 at input step 4"},
        {{{4, 16}, {0, 1.0309L}}, "Gain of the right input: 1.031 at input steps 4 and 0"},
        {{{0, 2}, {0, 1}}, "Gain of the right input: 0.5 at input step 0"},
        {{{0, 1}}, ""},  // one input: nothing to compare
        {{}, ""},
        {{{0, 0}, {0, 1}}, ""},  // no left gain to divide by
    };
    for (const auto& Case : Cases) EXPECT_EQ(RightInputGainText(Case.Gains), Case.Expected);
}

}  // namespace
