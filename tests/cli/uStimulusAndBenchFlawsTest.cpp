// The precise stimulus as tarvik-cli stimulus writes it, and measure's
// options for the virtual bench's signal flaws.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "uBenchFlaws.h"
#include "uCliMeasureRun.h"
#include "uCliRecordings.h"
#include "uCommands.h"
#include "uPreciseStimulus.h"

namespace {

namespace fs = std::filesystem;
// Runs the stimulus command into a temporary WAV file, reads it back and takes its spectrum with a
// direct Fourier sum, so the check rests on the recorded samples. The bench tests then follow the
// flaw options from text through the range check to the description and the simulator's
// imperfections. The last test uses that same description to find a kept calibration, running
// measurements that share nothing but the options and the calibration file.
constexpr long double Pi = std::numbers::pi_v<long double>;

}  // namespace

TEST(StimulusCommand, WritesThePreciseStimulusOnItsBinsAndLoopsIt) {
    const fs::path Path = fs::path(::testing::TempDir()) / "precise-stimulus.wav";
    for (const std::uint32_t Rate : {44100u, 48000u}) {
        ASSERT_EQ(RunStimulus(Rate, Path.string(), 0.5, TEstimatorMode::Precise), ExitDone);
        TDataMatrix Recording;
        std::string Error;
        ASSERT_TRUE(ReadRecording(Path.string(), Recording, Error)) << Error;
        ASSERT_EQ(Recording[0].size(), Rate / 2);
        // A period is a tenth of a second, so bins lie 10 Hz apart: 4410 samples at 44100 Hz, 4800
        // at 48000 Hz. The half second read back holds exactly five periods.
        const std::size_t N = Rate / 10;
        for (std::size_t n = 0; n < Recording[0].size(); ++n) {
            // Exact equality, not a tolerance: each period must repeat the first to the last bit,
            // or looping would add lines between the bins.
            ASSERT_EQ(Recording[0][n], Recording[0][n % N]) << n;
            ASSERT_EQ(Recording[1][n], Recording[0][n]) << n;
        }
        // A period holds the plan's tones, equal within the 16-bit steps, at
        // 1 kHz among them, and next to nothing between them.
        const TPrecisePlan Plan = PlanPreciseStimulus(Rate);
        std::vector<bool> Tone(N / 2 + 1, false);
        for (const std::size_t k : Plan.Bins) Tone[k] = true;
        // Bin 100 times 10 Hz is 1 kHz at either rate.
        ASSERT_TRUE(Tone[100]);
        std::vector<std::complex<double>> Twiddle(N);
        // The factor 2/N makes the magnitude of a bin the amplitude of its sine, in the units of
        // the samples.
        for (std::size_t m = 0; m < N; ++m)
            Twiddle[m] = std::polar(2.0 / static_cast<double>(N), static_cast<double>(-2 * Pi * m / N));
        double Strongest = 0, Weakest = 1, Other = 0;
        // Bin 0 is left out, so a constant offset is not measured here.
        for (std::size_t k = 1; k <= N / 2; ++k) {
            std::complex<double> X = 0;
            for (std::size_t n = 0; n < N; ++n)
                X += static_cast<double>(Recording[0][n]) * Twiddle[k * n % N];
            if (Tone[k]) {
                Strongest = std::max(Strongest, std::abs(X));
                Weakest = std::min(Weakest, std::abs(X));
            } else {
                Other = std::max(Other, std::abs(X));
            }
        }
        EXPECT_LT(Strongest / Weakest, 1.001) << Rate;
        // Anything off the plan must stay 60 dB below the weakest tone.
        EXPECT_LT(Other / Weakest, 1e-3) << Rate;
    }
    fs::remove(Path);
}

TEST(BenchFlaws, OptionsReadAndJoinTheBenchDescription) {
    TBenchFlaws Flaws;
    std::string Error;
    EXPECT_EQ(BenchFlawsText(Flaws), "");
    ASSERT_TRUE(ParseBenchHum("-35", Flaws, Error)) << Error;
    // A level without @HZ means 50 Hz hum; the next call replaces both values.
    EXPECT_EQ(Flaws.HumHz, 50);
    ASSERT_TRUE(ParseBenchHum("-40@60", Flaws, Error)) << Error;
    Flaws.ClockPpm = 100;
    Flaws.DistortionDbc = -70;
    EXPECT_TRUE(CheckBenchFlaws(Flaws, Error)) << Error;
    EXPECT_EQ(BenchFlawsText(Flaws), ", hum -40 dBFS at 60 Hz, clock +100 ppm, distortion -70 dBc");

    platform::sim::TImperfections Imperfections = platform::sim::TImperfections::Realistic();
    ApplyBenchFlaws(Flaws, Imperfections);
    // Levels are amplitude ratios: -40 dBFS is 10^(-40/20) = 0.01, and -70 dBc below is 10^(-3.5),
    // given to both harmonics on both channels.
    EXPECT_NEAR(static_cast<double>(Imperfections.HumLevel), 0.01, 1e-12);
    EXPECT_EQ(Imperfections.HumHz, 60);
    EXPECT_EQ(Imperfections.ClockPpm, 100);
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_NEAR(static_cast<double>(Imperfections.Harmonic2[c]), std::pow(10, -3.5), 1e-12);
        EXPECT_EQ(Imperfections.Harmonic3[c], Imperfections.Harmonic2[c]);
    }
    // The realistic bench's own imperfections stay.
    EXPECT_EQ(Imperfections.Gain[1], platform::sim::TImperfections::Realistic().Gain[1]);
}

