// The sweep end to end: the virtual bench's sweep of a modelled driver and
// of an RLC network against their analytic curves, the sweep stimulus through
// the bench and back through analyze --sweep, and ts on the curves.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <sstream>

#include "../core/uVentedBoxModel.h"
#include "uCliArguments.h"
#include "uCliRecordings.h"
#include "uCommands.h"
#include "uCurveFiles.h"
#include "uRunControl.h"
#include "uSimBench.h"
#include "uSpeakerFit.h"
#include "uWavFile.h"

namespace {

namespace fs = std::filesystem;
using TZ = std::complex<double>;
constexpr double Pi = std::numbers::pi;

// Runs a command in this process with stdout (and stderr) captured.
struct TCaptured {
    int Status = -1;
    std::string Out, Err;
};

// Swaps the buffers of std::cout and std::cerr for local string streams while Command runs, so it
// catches what goes through those two streams, not what is written to the file descriptors
// directly. The old buffers go back before Out and Err are destroyed; otherwise both streams would
// be left with dangling pointers.
TCaptured Capture(const std::function<int()>& Command) {
    std::ostringstream Out, Err;
    std::streambuf* OldOut = std::cout.rdbuf(Out.rdbuf());
    std::streambuf* OldErr = std::cerr.rdbuf(Err.rdbuf());
    TCaptured Result;
    Result.Status = Command();
    std::cout.rdbuf(OldOut);
    std::cerr.rdbuf(OldErr);
    Result.Out = Out.str();
    Result.Err = Err.str();
    return Result;
}

// Turns the JSON a sweep prints back into points: frequency, complex impedance and uncertainty. An
// uncertainty of null becomes NAN, so whoever compares with U must reckon with it.
std::vector<TSweepPoint> CurveOf(const std::string& Json) {
    std::vector<TSweepPoint> Curve;
    const nlohmann::json Parsed = nlohmann::json::parse(Json);
    for (const auto& P : Parsed["points"])
        Curve.push_back({P["f"].get<double>(),
                         {P["re"].get<double>(), P["im"].get<double>()},
                         P["u"].is_null() ? NAN : P["u"].get<double>()});
    return Curve;
}

// A driver from its physical parts, written as the bench's component text.
struct TDriver {
    // All in SI units: ohms, henries, T·m, kg, m/N and kg/s. These give Fs = 1 / (2π · √(0.0182 ·
    // 0.00096)) = 38.08 Hz, Qms = 239.2 · 0.0182 / 1.4 = 3.11 and Qes = 239.2 · 0.0182 · 6.2 /
    // 7.1² = 0.536, where 239.2 is 2π · Fs.
    double Re = 6.2, Le = 0.5e-3, Bl = 7.1, Mms = 0.0182, Cms = 0.00096, Rms = 1.4;
    double Fs() const { return 1 / (2 * Pi * std::sqrt(Mms * Cms)); }
    double Qms() const { return 2 * Pi * Fs() * Mms / Rms; }
    double Qes() const { return 2 * Pi * Fs() * Mms * Re / (Bl * Bl); }
    std::string Text() const {
        std::ostringstream T;
        // Seventeen significant digits carry a double through text without loss; the default six
        // would round fs and the Q factors before the bench sees them.
        T.precision(17);
        T << "speaker(re=" << Re << ",le=" << Le << "H,fs=" << Fs() << ",qms=" << Qms() << ",qes=" << Qes()
          << ")";
        return T.str();
    }
};

class SweepCli : public ::testing::Test {
  protected:
    SweepCli() {
        // The process id and the test's name keep tests that run at the same time in different
        // processes out of each other's folder.
        Folder =
            fs::temp_directory_path() / ("tarvik-sweep-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Folder);
    }
    ~SweepCli() override { fs::remove_all(Folder); }
    std::string PathOf(const std::string& Name) const { return (Folder / Name).string(); }
    void Write(const std::string& Name, const std::string& Text) const {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a command opens it.
        std::ofstream(PathOf(Name)) << Text;
    }
    fs::path Folder;
};

}  // namespace

TEST_F(SweepCli, ADriverOnTheRealisticBenchGivesItsParametersInFiveSeconds) {
    const TDriver D;
    TSweepOptions Options;
    Options.SetUp.Component = D.Text();
    Options.Format = TCurveFormat::Json;
    ASSERT_EQ(Options.SetUp.Seconds, 5);
    const TCaptured Run = Capture([&] { return RunSweep(Options); });
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(nlohmann::json::parse(Run.Out)["periods"].get<int>(), 3);
    TSpeakerParameters P;
    std::string Error;
    ASSERT_TRUE(FitSpeaker(CurveOf(Run.Out), P, Error)) << Error;
    EXPECT_NEAR(P.Re.Value, D.Re, 0.005 * D.Re);
    EXPECT_NEAR(P.Fs.Value, D.Fs(), 0.002 * D.Fs());
    EXPECT_NEAR(P.Qms.Value, D.Qms(), 0.02 * D.Qms());
    EXPECT_NEAR(P.Qes.Value, D.Qes(), 0.02 * D.Qes());
    // Losses add as reciprocals: 3.11 · 0.536 / (3.11 + 0.536) = 0.457.
    const double Qts = D.Qms() * D.Qes() / (D.Qms() + D.Qes());
    EXPECT_NEAR(P.Qts.Value, Qts, 0.02 * Qts);
    EXPECT_NEAR(P.Le.Value, D.Le, 0.03 * D.Le);
}

TEST_F(SweepCli, AnRlcNetworkMatchesItsAnalyticCurveAtEveryPoint) {
    // Against 10 Ω: (2 Ω + 1 mH) ∥ 10 µF (0.8 … 50 Ω) within 0.1 % and 0.05°
    // everywhere; 22 Ω ∥ 4.7 mH ∥ 1 µF falls to 0.3 Ω at 10 Hz, where the
    // bench's noise sets the limit: there within three times the point's own
    // uncertainty.
    const struct {
        const char* Text;
        bool NoiseLimited;
        std::function<TZ(double)> Z;
    } Cases[] = {
        {"(2ohm+1mH)||10uF", false,
         [](double w) {
             // A is the coil with its resistance, B the capacitor; in parallel they make their
             // product over their sum. At resonance, w = 10000, A = 2 + 10j and B = -10j, which
             // gives (100 - 20j) / 2 = 50 - 10j, about 51 Ω.
             const TZ A(2, w * 1e-3), B(0, -1 / (w * 10e-6));
             return A * B / (A + B);
         }},
        {"22ohm||4.7mH||1uF", true,
         [](double w) { return 1.0 / (1.0 / 22 + 1.0 / TZ(0, w * 4.7e-3) + TZ(0, w * 1e-6)); }},
    };
    for (const auto& Case : Cases) {
        TSweepOptions Options;
        Options.SetUp.Component = Case.Text;
        Options.Format = TCurveFormat::Json;
        const TCaptured Run = Capture([&] { return RunSweep(Options); });
        ASSERT_EQ(Run.Status, 0) << Run.Err;
        const std::vector<TSweepPoint> Curve = CurveOf(Run.Out);
        // Without a floor on the count an empty or thinned-out curve would pass the loop below
        // unchecked.
        ASSERT_GT(Curve.size(), 240u);
        for (const TSweepPoint& Point : Curve) {
            const TZ Want = Case.Z(2 * Pi * static_cast<double>(Point.Freq));
            // Three uncertainties as a fraction of the impedance: U = 0.001 Ω at 0.3 Ω gives 0.01,
            // so 1 % of magnitude is allowed. Read as radians the same fraction limits the phase,
            // here to 0.57°, since a small error at right angles to Z turns it by error / |Z|. If
            // U is NAN, std::max returns its first argument and the fixed limit holds.
            const double Own = Case.NoiseLimited ? 3 * static_cast<double>(Point.U) / std::abs(Want) : 0;
            EXPECT_LT(std::fabs(Magnitude(Point) / std::abs(Want) - 1), std::max(0.001, Own))
                << Case.Text << " at " << Point.Freq;
            EXPECT_LT(std::fabs(PhaseDegrees(Point) - std::arg(Want) * 180 / Pi),
                      std::max(0.05, Own * 180 / Pi))
                << Case.Text << " at " << Point.Freq;
        }
    }
    // Without the tone calibration the bench's 3 % channel gain shows.
    TSweepOptions Raw;
    // With the part equal to the 10 Ω in series, the voltage across both is twice that across the
    // 10 Ω, and the impedance follows from that ratio less one. A gain 3 % off thus grows to about
    // 6 %: 2 · 0.97 - 1 = 0.94 or 2 / 0.97 - 1 = 1.06. So the limit below can be 5 %.
    Raw.SetUp.Component = "10ohm";
    Raw.SetUp.Calibrate = false;
    Raw.Format = TCurveFormat::Json;
    const TCaptured Run = Capture([&] { return RunSweep(Raw); });
    ASSERT_EQ(Run.Status, 0);
    EXPECT_GT(std::fabs(Magnitude(CurveOf(Run.Out).front()) / 10 - 1), 0.05);
}

// The level over the sweep: the table's rms (taken here from its samples)
// at the output's full-scale volts drives 47 ohm in series with 10 ohm, so
// the part sees 47/57 of it and V/I is 47 ohm; --output-volts scales it,
// and the text says it under the heading.
TEST_F(SweepCli, TheCurveTellsTheLevelAcrossThePart) {
    TSweepSettings Settings;
    Settings.Sampling = 48000;
    // The plan and the peak have to be those RunSweep uses, as the expected volts are taken from
    // this table. With other tones or another peak the rms would belong to a different signal.
    const TDataVector Table = SweepTable(PlanSweep(Settings), TRunControl::SweepPeak);
    // The mean square is doubled under the root below: a sine of peak 1 has a mean square of 1/2,
    // which becomes √(1/2 · 2) = 1, one full scale.
    double Squares = 0;
    for (const long double X : Table) Squares += static_cast<double>(X * X);
    // A full-scale sine, rms 1/sqrt(2), is the full-scale volts.
    const double TableVolts = std::sqrt(Squares / static_cast<double>(Table.size()) * 2);
    const struct {
        std::optional<double> OutputVolts;
        double FullScale;
    } Cases[] = {{std::nullopt, static_cast<double>(platform::sim::TSimBench::FullScaleVolts)}, {1.0, 1.0}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.FullScale);
        TSweepOptions Options;
        Options.SetUp.Component = "47ohm";
        Options.SetUp.Seconds = 1;
        Options.SetUp.Level.OutputVolts = Case.OutputVolts;
        Options.Format = TCurveFormat::Json;
        const TCaptured Run = Capture([&] { return RunSweep(Options); });
        ASSERT_EQ(Run.Status, 0) << Run.Err;
        const nlohmann::json Level = nlohmann::json::parse(Run.Out)["level"];
        ASSERT_TRUE(Level.is_object()) << Run.Out.substr(0, 200);
        const double Volts = Level["v_rms"].get<double>(), Amperes = Level["i_rms"].get<double>();
        // The product is evaluated from the left in double, so 47 / 57 is no integer division. At
        // a full scale of 1 V the part sees 0.825 of TableVolts.
        EXPECT_NEAR(Volts / (TableVolts * Case.FullScale * 47 / 57), 1, 0.01);
        EXPECT_NEAR(Volts / Amperes / 47, 1, 1e-3);
    }
    TSweepOptions Options;
    Options.SetUp.Component = "47ohm";
    Options.SetUp.Seconds = 1;
    const TCaptured Text = Capture([&] { return RunSweep(Options); });
    ASSERT_EQ(Text.Status, 0) << Text.Err;
    std::istringstream Lines(Text.Out);
    std::string Heading, Level;
    std::getline(Lines, Heading);
    std::getline(Lines, Level);
    EXPECT_TRUE(Heading.starts_with("Sweep: ")) << Heading;
    EXPECT_TRUE(Level.starts_with("Level ") && Level.ends_with(" mA over all tones")) << Level;
}

