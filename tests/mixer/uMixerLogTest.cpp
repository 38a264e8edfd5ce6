/*
 * Checks the text file that SaveMixerToFile writes: its content for the simulated mixers present,
 * its CR LF line ends, and what remains when a query or the file itself fails. Dump writes the
 * file and reads it back as lines, which are mostly compared with StandardMixer.txt from the test
 * data folder. The simulated mixers have to exist before the call, as the file lists those it
 * finds then.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "uMixerLog.h"
#include "uMixerTestBench.h"

using namespace mixertest;

namespace {

// Binary mode keeps CR LF as it is, which the line checks depend on. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// The lines of a text whose every line ends with CR LF.
std::vector<std::string> CrlfLines(const std::string& Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t End = Text.find("\r\n", Start);
        if (End == std::string::npos) {
            ADD_FAILURE() << "last line without CR LF: " << Text.substr(Start);
            break;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        EXPECT_EQ(Lines.back().find('\n'), std::string::npos) << "a bare line feed in: " << Lines.back();
        // Skips both characters of the line end. For a, CR, LF, b, CR, LF the start goes from 0 to
        // 3 to 6, the size, where the loop ends.
        Start = End + 2;
    }
    return Lines;
}

std::vector<std::string> ExpectedStandardLines() {
    return CrlfLines(ReadFile(std::string(TARVIK_MIXER_TEST_DATA) + "/StandardMixer.txt"));
}

class MixerDump : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove(Path); }

    std::vector<std::string> Dump() {
        SaveMixerToFile(Path, Log.Sink());
        return CrlfLines(ReadFile(Path));
    }

    // The process ID keeps test runs side by side from writing the same file.
    const std::string Path = ::testing::TempDir() + "tarvik-mixer-dump-" + std::to_string(getpid()) + ".txt";
    TLogLines Log;
};

TEST_F(MixerDump, StandardLayoutMatchesTheExpectedFileLineByLine) {
    TMixerBench Bench;
    const std::vector<std::string> Expected = ExpectedStandardLines();
    const std::vector<std::string> Lines = Dump();
    ASSERT_EQ(Lines.size(), Expected.size());
    for (std::size_t Index = 0; Index < Lines.size(); ++Index)
        EXPECT_EQ(Lines[Index], Expected[Index]) << Index;
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(MixerDump, WithoutAMixerTheFileHoldsOneLine) {
    TSimCard Card(TClockMode::Virtual);
    SaveMixerToFile(Path, Log.Sink());
    EXPECT_EQ(ReadFile(Path), "No sound device found.\r\n");
}

TEST_F(MixerDump, FailedQueryEndsTheDumpWithoutItsEndLine) {
    struct TCase {
        TMixerCall Call;
        std::uint32_t Nth;
        std::size_t Lines;  // of the expected file
    };
    // Header (4), device, destination 0, its 2 controls, source 0, its 2
    // controls, source 1.
    const std::vector<TCase> Cases = {{TMixerCall::GetDevCaps, 1, 4},
                                      {TMixerCall::GetLineInfo, 1, 5},
                                      {TMixerCall::GetLineControls, 1, 6},
                                      {TMixerCall::GetLineInfo, 3, 11},
                                      {TMixerCall::GetLineControls, 3, 12}};
    const std::vector<std::string> Expected = ExpectedStandardLines();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Lines);
        TMixerBench Bench;
        // Nth counts calls of one kind. The third GetLineInfo asks for source 1, after destination
        // 0 and source 0, so 11 lines are out by then: 4 + 1 + 1 + 2 + 1 + 2. A new bench for each
        // case starts the counts afresh.
        Bench.Mixer.Faults()[Case.Call].FailOnce(MIXERR_INVALLINE, Case.Nth);
        EXPECT_EQ(Dump(), std::vector<std::string>(Expected.begin(), Expected.begin() + Case.Lines));
        EXPECT_TRUE(Log.Lines.empty());
    }
}

TEST_F(MixerDump, SecondCallRewritesTheFile) {
    // Old content, if longer than the dump, would show behind it if the file were not emptied
    // first.
    std::ofstream(Path) << std::string(5000, 'x');
    TMixerBench Bench;
    SaveMixerToFile(Path);
    const std::string First = ReadFile(Path);
    SaveMixerToFile(Path);
    EXPECT_EQ(ReadFile(Path), First);
    EXPECT_EQ(CrlfLines(First), ExpectedStandardLines());
}

TEST_F(MixerDump, MixersFollowInNumberOrder) {
    TMixerBench First;
    TMixerBench Second(MissingDestinationLayout(Recording));
    std::vector<std::string> Devices;
    for (const std::string& Line : Dump())
        if (Line.rfind("Device ", 0) == 0) Devices.push_back(Line);
    EXPECT_EQ(Devices, (std::vector<std::string>{"Device 0, Virtual bench (simulated)",
                                                 "Device 1, Virtual bench (simulated)"}));
}

// Found by fuzzing: a line break in a name a driver gives started a line of
// its own.
TEST_F(MixerDump, ControlCharactersInNamesStayOnTheirLine) {
    TSimMixerLayout Layout = StandardMixerLayout();
    Layout.Name = "Card\nwith\r\nbreaks\t";
    Layout.Destinations[0].Line.Controls[0].Name = "Vol\nume";
    TMixerBench Bench(Layout);
    const std::vector<std::string> Lines = Dump();
    EXPECT_EQ(Lines.size(), ExpectedStandardLines().size());
    // Each control character becomes one blank, so CR LF turns into two. Index 4 is the device
    // line after the 4 header lines, and index 6 the first control of destination 0.
    EXPECT_EQ(Lines[4], "Device 0, Card with  breaks ");
    EXPECT_NE(Lines[6].find("\"Vol ume\""), std::string::npos) << Lines[6];
}

// A file that cannot be created and one that cannot be written are both a
// red line; the caller goes on.
TEST_F(MixerDump, FileThatCannotBeWrittenIsLoggedInRed) {
    TMixerBench Bench;
    // /dev/full can be opened but refuses the data, so its failure shows up only when writing,
    // later than that of the missing folder.
    for (const std::string File : {"/nonexistent-folder/mixer.txt", "/dev/full"}) {
        Log.Lines.clear();
        EXPECT_FALSE(SaveMixerToFile(File, Log.Sink()));
        const std::string Reason =
            File == "/dev/full" ? "No space left on device" : "No such file or directory";
        EXPECT_EQ(Log.Lines, (std::vector<std::pair<std::string, bool>>{
                                 {"SaveMixerToFile: Can not write " + File + ": " + Reason, false}}));
    }
}

}  // namespace
