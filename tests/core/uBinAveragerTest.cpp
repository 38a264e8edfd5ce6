/*
 * Feeds TBinAverager short windows of impedance bins and checks the time-weighted mean, the usable
 * flags, the restart on a new bin layout and the moment the average counts as complete.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "uBinAverager.h"

namespace {

TEST(BinAverager, AveragesAtLeastASecondAndRestartsOnAnotherLayout) {
    TBinAverager A;
    EXPECT_FALSE(A.Complete());
    EXPECT_TRUE(A.Average().empty());
    // The seconds are the weights: 0.25 * 1 + 0.75 * 3 = 2.5 and 0.25 * 2 - 0.75 * 2 = -1, where a
    // plain mean would give 2 and 0.
    A.Add({{100, {1, 2}, true}, {200, {3, 0}, true}}, 0.25L);
    A.Add({{100, {3, -2}, true}, {200, {NAN, 0}, true}}, 0.75L);
    EXPECT_TRUE(A.Complete());
    auto M = A.Average();
    ASSERT_EQ(M.size(), 2u);
    EXPECT_DOUBLE_EQ(static_cast<double>(M[0].Z.Re), 2.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(M[0].Z.Im), -1);
    EXPECT_TRUE(M[0].Usable);
    EXPECT_FALSE(M[1].Usable);        // not finite in one window
    A.Add({{100, {1, 1}, true}}, 2);  // another layout: a new average
    EXPECT_EQ(A.Seconds(), 2);
    EXPECT_EQ(A.Average().size(), 1u);
    A.Add({{100, {1, 1}, true}}, 0);  // no time: ignored
    EXPECT_EQ(A.Seconds(), 2);
    A.Clear();
    EXPECT_FALSE(A.Complete());
    TBinAverager Short(1);
    Short.Add({{100, {1, 1}, true}}, 0.5L);
    EXPECT_FALSE(Short.Complete());
}

}  // namespace
