/*
 * Writes calibration entries to a file, reads them back through fresh stores and compares them
 * part by part, so that the file is what links one store to the next. Each fixture test works in a
 * folder of its own, and most broken files are made by editing the text of a good one. Checks that
 * need lost permissions or a size limit run in a forked child, which leaves the test process as it
 * was. The last test uses no file: it checks how the state and age of a calibration are worded.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "uCalibrationStore.h"
#include "uCalibrationText.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A path that cannot be opened gives an empty string and
// no error.
std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Replaces what the file held. The stream closes at the end of the function, so the text is on
// file before a store reads it.
void WriteAll(const fs::path& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Text;
}

TCalibrationKey BenchKey() { return {"Virtual bench", "Virtual bench", 44100, 16, 10, "realistic, fixture"}; }

// An entry with every part filled, its numbers not short in decimal.
TCalibration FullEntry() {
    TCalibration E;
    E.Key = BenchKey();
    E.Made = 1798184400;  // 2026-12-25T07:40:00Z
    // The channels differ in step and in table length, two entries against one, so each length has
    // to be kept by itself.
    E.Channels = {{1, {{1e-4L / 3, 1.0L / 3}, {-2e-5L, 2.000123456789L}}}, {0, {{0, 1}}}};
    E.Tones.Freq = {43.06640625L, 22028.466796875L};
    E.Tones.Ratio = {{0.99971L / 7, -1e-3L}, {1.0003L, 0.0321L}};
    E.Tones.Variance = {1e-9L / 3, 2.5e-10L};
    E.SweepTones.Freq = {0.67291259765625L, 1000.1L / 3, 19845.37L};
    E.SweepTones.Ratio = {{0.82L / 3, 0.19L}, {0.9990001L, -2e-4L / 7}, {0.999L, -0.251L}};
    E.SweepTones.Variance = {3e-7L / 7, 1e-9L, 2e-10L};
    // The second bin is marked not usable and has to come back so, not be dropped.
    E.Compensation.Open = {{43.06640625L, {1e8L / 3, -1.2e8L}, true}, {86.1328125L, {0, 0}, false}};
    E.Compensation.Short = {{43.06640625L, {0.041L, 7.1e-6L}, true}};
    E.Compensation.Load = {{43.06640625L, {10.0123L, -1e-4L}, true}};
    E.Compensation.LoadOhms = 10;
    E.Compensation.InputImpedance = "10kohm||100pF";
    return E;
}

// The tolerance is relative to B: 10.0123 may be off by about 1e-16, and a zero has to come back
// as exactly zero. This is finer than a double resolves, so a long double written or read through
// a double would fail.
void ExpectNear(long double A, long double B) { EXPECT_LE(std::fabs(A - B), 1e-17L * std::fabs(B)) << B; }

void ExpectSameBins(const std::vector<TBinImpedance>& A, const std::vector<TBinImpedance>& B) {
    // ASSERT leaves only this helper, not the calling test. It keeps the loop from indexing past
    // the end of the shorter vector.
    ASSERT_EQ(A.size(), B.size());
    for (std::size_t i = 0; i < A.size(); ++i) {
        ExpectNear(A[i].Freq, B[i].Freq);
        ExpectNear(A[i].Z.Re, B[i].Z.Re);
        ExpectNear(A[i].Z.Im, B[i].Z.Im);
        EXPECT_EQ(A[i].Usable, B[i].Usable);
    }
}

// Variance has a loop of its own because its length need not match Freq. The second loop indexes
// Ratio by the count of Freq, so an entry passed here must hold a ratio for each frequency.
void ExpectSameRatios(const TToneRatios& A, const TToneRatios& B) {
    ASSERT_EQ(A.Freq.size(), B.Freq.size());
    ASSERT_EQ(A.Ratio.size(), B.Ratio.size());
    ASSERT_EQ(A.Variance.size(), B.Variance.size());
    for (std::size_t i = 0; i < A.Variance.size(); ++i) ExpectNear(A.Variance[i], B.Variance[i]);
    for (std::size_t i = 0; i < A.Freq.size(); ++i) {
        ExpectNear(A.Freq[i], B.Freq[i]);
        ExpectNear(A.Ratio[i].Re, B.Ratio[i].Re);
        ExpectNear(A.Ratio[i].Im, B.Ratio[i].Im);
    }
}

// B is the expected entry, as the tolerances are taken from it. The load's ohms are compared
// exactly, which suits values such as 10 that have an exact binary form.
void ExpectSameEntry(const TCalibration& A, const TCalibration& B) {
    EXPECT_EQ(A.Key, B.Key);
    EXPECT_EQ(A.Made, B.Made);
    ASSERT_EQ(A.Channels.size(), B.Channels.size());
    for (std::size_t c = 0; c < A.Channels.size(); ++c) {
        EXPECT_EQ(A.Channels[c].Step, B.Channels[c].Step);
        ASSERT_EQ(A.Channels[c].Entries.size(), B.Channels[c].Entries.size());
        for (std::size_t s = 0; s < A.Channels[c].Entries.size(); ++s) {
            ExpectNear(A.Channels[c].Entries[s].Offset, B.Channels[c].Entries[s].Offset);
            ExpectNear(A.Channels[c].Entries[s].Gain, B.Channels[c].Entries[s].Gain);
        }
    }
    ExpectSameRatios(A.Tones, B.Tones);
    ExpectSameRatios(A.SweepTones, B.SweepTones);
    ExpectSameBins(A.Compensation.Open, B.Compensation.Open);
    ExpectSameBins(A.Compensation.Short, B.Compensation.Short);
    ExpectSameBins(A.Compensation.Load, B.Compensation.Load);
    EXPECT_EQ(A.Compensation.LoadOhms, B.Compensation.LoadOhms);
    EXPECT_EQ(A.Compensation.InputImpedance, B.Compensation.InputImpedance);
}

class CalibrationStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time apart. The
        // folder is cleared first in case an earlier run with the same id left it behind. FPath is
        // only a name here: no file exists until a test writes one.
        FDir = fs::temp_directory_path() / ("tarvik-calibrations-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        FPath = FDir / "tarvik-calibrations.ini";
    }
    void TearDown() override {
        // A test may have taken write permission from the folder, and without it the files inside
        // could not be removed.
        chmod(FDir.c_str(), 0755);
        fs::remove_all(FDir);
    }
    // Counts what lies directly in the folder; the empty braces stand for the end iterator. Tests
    // use it to notice temporary or kept files left beside the calibration file.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(FDir), {}));
    }
    // Stores FullEntry into a fresh file.
    std::string StoredText() {
        TCalibrationStore S(FPath.string());
        std::string Error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string.
        EXPECT_TRUE(S.Store(FullEntry(), Error)) << Error;
        return ReadAll(FPath);
    }
    // Runs Body in a child process (made an unprivileged user when asked, so
    // permissions hold for a root test run too); true when Body returned true.
    static bool InChild(bool Unprivileged, const std::function<bool()>& Body) {
        // The child works on a copy of the memory, so a failed EXPECT inside Body would be lost to
        // the parent. Body therefore reports through its return value, which travels as the exit
        // status.
        const pid_t Child = fork();
        if (Child == 0) {
            if (Unprivileged && geteuid() == 0) {
                const passwd* Nobody = getpwnam("nobody");
                // The group is changed first: once the user is no longer root, setgid would be
                // refused. Status 2 makes InChild return false when the change fails.
                if (Nobody == nullptr || setgid(Nobody->pw_gid) != 0 || setuid(Nobody->pw_uid) != 0) _exit(2);
            }
            // _exit ends the child without returning into the test. Otherwise its copy of the
            // fixture would run TearDown and delete the folder the parent still uses.
            _exit(Body() ? 0 : 1);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        // A child ended by a signal counts as false too.
        return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    }

    fs::path FDir, FPath;
};

TEST_F(CalibrationStore, AStoredEntrySurvivesAndOtherSetUpsFindNothing) {
    TCalibrationStore Writer(FPath.string());
    Writer.Load();
    // A missing file is the normal first run: it has a state of its own but no problem to report.
    EXPECT_EQ(Writer.State(), TCalibrationFileState::Missing);
    EXPECT_EQ(Writer.Problem(), "");
    EXPECT_EQ(Writer.Find(BenchKey()), nullptr);
    std::string Error;
    ASSERT_TRUE(Writer.Store(FullEntry(), Error)) << Error;

    // Another program (or the next run) stores another set-up: both are kept.
    TCalibration Other;
    Other.Key = {"hw:0 out", "hw:1 in", 48000, 16, 1000, ""};
    Other.Made = 1798200000;
    // Second never calls Load, yet both entries are found below. Store has to take in what the
    // file holds at that moment, or it would erase the other program's entry.
    TCalibrationStore Second(FPath.string());
    ASSERT_TRUE(Second.Store(Other, Error)) << Error;

    TCalibrationStore Reader(FPath.string());
    Reader.Load();
    ASSERT_EQ(Reader.State(), TCalibrationFileState::Read);
    ASSERT_EQ(Reader.Entries().size(), 2u);
    ASSERT_NE(Reader.Find(BenchKey()), nullptr);
    ExpectSameEntry(*Reader.Find(BenchKey()), FullEntry());
    ASSERT_NE(Reader.Find(Other.Key), nullptr);
    ExpectSameEntry(*Reader.Find(Other.Key), Other);

    // Each case changes one field of the key, so a match on the remaining fields must not be
    // enough. "realistic" against "realistic, fixture" also shows that a common beginning is no
    // match.
    const struct {
        const char* Name;
        std::function<void(TCalibrationKey&)> Change;
    } Others[] = {
        {"other output", [](TCalibrationKey& K) { K.OutputDevice = "hw:0"; }},
        {"other input", [](TCalibrationKey& K) { K.InputDevice = "hw:0"; }},
        {"other rate", [](TCalibrationKey& K) { K.Sampling = 48000; }},
        {"other bits", [](TCalibrationKey& K) { K.Bits = 8; }},
        {"other resistor", [](TCalibrationKey& K) { K.RefResistor = 100; }},
        {"bench without fixture", [](TCalibrationKey& K) { K.Bench = "realistic"; }},
        {"ideal bench", [](TCalibrationKey& K) { K.Bench = "ideal"; }},
    };
    for (const auto& o : Others) {
        TCalibrationKey K = BenchKey();
        o.Change(K);
        EXPECT_EQ(Reader.Find(K), nullptr) << o.Name;
    }

    // Storing the same set-up again replaces its entry.
    TCalibration Newer = FullEntry();
    Newer.Made += 3600;
    // The emptied compensation has to be read back empty: the new entry replaces the old one whole
    // and is not merged with it.
    Newer.Compensation = {};
    ASSERT_TRUE(Reader.Store(Newer, Error)) << Error;
    // Loading again makes the checks look at the file and not at what the store had in memory.
    Reader.Load();
    ASSERT_EQ(Reader.Entries().size(), 2u);
    ExpectSameEntry(*Reader.Find(BenchKey()), Newer);

    ASSERT_TRUE(Reader.Remove(Other.Key, Error)) << Error;
    Reader.Load();
    EXPECT_EQ(Reader.Entries().size(), 1u);
    ASSERT_TRUE(Reader.Clear(Error)) << Error;
    Reader.Load();
    // Clear leaves a valid file with no entries, so the state is Read and not Missing.
    EXPECT_EQ(Reader.State(), TCalibrationFileState::Read);
    EXPECT_TRUE(Reader.Entries().empty());
    EXPECT_EQ(FilesInFolder(), 1u);  // no temporary and nothing kept
}

// A file of version 1 (the same without the sweep's tones) is read.
TEST_F(CalibrationStore, AFileOfVersionOneIsRead) {
    TCalibration Entry = FullEntry();
    // Version 1 has no place for these tones, so the entry expected back must not have them
    // either.
    Entry.SweepTones = {};
    std::string Text = TCalibrationStore::Format({Entry});
    // Nine is the length of "Version=2". Should the text not be found, replace throws
    // out_of_range, so a changed format cannot slip through unnoticed.
    Text.replace(Text.find("Version=2"), 9, "Version=1");
    WriteAll(FPath, Text);
    TCalibrationStore S(FPath.string());
    S.Load();
    ASSERT_EQ(S.State(), TCalibrationFileState::Read) << S.Problem();
    ASSERT_NE(S.Find(BenchKey()), nullptr);
    ExpectSameEntry(*S.Find(BenchKey()), Entry);
}

TEST_F(CalibrationStore, AFileNotUnderstoodIsReportedNeverAppliedAndKeptBeforeARewrite) {
    const std::string Good = StoredText();
    std::string Version3 = Good;
    Version3.replace(Version3.find("Version=2"), 9, "Version=3");
    // The second sweep tone below the first.
    std::string BadSweepTone = Good;
    const std::size_t SweepTwo = BadSweepTone.find("Sweep tone 2=");
    // The whole line is exchanged up to its newline. 0.5 is below the first sweep tone,
    // 0.67291259765625, so the line is well formed and only the order is wrong.
    BadSweepTone.replace(SweepTwo, BadSweepTone.find('\n', SweepTwo) - SweepTwo, "Sweep tone 2=0.5 1 0 0");
    std::string BadNumber = Good;
    BadNumber.replace(BadNumber.find("Sampling=44100"), 14, "Sampling=44x00");
    std::string Unknown = Good;
    Unknown.insert(Unknown.find("Bits="), "Colour=blue\n");
    std::string Repeated = Good;
    // The added line lies in the same entry as the first Sampling. The value differs, so taking
    // either one silently would be a guess.
    Repeated.insert(Repeated.find("Bits="), "Sampling=48000\n");
    const struct {
        const char* Name;
        // A std::string with a given length, because the binary case has three NUL bytes at its
        // end, where a plain C string would stop.
        std::string Text;
        TCalibrationFileState State;
        const char* Says;
    } Cases[] = {
        {"other version", Version3, TCalibrationFileState::OtherVersion,
         "is of version 3, this program reads versions 1 and 2"},
        {"settings file", "[Tarvik]\nOutput=0\n", TCalibrationFileState::Foreign,
         "is not a calibration file of Tarvik"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         TCalibrationFileState::Foreign, "is not a calibration"},
        {"empty", "", TCalibrationFileState::Foreign, "is not a calibration"},
        {"bad number", BadNumber, TCalibrationFileState::Damaged,
         "is damaged (line 9: \"44x00\" is not a whole number"},
        {"unknown key", Unknown, TCalibrationFileState::Damaged, "\"Colour\" is not understood"},
        {"repeated key", Repeated, TCalibrationFileState::Damaged, "repeats \"Sampling\""},
        {"sweep tones not rising", BadSweepTone, TCalibrationFileState::Damaged,
         "\"Sweep tone 2\" is not a tone above the one before"},
        {"garbage line", Good + "garbage\n", TCalibrationFileState::Damaged, "is not understood"},
        {"entry missing", Good.substr(0, Good.find("\n[Entry 1]") + 1), TCalibrationFileState::Damaged,
         "holds 0 of its 1 entries"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        // Also removes the file kept by the case before. Otherwise the name ending in
        // ".unreadable" would be taken and the next kept file would get a numbered one.
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        WriteAll(FPath, c.Text);
        TCalibrationStore S(FPath.string());
        S.Load();
        EXPECT_EQ(S.State(), c.State);
        EXPECT_TRUE(S.Entries().empty());
        EXPECT_EQ(S.Find(BenchKey()), nullptr);
        // The message has to name the file, give the reason and say what follows from it.
        EXPECT_NE(S.Problem().find(FPath.string()), std::string::npos) << S.Problem();
        EXPECT_NE(S.Problem().find(c.Says), std::string::npos) << S.Problem();
        EXPECT_TRUE(S.Problem().ends_with("; it is ignored.")) << S.Problem();
        EXPECT_EQ(ReadAll(FPath), c.Text);  // reading never touches it

        std::string Error;
        // Storing over a file not understood succeeds, but the old bytes have to remain under
        // KeptPath.
        ASSERT_TRUE(S.Store(FullEntry(), Error)) << Error;
        EXPECT_EQ(S.KeptPath(), FPath.string() + ".unreadable");
        EXPECT_EQ(ReadAll(S.KeptPath()), c.Text);
        TCalibrationStore Reader(FPath.string());
        Reader.Load();
        EXPECT_EQ(Reader.State(), TCalibrationFileState::Read);
        EXPECT_EQ(Reader.Entries().size(), 1u);
    }
    // A second file not understood does not replace the first one kept.
    WriteAll(FPath, "junk\n");
    // The last case of the loop left its ".unreadable" file in place, so this one gets "-2". Store
    // is called without Load and has to judge the file itself.
    TCalibrationStore S(FPath.string());
    std::string Error;
    ASSERT_TRUE(S.Store(FullEntry(), Error)) << Error;
    EXPECT_EQ(S.KeptPath(), FPath.string() + ".unreadable-2");
    EXPECT_EQ(ReadAll(FPath.string() + ".unreadable-2"), "junk\n");
}

TEST_F(CalibrationStore, EveryTruncationIsDamageAndNothingOfItIsApplied) {
    const std::string Good = StoredText();
    // The last round drops just the final character, and even that has to be noticed.
    for (std::size_t Length = 0; Length < Good.size(); ++Length) {
        WriteAll(FPath, Good.substr(0, Length));
        TCalibrationStore S(FPath.string());
        S.Load();
        // Only Read is ruled out, since the state depends on the cut: an empty file is Foreign,
        // one cut before its entry is Damaged.
        ASSERT_NE(S.State(), TCalibrationFileState::Read) << Length;
        ASSERT_TRUE(S.Entries().empty()) << Length;
    }
}

TEST_F(CalibrationStore, AFileThatCannotBeReadIsReportedAndKept) {
    fs::create_directories(FPath / "inside");  // a folder where the file belongs
    TCalibrationStore S(FPath.string());
    S.Load();
    EXPECT_EQ(S.State(), TCalibrationFileState::Unreadable);
    EXPECT_NE(S.Problem().find("cannot be read"), std::string::npos) << S.Problem();
    std::string Error;
    ASSERT_TRUE(S.Store(FullEntry(), Error)) << Error;
    // The folder was moved aside with its contents, and the new file took its name.
    EXPECT_TRUE(fs::is_directory(FPath.string() + ".unreadable/inside"));

    // A file without read permission (for a user other than root).
    const std::string Text = ReadAll(FPath);
    chmod(FPath.c_str(), 0200);
    // Opens the folder to other users, so that the refusal comes from the mode of the file and not
    // from the folder.
    chmod(FDir.c_str(), 0777);
    const fs::path Path = FPath;
    EXPECT_TRUE(InChild(true, [&Path] {
        TCalibrationStore Child(Path.string());
        Child.Load();
        return Child.State() == TCalibrationFileState::Unreadable &&
               Child.Problem().find("Permission denied") != std::string::npos;
    }));
    EXPECT_EQ(ReadAll(FPath), Text);
}

TEST_F(CalibrationStore, AReadOnlyFolderOrAFullDiskLeavesTheOldFileWhole) {
    const std::string Old = StoredText();
    TCalibration Bigger = FullEntry();
    Bigger.Key.Sampling = 96000;
    // 5000 bins take the text well past 64 KiB: 65536 bytes would leave only 13 for each bin. The
    // changed rate above makes this a second entry, not a replacement.
    Bigger.Compensation.Open.assign(5000, {1000, {1e6L / 3, -1e5L / 7}, true});
    const fs::path Path = FPath;

    // Without write permission on the folder no file can be created or renamed in it. Root is not
    // held by these bits, hence the unprivileged child.
    chmod(FDir.c_str(), 0555);
    EXPECT_TRUE(InChild(true, [&] {
        TCalibrationStore S(Path.string());
        std::string Error;
        return !S.Store(Bigger, Error) && Error.find("Permission denied") != std::string::npos;
    }));
    chmod(FDir.c_str(), 0755);
    EXPECT_EQ(ReadAll(FPath), Old);

    EXPECT_TRUE(InChild(false, [&] {
        struct rlimit Limit {
            64 * 1024, 64 * 1024
        };
        // Stands in for a full disk: a write past 64 KiB fails. The hard limit is lowered too,
        // which an ordinary process cannot undo, so this belongs in the child.
        setrlimit(RLIMIT_FSIZE, &Limit);
        // The signal sent at the limit would end the process by default. Ignored, it lets the
        // write return the error "File too large", which Store has to report.
        signal(SIGXFSZ, SIG_IGN);
        TCalibrationStore S(Path.string());
        std::string Error;
        return !S.Store(Bigger, Error) && Error.find("File too large") != std::string::npos;
    }));
    EXPECT_EQ(ReadAll(FPath), Old);
    // The half-written temporary file must be gone too.
    EXPECT_EQ(FilesInFolder(), 1u);

    // A file not understood, kept aside for the write, is put back when the
    // write fails.
    WriteAll(FPath, "junk\n");
    EXPECT_TRUE(InChild(false, [&] {
        struct rlimit Limit {
            1024, 1024
        };
        setrlimit(RLIMIT_FSIZE, &Limit);
        signal(SIGXFSZ, SIG_IGN);
        TCalibrationStore S(Path.string());
        std::string Error;
        // KeptPath has to be empty again, as nothing stays aside once the file is back under its
        // own name.
        return !S.Store(Bigger, Error) && S.KeptPath().empty();
    }));
    EXPECT_EQ(ReadAll(FPath), "junk\n");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST(CalibrationText, StateAndAge) {
    const char* OldTz = getenv("TZ");
    // Copied at once, because setenv may invalidate the text getenv points to. Later OldTz is only
    // compared with null.
    const std::string Saved = OldTz != nullptr ? OldTz : "";
    // The state text shows local time, so a fixed zone makes the expected hours the same on each
    // machine. tzset makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    TCalibration E;
    E.Made = 1798227600;  // 2026-12-25T19:40:00Z
    const struct {
        // Seconds from the calibration to the moment of asking. Ages are rounded down: 172799 s is
        // still 47 h, and 172800 s is 2 days. A clock set back by 600 s gives 0 min, not a
        // negative age.
        long long Later;
        const char* Text;
    } Cases[] = {
        {0, "Calibration of 2026-12-25 19:40 (0 min old)."},
        {-600, "Calibration of 2026-12-25 19:40 (0 min old)."},
        {59 * 60 + 59, "Calibration of 2026-12-25 19:40 (59 min old)."},
        {2 * 3600 + 10, "Calibration of 2026-12-25 19:40 (2 h old)."},
        {47 * 3600 + 3599, "Calibration of 2026-12-25 19:40 (47 h old)."},
        {48 * 3600, "Calibration of 2026-12-25 19:40 (2 days old)."},
        {40 * 86400, "Calibration of 2026-12-25 19:40 (40 days old)."},
    };
    for (const auto& c : Cases) EXPECT_EQ(CalibrationStateText(&E, E.Made + c.Later), c.Text);
    EXPECT_EQ(CalibrationStateText(nullptr, E.Made), "Not calibrated: readings are not corrected.");
    EXPECT_EQ(CalibrationName(&E), "2026-12-25T19:40:00Z");
    EXPECT_EQ(CalibrationName(nullptr), "none");
    // An unset TZ is not the same as an empty one, so it is removed and not set to "".
    if (OldTz != nullptr)
        setenv("TZ", Saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
