// tarvik-cli measure with a kept calibration on the virtual bench: a file
// that is not the meter's is refused with status 5 and left as it is, an
// entry whose values the meter cannot have written is not used (a fresh
// calibration is made), and the bench's options tell entries apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "uCalibrationStore.h"
#include "uCliMeasureRun.h"
#include "uGeneralFormat.h"
#include "uMeasurementStimulus.h"
#include "uReadBins.h"
#include "uStimulus.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& Path) {
    std::ostringstream Text;
    Text << std::ifstream(Path, std::ios::binary).rdbuf();
    return Text.str();
}

// Text without its checksum lines.
std::string WithoutChecksum(std::string Text) {
    for (std::size_t At; (At = Text.find("# Checksum")) != std::string::npos;)
        Text.erase(At, Text.find('\n', At) + 1 - At);
    return Text;
}

// The first inductance read ("Ls=" or "Lp="), in henries.
double FirstInductance(const std::string& Out) {
    const std::size_t At = std::min(Out.find("Ls= "), Out.find("Lp= "));
    if (At == std::string::npos) return 0;
    std::istringstream Value(Out.substr(At + 4));
    double Number = 0;
    std::string Unit;
    Value >> Number >> Unit;
    return Unit == "mH" ? Number * 1e-3 : Unit == "µH" ? Number * 1e-6 : Number;
}