// RunSweepStimulus writes the file, the bench plays one period of it into two recordings, and
// RunAnalyzeSweep takes the calibration from the bridged one and the impedance from the other.
// Settings goes to both commands, since the analysis must look for the very tones the stimulus
// holds.
TEST_F(SweepCli, TheSweepStimulusThroughTheBenchIsAnalysedWithItsToneCalibration) {
    constexpr std::uint32_t Rate = 44100;
    TSweepSettings Settings;
    Settings.Sampling = Rate;
    Settings.Density = 12;
    Settings.From = 20;
    ASSERT_EQ(Capture([&] { return RunSweepStimulus(Settings, PathOf("sweep.wav"), 3.5); }).Status, 0);
    TDataMatrix Stimulus;
    std::string Error;
    ASSERT_TRUE(ReadRecording(PathOf("sweep.wav"), Stimulus, Error)) << Error;
    // A period is 65536 frames at this rate, 1.49 s. The file has 3.5 · 44100 = 154350 frames,
    // 2.36 periods: the length asked for is kept and not rounded to whole periods.
    const std::size_t Period = SweepLength(Rate);
    ASSERT_EQ(Stimulus[0].size(), static_cast<std::size_t>(3.5 * Rate));

    // The bench, realistic, records the bridged wiring and then 4.7 Ω + 1 mH,
    // each starting at some sample of the period.
    platform::sim::TSimBench Bench;
    ASSERT_TRUE(Bench.SetComponent("4.7ohm+1mH", Error)) << Error;
    Bench.SetImperfections(platform::sim::TImperfections::Realistic());
    // The left channel's first period is enough: the signal repeats after it, and Render below is
    // asked for more than two periods.
    Bench.SetDrive(TDataVector(Stimulus[0].begin(), Stimulus[0].begin() + Period), Rate);
    const platform::WAVEFORMATEX Format{platform::WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0};
    // The fixture has to be set before Render, as it decides which wiring is recorded. A failed
    // ASSERT_TRUE in here leaves the lambda, not the test.
    const auto Record = [&](platform::sim::TFixture Fixture, std::uint64_t Start, const std::string& Name) {
        Bench.SetFixture(Fixture);
        const std::size_t Frames = 2 * Period + 1000;
        std::vector<std::int16_t> Data(2 * Frames);
        Bench.Render(Format, Start, true, reinterpret_cast<char*>(Data.data()),
                     static_cast<platform::DWORD>(Frames));
        ASSERT_TRUE(WriteWav16(PathOf(Name), Rate, 2, Data.data(), Frames, Error)) << Error;
    };
    Record(platform::sim::TFixture::Calibration, 12345, "bridged.wav");
    Record(platform::sim::TFixture::Measurement, 777, "measured.wav");

    TAnalyzeOptions Options;
    Options.File = PathOf("measured.wav");
    Options.Bridged = PathOf("bridged.wav");
    Options.Sweep = true;
    Options.SweepSettings = Settings;
    Options.CurveFormat = TCurveFormat::Zma;
    const TCaptured Run = Capture([&] { return RunAnalyzeSweep(Options); });
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    // The realistic bench's right input is 3 % low, and its low-pass takes
    // more of the highest tones.
    EXPECT_NE(Run.Err.find("Tone calibration: gain 0.94"), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("\u20260.9700, phase "), std::string::npos) << Run.Err;
    std::vector<TSweepPoint> Curve;
    ASSERT_TRUE(ReadZma(Run.Out, Curve, Error)) << Error;
    EXPECT_EQ(Curve.size(), PlanSweep(Settings).Bins.size());
    for (const TSweepPoint& Point : Curve) {
        // A resistance and an inductance in series: at 1 kHz 4.7 + 6.28j, which is 7.85 Ω at
        // 53.2°.
        const TZ Want(4.7, 2 * Pi * static_cast<double>(Point.Freq) * 1e-3);
        EXPECT_NEAR(Magnitude(Point) / std::abs(Want), 1, 0.001) << Point.Freq;
        EXPECT_NEAR(PhaseDegrees(Point), std::arg(Want) * 180 / Pi, 0.05) << Point.Freq;
    }
    // Less than a whole period: no reading.
    Options.File = PathOf("sweep.wav");
    Options.Bridged.clear();
    // The stimulus is written again over the first: 1 s is 44100 frames, short of the 65536 of a
    // period.
    ASSERT_EQ(Capture([&] { return RunSweepStimulus(Settings, PathOf("sweep.wav"), 1); }).Status, 0);
    const TCaptured Short = Capture([&] { return RunAnalyzeSweep(Options); });
    EXPECT_EQ(Short.Status, ExitNoReading);
    EXPECT_NE(Short.Err.find("whole periods of 65536 frames"), std::string::npos) << Short.Err;
}

