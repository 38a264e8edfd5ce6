/*
 * Applies a set-up to the simulated bench, the part first because a refused part must leave all
 * else untouched, and builds the matching key text.
 */
#include "uBenchSetUp.h"

#include "uKeptCalibration.h"
#include "uSoundCards.h"

bool SetUpBench(TSoundCards& Cards, const TBenchSetUp& SetUp, std::string& Error) {
    platform::sim::TSimBench& Bench = Cards.Bench();
    if (!Bench.SetComponent(SetUp.Component, Error)) return false;
    Bench.SetRefResistor(SetUp.Resistor);
    platform::sim::TImperfections Flaws =
        SetUp.Ideal ? platform::sim::TImperfections() : platform::sim::TImperfections::Realistic();
    // Microseconds to seconds: 20 becomes 0.00002. Without a skew the delay of the chosen
    // imperfections stays.
    if (SetUp.SkewMicroseconds) Flaws.ChannelDelay = *SetUp.SkewMicroseconds * 1e-6;
    ApplyBenchFlaws(SetUp.Flaws, Flaws);
    Bench.SetImperfections(Flaws);
    Bench.SetBenchFixture(SetUp.Fixture);
    Bench.SetInputsSwapped(SetUp.Swap);
    return true;
}

std::string BenchSetUpText(const TBenchSetUp& SetUp) {
    return BenchImperfections(SetUp.Ideal, SetUp.Fixture, SetUp.SkewMicroseconds) +
           BenchFlawsText(SetUp.Flaws);
}
