/*
 * Exercises the calibration store against real files: what it writes, reads back, refuses and
 * keeps aside. Most tests take one good text, made by storing or formatting FullEntry, alter it in
 * one place, load it and then check the state, the message and the bytes left on disk. Cases that
 * need other permissions, a file size limit or several writers run in forked children, which
 * report only through their exit status. The last test covers the texts that describe a
 * calibration's age.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "uCalibrationStore.h"
#include "uCalibrationText.h"
#include "uGeneralFormat.h"
#include "uReadBins.h"
#include "uStimulus.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte, so comparisons also notice changed line ends. A file that cannot
// be opened reads as an empty text.
std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

void WriteAll(const fs::path& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Text;
}

// Find compares the whole key, so tests reach the entry of FullEntry only through exactly these
// values.
TCalibrationKey BenchKey() { return {"Virtual bench", "Virtual bench", 44100, 16, 10, "realistic, fixture"}; }

// An entry with every part filled, its numbers not short in decimal.
TCalibration FullEntry() {
    TCalibration E;
    E.Key = BenchKey();
    E.Made = 1798184400;  // 2026-12-25T07:40:00Z
    // The second channel, with offset 0 and gain 1 at step 0, is written as "Channel 2 step 0
    // offset gain=0 1". The test of implausible values searches for that line, so both have to
    // change together.
    E.Channels = {{1, {{1e-4L / 3, 1.0L / 3}, {-2e-5L, 2.000123456789L}}}, {0, {{0, 1}}}};
    // The tones of the measurement at 44100 Hz.
    const auto Block = static_cast<std::uint32_t>(MultiSinLength(44100));
    // The tones must be the ones the measurement uses at this rate: the reader reports an entry
    // with others as damaged once no checksum is there to object first.
    for (const std::size_t Bin : PreciseReadBins(Block)) {
        E.Tones.Freq.push_back(BinFrequency(Bin, Block, 44100));
        // The values vary with the bin, so entries swapped or shifted on the way through the file
        // show up. Bin 10 gives 0.99971 / 1.3 and -0.01.
        E.Tones.Ratio.push_back({0.99971L / (1 + Bin % 7 * 0.1L), -1e-3L * static_cast<long double>(Bin)});
        E.Tones.Variance.push_back(1e-9L / static_cast<long double>(Bin));
    }
    // The frequencies have to rise, as a sweep tone not above the one before makes the file
    // damaged.
    E.SweepTones.Freq = {0.67291259765625L, 1000.1L / 3, 19845.37L};
    E.SweepTones.Ratio = {{0.82L / 3, 0.19L}, {0.9990001L, -2e-4L / 7}, {0.999L, -0.251L}};
    E.SweepTones.Variance = {3e-7L / 7, 1e-9L, 2e-10L};
    // The second point is marked unusable, so the flag has to survive the file as well as the
    // numbers.
    E.Compensation.Open = {{43.06640625L, {1e8L / 3, -1.2e8L}, true}, {86.1328125L, {0, 0}, false}};
    E.Compensation.Short = {{43.06640625L, {0.041L, 7.1e-6L}, true}};
    E.Compensation.Load = {{43.06640625L, {10.0123L, -1e-4L}, true}};
    E.Compensation.LoadOhms = 10;
    E.Compensation.InputImpedance = "10kohm||100pF";
    return E;
}

// The bound is relative. Rounding to 18 significant digits moves a value by at most 5e-18 of
// itself and passes, while a detour through double, off by up to about 1e-16, would not. For an
// expected 0 the bound is 0, so the value must be exactly 0.
void ExpectNear(long double A, long double B) { EXPECT_LE(std::fabs(A - B), 1e-17L * std::fabs(B)) << B; }

void ExpectSameBins(const std::vector<TBinImpedance>& A, const std::vector<TBinImpedance>& B) {
    // A failed ASSERT leaves only this helper, not the calling test; here it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(A.size(), B.size());
    for (std::size_t i = 0; i < A.size(); ++i) {
        ExpectNear(A[i].Freq, B[i].Freq);
        ExpectNear(A[i].Z.Re, B[i].Z.Re);
        ExpectNear(A[i].Z.Im, B[i].Z.Im);
        EXPECT_EQ(A[i].Usable, B[i].Usable);
    }
}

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

// Gives each test a folder of its own, named after the process and the test, so that runs side by
// side do not meet. The path in FPath is only a name at first: a test creates the file itself or
// lets the store do it.
class CalibrationStore : public ::testing::Test {
  protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("tarvik-calibrations-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process number may have left.
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        FPath = FDir / "tarvik-calibrations.ini";
    }
    void TearDown() override {
        // A test that stops early can leave the folder read-only, and then its files could not be
        // removed by an ordinary user.
        chmod(FDir.c_str(), 0755);
        fs::remove_all(FDir);
    }
    // The files in the folder but the lock file, which stays.
    std::size_t FilesInFolder() const {
        // The empty braces stand for the end iterator. A temporary file or a copy kept aside
        // raises the count, so 1 means that only the calibration file is there.
        return static_cast<std::size_t>(
            std::count_if(fs::directory_iterator(FDir), {},
                          [this](const auto& F) { return F.path() != FPath.string() + ".lock"; }));
    }
    // Stores FullEntry into a fresh file.
    std::string StoredText() {
        TCalibrationStore S(FPath.string());
        std::string Error;
        EXPECT_TRUE(S.Store(FullEntry(), Error)) << Error;
        return ReadAll(FPath);
    }
    // Runs Body in a child process (made an unprivileged user when asked, so
    // permissions hold for a root test run too); true when Body returned true.
    static bool InChild(bool Unprivileged, const std::function<bool()>& Body) {
        // The child shares the test's memory only as a copy: a failed EXPECT in Body would not
        // reach the parent. Body therefore has to put its verdict in its return value.
        const pid_t Child = fork();
        if (Child == 0) {
            if (Unprivileged && geteuid() == 0) {
                const passwd* Nobody = getpwnam("nobody");
                // The group is changed first, because after setuid the process no longer has the
                // right to do it. Exit status 2 makes InChild return false, so a child that could
                // not drop its rights fails the test.
                if (Nobody == nullptr || setgid(Nobody->pw_gid) != 0 || setuid(Nobody->pw_uid) != 0) _exit(2);
            }
            // _exit ends the child without the test framework's remaining tests and clean-up,
            // which would otherwise run twice and remove the parent's folder.
            _exit(Body() ? 0 : 1);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    }

    fs::path FDir, FPath;
};

TEST_F(CalibrationStore, AStoredEntrySurvivesAndOtherSetUpsFindNothing) {
    TCalibrationStore Writer(FPath.string());
    Writer.Load();
    EXPECT_EQ(Writer.State(), TCalibrationFileState::Missing);
    EXPECT_EQ(Writer.Problem(), "");
    EXPECT_EQ(Writer.Find(BenchKey()), nullptr);
    std::string Error;
    ASSERT_TRUE(Writer.Store(FullEntry(), Error)) << Error;

    // Another program (or the next run) stores another set-up: both are kept.
    TCalibration Other;
    Other.Key = {"hw:0 out", "hw:1 in", 48000, 16, 1000, ""};
    Other.Made = 1798200000;
    TCalibrationStore Second(FPath.string());
    // Second has not called Load, yet the first entry must survive: Store has to take in the
    // file's present content before it writes.
    ASSERT_TRUE(Second.Store(Other, Error)) << Error;

    TCalibrationStore Reader(FPath.string());
    Reader.Load();
    ASSERT_EQ(Reader.State(), TCalibrationFileState::Read);
    ASSERT_EQ(Reader.Entries().size(), 2u);
    ASSERT_NE(Reader.Find(BenchKey()), nullptr);
    ExpectSameEntry(*Reader.Find(BenchKey()), FullEntry());
    ASSERT_NE(Reader.Find(Other.Key), nullptr);
    ExpectSameEntry(*Reader.Find(Other.Key), Other);

    // Each row changes a single field of the key, so a lookup that ignored this field would find
    // the bench entry and fail under the row's name.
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
    // The time and the compensation both differ from the stored entry. The count staying at 2
    // shows a replacement, and the comparison shows that no old compensation was merged in.
    Newer.Made += 3600;
    Newer.Compensation = {};
    ASSERT_TRUE(Reader.Store(Newer, Error)) << Error;
    Reader.Load();
    ASSERT_EQ(Reader.Entries().size(), 2u);
    ExpectSameEntry(*Reader.Find(BenchKey()), Newer);

    ASSERT_TRUE(Reader.Remove(Other.Key, Error)) << Error;
    Reader.Load();
    EXPECT_EQ(Reader.Entries().size(), 1u);
    ASSERT_TRUE(Reader.Clear(Error)) << Error;
    Reader.Load();
    // Clearing leaves a valid file without entries, not an absent one, hence Read and not Missing.
    EXPECT_EQ(Reader.State(), TCalibrationFileState::Read);
    EXPECT_TRUE(Reader.Entries().empty());
    EXPECT_EQ(FilesInFolder(), 1u);  // no temporary and nothing kept
}

// A file of version 1 (the same without the sweep's tones) is read.
TEST_F(CalibrationStore, AFileOfVersionOneIsRead) {
    TCalibration Entry = FullEntry();
    Entry.SweepTones = {};
    std::string Text = TCalibrationStore::Format({Entry});
    // Both texts are 9 characters long, and only the first occurrence, the one in the file's head,
    // is replaced.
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
    // The first sweep tone lies at about 0.673 Hz, so 0.5 breaks the rising order. The whole line
    // up to its line break is exchanged.
    const std::size_t SweepTwo = BadSweepTone.find("Sweep tone 2=");
    BadSweepTone.replace(SweepTwo, BadSweepTone.find('\n', SweepTwo) - SweepTwo, "Sweep tone 2=0.5 1 0 0");
    std::string BadNumber = Good;
    BadNumber.replace(BadNumber.find("Sampling=44100"), 14, "Sampling=44x00");
    std::string Unknown = Good;
    // Inserted before "Bits=", the line falls inside the entry, where the keys are checked.
    Unknown.insert(Unknown.find("Bits="), "Colour=blue\n");
    std::string Repeated = Good;
    // The entry already has its own "Sampling=44100", so this second line is a repetition,
    // whatever its value.
    Repeated.insert(Repeated.find("Bits="), "Sampling=48000\n");
    // Says is only a part of the expected message; the path and the ending are checked separately
    // for every case. In the last row the cut falls just before the entry, so the head still
    // announces one entry and none follows.
    const struct {
        const char* Name;
        std::string Text;
        TCalibrationFileState State;
        const char* Says;
    } Cases[] = {
        {"other version", Version3, TCalibrationFileState::OtherVersion,
         "is of version 3, this program reads versions 1 and 2"},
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
        // A fresh folder for each case, since a copy kept from the case before would push the next
        // one to the name ending in "-2".
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        WriteAll(FPath, c.Text);
        TCalibrationStore S(FPath.string());
        S.Load();
        EXPECT_EQ(S.State(), c.State);
        EXPECT_TRUE(S.Entries().empty());
        EXPECT_EQ(S.Find(BenchKey()), nullptr);
        EXPECT_NE(S.Problem().find(FPath.string()), std::string::npos) << S.Problem();
        EXPECT_NE(S.Problem().find(c.Says), std::string::npos) << S.Problem();
        EXPECT_TRUE(S.Problem().ends_with("; it is ignored.")) << S.Problem();
        EXPECT_EQ(ReadAll(FPath), c.Text);  // reading never touches it

        std::string Error;
        // Storing over a file not understood moves it aside byte for byte and starts a new file,
        // so afterwards exactly the one new entry is read.
        ASSERT_TRUE(S.Store(FullEntry(), Error)) << Error;
        EXPECT_EQ(S.KeptPath(), FPath.string() + ".unreadable");
        EXPECT_EQ(ReadAll(S.KeptPath()), c.Text);
        TCalibrationStore Reader(FPath.string());
        Reader.Load();
        EXPECT_EQ(Reader.State(), TCalibrationFileState::Read);
        EXPECT_EQ(Reader.Entries().size(), 1u);
    }
    // A second file not understood does not replace the first one kept.
    WriteAll(FPath, Good + "junk\n");
    // The last case of the loop left its ".unreadable" in the folder, which is why this copy gets
    // a number. The store was not loaded first, so Store itself has to notice that the file is not
    // understood.
    TCalibrationStore S(FPath.string());
    std::string Error;
    ASSERT_TRUE(S.Store(FullEntry(), Error)) << Error;
    EXPECT_EQ(S.KeptPath(), FPath.string() + ".unreadable-2");
    EXPECT_EQ(ReadAll(FPath.string() + ".unreadable-2"), Good + "junk\n");
}

// Only the store's own files are its to replace: a file of another program,
// a folder, a pipe or a device at the path is refused, read from never (a
// pipe without a writer would block a read for ever) and left as it is.
TEST_F(CalibrationStore, APathThatIsNotACalibrationFileIsRefusedAndLeftAsItIs) {
    // The length is given because the bytes include zeros, at which a plain C string would end.
    // The literal is split after \x7f because the E that follows would be read as another
    // hexadecimal digit.
    const std::string Binary(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0",
        10);
    const struct {
        const char* Name;
        std::function<bool(const fs::path&)> Make;  // false: cannot be made here (a device without root)
        TCalibrationFileState State;
        const char* Says;
    } Cases[] = {
        {"settings file", [](const fs::path& P) { return WriteAll(P, "[Tarvik]\nOutput=0\n"), true; },
         TCalibrationFileState::Foreign, "is not a calibration file of Tarvik"},
        {"notes", [](const fs::path& P) { return WriteAll(P, "notes\r\nmore\n"), true; },
         TCalibrationFileState::Foreign, "is not a calibration file of Tarvik"},
        {"binary", [&Binary](const fs::path& P) { return WriteAll(P, Binary), true; },
         TCalibrationFileState::Foreign, "is not a calibration file of Tarvik"},
        {"folder", [](const fs::path& P) { return fs::create_directories(P / "inside"); },
         TCalibrationFileState::Unreadable, "cannot be read (it is a folder, not a regular file)"},
        {"named pipe", [](const fs::path& P) { return mkfifo(P.c_str(), 0644) == 0; },
         TCalibrationFileState::Unreadable, "cannot be read (it is a named pipe, not a regular file)"},
        {"device node",
         [](const fs::path& P) { return mknod(P.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
         TCalibrationFileState::Unreadable, "cannot be read (it is a character device, not a regular file)"},
        {"link to /dev/zero",
         [](const fs::path& P) {
             // The link itself is no device; the message shows that the kind of the target counts.
             fs::create_symlink("/dev/zero", P);
             return true;
         },
         TCalibrationFileState::Unreadable, "cannot be read (it is a character device, not a regular file)"},
        {"larger than a calibration file",
         [](const fs::path& P) {
             // The first line is that of a calibration file, so only the size can be the reason
             // for the refusal: 22 bytes of heading plus the full 16777216.
             WriteAll(P, "[Tarvik calibrations]\n" + std::string(MaxCalibrationFileSize, '#'));
             return true;
         },
         TCalibrationFileState::Unreadable, "cannot be read (it is larger than 16777216 bytes)"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        // Skips what this user or file system cannot create, such as a device node without root
        // rights.
        if (!c.Make(FPath)) continue;
        // symlink_status looks at the link and not at its target, so a link replaced by a regular
        // file would be noticed below.
        const auto Before = fs::symlink_status(FPath).type();
        // Only regular files are read here: the test itself would wait for ever on the pipe and
        // find no end in /dev/zero.
        const std::string Text = fs::is_regular_file(fs::symlink_status(FPath)) ? ReadAll(FPath) : "";
        TCalibrationStore S(FPath.string());
        S.Load();
        EXPECT_EQ(S.State(), c.State);
        EXPECT_NE(S.Problem().find(FPath.string()), std::string::npos) << S.Problem();
        EXPECT_NE(S.Problem().find(c.Says), std::string::npos) << S.Problem();
        EXPECT_TRUE(S.Problem().ends_with("; it is left as it is.")) << S.Problem();
        std::string Error;
        // Writable lets a caller learn of the refusal before there is anything to store. It gives
        // the same words as Load, as do the attempts to store.
        EXPECT_FALSE(S.Writable(Error));
        EXPECT_EQ(Error, S.Problem());
        EXPECT_FALSE(S.Store(FullEntry(), Error));
        EXPECT_EQ(Error, S.Problem());
        EXPECT_FALSE(S.Clear(Error));
        EXPECT_EQ(fs::symlink_status(FPath).type(), Before);
        if (Before == fs::file_type::regular) {
            EXPECT_EQ(ReadAll(FPath), Text);
        }
        EXPECT_FALSE(fs::exists(FPath.string() + ".unreadable"));
    }
}

// An empty file holds nothing to lose: it is the store's to fill.
TEST_F(CalibrationStore, AnEmptyFileIsTakenLikeAMissingOne) {
    WriteAll(FPath, "");
    TCalibrationStore S(FPath.string());
    S.Load();
    EXPECT_EQ(S.State(), TCalibrationFileState::Missing);
    std::string Error;
    ASSERT_TRUE(S.Store(FullEntry(), Error)) << Error;
    // An empty path means that no copy was put aside, as there was nothing in the file to keep.
    EXPECT_EQ(S.KeptPath(), "");
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A folder missing from a path the user gave is not made: the path was
// likely mistyped.
TEST_F(CalibrationStore, AMissingFolderIsAnError) {
    const fs::path InMissing = FDir / "missing" / "tarvik-calibrations.ini";
    TCalibrationStore S(InMissing.string());
    S.Load();
    // For reading, an absent folder is the same as an absent file; only the wish to write turns it
    // into an error.
    EXPECT_EQ(S.State(), TCalibrationFileState::Missing);
    std::string Error;
    EXPECT_FALSE(S.Writable(Error));
    EXPECT_EQ(Error, "The folder " + (FDir / "missing").string() + " of the calibration file " +
                         InMissing.string() + " does not exist; nothing is kept there.");
    EXPECT_FALSE(S.Store(FullEntry(), Error));
    EXPECT_FALSE(fs::exists(FDir / "missing"));
}

// Ten runs storing their set-ups at once: each reads, changes and writes
// under the lock, so none writes over another's entry.
TEST_F(CalibrationStore, TenWritersAtOnceKeepTenEntries) {
    std::vector<pid_t> Children;
    // All children are started before the first wait, so they really run beside each other.
    for (std::uint32_t n = 0; n < 10; ++n) {
        const pid_t Child = fork();
        if (Child == 0) {
            TCalibration E = FullEntry();
            // Resistors 10 to 19 give ten different keys. With equal keys the entries would
            // replace each other and the count would prove nothing.
            E.Key.RefResistor = 10 + n;
            TCalibrationStore S(FPath.string());
            std::string Error;
            bool Stored = true;
            // A few writes each, so that they overlap.
            for (int Round = 0; Round < 5 && Stored; ++Round) Stored = S.Store(E, Error);
            _exit(Stored ? 0 : 1);
        }
        Children.push_back(Child);
    }
    for (const pid_t Child : Children) {
        int Status = 0;
        waitpid(Child, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    TCalibrationStore Reader(FPath.string());
    Reader.Load();
    ASSERT_EQ(Reader.State(), TCalibrationFileState::Read) << Reader.Problem();
    EXPECT_EQ(Reader.Entries().size(), 10u);
    EXPECT_EQ(FilesInFolder(), 1u);
}

// Values the program cannot have written make their entry damaged: it is
// not used, the other entries are, and the next write keeps the file aside
// and leaves the damaged entry out. The checksum finds a change to any value;
// an entry without one (of an earlier version) is checked for plausibility.
TEST_F(CalibrationStore, AnEntryWithImplausibleValuesIsDamagedAlone) {
    TCalibration Card;
    Card.Key = {"hw:0 out", "hw:1 in", 48000, 16, 1000, ""};
    // The card's entry stands before the bench entry that gets altered, and every case below
    // demands that it is still found.
    const std::string Good = TCalibrationStore::Format({Card, FullEntry()});
    // Works on a copy of Good, so the cases do not add up. The check names the text that was not
    // found, should the written form ever change.
    const auto Replaced = [&Good](const std::string& From, const std::string& To) {
        std::string Text = Good;
        const std::size_t At = Text.find(From);
        EXPECT_NE(At, std::string::npos) << From;
        return Text.replace(At, From.size(), To);
    };
    // The line break before Start ties the match to the beginning of a line; the 1 added skips it,
    // so that it stays in the text.
    const auto ReplacedLine = [&Good](const std::string& Start, const std::string& Line) {
        std::string Text = Good;
        const std::size_t At = Text.find("\n" + Start) + 1;
        return Text.replace(At, Text.find('\n', At) - At, Line);
    };
    const std::string Gain = "Channel 2 step 0 offset gain=0 1\n";
    // Needs the same 18 digits the store writes, or the line would not be found.
    const std::string FirstTone = "Tone 1=" + FloatToGeneral(FullEntry().Tones.Freq[0], 18) + " ";
    std::string NoTones = Replaced("Tones=" + std::to_string(FullEntry().Tones.Freq.size()), "Tones=0");
    for (std::size_t i = FullEntry().Tones.Freq.size(); i >= 1; --i)
        for (const std::string& Key :
             {"Tone " + std::to_string(i) + " variance=", "Tone " + std::to_string(i) + "="}) {
            // The line break in front and the "=" at the end make the key exact: "Tone 1=" matches
            // neither "Tone 10=" nor a key that merely ends alike. The length erased counts the
            // line together with its own line break.
            const std::size_t At = NoTones.find("\n" + Key);
            NoTones.erase(At + 1, NoTones.find('\n', At + 1) - At);
        }
    // Every alteration is caught by the checksum. Without it only the limits of the values help,
    // so a load value of 50 instead of 10, or an entry without tones, is plausible and gets used.
    const struct {
        const char* Name;
        std::string Text;
        const char* Says;         // with the checksum
        const char* SaysWithout;  // without it; nullptr: read as it is
    } Cases[] = {
        {"negative gain", Replaced(Gain, "Channel 2 step 0 offset gain=0 -1\n"),
         "the checksum does not match", "the gain -1 is not within 0.1 \u2026 10"},
        {"zero gain", Replaced(Gain, "Channel 2 step 0 offset gain=0 0\n"), "the checksum", "the gain 0 is"},
        {"huge gain", Replaced(Gain, "Channel 2 step 0 offset gain=0 1e308\n"), "the checksum",
         "the gain 1E308 is"},
        {"huge offset", Replaced(Gain, "Channel 2 step 0 offset gain=1e300 1\n"), "the checksum",
         "the offset 1E300 is beyond full scale"},
        {"load value changed", Replaced("Load value=10\n", "Load value=50\n"), "the checksum", nullptr},
        {"load value 0", Replaced("Load value=10\n", "Load value=0\n"), "the checksum",
         "the load value 0 is not above 0"},
        {"no tones", NoTones, "the checksum", nullptr},
        {"tone moved", Replaced(FirstTone, "Tone 1=50 "), "the checksum",
         "the tones are not those of the measurement at 44100 Hz"},
        {"huge open", ReplacedLine("Open 1=", "Open 1=43.06640625 1e20 0 1"), "the checksum",
         "the impedance is not a finite one up to 1e15 ohms"},
    };
    for (const auto& c : Cases) {
        for (const bool Checksum : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (Checksum ? "" : ", without checksums"));
            std::string Text = c.Text;
            // Removes the checksum lines of both entries, each with its line break, so that they
            // look like entries of an earlier version.
            if (!Checksum)
                for (std::size_t At; (At = Text.find("# Checksum")) != std::string::npos;)
                    Text.erase(At, Text.find('\n', At) + 1 - At);
            const char* Says = Checksum ? c.Says : c.SaysWithout;
            WriteAll(FPath, Text);
            TCalibrationStore S(FPath.string());
            S.Load();
            // The file as a whole still counts as read: damage to values stays with the entry they
            // belong to.
            ASSERT_EQ(S.State(), TCalibrationFileState::Read) << S.Problem();
            ASSERT_NE(S.Find(Card.Key), nullptr);
            if (Says == nullptr) {
                EXPECT_NE(S.Find(BenchKey()), nullptr);
                continue;
            }
            EXPECT_EQ(S.Find(BenchKey()), nullptr);
            // The damaged entry can be asked for by its key, so a caller can tell it from a set-up
            // never calibrated and say which line is at fault.
            ASSERT_NE(S.FindDamaged(BenchKey()), nullptr);
            EXPECT_TRUE(S.FindDamaged(BenchKey())->Why.starts_with("line "))
                << S.FindDamaged(BenchKey())->Why;
            EXPECT_NE(S.FindDamaged(BenchKey())->Why.find(Says), std::string::npos)
                << S.FindDamaged(BenchKey())->Why;
        }
    }
    // A third key, so the write adds an entry and replaces neither of the two in the file.
    TCalibration Other = Card;
    Other.Key.Sampling = 44100;
    WriteAll(FPath, Replaced(Gain, "Channel 2 step 0 offset gain=0 -1\n"));
    TCalibrationStore S(FPath.string());
    std::string Error;
    ASSERT_TRUE(S.Store(Other, Error)) << Error;
    EXPECT_EQ(S.KeptPath(), FPath.string() + ".unreadable");
    TCalibrationStore Reader(FPath.string());
    Reader.Load();
    // The two are the card's entry and the new one; the damaged bench entry now exists only in the
    // copy put aside.
    EXPECT_EQ(Reader.Entries().size(), 2u);
    EXPECT_TRUE(Reader.DamagedEntries().empty());
    EXPECT_EQ(Reader.Find(BenchKey()), nullptr);
}

// A file whose lines end in CRLF (copied through another system) reads as
// the same file.
TEST_F(CalibrationStore, CrlfLineEndsReadAsLf) {
    std::string Text;
    // Taken character by character, so that every line break gets its carriage return, the
    // checksum line's included.
    for (const char C : StoredText()) Text += C == '\n' ? std::string("\r\n") : std::string(1, C);
    WriteAll(FPath, Text);
    TCalibrationStore S(FPath.string());
    S.Load();
    ASSERT_EQ(S.State(), TCalibrationFileState::Read) << S.Problem();
    ASSERT_NE(S.Find(BenchKey()), nullptr) << (S.DamagedEntries().empty() ? "" : S.DamagedEntries()[0].Why);
    ExpectSameEntry(*S.Find(BenchKey()), FullEntry());
}

// Every cut of the file is damage, but for the one cut that leaves exactly
// the entry's checksum line out: the entry is whole and read like one of an
// earlier version.
TEST_F(CalibrationStore, EveryTruncationIsDamageAndNothingOfItIsApplied) {
    const std::string Good = StoredText();
    const std::size_t WithoutChecksum = Good.rfind("# Checksum");
    // Goes through each length from the empty file to the text lacking only its last line break.
    // Length 0 gives Missing and not Damaged, which is why the check below only demands that the
    // state is not Read.
    for (std::size_t Length = 0; Length < Good.size(); ++Length) {
        WriteAll(FPath, Good.substr(0, Length));
        TCalibrationStore S(FPath.string());
        S.Load();
        // Here the cut falls right after the line break of the entry's last value.
        if (Length == WithoutChecksum) {
            ASSERT_NE(S.Find(BenchKey()), nullptr) << S.Problem();
            ExpectSameEntry(*S.Find(BenchKey()), FullEntry());
            continue;
        }
        ASSERT_NE(S.State(), TCalibrationFileState::Read) << Length;
        ASSERT_TRUE(S.Entries().empty()) << Length;
    }
}

TEST_F(CalibrationStore, AFileThatCannotBeReadIsRefusedAndLeftAsItIs) {
    const std::string Text = StoredText();
    // A file without read permission (for a user other than root).
    chmod(FPath.c_str(), 0200);
    // Opening the folder to everybody leaves the file's own permissions as the cause of the
    // refusal in the child, which may run as another user.
    chmod(FDir.c_str(), 0777);
    const fs::path Path = FPath;
    EXPECT_TRUE(InChild(true, [&Path] {
        TCalibrationStore Child(Path.string());
        Child.Load();
        std::string Error;
        return Child.State() == TCalibrationFileState::Unreadable &&
               Child.Problem().find("Permission denied") != std::string::npos &&
               !Child.Store(FullEntry(), Error);
    }));
    // Gives read permission back, without which the comparison below would see an empty text for
    // an ordinary user.
    chmod(FPath.c_str(), 0644);
    EXPECT_EQ(ReadAll(FPath), Text);
    EXPECT_FALSE(fs::exists(FPath.string() + ".unreadable"));
}

TEST_F(CalibrationStore, AReadOnlyFolderOrAFullDiskLeavesTheOldFileWhole) {
    const std::string Old = StoredText();
    TCalibration Bigger = FullEntry();
    Bigger.Key.Sampling = 96000;
    // 5000 points make the text far larger than the 64 KiB allowed below, which would leave only
    // about 13 bytes for each point.
    Bigger.Compensation.Open.assign(5000, {1000, {1e6L / 3, -1e5L / 7}, true});
    const fs::path Path = FPath;

    // In a folder without write permission no new file can be created or renamed over the old one.
    // The child drops root rights, for which this permission would not count.
    chmod(FDir.c_str(), 0555);
    EXPECT_TRUE(InChild(true, [&] {
        TCalibrationStore S(Path.string());
        std::string Error;
        return !S.Store(Bigger, Error) && Error.find("Permission denied") != std::string::npos;
    }));
    chmod(FDir.c_str(), 0755);
    EXPECT_EQ(ReadAll(FPath), Old);

    // The size limit plays the full disk: writing starts normally and breaks off part of the way.
    // It binds root as well, so the child keeps its user.
    EXPECT_TRUE(InChild(false, [&] {
        struct rlimit Limit {
            64 * 1024, 64 * 1024
        };
        setrlimit(RLIMIT_FSIZE, &Limit);
        // By default this signal would end the process at the limit. Ignored, it lets the write
        // fail with an error that Store can report. Both settings die with the child.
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
    WriteAll(FPath, Old + "junk\n");
    EXPECT_TRUE(InChild(false, [&] {
        struct rlimit Limit {
            1024, 1024
        };
        setrlimit(RLIMIT_FSIZE, &Limit);
        signal(SIGXFSZ, SIG_IGN);
        TCalibrationStore S(Path.string());
        std::string Error;
        // An empty KeptPath after the failure tells the caller that no copy remains aside, in line
        // with the file being back in its place.
        return !S.Store(Bigger, Error) && S.KeptPath().empty();
    }));
    EXPECT_EQ(ReadAll(FPath), Old + "junk\n");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST(CalibrationText, StateAndAge) {
    // The value is copied at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const char* OldTz = getenv("TZ");
    const std::string Saved = OldTz != nullptr ? OldTz : "";
    // The state text shows local time, so the zone is fixed to make the expected hours the same on
    // every machine; tzset makes the change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    TCalibration E;
    E.Made = 1798227600;  // 2026-12-25T19:40:00Z
    // Ages are rounded down: 3599 s is 59 min, 7210 s is 2 h. Hours run up to 47 h 59 min 59 s,
    // and from 48 h days are shown. A clock set back by 600 s gives 0 min, not a negative age.
    const struct {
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
    EXPECT_EQ(CalibrationStateText(nullptr, E.Made),
              "Not calibrated: the readings include the inputs' mismatch.");
    EXPECT_EQ(CalibrationName(&E), "2026-12-25T19:40:00Z");
    EXPECT_EQ(CalibrationName(nullptr), "none");
    // A TZ that was not set is removed again, since an empty value would mean something else to
    // the C library.
    if (OldTz != nullptr)
        setenv("TZ", Saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
