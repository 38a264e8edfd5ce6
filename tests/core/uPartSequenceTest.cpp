// The parts of a sorting run from the readings alone: settled on two
// readings that agree, changed on a jump, a stepped window or no part.
#include <gtest/gtest.h>

#include "uPartSequence.h"

namespace {

using TEvent = TPartSequence::TEvent;

// A capacitor's reading at R = 10 ohm: C with u, |Z| at the spot.
TReadingRecord Capacitor(long double C, long double URel = 1e-5L, long double SpotZ = 45) {
    TReadingRecord Record;
    TComponentReading Whole;
    Whole.Model = TCircuitModel::SeriesC;
    Whole.C = C;
    Whole.URel = URel;
    Whole.Spot.ZAbs = SpotZ;
    Record.Component = Whole;
    Record.Model = 'C';
    Record.Value = static_cast<double>(C);
    return Record;
}

TEST(PartSequence, APartSettlesOnTwoAgreeingReadingsAndChangesOnAJump) {
    TPartSequence Parts(10);
    EXPECT_EQ(Parts.Add(Capacitor(4.7e-6L)), TEvent::None);
    EXPECT_EQ(Parts.Add(Capacitor(4.70001e-6L)), TEvent::Settled);
    EXPECT_TRUE(Parts.Holding());
    EXPECT_EQ(Parts.Add(Capacitor(4.7002e-6L)), TEvent::None);  // a drift within 0.1 %
    TReadingRecord Stepped = Capacitor(4.7e-6L);
    Stepped.PartChanged = true;
    EXPECT_EQ(Parts.Add(Stepped), TEvent::Changed);
    EXPECT_EQ(Parts.Add(Capacitor(5e-6L)), TEvent::None);
    EXPECT_EQ(Parts.Add(Capacitor(5e-6L)), TEvent::Settled);
    EXPECT_EQ(Parts.Add(Capacitor(5.1e-6L)), TEvent::Changed);  // 2 %: far beyond u
}

// The terminals open (a few pF, |Z| in megohms) or shorted while the parts
// are changed read steadily, but are no part: they end one and never settle.
TEST(PartSequence, AnOpenOrShortedFixtureIsNoPart) {
    TPartSequence Parts(10);
    Parts.Add(Capacitor(4.7e-6L));
    ASSERT_EQ(Parts.Add(Capacitor(4.7e-6L)), TEvent::Settled);
    EXPECT_EQ(Parts.Add(Capacitor(3e-12L, 1e-3L, 5e7L)), TEvent::Changed);
    EXPECT_EQ(Parts.Add(Capacitor(3e-12L, 1e-3L, 5e7L)), TEvent::None);
    EXPECT_EQ(Parts.Add(Capacitor(3e-12L, 1e-3L, 5e7L)), TEvent::None);
    EXPECT_EQ(Parts.Add(Capacitor(1e-1L, 1e-3L, 1e-3L)), TEvent::None);
    EXPECT_EQ(Parts.Add(Capacitor(1e-1L, 1e-3L, 1e-3L)), TEvent::None);
    TReadingRecord Nothing;  // no model fitted
    EXPECT_EQ(Parts.Add(Nothing), TEvent::None);
    EXPECT_FALSE(Parts.Holding());
}

}  // namespace