TEST_F(SweepCli, TsReadsCurvesGivesVasByAddedMassAndRefusesWhatIsNoCurve) {
    const TDriver Free;
    // The same driver with a heavier cone: 18.2 g becomes 28.2 g and Fs drops from 38.08 to 30.59
    // Hz, while Bl, Cms and Rms stay. From that shift the moving mass follows: 10 g / ((38.08 /
    // 30.59)² - 1) = 18.2 g.
    TDriver Loaded = Free;
    Loaded.Mms += 0.010;  // 10 g on the cone
    for (const auto& [Driver, Name] : {std::pair{Free, "free.zma"}, std::pair{Loaded, "loaded.zma"}}) {
        TSweepOptions Options;
        Options.SetUp.Component = Driver.Text();
        Options.Format = TCurveFormat::Zma;
        const TCaptured Run = Capture([&] { return RunSweep(Options); });
        ASSERT_EQ(Run.Status, 0) << Run.Err;
        Write(Name, Run.Out);
    }
    TTsOptions Ts;
    Ts.File = PathOf("free.zma");
    Ts.Second = PathOf("loaded.zma");
    // Grams, and the diameter below in millimetres, while TDriver and Sd count in kg and metres:
    // 10 is the 0.010 added to Mms and 130 is the 0.13 in Sd.
    Ts.AddedMass = 10;
    Ts.Diameter = 130;
    Ts.Json = true;
    const TCaptured Run = Capture([&] { return RunTs(Ts); });
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    const auto J = nlohmann::json::parse(Run.Out);
    // The cone's area, π · 0.13² / 4 = 0.01327 m². Vas grows with its square, so 1 % more diameter
    // would move Vas by 4 %.
    const double Sd = Pi * 0.13 * 0.13 / 4;
    const double Vas = AirDensity * SoundSpeed * SoundSpeed * Sd * Sd * Free.Cms;
    EXPECT_NEAR(J["vas"].get<double>(), Vas, 0.01 * Vas);
    // The component text holds no Bl, so this value needs the second curve: the added mass fixes
    // Mms, and then Bl² = 2π · Fs · Mms · Re / Qes.
    EXPECT_NEAR(J["bl"].get<double>(), Free.Bl, 0.01 * Free.Bl);
    EXPECT_NEAR(J["fs"].get<double>(), Free.Fs(), 0.002 * Free.Fs());
    for (const char* Key : {"re", "fs", "qms", "qes", "qts", "le", "vas", "bl"}) {
        EXPECT_TRUE(J[std::string("u_") + Key].is_number()) << Key;
        EXPECT_GT(J[std::string("u_") + Key].get<double>(), 0) << Key;
    }
    Ts.Json = false;
    const TCaptured Text = Capture([&] { return RunTs(Ts); });
    EXPECT_NE(Text.Out.find("Vas = "), std::string::npos) << Text.Out;
    EXPECT_NE(Text.Out.find("Qts = "), std::string::npos) << Text.Out;

    Write("words.zma", "this is\nnot a curve at all\n");
    Write("broken.zma", "10 6 0\n20 7\n");
    // A proper curve, so it gets past the reader and fails in the fit: a constant 8 Ω has no
    // resonance. That is why its status is ExitNoReading and not ExitFileError.
    Write("resistor.zma", "10 8 0\n100 8 0\n1000 8 0\n2000 8 0\n3000 8 0\n4000 8 0\n5000 8 0\n6000 8 0\n");
    const struct {
        std::string File;
        int Status;
        const char* Line;
    } Cases[] = {
        {PathOf("missing.zma"), ExitFileError, "cannot be read"},
        {PathOf("words.zma"), ExitFileError, "not an impedance curve: no impedance points"},
        {PathOf("broken.zma"), ExitFileError, "not an impedance curve: line 2"},
        {PathOf("resistor.zma"), ExitNoReading, "no loudspeaker parameters: no resonance"},
    };
    for (const auto& Case : Cases) {
        TTsOptions Bad;
        Bad.File = Case.File;
        const TCaptured Result = Capture([&] { return RunTs(Bad); });
        EXPECT_EQ(Result.Status, Case.Status) << Case.File;
        EXPECT_NE(Result.Err.find(Case.Line), std::string::npos) << Result.Err;
    }
}

