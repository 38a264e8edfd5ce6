// tarvik-cli calibrations: the list of the calibrations kept, and --clear.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "uCalibrationStore.h"
#include "uCommands.h"
#include "uReadBins.h"
#include "uStimulus.h"

namespace {

namespace fs = std::filesystem;

// These tests check what the calibrations command prints, the status it returns and what it leaves
// on disk. Each test gets a folder of its own, named after the process and the test, and puts a
// calibration file there through the store or as raw text. Most checks call the command in-process
// through Run, which captures both output streams. One test starts the built program through a
// shell instead, because closed and full outputs need a real process.
class CalibrationsCommand : public ::testing::Test {
  protected:
    CalibrationsCommand()
        : Folder(fs::temp_directory_path() /
                 ("tarvik-calibrations-cmd-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          Path((Folder / "tarvik-calibrations.ini").string()) {
        fs::create_directories(Folder);
    }
    ~CalibrationsCommand() override { fs::remove_all(Folder); }

    // Out and Err are overwritten on each call, so one pair of strings serves several runs in a
    // test. Both captures must be ended before returning, or the next run could not start its own.
    int Run(bool Clear, std::string& Out, std::string& Err) const {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int Status = RunCalibrations(Path, Clear);
        Out = ::testing::internal::GetCapturedStdout();
        Err = ::testing::internal::GetCapturedStderr();
        return Status;
    }

    // Must stay declared before Path: members are initialised in declaration order, and Path is
    // built from Folder.
    fs::path Folder;
    std::string Path;
};

TEST_F(CalibrationsCommand, ListsEachSetUpWithItsAgeAndCompensationAndClears) {
    std::string Out, Err;
    // Nothing has written the file yet: a missing file lists as empty and is no error.
    EXPECT_EQ(Run(false, Out, Err), ExitDone);
    EXPECT_EQ(Out, "Calibration file: " + Path + "\n  (none)\n");

    TCalibrationStore Store(Path);
    TCalibration Bench;
    Bench.Key = {"Virtual bench (simulated)", "Virtual bench (simulated)", 48000, 16, 10,
                 "realistic, fixture"};
    // 7205 seconds ago, five past the two hours, so the listing says "2 h old" and a slow run
    // cannot change that.
    Bench.Made = std::time(nullptr) - 2 * 3600 - 5;
    // The tones of the measurement at 48000 Hz.
    const auto Block = static_cast<std::uint32_t>(MultiSinLength(48000));
    for (const std::size_t Bin : PreciseReadBins(Block)) {
        Bench.Tones.Freq.push_back(BinFrequency(Bin, Block, 48000));
        Bench.Tones.Ratio.push_back({1, 0});
    }
    Bench.SweepTones = {{0.732L, 21600}, {{0.8L, 0.1L}, {1, 0}}, {1e-6L, 1e-9L}};
    // Open, short and input impedance are set but no load, so the listing must join just these
    // three as "open+short+input".
    Bench.Compensation.Open = {{46.875L, {1e8L, -1e8L}, true}};
    Bench.Compensation.Short = {{46.875L, {0.04L, 0}, true}};
    Bench.Compensation.InputImpedance = "10kohm||100pF";
    TCalibration Card;
    // The last field, the bench description, is empty here, so the listed line must end right
    // after the resistor. This entry also has no tones and no compensation, which gives the three
    // "none" texts.
    Card.Key = {"hw:0,0", "hw:1,0", 44100, 16, 1000, ""};
    Card.Made = std::time(nullptr) - 600;
    std::string Error;
    ASSERT_TRUE(Store.Store(Bench, Error)) << Error;
    ASSERT_TRUE(Store.Store(Card, Error)) << Error;

    EXPECT_EQ(Run(false, Out, Err), ExitDone);
    std::istringstream Lines(Out);
    std::string Line;
    std::getline(Lines, Line);
    EXPECT_EQ(Line, "Calibration file: " + Path);
    std::getline(Lines, Line);
    EXPECT_EQ(
        Line,
        "  1  Virtual bench (simulated) -> Virtual bench (simulated), 48000 Hz, 16 bits, 10 \u03A9, bench "
        "realistic, fixture");
    std::getline(Lines, Line);
    // Only the end of the line is compared; whatever precedes the age is left open.
    EXPECT_TRUE(Line.ends_with(
        " (2 h old). Tone calibration: yes. Sweep calibration: yes. Compensation: open+short+input "
        "10kohm||100pF."))
        << Line;
    std::getline(Lines, Line);
    EXPECT_EQ(Line, "  2  hw:0,0 -> hw:1,0, 44100 Hz, 16 bits, 1 k\u03A9");
    std::getline(Lines, Line);
    EXPECT_TRUE(
        Line.ends_with(" (10 min old). Tone calibration: none. Sweep calibration: none. Compensation: none."))
        << Line;

    EXPECT_EQ(Run(true, Out, Err), ExitDone);
    EXPECT_EQ(Out, "Calibrations cleared: " + Path + "\n");
    EXPECT_EQ(Run(false, Out, Err), ExitDone);
    EXPECT_EQ(Out, "Calibration file: " + Path + "\n  (none)\n");
}

TEST_F(CalibrationsCommand, AFileNotUnderstoodIsReportedAndKeptWhenCleared) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads it. The header promises three entries and none follow, hence "0 of its 3".
    std::ofstream(Path) << "[Tarvik calibrations]\nVersion=1\nEntries=3\n";
    std::string Out, Err;
    EXPECT_EQ(Run(false, Out, Err), ExitFileError);
    EXPECT_EQ(Err, "tarvik-cli: The calibration file " + Path +
                       " is damaged (it holds 0 of its 3 entries); it is ignored.\n");
    // Clearing succeeds where listing failed: the file is moved aside under a new name, not
    // deleted.
    EXPECT_EQ(Run(true, Out, Err), ExitDone);
    EXPECT_EQ(Out, "The file not understood was kept as " + Path +
                       ".unreadable.\nCalibrations cleared: " + Path + "\n");
    EXPECT_TRUE(fs::exists(Path + ".unreadable"));
}

// The program lists and clears the file --calibration-file names, and a
// listing that cannot be written is a failure (status 5), not a success.
TEST_F(CalibrationsCommand, TheProgramListsAndClearsTheFileGivenAndChecksItsOutput) {
    TCalibration Card;
    Card.Key = {"hw:0,0", "hw:1,0", 44100, 16, 1000, ""};
    Card.Made = std::time(nullptr);
    std::string Error;
    ASSERT_TRUE(TCalibrationStore(Path).Store(Card, Error)) << Error;
    // The single quotes pass through the double quotes that Status adds and reach bash intact, so
    // a command given to Status must not contain double quotes itself.
    const std::string Program =
        std::string("'") + TARVIK_CLI_PATH + "' calibrations --calibration-file '" + Path + "'";
    const auto Status = [](const std::string& Command) {
        const int Raw = std::system(("bash -c \"" + Command + "\"").c_str());
        // -1 matches no exit status, so a run that did not exit normally fails the comparison.
        return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    };
    const std::string Listing = (Folder / "listing").string();
    EXPECT_EQ(Status(Program + " >'" + Listing + "'"), ExitDone);
    std::ostringstream Text;
    Text << std::ifstream(Listing).rdbuf();
    EXPECT_NE(Text.str().find("  1  hw:0,0 -> hw:1,0, 44100 Hz, 16 bits, 1 k\u03A9\n"), std::string::npos)
        << Text.str();
    // Every write to /dev/full fails with "no space left", while the next command starts with
    // stdout closed altogether.
    EXPECT_EQ(Status(Program + " >/dev/full 2>/dev/null"), ExitFileError);
    EXPECT_EQ(Status(Program + " >&- 2>/dev/null"), ExitFileError);
    EXPECT_EQ(Status(Program + " --clear >/dev/full 2>/dev/null"), ExitFileError);
    // A new store reads the file afresh, which shows that clearing took effect although the status
    // reported a failure.
    TCalibrationStore Cleared(Path);
    Cleared.Load();
    EXPECT_TRUE(Cleared.Entries().empty()) << "the file was cleared, only the message was lost";
}

// An entry that is damaged is listed as such, beside the entries in use.
TEST_F(CalibrationsCommand, ADamagedEntryIsListedAsDamaged) {
    TCalibration Card;
    Card.Key = {"hw:0,0", "hw:1,0", 44100, 16, 1000, ""};
    TCalibration Other = Card;
    // Only the resistor differs, which is enough to make the two keys distinct.
    Other.Key.RefResistor = 10;
    Other.Channels = {{0, {{0, -1}}}};
    std::ofstream(Path) << TCalibrationStore::Format({Card, Other});
    std::string Out, Err;
    // One damaged entry does not fail the listing, unlike a file that is damaged as a whole; it
    // gets a dash in place of a number.
    EXPECT_EQ(Run(false, Out, Err), ExitDone);
    EXPECT_NE(Out.find("  1  hw:0,0 -> hw:1,0, 44100 Hz, 16 bits, 1 k\u03A9\n"), std::string::npos) << Out;
    EXPECT_NE(
        Out.find("  -  hw:0,0 -> hw:1,0, 44100 Hz, 16 bits, 10 \u03A9\n     Damaged (line 34: the gain -1 is "
                 "not within 0.1 \u2026 10): not used.\n"),
        std::string::npos)
        << Out;
}

}  // namespace
