#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "uLevelDependence.h"
#include "uPartLevel.h"

namespace {

constexpr double Pi = std::numbers::pi;

// One period of Length samples: sines of the given peaks on the given bins.
TDataVector Sines(std::size_t Length, const std::vector<std::pair<std::size_t, double>>& Tones) {
    TDataVector Table(Length, 0);
    for (std::size_t n = 0; n < Length; ++n)
        for (const auto& [Bin, Peak] : Tones)
            Table[n] +=
                Peak * std::sin(2 * Pi * static_cast<double>(Bin * n) / static_cast<double>(Length) + 0.3);
    return Table;
}

}  // namespace

TEST(PartLevel, DriveLinesAreTheTonesInVoltsRms) {
    // 4800 samples at 48000 Hz: 10 Hz bins; a full-scale sine is 1.5 V rms.
    const std::vector<TDriveLine> Lines = DriveLines(Sines(4800, {{10, 0.5}, {100, 0.25}}), 48000, 1.5);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_DOUBLE_EQ(Lines[0].Freq, 100);
    EXPECT_NEAR(Lines[0].Volts, 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(Lines[1].Freq, 1000);
    EXPECT_NEAR(Lines[1].Volts, 0.375, 1e-12);
    EXPECT_TRUE(DriveLines({}, 48000, 1).empty());
}

// The divider worked by hand: V·Z/(Z + R) across the part, V/(Z + R) through it.
TEST(PartLevel, DividerOfThePartAndTheResistor) {
    const std::vector<TDriveLine> Drive = {{100, 0.3}, {1000, 0.4}};
    // A 47 ohm resistor over 10 ohm: 0.5 V of drive in all, 47/57 of it on the part.
    const std::vector<TImpedancePoint> Resistor = {{100, 47, 0}, {1000, 47, 0}};
    const std::optional<TPartLevel> R = PartLevel(Resistor, Drive, 10);
    ASSERT_TRUE(R);
    EXPECT_NEAR(R->VRms, 0.5 * 47 / 57, 1e-12);
    EXPECT_NEAR(R->IRms, 0.5 / 57, 1e-12);

    // 1 mH: each line with its own reactance, the point nearest it on a log
    // scale (120 Hz is nearer 100 than 1000 Hz; 500 Hz nearer 1000 Hz).
    const std::vector<TImpedancePoint> Coil = {{100, 0, 2 * Pi * 100e-3}, {1000, 0, 2 * Pi}};
    const std::vector<TDriveLine> Lines = {{120, 0.3}, {500, 0.4}};
    const std::optional<TPartLevel> L = PartLevel(Coil, Lines, 10);
    ASSERT_TRUE(L);
    const double I1 = 0.3 / std::abs(std::complex<double>(10, 2 * Pi * 100e-3));
    const double I2 = 0.4 / std::abs(std::complex<double>(10, 2 * Pi));
    EXPECT_NEAR(L->IRms, std::hypot(I1, I2), 1e-12);
    EXPECT_NEAR(L->VRms, std::hypot(I1 * 2 * Pi * 100e-3, I2 * 2 * Pi), 1e-12);

    EXPECT_FALSE(PartLevel({}, Drive, 10));
    EXPECT_FALSE(PartLevel(Resistor, {}, 10));
    EXPECT_FALSE(PartLevel(Resistor, Drive, 0));
    EXPECT_FALSE(PartLevel({{100, -10, 0}}, Drive, 10)) << "a short across the divider: no finite current";
}

TEST(PartLevel, Texts) {
    const struct {
        TPartLevel Level;
        const char* Text;
    } Cases[] = {
        {{0.3, 0.0124}, "0.300 V, 12.4 mA"},
        {{1.2345, 1.5}, "1.234 V, 1.50 A"},
        {{0.0123, 0.0000456}, "12.3 mV, 45.6 \u00B5A"},
    };
    for (const auto& Case : Cases) EXPECT_EQ(PartLevelText(Case.Level), Case.Text);
}

TEST(LevelDependence, ChangeFromTheLowestLevelToTheHighest) {
    EXPECT_EQ(LevelDependenceText("L", {{1.0, 0.976e-3}, {0.1, 1e-3}, {0.3, 0.99e-3}}),
              "L falls 2.4 % from 0.1 V to 1.0 V");
    EXPECT_EQ(LevelDependenceText("C", {{0.05, 10e-6}, {0.2, 10.03e-6}}),
              "C rises 0.3 % from 0.05 V to 0.2 V");
    EXPECT_EQ(LevelDependenceText("R", {{0.1, 47}, {1, 47.0001}}),
              "R stays within 0.05 % from 0.1 V to 1.0 V");
    EXPECT_FALSE(LevelDependenceText("L", {{0.1, 1e-3}}));
    EXPECT_FALSE(LevelDependenceText("L", {{0.1, 0}, {1, 1e-3}}));
    EXPECT_FALSE(LevelDependenceText("L", {{0.1, 1e-3}, {1, std::nan("")}}));
}

TEST(LevelDependence, AReadingsMainValueAtItsLevel) {
    TReadingRecord Reading;
    EXPECT_FALSE(LevelReading(Reading)) << "no level";
    Reading.Level = TPartLevel{0.1, 0.002};
    EXPECT_FALSE(LevelReading(Reading)) << "no main value";
    Reading.Model = 'L';
    Reading.Value = 1e-3;
    ASSERT_TRUE(LevelReading(Reading));
    EXPECT_EQ(LevelReading(Reading)->Letter, "L");
    EXPECT_EQ(LevelReading(Reading)->At.Value, 1e-3);
    // The precise reading's own main value, a resistor's too.
    Reading.Component = TComponentReading{};
    Reading.Component->Model = TCircuitModel::R;
    Reading.Component->R = 47;
    ASSERT_TRUE(LevelReading(Reading));
    EXPECT_EQ(LevelReading(Reading)->Letter, "R");
    EXPECT_EQ(LevelReading(Reading)->At.Value, 47);
    EXPECT_EQ(LevelReading(Reading)->At.Volts, 0.1);
}