TEST(BenchFlaws, OutOfRangeValuesAreRefusedWithTheirOption) {
    // Each row has one bad value and keeps the others valid, so the expected message can come from
    // that value alone. NAN is there because it compares false with both limits, so a plain "below
    // or above" test would let it pass.
    const struct {
        const char* Hum;
        double Ppm;
        double Dbc;
        const char* Message;
    } Cases[] = {
        {"loud", 0, -70, "--bench-hum: \"loud\" is not DBFS or DBFS@HZ (e.g. -35 or -35@60)"},
        {"-35@", 0, -70, "--bench-hum: \"-35@\" is not DBFS or DBFS@HZ (e.g. -35 or -35@60)"},
        {"3", 0, -70, "--bench-hum: the level must be from -200 to 0 dBFS"},
        {"-35@0", 0, -70, "--bench-hum: the frequency must be above 0 and at most 1000 Hz"},
        {"-35@1200", 0, -70, "--bench-hum: the frequency must be above 0 and at most 1000 Hz"},
        {"-35", 1001, -70, "--bench-clock-ppm: must be a number from -1000 to 1000"},
        {"-35", -1e9, -70, "--bench-clock-ppm: must be a number from -1000 to 1000"},
        {"-35", 0, -10, "--bench-distortion: must be a number from -200 to -20"},
        {"-35", 0, NAN, "--bench-distortion: must be a number from -200 to -20"},
    };
    for (const auto& Case : Cases) {
        TBenchFlaws Flaws;
        Flaws.ClockPpm = Case.Ppm;
        Flaws.DistortionDbc = Case.Dbc;
        std::string Error;
        // The && skips the range check once parsing fails, so Error still holds the parser's
        // message.
        EXPECT_FALSE(ParseBenchHum(Case.Hum, Flaws, Error) && CheckBenchFlaws(Flaws, Error)) << Case.Hum;
        EXPECT_EQ(Error, Case.Message) << Case.Hum;
    }
}

// A calibration kept on a bench with flaws is of that bench alone: its key
// names them, and the bench without them calibrates anew.
TEST(BenchFlaws, AKeptCalibrationNamesTheFlawsOfItsBench) {
    const fs::path File = fs::path(::testing::TempDir()) / "flawed-bench-calibrations.ini";
    // A file left by an earlier run could satisfy the search below without this run having written
    // anything.
    fs::remove(File);
    TMeasureOptions Options = OnTheBench();
    Options.Seconds = 1;
    Options.Format = TOutputFormat::Json;
    Options.CalibrationFile = File.string();
    Options.BenchFlaws.HumDbfs = -35;
    Options.BenchFlaws.ClockPpm = 100;
    Options.BenchFlaws.DistortionDbc = -70;
    {
        // The cards live only in this block; the next run gets new ones, so a calibration can
        // reach it only through the file.
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        const TMeasured Run = MeasureOn(Cards, Options);
        ASSERT_EQ(Run.Status, ExitDone) << Run.Err;
    }
    std::ifstream Kept(File);
    // The extra parentheses keep this from being read as a function declaration.
    const std::string Text((std::istreambuf_iterator<char>(Kept)), std::istreambuf_iterator<char>());
    // HumHz was not set above, so the 50 Hz in the key is the default.
    EXPECT_NE(Text.find("realistic, hum -35 dBFS at 50 Hz, clock +100 ppm, distortion -70 dBc"),
              std::string::npos)
        << Text;
    {
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        const TMeasured Again = MeasureOn(Cards, Options);
        ASSERT_EQ(Again.Status, ExitDone) << Again.Err;
        // This message marks a run that took its calibration from the file; the run below must not
        // print it.
        EXPECT_NE(Again.Err.find("Calibration of "), std::string::npos) << Again.Err;
    }
    // Only the flaws are reset. The file and the other options stay, so the differing key alone
    // must keep the stored calibration from being used.
    Options.BenchFlaws = {};
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    const TMeasured Clean = MeasureOn(Cards, Options);
    ASSERT_EQ(Clean.Status, ExitDone) << Clean.Err;
    EXPECT_EQ(Clean.Err.find("Calibration of "), std::string::npos) << Clean.Err;
    fs::remove(File);
}
