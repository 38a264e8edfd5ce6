/*
 * Checks that settings survive the way to an ini file and back, and that a bad file does no harm.
 * The tests put raw text at Path() with Store, read it through TSettingsFile, whose getters take
 * the value in use as their fallback, and compare the bytes after a Write with Stored. The fixture
 * gives each test an empty folder of its own, so one test's file can't reach another. Most writes
 * start from the shared Example and change the few fields under test. The later tests cover
 * refusals: full disk, oversized file, pipe, read-only file, link and values the program can't
 * use.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "uSettings.h"

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    // The test's name in the folder's name keeps tests apart when they run in separate processes.
    // Removing the folder first clears what an aborted run left behind, which would otherwise
    // upset the tests that expect a missing file or count the files.
    void SetUp() override {
        FFolder = fs::temp_directory_path() /
                  ("tarvik-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    std::string Path() const { return (FFolder / "tarvik.ini").string(); }
    // Replaces the whole file. The unnamed stream is destroyed at the end of the statement, so the
    // text is flushed and the file closed before the caller reads it. Binary mode keeps line
    // endings and NUL bytes as given.
    void Store(const std::string& Text) const { std::ofstream(Path(), std::ios::binary) << Text; }
    // Gives the file's exact bytes. A missing or empty file gives an empty string: inserting
    // nothing only sets the fail bit of Text. A test that must tell the two apart asks fs::exists.
    std::string Stored() const {
        std::ostringstream Text;
        Text << std::ifstream(Path(), std::ios::binary).rdbuf();
        return Text.str();
    }
    // Each case's text stored as Section reads, through Read, as the case says.
    template <typename TCase, std::size_t N, typename TRead>
    void ExpectEachStoredReads(const std::string& Section, const TCase (&Cases)[N], TRead Read) const {
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(Case.Stored);
            Store("[" + Section + "]\n" + Case.Stored);
            // A new TSettingsFile for each case, so nothing an earlier object might hold can reach
            // the result. The type of Case.Read needs an operator==.
            EXPECT_EQ(Read(TSettingsFile(Path())), Case.Read);
        }
    }
    // Counts the entries directly in the folder, subfolders not entered. A default-constructed
    // directory_iterator is the end mark. Tests use the count to show that a failed save left no
    // second file beside tarvik.ini.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()));
    }

    fs::path FFolder;
};

// Ties the two results of a write together: the error text must be empty exactly when the write
// succeeded. The outcome is returned so that the caller can stop with ASSERT_TRUE before it looks
// at a file that was not written.
bool Write(TSettingsFile& Settings, const TSettingsValues& Values) {
    std::string Error;
    const bool Written = Settings.Write(Values, Error);
    EXPECT_EQ(Written, Error.empty()) << Error;
    return Written;
}

// The values a test writes unless it changes them. A field that is nullopt, and the empty
// OutputVolts, add no key to the file; a member given as {} takes its type's defaults, and these
// are written. That is why a new file has a [Sweep] section but no [VirtualBench], [Files],
// [Compensation] or [Output volts].
const TSettingsValues Example{.Output = 0,
                              .SourceOut = 2,
                              .Input = 1,
                              .SourceIn = 0,
                              .IdBits = 1,
                              .IdSampling = 2,
                              .RefResistor = 10,
                              .Swap = false,
                              .RunMode = 1,
                              .Precise = true,
                              .Speed = TReadingSpeed::Slow,
                              .BenchComponent = std::nullopt,
                              .BenchFixture = std::nullopt,
                              .BenchFlaws = std::nullopt,
                              .LastFolder = std::nullopt,
                              .Sweep = {},
                              .Window = {},
                              .LoadValue = std::nullopt,
                              .Reading = {},
                              .Compare = {},
                              .OutputVolts = {}};

TEST_F(SettingsFile, ANewFileHoldsTheNineKeysInOrder) {
    TSettingsFile Settings(Path());
    ASSERT_TRUE(Write(Settings, Example));
    // The whole text is compared, so the order of sections and keys and the blank line between
    // sections are fixed here too. A key added to the writer must be added here. Empty texts such
    // as Nominal and Bins still get their key.
    EXPECT_EQ(Stored(),
              "[Tarvik]\nOutput=0\nSourceOut=2\nInput=1\nSourceIn=0\nIdBits=1\nIdSampling=2\n"
              "Reference resistor=10\nSwap L<->R=0\nRun mode=1\n\n[Estimator]\nPrecise=1\nSpeed=slow\n\n"
              "[Sweep]\nFrom=10\nTo=20000\nDensity=24\nLoudspeaker=0\nParameters=0\n\n"
              "[Window]\nWidth=960\nHeight=640\nMaximized=0\n\n"
              "[Reading]\nTest frequency=1000\nDisplay=auto\nAverage=1\n\n"
              "[Compare]\nNominal=\nTolerance=1\nBins=\nSound=0\n");
}

TEST_F(SettingsFile, AMissingFileReadsTheValuesInUse) {
    const TSettingsFile Settings(Path());
    // Different numbers for neighbouring getters, so that one which returned another's fallback
    // would show.
    EXPECT_EQ(Settings.ReadOutput(3), 3);
    EXPECT_EQ(Settings.ReadSourceOut(4), 4);
    EXPECT_EQ(Settings.ReadInput(5), 5);
    EXPECT_EQ(Settings.ReadSourceIn(6), 6);
    EXPECT_EQ(Settings.ReadRefResistor(4.7).Value, 4.7);
    // A missing key is no fault: the resistor in use counts as usable, unlike a stored text that
    // is refused.
    EXPECT_TRUE(Settings.ReadRefResistor(4.7).Usable);
    EXPECT_TRUE(Settings.ReadSwap(true));
    EXPECT_EQ(Settings.ReadIdBits(1), 1);
    EXPECT_EQ(Settings.ReadIdSampling(2), 2);
    // Reading must not create the file.
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(SettingsFile, StoredValuesWithTheirEdgeCases) {
    // Section and key names differ in case from the written ones on purpose. Each fallback below
    // that should lose differs from the stored value, so a pass can't come from the fallback by
    // chance.
    Store(
        "[tarvik]\noutput=0x1\nSourceOut=3\nINPUT=-2\nSourceIn=-1\nIdBits=7\nIdSampling=4\n"
        "Reference resistor=abc\nSwap L<->R=2\nRun mode=1\n");
    const TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadOutput(0), 1) << "hexadecimal, names without regard to case";
    EXPECT_EQ(Settings.ReadSourceOut(0), 3);
    EXPECT_EQ(Settings.ReadInput(5), 5) << "a negative device index is not passed on";
    EXPECT_EQ(Settings.ReadSourceIn(0), -1) << "the chain decides about source lines";
    EXPECT_EQ(Settings.ReadIdBits(1), 1) << "outside the list: the device's choice stays";
    EXPECT_EQ(Settings.ReadIdSampling(2), 4);
    EXPECT_EQ(Settings.ReadRefResistor(4.7).Value, 4.7) << "not a number: the resistor in use stays";
    EXPECT_FALSE(Settings.ReadRefResistor(4.7).Usable);
    // The refused text is handed back as it stands in the file, so that a message can quote it.
    EXPECT_EQ(Settings.ReadRefResistor(4.7).Text, "abc");
    EXPECT_TRUE(Settings.ReadSwap(false)) << "any non-zero value is true";
}

TEST_F(SettingsFile, UnreadableValuesReadAsTheValuesInUse) {
    // A number has to be the whole value. Reading only the leading digits would turn 1.5 into 1
    // and 4,7 into 4, and the fallbacks 0 and 10 below would not come back.
    Store("[Tarvik]\nOutput=\nSourceOut=1.5\nIdSampling=six\nReference resistor=4,7\nSwap L<->R=yes\n");
    const TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadOutput(2), 2);
    EXPECT_EQ(Settings.ReadSourceOut(0), 0);
    EXPECT_EQ(Settings.ReadIdSampling(3), 3);
    EXPECT_EQ(Settings.ReadRefResistor(10).Value, 10);
    EXPECT_FALSE(Settings.ReadSwap(false));
}

TEST_F(SettingsFile, OtherSectionsKeysAndCommentsSurviveAWrite) {
    // Keys and section are spelled in another case than the writer's, to see whether a write finds
    // them or adds a second set.
    Store(
        "; kept comment\n[Other]\nA=1\n\n[TARVIK]\nExtra=keep\nOUTPUT=5\nReference "
        "Resistor=47\n\n[Last]\nB=2\n");
    TSettingsFile Settings(Path());
    ASSERT_TRUE(Write(Settings, Example));

    const std::string Text = Stored();
    EXPECT_NE(Text.find("; kept comment"), std::string::npos);
    const TIniFile Ini(Path());
    EXPECT_EQ(Ini.ReadString("Other", "A"), "1");
    EXPECT_EQ(Ini.ReadString("Last", "B"), "2");
    EXPECT_EQ(Ini.ReadString("Tarvik", "Extra"), "keep");
    // The fallbacks -1 and 0 are neither written nor stored, so 0 and 10 must come from the file.
    EXPECT_EQ(Settings.ReadOutput(-1), 0);
    EXPECT_EQ(Settings.ReadRefResistor(0).Value, 10);
    // The existing section and keys were written in place, not added again.
    EXPECT_EQ(Text.find("[Tarvik]"), std::string::npos);
    // find is case-sensitive: OUTPUT=0 does not match, a second key in the writer's own spelling
    // would.
    EXPECT_EQ(Text.find("Output="), std::string::npos);
    EXPECT_NE(Text.find("OUTPUT=0"), std::string::npos);
}

TEST_F(SettingsFile, ARealKeepsFifteenDigitsAndTheDecimalPoint) {
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    // 4.7 has no exact binary form. With 17 digits it would be written as 4.7000000000000002; 15
    // digits give back the number the user typed.
    Values.RefResistor = 4.7;
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("Reference resistor=4.7\n"), std::string::npos);
    Values.RefResistor = 1.0 / 3;
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("Reference resistor=0.333333333333333\n"), std::string::npos);
    // Compared with the shortened number, not with 1.0 / 3: cutting to 15 digits moves the value
    // by about 3e-16, some 6 units in the last place, and EXPECT_DOUBLE_EQ allows 4.
    EXPECT_DOUBLE_EQ(Settings.ReadRefResistor(0).Value, 0.333333333333333);
}

TEST_F(SettingsFile, TheBenchComponentHasASectionOfItsOwn) {
    TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadBenchComponent("1mH"), "1mH");
    TSettingsValues Values = Example;
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_EQ(Stored().find("VirtualBench"), std::string::npos) << "no bench, no section";
    Values.BenchComponent = "1kohm||100nF";
    ASSERT_TRUE(Write(Settings, Values));
    const std::string Text = Stored();
    EXPECT_LT(Text.find("Run mode=1\n"), Text.find("[VirtualBench]\nComponent=1kohm||100nF\n"));
    EXPECT_EQ(Settings.ReadBenchComponent("1mH"), "1kohm||100nF");

    // The file is replaced behind the back of Settings, and the same object has to see the new
    // text. A read therefore has to go to the file and not to values remembered from the last
    // Write.
    Store("[virtualbench]\ncomponent=\n");
    EXPECT_EQ(Settings.ReadBenchComponent("1mH"), "1mH") << "an empty value reads as the component in use";

    // The file now has the section but no Fixture key, so the switch in use comes back.
    EXPECT_TRUE(Settings.ReadBenchFixture(true));
    Values.BenchFixture = true;
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("Fixture=1\n"), std::string::npos);
    // The fallback is the opposite of what is stored, so true can only come from the file.
    EXPECT_TRUE(Settings.ReadBenchFixture(false));
    Store("[VirtualBench]\nFixture=yes please\n");
    EXPECT_FALSE(Settings.ReadBenchFixture(false)) << "an unreadable value reads as the switch in use";
}

TEST_F(SettingsFile, TheBenchsSignalFlawsAreKeptAsTheOptionsGiveThem) {
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    // Level and frequency of the hum share one key, as in -35@60. The distortion that is off is
    // written as an empty key, which keeps "off" apart from "not stored".
    Values.BenchFlaws =
        TBenchFlaws{.HumDbfs = -35, .HumHz = 60, .ClockPpm = 100, .DistortionDbc = std::nullopt};
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("[VirtualBench]\nHum=-35@60\nClock ppm=100\nDistortion dBc=\n"),
              std::string::npos)
        << Stored();
    EXPECT_EQ(Settings.ReadBenchFlaws({}), *Values.BenchFlaws);

    // All flaws are set here, so that a flaw switched off by an empty key differs from one that
    // falls back. "Hum=" alone gives no hum level but leaves -20 ppm and -70 dBc as they are.
    const TBenchFlaws InUse{.HumDbfs = -50, .HumHz = 50, .ClockPpm = -20, .DistortionDbc = -70};
    const struct {
        const char* Stored;
        TBenchFlaws Read;
    } Cases[] = {
        {"", InUse},  // missing keys: the flaws in use
        {"Hum=-40\nClock ppm=\nDistortion dBc=-90\n",
         {.HumDbfs = -40, .HumHz = 50, .ClockPpm = std::nullopt, .DistortionDbc = -90}},
        {"Hum=\n", {.HumDbfs = std::nullopt, .HumHz = 50, .ClockPpm = -20, .DistortionDbc = -70}},
        // Outside the options' limits or unreadable: the flaw in use.
        {"Hum=5@50\nClock ppm=5000\nDistortion dBc=-10\n", InUse},
        {"Hum=-35@abc\nClock ppm=fast\nDistortion dBc=nan\n", InUse},
    };
    // The hum key is taken or refused as a whole: in -35@abc the level alone would be fine, yet
    // -50 at 50 Hz stays. A level without a frequency, as in -40, is taken and reads as 50 Hz.
    for (const auto& Case : Cases) {
        Store(std::string("[VirtualBench]\n") + Case.Stored);
        EXPECT_EQ(TSettingsFile(Path()).ReadBenchFlaws(InUse), Case.Read) << Case.Stored;
    }
}

TEST_F(SettingsFile, TheLastFolderHasASectionOfItsOwn) {
    TSettingsFile Settings(Path());
    // This getter takes no fallback: without a stored folder it gives an empty text.
    EXPECT_EQ(Settings.ReadLastFolder(), "");
    TSettingsValues Values = Example;
    // The folder's name has a space in it. The value runs to the end of the line and is written
    // without quotes.
    Values.LastFolder = "/home/user/Messungen 2";
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("[Files]\nLast folder=/home/user/Messungen 2\n"), std::string::npos);
    EXPECT_EQ(Settings.ReadLastFolder(), "/home/user/Messungen 2");
}

TEST_F(SettingsFile, TheSweepFieldsHaveASectionOfTheirOwn) {
    TSettingsFile Settings(Path());
    const TSweepFields Default;
    TSettingsValues Values = Example;
    // These fields differ from the defaults that a new file shows, so a key that was not read back
    // would be noticed.
    Values.Sweep = {.From = 15.5, .To = 2500, .Density = 48, .Loudspeaker = true, .Parameters = 1};
    ASSERT_TRUE(Write(Settings, Values));
    const TSweepFields Read = Settings.ReadSweep(Default);
    EXPECT_EQ(Read.From, 15.5);
    EXPECT_EQ(Read.To, 2500);
    EXPECT_EQ(Read.Density, 48);
    EXPECT_TRUE(Read.Loudspeaker);
    EXPECT_EQ(Read.Parameters, 1);
    // Each unreadable key reads as the default, the others as stored.
    Store("[Sweep]\nFrom=-3\nTo=lots\nDensity=6\nLoudspeaker=1\nParameters=2\n");
    const TSweepFields Bad = Settings.ReadSweep(Default);
    EXPECT_EQ(Bad.From, Default.From);
    EXPECT_EQ(Bad.To, Default.To);
    EXPECT_EQ(Bad.Density, Default.Density);
    EXPECT_TRUE(Bad.Loudspeaker);
    EXPECT_EQ(Bad.Parameters, Default.Parameters);
    // Parameters is stored as a number; a word in its place falls back.
    Store("[Sweep]\nParameters=vented\n");
    EXPECT_EQ(Settings.ReadSweep(Default).Parameters, Default.Parameters);
}

TEST_F(SettingsFile, TheSpeedIsKeptWithTheEstimator) {
    struct TCase {
        const char* Stored;  // nullptr: no key
        TReadingSpeed Read;
    };
    // The value must match the written word exactly: "Fast" is refused although names of keys are
    // matched without regard to case, and so is a number. Medium is the fallback, so the rows for
    // fast and slow are the ones that prove a word was read.
    const TCase Cases[] = {
        {"fast", TReadingSpeed::Fast},    {"medium", TReadingSpeed::Medium}, {"slow", TReadingSpeed::Slow},
        {nullptr, TReadingSpeed::Medium}, {"", TReadingSpeed::Medium},       {"Fast", TReadingSpeed::Medium},
        {"2", TReadingSpeed::Medium},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Stored ? Case.Stored : "no key");
        // The row with nullptr stores an empty file, so section and key are both missing there.
        Store(Case.Stored ? std::string("[Estimator]\nPrecise=1\nSpeed=") + Case.Stored + "\n" : "");
        EXPECT_EQ(TSettingsFile(Path()).ReadSpeed(TReadingSpeed::Medium), Case.Read);
    }
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    Values.Speed = TReadingSpeed::Fast;
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("[Estimator]\nPrecise=1\nSpeed=fast\n"), std::string::npos) << Stored();
    EXPECT_EQ(Settings.ReadSpeed(TReadingSpeed::Slow), TReadingSpeed::Fast);
}

// The test frequency, the display pair and the averaging come back as
// written; a stored value that is no frequency, no choice or out of 1 … 100
// reads as the value in use, each key on its own.
TEST_F(SettingsFile, TheReadingChoicesHaveASectionOfTheirOwn) {
    const TReadingChoices InUse{.Frequency = 120, .Display = TDisplayChoice::CsD, .Average = 2};
    struct TCase {
        const char* Stored;
        TReadingChoices Read;
    };
    // The average is tried on both sides of its limits: 1 and 100 are taken, 0 and 101 are not.
    // The frequency is a bare number in hertz, so "1 kHz" falls back to 120 while r-x next to it
    // is taken.
    const TCase Cases[] = {
        {"Test frequency=10000\nDisplay=z-theta\nAverage=100\n", {10000, TDisplayChoice::ZTheta, 100}},
        {"Test frequency=2500.5\nDisplay=auto\nAverage=1\n", {2500.5, TDisplayChoice::Auto, 1}},
        {"Test frequency=0\nDisplay=Ls-Q\nAverage=101\n", InUse},
        {"Test frequency=-1\nDisplay=\nAverage=0\n", InUse},
        {"Test frequency=1 kHz\nDisplay=r-x\nAverage=x\n", {120, TDisplayChoice::RX, 2}},
        {"", InUse},
    };
    ExpectEachStoredReads("Reading", Cases,
                          [&InUse](const TSettingsFile& File) { return File.ReadReadingChoices(InUse); });
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    Values.Reading = {.Frequency = 100, .Display = TDisplayChoice::CpRp, .Average = 7};
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("[Reading]\nTest frequency=100\nDisplay=cp-rp\nAverage=7\n"), std::string::npos)
        << Stored();
    // The fallback is a new TReadingChoices, which a new file shows as 1000, auto and 1. None of
    // these equals what was written, so equality means that all three keys were read.
    EXPECT_EQ(Settings.ReadReadingChoices({}), Values.Reading);
}

// The comparison's fields come back as written; a nominal, tolerance or
// list of bands the panel would refuse reads as the field in use, each key on
// its own, and an empty one as empty.
TEST_F(SettingsFile, TheComparisonFieldsHaveASectionOfTheirOwn) {
    const TCompareFields InUse{.Nominal = "1mH", .Tolerance = "5", .Bins = "5,10", .Sound = true};
    struct TCase {
        const char* Stored;
        TCompareFields Read;
    };
    // The fields are kept as text, not as parsed numbers: "1, 2,5" comes back with its space. A
    // nominal needs a unit and a value above zero, so 4.7u and 0ohm fall back. Bands must rise and
    // have no gap, so 2,1 and 1,,5 do too. A missing Sound, as in the fourth row, leaves the sound
    // in use.
    const TCase Cases[] = {
        {"Nominal=4.7uF\nTolerance=0.5\nBins=1, 2,5\nSound=0\n", {"4.7uF", "0.5", "1, 2,5", false}},
        {"Nominal=\nTolerance=\nBins=\nSound=1\n", {"", "", "", true}},
        {"Nominal=4.7u\nTolerance=101\nBins=2,1\nSound=x\n", InUse},
        {"Nominal=0ohm\nTolerance=0\nBins=1,,5\n", InUse},
        {"Nominal=2.2 k\u03a9\nTolerance=one\nBins=150\n", {"2.2 k\u03a9", "5", "5,10", true}},
        {"", InUse},
    };
    ExpectEachStoredReads("Compare", Cases,
                          [&InUse](const TSettingsFile& File) { return File.ReadCompareFields(InUse); });
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    // The empty tolerance has to come back empty and not as the 1 that a new TCompareFields holds:
    // a field the user cleared stays cleared.
    Values.Compare = {.Nominal = "47ohm", .Tolerance = "", .Bins = "1,2,5", .Sound = true};
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("[Compare]\nNominal=47ohm\nTolerance=\nBins=1,2,5\nSound=1\n"), std::string::npos)
        << Stored();
    EXPECT_EQ(Settings.ReadCompareFields({}), Values.Compare);
}

// The window's geometry and the load value come back as written; what is no
// size or no resistance reads as the value in use, each key on its own.
TEST_F(SettingsFile, TheWindowAndTheLoadValueHaveSectionsOfTheirOwn) {
    TSettingsFile Settings(Path());
    const TWindowGeometry Default;
    TSettingsValues Values = Example;
    Values.Window = {.Width = 1920, .Height = 1200, .Maximized = true};
    Values.LoadValue = 1000;
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("[Window]\nWidth=1920\nHeight=1200\nMaximized=1\n"), std::string::npos)
        << Stored();
    EXPECT_NE(Stored().find("[Compensation]\nLoad value=1000\n"), std::string::npos) << Stored();
    EXPECT_EQ(Settings.ReadWindow(Default), Values.Window);
    EXPECT_EQ(Settings.ReadLoadValue(10), 1000);

    struct TCase {
        const char* Stored;
        TWindowGeometry Window;
        double LoadValue;
    };
    // Width and height are judged apart: a width of 100001 falls back to 960 while the 700 beside
    // it is taken. The load value follows the resistor's pattern, with zero, a negative number,
    // nan and a number too large for a double all giving the 10 in use.
    const TCase Cases[] = {
        {"[Window]\nWidth=0\nHeight=-5\nMaximized=maybe\n[Compensation]\nLoad value=0\n", Default, 10},
        {"[Window]\nWidth=100001\nHeight=700\n[Compensation]\nLoad value=-47\n", {960, 700, false}, 10},
        {"[Window]\nWidth=x\n[Compensation]\nLoad value=1e400\n", Default, 10},
        {"[Compensation]\nLoad value=nan\n", Default, 10},
        {"[Compensation]\nLoad value=4.7\n", Default, 4.7},
    };
    for (const TCase& Case : Cases) {
        // Settings wrote 1920 by 1200 and 1000 ohm above and now reads each case's text from the
        // file, not those values.
        Store(Case.Stored);
        EXPECT_EQ(Settings.ReadWindow(Default), Case.Window) << Case.Stored;
        EXPECT_EQ(Settings.ReadLoadValue(10), Case.LoadValue) << Case.Stored;
    }
    // A field that reads as no resistance leaves the key out.
    Store("");
    ASSERT_TRUE(Write(Settings, Example));
    EXPECT_EQ(Stored().find("Load value"), std::string::npos) << Stored();
}

// Each output device keeps its own full-scale volts: a write of one leaves
// the others' as they were.
TEST_F(SettingsFile, TheOutputVoltsAreKeptPerOutputDevice) {
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    // The device's name is the key. Colons, commas and brackets in it are kept.
    Values.OutputVolts = {{"HDA Intel PCH: ALC3246 Analog (hw:0,0)", 1.23}};
    ASSERT_TRUE(Write(Settings, Values));
    // An '=' would end the key too early, so it is stored as '_'. The reader has to change the
    // name in the same way, or the lookup by the device's real name below would find nothing.
    // OutputVolts holds only this one device; the first one's line has to stay without being given
    // again.
    Values.OutputVolts = {{"USB Audio = line out", 0.775}};
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(
        Stored().find(
            "[Output volts]\nHDA Intel PCH: ALC3246 Analog (hw:0,0)=1.23\nUSB Audio _ line out=0.775\n"),
        std::string::npos)
        << Stored();
    EXPECT_EQ(Settings.ReadOutputVolts("HDA Intel PCH: ALC3246 Analog (hw:0,0)"), 1.23);
    EXPECT_EQ(Settings.ReadOutputVolts("USB Audio = line out"), 0.775);
    EXPECT_EQ(Settings.ReadOutputVolts("Another card"), std::nullopt);
    // Unknown volts write nothing; what is kept stays.
    ASSERT_TRUE(Write(Settings, Example));
    EXPECT_EQ(Settings.ReadOutputVolts("USB Audio = line out"), 0.775);
    // Volts the user emptied are written empty: no longer known.
    Values.OutputVolts = {{"USB Audio = line out", std::nullopt}};
    ASSERT_TRUE(Write(Settings, Values));
    EXPECT_NE(Stored().find("\nUSB Audio _ line out=\n"), std::string::npos) << Stored();
    EXPECT_EQ(Settings.ReadOutputVolts("USB Audio = line out"), std::nullopt);
    EXPECT_EQ(Settings.ReadOutputVolts("HDA Intel PCH: ALC3246 Analog (hw:0,0)"), 1.23);
    // Full-scale volts must be a number above zero; anything else reads as not known, just as a
    // missing key does. Inside the loop the name Stored is the case's text and hides the fixture's
    // function.
    for (const char* Stored :
         {"[Output volts]\nCard=0\n", "[Output volts]\nCard=-1\n", "[Output volts]\nCard=x\n"}) {
        Store(Stored);
        EXPECT_EQ(Settings.ReadOutputVolts("Card"), std::nullopt) << Stored;
    }
}

TEST_F(SettingsFile, AWriteTheFileRefusesFails) {
    // The folder "missing" is never made, and a write does not make it: the system's own reason
    // ends up in the message.
    const std::string InMissing = (FFolder / "missing" / "tarvik.ini").string();
    TSettingsFile InMissingFolder(InMissing);
    std::string Error;
    EXPECT_FALSE(InMissingFolder.Write(Example, Error));
    EXPECT_EQ(Error, "Can not write " + InMissing + ": No such file or directory");

    // A path that exists but cannot be read as a file is not overwritten.
    fs::create_directory(Path());
    TSettingsFile OnAFolder(Path());
    EXPECT_FALSE(OnAFolder.Write(Example, Error));
    EXPECT_EQ(Error, "Can not read " + Path() + ": it is a folder, not a regular file");
    EXPECT_TRUE(fs::is_directory(Path()));
    EXPECT_EQ(OnAFolder.ReadOutput(7), 7);
}

TEST_F(SettingsFile, EveryByteTheMeterDoesNotOwnSurvivesAWrite) {
    using namespace std::string_literals;
    // A comment, a line without '=', CRLF endings, a NUL byte with sections
    // after it and a last line without an ending.
    const std::string Before =
        "; comment\r\nno equals sign here\r\n[Tarvik]\r\nOutput = 7\r\n  odd line\r\n\r\n"
        "[Binary]\r\nData=a\0b\r\n\0\0\n[After NUL]\nKey=kept\nlast line"s;
    // The s suffix on the literal keeps the NUL bytes; a plain literal turned into a std::string
    // would end at the first one and the test would lose its point.
    Store(Before);
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    Values.BenchComponent = "10uF";
    ASSERT_TRUE(Write(Settings, Values));
    // The value after "Output = " changes and the blanks around the '=' stay. New keys go in after
    // the section's last filled line, before its blank line, and take its \r\n. The last line gets
    // the ending it lacked, and the new sections follow after a blank line with \n.
    EXPECT_EQ(Stored(),
              "; comment\r\nno equals sign here\r\n[Tarvik]\r\nOutput = 0\r\n  odd line\r\n"
              "SourceOut=2\r\nInput=1\r\nSourceIn=0\r\nIdBits=1\r\nIdSampling=2\r\nReference resistor=10\r\n"
              "Swap L<->R=0\r\nRun mode=1\r\n\r\n"
              "[Binary]\r\nData=a\0b\r\n\0\0\n[After NUL]\nKey=kept\nlast line\n\n"
              "[Estimator]\nPrecise=1\nSpeed=slow\n\n[VirtualBench]\nComponent=10uF\n\n"
              "[Sweep]\nFrom=10\nTo=20000\nDensity=24\nLoudspeaker=0\nParameters=0\n\n"
              "[Window]\nWidth=960\nHeight=640\nMaximized=0\n\n"
              "[Reading]\nTest frequency=1000\nDisplay=auto\nAverage=1\n\n"
              "[Compare]\nNominal=\nTolerance=1\nBins=\nSound=0\n"s);
    // A reader that stopped at the first NUL byte would miss both the section behind it and the
    // tail of Data.
    EXPECT_EQ(TIniFile(Path()).ReadString("After NUL", "Key"), "kept");
    EXPECT_EQ(TIniFile(Path()).ReadString("Binary", "Data"), "a\0b"s);
    // Found by fuzzing: a line "=value" read as a key without a name, which
    // no write could then set.
    Store("=orphan\n");
    EXPECT_EQ(TIniFile(Path()).ReadString("", ""), std::nullopt);
    // Found by fuzzing: a key added after a last line that ends in '\r' but
    // not '\n' joined that line.
    Store("[Tarvik]\nOther=1\r");
    ASSERT_TRUE(Write(Settings, Example));
    // The lone \r is completed to \r\n before the first new key, so Other keeps its value 1 and
    // Output starts a line of its own.
    EXPECT_TRUE(Stored().starts_with("[Tarvik]\nOther=1\r\nOutput=0\nSourceOut=2\n")) << Stored();
    EXPECT_EQ(TIniFile(Path()).ReadString("Tarvik", "Other"), "1");
    EXPECT_EQ(Settings.ReadOutput(7), 0);
}

// A save on a full disk (here: under a file-size limit) cut the file
// mid-line before it was written in one piece to a temporary file.
TEST_F(SettingsFile, AFailedSaveLeavesTheOldFileWholeAndSaysWhy) {
    std::string Old = "[Other]\n";
    // The old file has to be larger than the limit of 16384 bytes set below, so that a rewrite in
    // full can't fit. [Tarvik] and [Last] stand behind 28000 bytes, in the part a cut would lose.
    for (int i = 0; Old.size() < 28000; ++i) Old += "Key" + std::to_string(i) + "=value\n";
    Old += "[Tarvik]\nOutput=3\n[Last]\nLost=no\n";
    // Must come before the limit is lowered, or this write would fail as well.
    Store(Old);

    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with the error "File too large", which the test can look at.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    rlimit Small = Limit;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without special rights.
    Small.rlim_cur = 16384;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    TSettingsFile Settings(Path());
    std::string Error;
    // The outcome is kept and checked only after limit and signal handler are back: the limit
    // holds for the whole process, including a log file the test program may be writing.
    const bool Written = Settings.Write(Example, Error);
    setrlimit(RLIMIT_FSIZE, &Limit);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_FALSE(Written);
    EXPECT_EQ(Error, "Can not write " + Path() + ": File too large");
    // Equal to the last byte: the old file was neither cut nor partly updated.
    EXPECT_EQ(Stored(), Old);
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file stays behind";
}

TEST_F(SettingsFile, AResistorThatIsNoResistanceIsReportedAndReplaced) {
    // The texts cover each way to fail: sign, zero, too large for a double in either direction,
    // the special words, no number at all, and 1e-400, which is above zero but too small for a
    // double.
    for (const char* Text : {"-10", "0", "1e400", "-1e400", "inf", "nan", "abc", "1e-400"}) {
        Store(std::string("[Tarvik]\nReference resistor=") + Text + "\n");
        // This local hides the fixture's Stored() for the rest of the loop's body.
        const TStoredResistor Stored = TSettingsFile(Path()).ReadRefResistor(10);
        EXPECT_FALSE(Stored.Usable) << Text;
        EXPECT_EQ(Stored.Value, 10) << Text;
        EXPECT_EQ(Stored.Text, Text);
    }
    // The lowest value that is taken, 1 mohm, as the counterpart to the refusals above.
    Store("[Tarvik]\nReference resistor=1e-3\n");
    EXPECT_TRUE(TSettingsFile(Path()).ReadRefResistor(10).Usable);
    EXPECT_EQ(TSettingsFile(Path()).ReadRefResistor(10).Value, 1e-3);
}

TEST_F(SettingsFile, AFileTooLargeForSettingsIsNeitherReadNorRewritten) {
    // 18 bytes of settings and then a comment of MaxIniFileSize bytes, so the file is 18 bytes
    // over the limit. Output=3 stands at the very front: the 0 read below shows that not even the
    // beginning of such a file is used.
    const std::string Huge = "[Tarvik]\nOutput=3\n" + std::string(MaxIniFileSize, ';');
    Store(Huge);
    TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadOutput(0), 0);
    std::string Error;
    EXPECT_FALSE(Settings.Write(Example, Error));
    EXPECT_EQ(Error, "Can not read " + Path() + ": it is larger than 1048576 bytes");
    // Writing on the basis of a file that was not read would lose its content, so the write is
    // refused and the bytes stay.
    EXPECT_EQ(Stored(), Huge);
}

// Only a regular file is the settings file: a pipe (which a read would wait
// on for ever) or a device at its path is neither read nor replaced.
TEST_F(SettingsFile, APipeOrADeviceIsNeitherReadNorReplaced) {
    const struct {
        const char* Name;
        mode_t Type;
        const char* Says;
    } Cases[] = {
        {"named pipe", S_IFIFO, "it is a named pipe, not a regular file"},
        {"device", S_IFCHR, "it is a character device, not a regular file"},
    };
    // ReadOutput and Write are both tried on the same node. For the pipe there is no writer at the
    // other end, so an ordinary open for reading would hang the test instead of failing it.
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        // Clears the node of the case before; mknod fails when the name is taken.
        fs::remove(Path());
        if (mknod(Path().c_str(), c.Type | 0666, makedev(1, 5)) != 0) continue;  // no device without root
        // The type is noted before the write and compared after it, as a save that puts a new file
        // at the path would turn the node into a regular file.
        const auto Type = fs::status(Path()).type();
        TSettingsFile Settings(Path());
        EXPECT_EQ(Settings.ReadOutput(7), 7);
        std::string Error;
        EXPECT_FALSE(Settings.Write(Example, Error));
        EXPECT_EQ(Error, "Can not read " + Path() + ": " + c.Says);
        EXPECT_EQ(fs::status(Path()).type(), Type);
    }
}

// A file the user made read-only is the user's decision: nothing replaces it.
TEST_F(SettingsFile, AReadOnlyFileIsLeftAsItIs) {
    Store("[Tarvik]\nOutput=3\n");
    // A file's own mode does not stop it from being replaced: renaming a new file over it needs
    // write permission in the folder only. The write has to look at the mode itself. For the same
    // reason TearDown can still delete the file.
    chmod(Path().c_str(), 0444);
    TSettingsFile Settings(Path());
    std::string Error;
    EXPECT_FALSE(Settings.Write(Example, Error));
    EXPECT_EQ(Error, "The settings file is read-only; nothing saved.");
    EXPECT_EQ(Stored(), "[Tarvik]\nOutput=3\n");
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A settings file kept elsewhere through a link stays so: the link's
// target is written, and made when the link dangles.
TEST_F(SettingsFile, ALinkIsWrittenThroughDanglingOrNot) {
    for (const bool Dangling : {false, true}) {
        SCOPED_TRACE(Dangling ? "dangling" : "to a file");
        // Both passes start from an empty folder; otherwise the target written in some earlier
        // pass would be there and the link would not dangle.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder / "real");
        const fs::path Target = FFolder / "real" / "tarvik.ini";
        if (!Dangling) std::ofstream(Target) << "[Other]\nKept=1\n";
        // A relative target counts from the folder of the link, not from the working directory, so
        // a writer that follows the link by hand has to join the two.
        fs::create_symlink("real/tarvik.ini", Path());
        TSettingsFile Settings(Path());
        ASSERT_TRUE(Write(Settings, Example));
        // Moving a finished file onto Path() would replace the link itself and leave the target
        // old. The link must still be one, and the new content must be in the target.
        EXPECT_TRUE(fs::is_symlink(Path()));
        ASSERT_TRUE(fs::is_regular_file(Target));
        EXPECT_EQ(Settings.ReadIdBits(0), 1);
        // With a target present its other sections are kept as in a plain file. With a dangling
        // link there was nothing to keep.
        EXPECT_EQ(TIniFile(Target.string()).ReadString("Other", "Kept"),
                  Dangling ? std::nullopt : std::optional<std::string>("1"));
    }
}

// A value the program cannot use is not replaced by the default used in its
// place: it stays as it was, byte for byte, until another value is chosen.
TEST_F(SettingsFile, AnUnusableStoredValueIsKeptAsItWas) {
    const std::string Before =
        "[Tarvik]\nOutput=-4\nSourceOut=1.5\nIdBits=7\nIdSampling=six\nReference resistor=4,7\n"
        "Swap L<->R=yes\n[Estimator]\nSpeed=warp\n[VirtualBench]\nComponent=1mH+\nFixture=on\n"
        "[Sweep]\nFrom=-5\nDensity=100\n";
    Store(Before);
    const TSettingsFile Reader(Path());
    // From here on the test does what a program does between start and save: it reads each setting
    // with its fallback and hands the results back for writing. For IdBits the file says 7, the
    // read gives 1, and 1 is what Write receives.
    TSettingsValues Values = Example;
    Values.Output = Reader.ReadOutput(0);
    Values.SourceOut = Reader.ReadSourceOut(2);
    Values.IdBits = Reader.ReadIdBits(1);
    Values.IdSampling = Reader.ReadIdSampling(2);
    Values.RefResistor = Reader.ReadRefResistor(10).Value;
    Values.Swap = Reader.ReadSwap(false);
    Values.Speed = Reader.ReadSpeed(TReadingSpeed::Slow);
    // This getter does not judge the component: the text comes back although it can't be used,
    // unlike the other values, which fall back in the getter.
    EXPECT_EQ(Reader.ReadBenchComponent("1mH"), "1mH+");
    Values.BenchComponent = "1mH";  // what the bench keeps when it refuses the text
    Values.BenchFixture = Reader.ReadBenchFixture(false);
    Values.Sweep = Reader.ReadSweep({});
    // A second object that has not read anything through its getters, so keeping the old texts
    // can't depend on what Reader might remember.
    TSettingsFile Writer(Path());
    ASSERT_TRUE(Write(Writer, Values));
    const std::string After = Stored();
    // The stored text stays because the value to be written is just the one used in its place.
    // Writing it would destroy what the user typed, a slip such as 4,7 included, without anyone
    // having chosen the new value.
    for (const char* Line : {"Output=-4\n", "SourceOut=1.5\n", "IdBits=7\n", "IdSampling=six\n",
                             "Reference resistor=4,7\n", "Swap L<->R=yes\n", "Speed=warp\n",
                             "Component=1mH+\n", "Fixture=on\n", "From=-5\n", "Density=100\n"})
        EXPECT_NE(After.find(Line), std::string::npos) << Line << After;
    EXPECT_NE(After.find("To=20000\n"), std::string::npos) << "a key that was missing is written";

    // A value chosen since replaces it.
    Values.IdBits = 0;
    Values.BenchComponent = "10uF";
    ASSERT_TRUE(Write(Writer, Values));
    EXPECT_NE(Stored().find("IdBits=0\n"), std::string::npos);
    EXPECT_NE(Stored().find("Component=10uF\n"), std::string::npos);
    // Judged key by key: the sampling was not changed, so its unusable text outlives the second
    // write as well.
    EXPECT_NE(Stored().find("IdSampling=six\n"), std::string::npos);
}

}  // namespace