class KeptCalibration : public ::testing::Test {
  protected:
    KeptCalibration()
        : Folder(fs::temp_directory_path() /
                 ("tarvik-kept-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    ~KeptCalibration() override { fs::remove_all(Folder); }

    // One second of 1 mH on the realistic bench, its calibration kept in File.
    TMeasured Measure(const fs::path& File, const std::function<void(TMeasureOptions&)>& Change = {}) const {
        TMeasureOptions Options = OnTheBench();
        Options.Seconds = 1;
        Options.CalibrationFile = File.string();
        if (Change) Change(Options);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        return MeasureOn(Cards, Options);
    }

    fs::path Folder;
};

constexpr const char* Kept = "Calibration of ";  // the line of a kept calibration applied
constexpr const char* DamagedEntry =
    "The kept calibration for Virtual bench (simulated) -> Virtual bench (simulated), 48000 Hz, 16 bits, "
    "10 \u03A9, bench realistic is damaged (line ";

TEST_F(KeptCalibration, ADoctoredEntryIsNotUsedAndAFreshCalibrationIsMade) {
    const fs::path File = Folder / "calibrations.ini";
    ASSERT_EQ(Measure(File).Status, ExitDone);
    const std::string Good = ReadAll(File);
    const TMeasured Again = Measure(File);
    ASSERT_NE(Again.Err.find(Kept), std::string::npos) << "the entry is kept and used: " << Again.Err;

    const auto Replaced = [&Good](const std::string& Start, const std::string& Line) {
        std::string Text = Good;
        const std::size_t At = Text.find("\n" + Start) + 1;
        EXPECT_NE(At, 0u) << Start;
        return Text.replace(At, Text.find('\n', At) - At, Line);
    };
    const std::uint32_t Block = MeasurementBlockLength(TEstimatorMode::Precise, 48000);
    const std::vector<std::size_t> Bins = MeasurementReadBins(48000, Block);
    const std::string FirstTone = FloatToGeneral(BinFrequency(Bins[0], Block, 48000), 18);
    std::string NoTones = Good;
    for (std::size_t At; (At = NoTones.find("\nTone ")) != std::string::npos;)
        NoTones.erase(At + 1, NoTones.find('\n', At + 1) - At);
    const std::string ToneCount = "Tones=" + std::to_string(Bins.size());
    NoTones.replace(NoTones.find(ToneCount), ToneCount.size(), "Tones=0");
    const struct {
        const char* Name;
        std::string Text;
        const char* Says;
    } Cases[] = {
        {"right gain -1", Replaced("Channel 2 step 0 offset gain=", "Channel 2 step 0 offset gain=0 -1"),
         "the checksum does not match the entry"},
        {"right gain 0", Replaced("Channel 2 step 0 offset gain=", "Channel 2 step 0 offset gain=0 0"),
         "the checksum does not match the entry"},
        {"gain 1e308", Replaced("Channel 1 step 0 offset gain=", "Channel 1 step 0 offset gain=0 1e308"),
         "the checksum does not match the entry"},
        {"offset 1e300", Replaced("Channel 1 step 0 offset gain=", "Channel 1 step 0 offset gain=1e300 1"),
         "the checksum does not match the entry"},
        {"load value changed", Replaced("Load value=", "Load value=50"),
         "the checksum does not match the entry"},
        {"no tones", NoTones, "the checksum does not match the entry"},
        {"a tone moved", Replaced("Tone 1=" + FirstTone, "Tone 1=50 1 0"),
         "the checksum does not match the entry"},
        // Without checksum, as an earlier version wrote it: the values alone.
        {"earlier version, right gain -1",
         WithoutChecksum(Replaced("Channel 2 step 0 offset gain=", "Channel 2 step 0 offset gain=0 -1")),
         "the gain -1 is not within 0.1 \u2026 10"},
        {"earlier version, a tone moved", WithoutChecksum(Replaced("Tone 1=" + FirstTone, "Tone 1=50 1 0")),
         "the tones are not those of the measurement at 48000 Hz"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::string& Text = c.Text;
        std::ofstream(File, std::ios::binary | std::ios::trunc) << Text;
        const TMeasured Run = Measure(File);
        EXPECT_EQ(Run.Status, ExitDone) << Run.Err;
        EXPECT_NE(Run.Err.find(DamagedEntry), std::string::npos) << Run.Err;
        EXPECT_NE(Run.Err.find(c.Says), std::string::npos) << Run.Err;
        EXPECT_NE(Run.Err.find("); calibrating."), std::string::npos) << Run.Err;
        EXPECT_EQ(Run.Err.find(Kept), std::string::npos) << "the damaged entry is not applied";
        EXPECT_NEAR(FirstInductance(Run.Out), 1e-3, 5e-6) << Run.Out;
        // The fresh calibration replaced it; the damaged file is kept aside.
        EXPECT_EQ(ReadAll(File.string() + ".unreadable"), Text);
        fs::remove(File.string() + ".unreadable");
        EXPECT_NE(Measure(File).Err.find(Kept), std::string::npos);
    }

    // A file whose lines end in CRLF is the same file.
    std::string Crlf;
    for (const char C : Good) Crlf += C == '\n' ? std::string("\r\n") : std::string(1, C);
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Crlf;
    EXPECT_NE(Measure(File).Err.find(Kept), std::string::npos);
}

// An entry made on the octave table (by an earlier version, whose precise
// reading played it) is read, but not applied to the precise table's tones:
// the run says so in one line and calibrates afresh, and the next run uses
// the new entry.
TEST_F(KeptCalibration, AnEntryOfTheOctaveTableIsRecalibrated) {
    const fs::path File = Folder / "calibrations.ini";
    ASSERT_EQ(Measure(File).Status, ExitDone);
    TCalibrationStore Store(File.string());
    Store.Load();
    ASSERT_EQ(Store.Entries().size(), 1u);
    TCalibration Octave = Store.Entries().front();
    const auto Block = static_cast<std::uint32_t>(MultiSinLength(48000));
    Octave.Tones = {};
    for (const std::size_t Bin : PreciseReadBins(Block)) {
        Octave.Tones.Freq.push_back(BinFrequency(Bin, Block, 48000));
        Octave.Tones.Ratio.push_back({1, 0});
        Octave.Tones.Variance.push_back(1e-10L);
    }
    std::string Error;
    ASSERT_TRUE(Store.Store(Octave, Error)) << Error;

    const TMeasured Old = Measure(File);
    EXPECT_EQ(Old.Status, ExitDone) << Old.Err;
    EXPECT_NE(Old.Err.find("The kept calibration for Virtual bench (simulated) -> Virtual bench (simulated), "
                           "48000 Hz, 16 bits, 10 \u03A9, bench realistic was made on the octave table, not "
                           "on the precise one; calibrating.\n"),
              std::string::npos)
        << Old.Err;
    EXPECT_EQ(Old.Err.find(Kept), std::string::npos) << "the octave entry is not applied";
    EXPECT_EQ(Old.Err.find("damaged"), std::string::npos) << Old.Err;
    EXPECT_NEAR(FirstInductance(Old.Out), 1e-3, 5e-6) << Old.Out;
    EXPECT_NE(Measure(File).Err.find(Kept), std::string::npos);
}

// An entry belongs to the bench's whole set-up: another skew of the inputs
// calibrates afresh and keeps an entry of its own.
TEST_F(KeptCalibration, TheBenchSkewIsPartOfTheSetUp) {
    const fs::path File = Folder / "calibrations.ini";
    const auto Skew = [](double Microseconds) {
        return [Microseconds](TMeasureOptions& Options) { Options.BenchSkew = Microseconds; };
    };
    ASSERT_EQ(Measure(File).Status, ExitDone);
    const TMeasured Skewed = Measure(File, Skew(1000));
    EXPECT_EQ(Skewed.Err.find(Kept), std::string::npos) << Skewed.Err;
    EXPECT_NEAR(FirstInductance(Skewed.Out), 1e-3, 5e-6) << Skewed.Out;
    EXPECT_NE(ReadAll(File).find("Bench=realistic, skew 1000 \u00B5s\n"), std::string::npos);
    EXPECT_NE(Measure(File, Skew(1000)).Err.find(Kept), std::string::npos);
    EXPECT_NE(Measure(File).Err.find(Kept), std::string::npos);
    // The bench's own skew, given, is the bench's own set-up.
    EXPECT_NE(Measure(File, Skew(2)).Err.find(Kept), std::string::npos);
}

// A path that is not a calibration file of the meter is refused before
// anything is measured, at once (a pipe is never waited on), and left as it
// is; so is a path whose folder is missing.
TEST_F(KeptCalibration, APathThatIsNotTheMetersIsRefusedWithStatusFive) {
    const fs::path Path = Folder / "file";
    const struct {
        const char* Name;
        std::function<bool()> Make;
        std::string Says;
    } Cases[] = {
        {"named pipe", [&] { return mkfifo(Path.c_str(), 0644) == 0; },
         "cannot be read (it is a named pipe, not a regular file); it is left as it is."},
        {"device node", [&] { return mknod(Path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "cannot be read (it is a character device, not a regular file); it is left as it is."},
        {"folder", [&] { return fs::create_directory(Path); },
         "cannot be read (it is a folder, not a regular file); it is left as it is."},
        {"a user's notes",
         [&] {
             std::ofstream(Path) << "notes\n";
             return true;
         },
         "is not a calibration file of Tarvik; it is left as it is."},
        {"missing folder", [] { return true; },
         "The folder " + (Path / "missing").string() + " of the calibration file " +
             (Path / "missing" / "c.ini").string() + " does not exist; nothing is kept there."},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Path);
        if (!c.Make()) continue;  // no device node without root
        const auto Type = fs::symlink_status(Path).type();
        const fs::path File = std::string(c.Name) == "missing folder" ? Path / "missing" / "c.ini" : Path;
        const TMeasured Run = Measure(File);
        EXPECT_EQ(Run.Status, ExitFileError);
        EXPECT_NE(Run.Err.find(c.Says), std::string::npos) << Run.Err;
        EXPECT_EQ(FirstInductance(Run.Out), 0) << "nothing is measured";
        EXPECT_EQ(fs::symlink_status(Path).type(), Type);
        EXPECT_FALSE(fs::exists(Path.string() + ".unreadable"));
    }
    EXPECT_FALSE(fs::exists(Path)) << "the missing folder is not made";
}

}  // namespace