// The files a.zma and b.zma need not exist: their cases expect ExitBadArguments, so the arguments
// have to be checked before a file is opened. The two cases with files under /nonexistent have
// valid arguments and get as far as opening them.
TEST_F(SweepCli, SweepArgumentsOutOfPlaceGiveStatus2AndFilesStatus5) {
    const struct {
        std::vector<std::string> Arguments;
        int Status;
        const char* Line;
    } Cases[] = {
        {{"sweep", "--density", "6"}, ExitBadArguments, "density"},
        {{"sweep", "--from", "500", "--to", "100"}, ExitBadArguments, "0 < from < to"},
        {{"sweep", "--format", "png"}, ExitBadArguments, "text, csv, json, zma"},
        {{"sweep", "--rate", "1000"}, ExitBadArguments, "--rate"},
        {{"sweep", "--calibrate", "--no-calibrate"}, ExitBadArguments, "exclude each other"},
        {{"sweep", "--output", "no such card"}, ExitNoDevice, "no output device matches \"no such card\""},
        {{"ts"}, ExitBadArguments, "a curve FILE or --live"},
        {{"ts", "a.zma", "--live"}, ExitBadArguments, "a curve FILE or --live"},
        {{"ts", "a.zma", "--format", "csv"}, ExitBadArguments, "text, json"},
        {{"ts", "a.zma", "b.zma"}, ExitBadArguments, "a second curve goes with"},
        {{"ts", "a.zma", "b.zma", "--added-mass", "10"}, ExitBadArguments, "--diameter"},
        {{"ts", "a.zma", "b.zma", "--added-mass", "10", "--diameter", "100", "--box-volume", "20"},
         ExitBadArguments,
         "one method at a time"},
        {{"ts", "a.zma", "--vas", "20"}, ExitBadArguments, "--vas goes with --vented"},
        {{"ts", "a.zma", "--vented", "--added-mass", "10"}, ExitBadArguments, "--vented: no --added-mass"},
        {{"ts", "a.zma", "--vented", "--box-volume", "20", "--vas", "20"}, ExitBadArguments, "not both"},
        {{"ts", "--live", "--vented"}, ExitBadArguments, "--vented reads a curve FILE"},
        {{"stimulus", "--rate", "48000", "f.wav", "--sweep", "--from", "30000", "--to", "40000"},
         ExitBadArguments,
         "lowest tone"},
        {{"ts", "/nonexistent/free.zma"}, ExitFileError, "cannot be read"},
        {{"analyze", "--sweep", "/nonexistent/sweep.wav"}, ExitFileError, "sweep.wav"},
    };
    for (const auto& Case : Cases) {
        // RunCli takes argc and argv as main does, with the program's name first. Argv points into
        // the strings of Words, so Words must be complete before the pointers are taken and must
        // not change until RunCli returns.
        std::vector<std::string> Words = {"tarvik-cli"};
        Words.insert(Words.end(), Case.Arguments.begin(), Case.Arguments.end());
        std::vector<char*> Argv;
        for (std::string& Word : Words) Argv.push_back(Word.data());
        const TCaptured Run = Capture([&] { return RunCli(static_cast<int>(Argv.size()), Argv.data()); });
        EXPECT_EQ(Run.Status, Case.Status) << Case.Arguments.front() << " " << Run.Err;
        EXPECT_NE(Run.Err.find(Case.Line), std::string::npos) << Case.Line << " in " << Run.Err;
    }
}

// The sweep keeps its calibration with the sweep's stage and uses it the next
// time; a kept calibration without that stage (measure's) is made anew.
// Less than a period of --seconds still takes one.
TEST_F(SweepCli, ASweepKeepsItsCalibrationAndMakesOneThatLacksTheSweepStage) {
    // Measure runs first just to leave a calibration file without the sweep's stage; both sweeps
    // then work on that same file.
    TMeasureOptions Measure;
    Measure.VirtualTime = true;
    Measure.Seconds = 1;
    Measure.CalibrationFile = PathOf("calibrations.ini");
    ASSERT_EQ(Capture([&] { return RunMeasure(Measure); }).Status, ExitDone);

    TSweepOptions Options;
    Options.SetUp.CalibrationFile = Measure.CalibrationFile;
    Options.SetUp.Seconds = 0.5;
    Options.Format = TCurveFormat::Json;
    const TCaptured First = Capture([&] { return RunSweep(Options); });
    ASSERT_EQ(First.Status, ExitDone) << First.Err;
    EXPECT_NE(First.Err.find("The kept calibration has no sweep calibration: calibrating."),
              std::string::npos)
        << First.Err;
    EXPECT_EQ(nlohmann::json::parse(First.Out)["periods"].get<int>(), 1);
    std::ifstream File(Measure.CalibrationFile);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function.
    const std::string Kept((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    EXPECT_NE(Kept.find("Sweep tones="), std::string::npos);

    const TCaptured Second = Capture([&] { return RunSweep(Options); });
    ASSERT_EQ(Second.Status, ExitDone) << Second.Err;
    EXPECT_NE(Second.Err.find("Calibration of "), std::string::npos) << Second.Err;
    EXPECT_EQ(Second.Err.find("no sweep calibration"), std::string::npos) << Second.Err;
    // With the fresh calibration and the kept one alike, the bench's driver
    // within 0.1 % of its analytic curve.
    const auto Driver = [](double Hz) {
        // The resistance the resonance adds, Re · Qms / Qes = 45.76 Ω. At 38 Hz the bracket below
        // is zero and the curve peaks near 6.2 + 45.76 = 51.96 Ω. No component is set in this
        // test, so these are the values of the default part.
        const double Res = 6.2 * 3.1 / 0.42;
        return TZ(6.2, 2 * Pi * Hz * 0.5e-3) + Res / TZ(1, 3.1 * (Hz / 38 - 38 / Hz));
    };
    for (const TCaptured* Run : {&First, &Second})
        for (const TSweepPoint& Point : CurveOf(Run->Out))
            EXPECT_NEAR(Magnitude(Point) / std::abs(Driver(static_cast<double>(Point.Freq))), 1, 1e-3)
                << Point.Freq;
}

TEST_F(SweepCli, TsLiveSweepsTheBenchAndFindsASemiInductance) {
    TTsOptions Ts;
    Ts.Live = true;
    // L2 and R2 in parallel lie in series with Le: well below R2 / (2π · L2) = 1326 Hz the pair
    // acts as a coil, well above it as 7.5 Ω. One plain inductance cannot follow that, so the fit
    // has to choose the larger model.
    Ts.Bench.SetUp.Component = "speaker(re=3.6,le=0.12mH,fs=55,qms=4.2,qes=0.6,l2=0.9mH,r2=7.5)";
    Ts.Json = true;
    const TCaptured Run = Capture([&] { return RunTs(Ts); });
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    const auto J = nlohmann::json::parse(Run.Out);
    EXPECT_EQ(J["model"], "Le+L2||R2");
    const std::pair<const char*, double> Want[] = {{"re", 3.6},  {"le", 0.12e-3}, {"fs", 55}, {"qms", 4.2},
                                                   {"qes", 0.6}, {"l2", 0.9e-3},  {"r2", 7.5}};
    for (const auto& [Key, Value] : Want) EXPECT_NEAR(J[Key].get<double>(), Value, 0.01 * Value) << Key;
    // A part that is no loudspeaker has no parameters.
    Ts.Bench.SetUp.Component = "10ohm";
    EXPECT_EQ(Capture([&] { return RunTs(Ts); }).Status, ExitNoReading);
}

TEST_F(SweepCli, TsVentedReadsABoxAndWithTheFreeAirCurveItsVas) {
    TBox Box;
    TBox Free = Box;
    Free.Boxed = false;
    Write("box.zma", ZmaText(Box.Curve(0.0005, 1)));
    Write("free.zma", ZmaText(Free.Curve(0.0005, 2)));
    TTsOptions Ts;
    Ts.File = PathOf("box.zma");
    Ts.Vented = true;
    Ts.Json = true;
    const TCaptured Alone = Capture([&] { return RunTs(Ts); });
    ASSERT_EQ(Alone.Status, ExitDone) << Alone.Err;
    auto J = nlohmann::json::parse(Alone.Out);
    EXPECT_NEAR(J["fb"].get<double>(), Box.Fb, 0.01 * Box.Fb);
    EXPECT_LT(J["fl"].get<double>(), J["fb"].get<double>());
    EXPECT_GT(J["fh"].get<double>(), J["fb"].get<double>());
    // With neither the free-air curve nor the box's volume given, Vas stays null; both are added
    // below.
    EXPECT_TRUE(J["vas"].is_null());
    EXPECT_FALSE(J["free_air"].get<bool>());
    EXPECT_GT(J["u"]["fb"].get<double>(), 0);

    Ts.Second = PathOf("free.zma");
    // Vb is in cubic metres and the option in litres: 0.03 · 1000 = 30, the "30 l" expected in the
    // text further down.
    Ts.BoxVolume = Box.Vb * 1000;
    const TCaptured WithFree = Capture([&] { return RunTs(Ts); });
    ASSERT_EQ(WithFree.Status, ExitDone) << WithFree.Err;
    J = nlohmann::json::parse(WithFree.Out);
    EXPECT_NEAR(J["vas"].get<double>(), Box.Vas(), 0.03 * Box.Vas());
    EXPECT_TRUE(J["free_air"].get<bool>());
    Ts.Json = false;
    const TCaptured Text = Capture([&] { return RunTs(Ts); });
    for (const char* Line : {"Peaks: Fl = ", "fb  = ", "Vas/Vb = ", "QL  = ", "Vb  = 30 l", "Vas = "})
        EXPECT_NE(Text.Out.find(Line), std::string::npos) << Line << " in " << Text.Out;

    // A driver in free air has one peak: no vented-box reading.
    TTsOptions Single;
    // The free-air file is a readable curve, so the refusal is ExitNoReading and not a file error.
    Single.File = PathOf("free.zma");
    Single.Vented = true;
    const TCaptured One = Capture([&] { return RunTs(Single); });
    EXPECT_EQ(One.Status, ExitNoReading);
    EXPECT_NE(One.Err.find("no vented-box reading: not a vented box's curve"), std::string::npos) << One.Err;
}
