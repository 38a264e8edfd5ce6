// tarvik-cli as a user runs it: its argument errors and exit statuses, the
// output formats of a measurement on the virtual bench, and the offline
// analysis of a recording.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../app/uResistanceCases.h"
#include "uCliMeasureRun.h"
#include "uCliRecordings.h"
#include "uCommands.h"
#include "uMeasurementSignal.h"
#include "uRunTexts.h"
#include "uSimBench.h"
#include "uSoundCards.h"
#include "uWavFile.h"
#include "uWiringText.h"

namespace {

namespace fs = std::filesystem;

// Tests the command-line program mostly from outside: bash starts the built program in a folder
// made for the one test, and the exit status, stdout and the program's own stderr lines are
// compared. Recordings for the offline analysis are rendered by the simulated bench, written as
// 16-bit WAV files and passed by path. The last tests call the measurement in process instead,
// because they plant device faults and mixer states in the simulated cards first. Where a test
// runs the program several times the order matters, since the calibration file left by one run
// changes what the next one does.
struct TRun {
    // The -1 stays for a shell that did not exit normally. No test expects it, so such a run fails
    // its status check.
    int Status = -1;
    std::string Out;
    std::string Err;
    // The program's own lines on stderr (sound libraries may add theirs).
    std::vector<std::string> Messages;
};

// Wraps the text in single quotes, inside which the shell expands nothing. A quote within the text
// closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. Run uses
// this twice: on every argument, and once more on the finished command line, which passes through
// two shells.
std::string Quote(const std::string& Text) {
    std::string Result = "'";
    for (char c : Text) Result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return Result + "'";
}

// Binary mode keeps the \r\n line ends that the mixer listing contains. A file that does not exist
// gives an empty string and no error, which Run depends on when stdout went somewhere else.
std::string ReadFile(const fs::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// Frames of a period of the drive (by default the precise reading's
// measurement signal at Rate) played through the bench's measuring circuit with Component, as the
// bench records them in 16 bits.
std::vector<std::int16_t> RecordThroughBench(
    const std::string& Component, std::uint32_t Rate, std::size_t Frames, const TDataVector& Drive = {},
    platform::sim::TFixture Fixture = platform::sim::TFixture::Measurement,
    const platform::sim::TImperfections& Imperfections = {}) {
    platform::sim::TSimBench Bench;
    std::string Error;
    EXPECT_TRUE(Bench.SetComponent(Component, Error)) << Error;
    Bench.SetFixture(Fixture);
    Bench.SetImperfections(Imperfections);
    Bench.SetDrive(Drive.empty() ? MeasurementTable(Rate, 1, TEstimatorMode::Precise).front() : Drive, Rate);
    const platform::WAVEFORMATEX Format{platform::WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0};
    std::vector<std::int16_t> Recorded(2 * Frames);
    Bench.Render(Format, 0, true, reinterpret_cast<char*>(Recorded.data()),
                 static_cast<platform::DWORD>(Frames));
    return Recorded;
}

// A newline at the end of the text adds no empty last line, and empty text gives no lines at all,
// so callers check the size before they index. Blank lines in between are kept, and so is a \r
// before the newline.
std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> Lines;
    std::istringstream Stream(Text);
    for (std::string Line; std::getline(Stream, Line);) Lines.push_back(Line);
    return Lines;
}

// Gives every test a folder of its own, which holds the recordings, the captured output and the
// calibration file. The calibrations therefore last from run to run within a test but do not reach
// another test.
class Cli : public ::testing::Test {
  protected:
    Cli() {
        // The process id separates test programs that run at the same time, the test name
        // separates tests within one process.
        Folder =
            fs::temp_directory_path() / ("tarvik-cli-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Folder);
    }
    // The fixture is destroyed after a failed ASSERT too, so the folder goes in that case as well.
    ~Cli() override { fs::remove_all(Folder); }

    // Runs the program with Arguments, stdin empty, in bash: Before comes
    // first ("ulimit -f 64;"), Output takes stdout ("| head -1", ">/dev/full";
    // by default it goes to a file that Out then holds). The status is the
    // program's, also at the head of a pipe. A measurement keeps its
    // calibrations in the test's own folder, so runs do not share them.
    TRun Run(std::vector<std::string> Arguments, const std::string& Before = "",
             const std::string& Output = "") const {
        // Measure and compensate get the test's calibration file unless the arguments name one. It
        // is appended at the end, so that the step of compensate keeps its place right after the
        // command. Other commands are left alone, which is why the sweep run further down names
        // its file itself.
        if (!Arguments.empty() && (Arguments[0] == "measure" || Arguments[0] == "compensate") &&
            std::find(Arguments.begin(), Arguments.end(), "--calibration-file") == Arguments.end())
            Arguments.insert(Arguments.end(), {"--calibration-file", PathOf("calibrations.ini")});
        // Before goes in unquoted because it is shell code, such as a ulimit that has to apply to
        // the program started after it.
        std::string Command = Before + " " + Quote(TARVIK_CLI_PATH);
        for (const std::string& Argument : Arguments) Command += " " + Quote(Argument);
        const fs::path Out = Folder / "stdout";
        const fs::path Err = Folder / "stderr";
        // Without this a second run with its stdout sent elsewhere would read the output of the
        // run before it as its own.
        fs::remove(Out);
        // The stderr redirection stands before Output, so it belongs to the program and not to the
        // head of a pipe. PIPESTATUS[0] is the status of the first command in the pipe; the plain
        // status would be that of the last one.
        Command += " </dev/null 2>" + Quote(Err) + " " + (Output.empty() ? ">" + Quote(Out) : Output) +
                   "; exit ${PIPESTATUS[0]}";
        // std::system starts the system's plain shell, which need not know PIPESTATUS, so bash is
        // called by name. The whole command is quoted once more to reach it as a single argument.
        const int Raw = std::system(("bash -c " + Quote(Command)).c_str());
        TRun Result;
        Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
        Result.Out = ReadFile(Out);
        Result.Err = ReadFile(Err);
        for (const std::string& Line : SplitLines(Result.Err))
            if (Line.starts_with("tarvik-cli: ")) Result.Messages.push_back(Line);
        return Result;
    }
    std::string PathOf(const std::string& Name) const { return (Folder / Name).string(); }

    fs::path Folder;
};

TEST_F(Cli, BadArgumentsGiveOneClearLineAndTheUsage) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Says;
    };
    const TCase Cases[] = {
        {{}, "A subcommand is required"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"measure", "--bogus"}, "--bogus"},
        {{"measure", "--rate", "5"}, "--rate: 5 Hz is out of range"},
        {{"measure", "--rate", "500000"}, "--rate: 500000 Hz is out of range"},
        {{"measure", "--rate", "abc"}, "--rate"},
        {{"measure", "--bits", "12"}, "--bits: must be 8 or 16"},
        {{"measure", "--resistor", "0"}, "--resistor: \"0\" is not a resistance above 0 ohm"},
        {{"measure", "--resistor", "nan"}, "--resistor: \"nan\" is not a resistance"},
        {{"measure", "--seconds", "-1"}, "--seconds: must be a number greater than 0"},
        {{"measure", "--format", "xml"}, "--format: \"xml\" is not one of text, csv, json"},
        {{"measure", "--bench-skew", "abc"}, "--bench-skew"},
        {{"measure", "--bench-skew", "5000"}, "--bench-skew: must be a number from -1000 to 1000"},
        {{"measure", "--bench-skew", "nan"}, "--bench-skew: must be a number from -1000 to 1000"},
        {{"measure", "--virtual-time", "--component", "1mX"},
         "tarvik-cli: --component \"1mX\": Can not read the component: a unit expected"},
        {{"measure", "--virtual-time", "--component", "1e999H"},
         "--component \"1e999H\": Can not read the component: a value beyond what the bench computes with "
         "at character 1."},
        {{"measure", "--virtual-time", "--component", "speaker(re=-6,le=0.5mH,fs=38,qms=3.1,qes=0.42)"},
         "Can not read the component: re must be above 0 at character 12."},
        // A value given by mistake is shown short and printable.
        {{"measure", "--format", std::string(10000, 'x') + "\x1b[2J"},
         "--format: \"" + std::string(80, 'x') + "...\" is not one of text, csv, json"},
        {{"measure", "--rate", std::string("4\x07") + std::string(200, '8')},
         "4\\x07" + std::string(75, '8') + "..."},
        {{"measure", "--estimator", "exact"}, "--estimator: \"exact\" is not one of precise, described"},
        {{"compensate"}, "compensate: the step is required first (open, short or load)"},
        {{"compensate", "--virtual-time", "open"}, "compensate: the step is required first"},
        {{"compensate", "middle"}, "compensate: \"middle\" is not one of open, short, load"},
        {{"compensate", "load"},
         "compensate load: --value OHMS, the load resistor's true value, is required"},
        {{"compensate", "open", "--value", "10"}, "compensate: --value only with the load step"},
        {{"compensate", "load", "--value", "0"}, "--value: must be a number greater than 0"},
        {{"measure", "--model", "both"}, "--model: \"both\" is not one of auto, series, parallel"},
        {{"measure", "--speed", "ludicrous"}, "--speed: \"ludicrous\" is not one of fast, medium, slow"},
        {{"measure", "--speed", "fast", "--estimator", "described"},
         "--speed: the described estimator reads every second"},
        {{"analyze", "x.wav", "--spot", "0"}, "--frequency: must be a number greater than 0"},
        {{"measure", "--frequency", "-5"}, "--frequency: must be a number greater than 0"},
        {{"measure", "--display", "lq"},
         "--display: \"lq\" is not one of auto, ls-q, ls-rs, cs-d, cs-esr, cp-d, cp-rp, z-theta, r-x"},
        {{"measure", "--display", "ls-q", "--estimator", "described"},
         "--display: needs --estimator precise"},
        {{"analyze", "x.wav", "--average", "0"}, "--average: 0 is out of range (1 to 100)"},
        {{"measure", "--average", "101"}, "--average: 101 is out of range (1 to 100)"},
        {{"measure", "--average", "2", "--estimator", "described"},
         "--average: the described estimator reads every second"},
        // 13,400 parentheses overflowed the stack (status 139).
        {{"measure", "--virtual-time", "--component", std::string(13400, '(') + "1mH"},
         "its text has 13403 characters, more than 1000"},
        {{"measure", "--virtual-time", "--component", std::string(100, '(') + "1mH"},
         "more than 50 parentheses open at character 51"},
        {{"stimulus", "--rate", "48000", "x.wav", "--seconds", "1e-9"}, "--seconds: shorter than one frame"},
        {{"stimulus", "x.wav"}, "--rate is required"},
        {{"stimulus", "--rate", "11025", "x.wav"}, "--rate: the precise stimulus needs a multiple of 10 Hz"},
        {{"stimulus", "--rate", "48000", "x.wav", "--sweep", "--estimator", "described"},
         "--estimator: the sweep stimulus is the same for both estimators"},
        {{"measure", "--bench-hum", "-35@x"}, "--bench-hum: \"-35@x\" is not DBFS or DBFS@HZ"},
        {{"measure", "--bench-clock-ppm", "2000"}, "--bench-clock-ppm: must be a number from -1000 to 1000"},
        {{"stimulus", "--rate", "48000", "x.wav", "--seconds", "1e9"}, "--seconds: at most"},
        {{"analyze"}, "FILE is required"},
        {{"devices", "extra"}, "extra"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(::testing::PrintToString(Case.Arguments));
        const TRun Result = Run(Case.Arguments);
        EXPECT_EQ(Result.Status, 2);
        ASSERT_EQ(Result.Messages.size(), 1u) << Result.Err;
        EXPECT_NE(Result.Messages[0].find(Case.Says), std::string::npos) << Result.Messages[0];
        const std::vector<std::string> Lines = SplitLines(Result.Err);
        const auto Message = std::find(Lines.begin(), Lines.end(), Result.Messages[0]);
        ASSERT_NE(Message + 1, Lines.end());
        EXPECT_EQ(Message[1], "Usage:");
        EXPECT_TRUE(Result.Out.empty());
    }
}

TEST_F(Cli, VersionIsTheProjectVersion) {
    const TRun Result = Run({"--version"});
    EXPECT_EQ(Result.Status, 0);
    EXPECT_EQ(Result.Out, std::string("tarvik-cli ") + TARVIK_VERSION + "\n");
}

TEST_F(Cli, ADeviceThatIsNotThereEndsWithStatus3) {
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"measure", "--virtual-time", "--output", "99"},
          std::vector<std::string>{"measure", "--virtual-time", "--input", "no such card"}}) {
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, 3);
        EXPECT_EQ(Result.Messages.size(), 1u) << Result.Err;
        EXPECT_TRUE(Result.Out.empty());
    }
    // The name asked for, shown short and printable.
    const TRun Long = Run({"measure", "--virtual-time", "--input", "card\n" + std::string(200, 'x')});
    EXPECT_EQ(Long.Status, 3);
    EXPECT_EQ(Long.Messages,
              std::vector<std::string>{"tarvik-cli: no input device matches \"card\\n" +
                                       std::string(74, 'x') + "...\" (see 'tarvik-cli devices')"});
}

TEST_F(Cli, FilesThatCannotBeReadOrWrittenEndWithStatus5) {
    std::ofstream(PathOf("text.wav")) << "not a recording\n";
    // A readable WAV file with 4096 frames of one channel, where the analysis needs two. Unlike
    // text.wav, it fails for its content and not for its format.
    const std::vector<std::int16_t> Mono(4096, 0);
    std::string Error;
    ASSERT_TRUE(WriteWav16(PathOf("mono.wav"), 48000, 1, Mono.data(), Mono.size(), Error)) << Error;
    // The first three fail on reading: no file, no WAV data, one channel. The last two fail on
    // writing, because the folder of the target does not exist. Each leaves one message.
    const std::vector<std::vector<std::string>> Cases = {
        {"analyze", PathOf("missing.wav")},
        {"analyze", PathOf("text.wav")},
        {"analyze", PathOf("mono.wav")},
        {"stimulus", "--rate", "48000", PathOf("no/such/folder/x.wav")},
        {"mixers", PathOf("no/such/folder/mixers.txt")},
    };
    for (const std::vector<std::string>& Arguments : Cases) {
        SCOPED_TRACE(::testing::PrintToString(Arguments));
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, 5);
        EXPECT_EQ(Result.Messages.size(), 1u) << Result.Err;
    }
}

TEST_F(Cli, DevicesAndMixersListTheVirtualBench) {
    const TRun Devices = Run({"devices"});
    EXPECT_EQ(Devices.Status, 0);
    EXPECT_EQ(SplitLines(Devices.Out),
              (std::vector<std::string>{
                  "Output devices:", "  0  Virtual bench (simulated)  Channels=2, Sampling=48000, Bits=16",
                  "Input devices:", "  0  Virtual bench (simulated)  Channels=2, Sampling=48000, Bits=16"}));
    const TRun ToStdout = Run({"mixers"});
    EXPECT_EQ(ToStdout.Status, 0);
    EXPECT_NE(ToStdout.Out.find("Device 0, Virtual bench (simulated)\r\n"), std::string::npos);
    const TRun ToFile = Run({"mixers", PathOf("mixers.txt")});
    EXPECT_EQ(ToFile.Status, 0);
    EXPECT_TRUE(ToFile.Out.empty());
    // The file has to match stdout byte for byte, with its \r\n line ends, which is why ReadFile
    // opens in binary mode.
    EXPECT_EQ(ReadFile(PathOf("mixers.txt")), ToStdout.Out);
}

// The CSV header: the described columns first, the whole reading's after,
// then the corrections and the test level.
const std::string CsvHeader =
    "t,f_hz,re_ohm,im_ohm,model,value,estimator,circuit,r_ohm,l_h,c_f,q,d,u_rel,spot_f_hz,spot_z_ohm,"
    "spot_phase_deg,spot_re_ohm,spot_im_ohm,calibration,compensation,v_rms,i_rms";

namespace {

// The last two fields of a CSV row: the test level's volts and amperes.
std::pair<std::string, std::string> CsvLevel(const std::string& Row) {
    const std::size_t Amperes = Row.rfind(',');
    const std::size_t Volts = Row.rfind(',', Amperes - 1);
    return {Row.substr(Volts + 1, Amperes - Volts - 1), Row.substr(Amperes + 1)};
}

}  // namespace

TEST_F(Cli, MeasureOnTheVirtualBenchInEachFormatWithTheDescribedEstimator) {
    const TRun Text = Run({"measure", "--virtual-time", "--output", "Virtual bench", "--input",
                           "Virtual bench", "--estimator", "described"});
    EXPECT_EQ(Text.Status, 0) << Text.Err;
    EXPECT_TRUE(Text.Messages.empty()) << Text.Err;
    const std::vector<std::string> AllLines = SplitLines(Text.Out);
    // What is measured, a blank line, three seconds of readings, about one a
    // second, then the table. The value is the described reading of the
    // realistic bench, which its input skew moves off 1 mH (the JSON run
    // shows the value on the ideal bench).
    const std::vector<std::string> Setup = {
        "Output:      #0 Virtual bench (simulated)",
        "Input:       #0 Virtual bench (simulated)",
        "Part:        1mH on the virtual bench (realistic: 3 % channel mismatch, offsets, 16-bit noise, "
        "input stages that differ)",
        "Resistor:    10 ohm",
        "Format:      48000 Hz, 16 bits",
        "Estimator:   described (ten octave-spaced tones, series L or C fit)",
        "Calibration: offset, then amplitude",
        "Measuring:   3 s",
        ""};
    ASSERT_GE(AllLines.size(), Setup.size() + 3u + 2u + 8u);
    EXPECT_EQ(std::vector<std::string>(AllLines.begin(), AllLines.begin() + Setup.size()), Setup);
    const std::vector<std::string> Lines(AllLines.begin() + Setup.size(), AllLines.end());
    for (std::size_t i = 0; i < 3; ++i) {
        double Time = 0;
        EXPECT_EQ(std::sscanf(Lines[i].c_str(), "%lf", &Time), 1) << Lines[i];
        EXPECT_NE(Lines[i].find(" s  Lx= "), std::string::npos) << Lines[i];
        // The headline, then the bench's test level.
        EXPECT_TRUE(Lines[i].find(" mH  ") != std::string::npos ||
                    Lines[i].find(" \u00b5H  ") != std::string::npos)
            << Lines[i];
        EXPECT_TRUE(Lines[i].ends_with(" mA")) << Lines[i];
    }
    EXPECT_NE(Text.Out.find("phase/deg"), std::string::npos);

    const TRun Json = Run({"measure", "--virtual-time", "--output", "bench", "--input", "bench", "--format",
                           "json", "--seconds", "2", "--ideal", "--component", "10uF", "--resistor", "4.7",
                           "--estimator", "described"});
    EXPECT_EQ(Json.Status, 0) << Json.Err;
    const std::vector<std::string> Objects = SplitLines(Json.Out);
    ASSERT_GE(Objects.size(), 2u);
    // With data formats the conditions go to stderr.
    EXPECT_NE(Json.Err.find("Part:        10uF on the virtual bench"), std::string::npos) << Json.Err;
    EXPECT_NE(Json.Err.find("Resistor:    4.7 ohm\n"), std::string::npos) << Json.Err;
    for (const std::string& Line : Objects) {
        const nlohmann::ordered_json Reading = nlohmann::ordered_json::parse(Line);
        std::vector<std::string> Keys;
        for (const auto& Item : Reading.items()) Keys.push_back(Item.key());
        EXPECT_EQ(Keys,
                  (std::vector<std::string>{"t", "result", "model", "value", "points", "fit", "estimator",
                                            "reading", "level", "calibration", "compensation"}));
        EXPECT_EQ(Reading["estimator"], "described");
        EXPECT_TRUE(Reading["reading"].is_null());
        EXPECT_EQ(Reading["model"], "C");
        EXPECT_NEAR(Reading["value"].get<double>(), 10e-6, 10e-6 * 0.005);
        EXPECT_GE(Reading["points"].size(), 6u);
        EXPECT_TRUE(Reading["points"][0].contains("re"));
        EXPECT_TRUE(Reading["fit"][0].contains("x"));
    }

    const TRun Csv = Run({"measure", "--virtual-time", "--output", "bench", "--input", "bench", "--format",
                          "csv", "--seconds", "1", "--no-calibrate", "--ideal", "--component", "47ohm",
                          "--estimator", "described"});
    EXPECT_EQ(Csv.Status, 0) << Csv.Err;
    const std::vector<std::string> Rows = SplitLines(Csv.Out);
    ASSERT_GE(Rows.size(), 9u);
    EXPECT_EQ(Rows[0], CsvHeader);
    for (std::size_t i = 1; i < Rows.size(); ++i) {
        double T, F, Re, Im;
        ASSERT_EQ(std::sscanf(Rows[i].c_str(), "%lf,%lf,%lf,%lf,", &T, &F, &Re, &Im), 4) << Rows[i];
        EXPECT_NEAR(Re, 47, 47 * 0.005) << Rows[i];
        // The bench knows its full scale: V/I is the resistor.
        const auto [Volts, Amperes] = CsvLevel(Rows[i]);
        EXPECT_NEAR(std::stod(Volts) / std::stod(Amperes), 47, 47 * 0.005) << Rows[i];
    }
}

// The bench options reach the bench (seen through the described reading,
// which corrects none of them): a swapped bench reads as the plain one
// with --swap, the skew adds R·skew of apparent inductance (for a small skew), the fixture is absent from the
// ideal bench and on the realistic one its 10 kohm inputs load a 1 kohm resistor by 10 %.
TEST_F(Cli, BenchOptionsReachTheVirtualBench) {
    // Runs a one-second measurement with the extra options and returns the value of its last JSON
    // line. A run without output returns 0 instead of reading the back of an empty list; the
    // status check records its failure.
    const auto Value = [this](std::vector<std::string> Options) {
        std::vector<std::string> Arguments = {
            "measure",  "--virtual-time", "--output",  "bench", "--input",     "bench",
            "--format", "json",           "--seconds", "1",     "--estimator", "described"};
        Arguments.insert(Arguments.end(), Options.begin(), Options.end());
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, 0) << Result.Err;
        const std::vector<std::string> Lines = SplitLines(Result.Out);
        return Lines.empty() ? 0.0 : nlohmann::json::parse(Lines.back())["value"].get<double>();
    };
    const double Ideal = Value({"--ideal"});
    EXPECT_NEAR(Ideal, 1e-3, 1e-3 * 0.005);
    // Compared exactly, not within a tolerance: --swap has to hand the estimator the same samples
    // in the same roles, so even the last digit agrees.
    EXPECT_EQ(Value({"--ideal", "--swap"}), Ideal);
    // A skew of 2 microseconds on 10 ohm adds 10 * 2e-6 = 20 microhenries to the 1 mH read, and
    // the opposite sign takes them off again. The tolerance of 1 microhenry is small enough to
    // tell the signs and the size apart.
    EXPECT_NEAR(Value({"--ideal", "--bench-skew", "2"}), Ideal + 10 * 2e-6, 1e-6);
    EXPECT_NEAR(Value({"--ideal", "--bench-skew", "-2"}), Ideal - 10 * 2e-6, 1e-6);
    EXPECT_EQ(Value({"--ideal", "--bench-fixture"}), Ideal);
    // The skew is set to 0 because its effect grows with the resistor: at 1000 ohm each
    // microsecond would add 1 mH to the 100 mH read.
    const std::vector<std::string> Part = {"--bench-skew", "0", "--resistor", "1000", "--component", "100mH"};
    std::vector<std::string> Fitted = Part;
    Fitted.push_back("--bench-fixture");
    // The expected ratio is 1 + 1000/10000 = 1.1. Dividing by the same part without the fixture
    // cancels the errors that both runs share.
    EXPECT_NEAR(Value(Fitted) / Value(Part), 1 + 1000.0 / 10000, 0.002);
}

TEST_F(Cli, LogLinesGoToStderrWithErrorsMarked) {
    const TRun Result = Run(
        {"measure", "--virtual-time", "--output", "bench", "--input", "bench", "--seconds", "1", "--log"});
    EXPECT_EQ(Result.Status, 0);
    const std::vector<std::string> Lines = SplitLines(Result.Err);
    const std::vector<std::string> Expected = {
        "SignalOut: Created.", "SignalIn: Created.",   "Offset calibration...", "Amplitude calibration...",
        "Calibration done.",   "Start measurement...", "Stop measurement."};
    // Every search starts where the last one matched, so the lines have to come in this order,
    // while other lines may stand between them. Once a line is missing, At stays at the end and
    // the lines after it are reported too.
    auto At = Lines.begin();
    for (const std::string& Line : Expected) {
        At = std::find(At, Lines.end(), Line);
        EXPECT_NE(At, Lines.end()) << Line;
    }
    EXPECT_EQ(Result.Err.find("[error]"), std::string::npos);
}

// The stimulus as written, played through the bench's measuring circuit
// offline and analysed again, gives the bench's component.
TEST_F(Cli, AnalyzeTheStimulusPassedThroughTheBench) {
    constexpr std::uint32_t Rate = 48000;
    const TRun Written =
        Run({"stimulus", "--rate", std::to_string(Rate), PathOf("stimulus.wav"), "--estimator", "described"});
    ASSERT_EQ(Written.Status, 0) << Written.Err;
    TDataMatrix Stimulus;
    std::string Error;
    ASSERT_TRUE(ReadRecording(PathOf("stimulus.wav"), Stimulus, Error)) << Error;
    const std::size_t Period = MeasurementTable(Rate, 1).front().size();
    ASSERT_EQ(Stimulus[0].size(), 3 * Rate);
    for (std::size_t i = 0; i < Stimulus[0].size(); ++i)
        ASSERT_EQ(Stimulus[0][i], Stimulus[0][i % Period]) << i;

    const std::vector<std::int16_t> Recorded =
        RecordThroughBench("2ohm+4.7mH", Rate, Stimulus[0].size(),
                           TDataVector(Stimulus[0].begin(), Stimulus[0].begin() + Period));
    ASSERT_TRUE(WriteWav16(PathOf("recorded.wav"), Rate, 2, Recorded.data(), Stimulus[0].size(), Error));

    const TRun Analysed =
        Run({"analyze", PathOf("recorded.wav"), "--format", "json", "--estimator", "described"});
    ASSERT_EQ(Analysed.Status, 0) << Analysed.Err;
    const std::vector<std::string> Lines = SplitLines(Analysed.Out);
    // A reading each second of audio in whole blocks; the last 0.94 s of the
    // three make no third.
    ASSERT_EQ(Lines.size(), 2u);
    for (const std::string& Line : Lines) {
        const auto Reading = nlohmann::json::parse(Line);
        EXPECT_EQ(Reading["result"].get<std::string>().substr(0, 4), "Lx= ");
        EXPECT_NEAR(Reading["value"].get<double>(), 4.7e-3, 4.7e-3 * 0.005);
        // The resistance to within a few hundredths of an ohm, plus 0.2 % of
        // |Z| at the higher points.
        for (const auto& Point : Reading["points"]) {
            const double Z = std::hypot(Point["re"].get<double>(), Point["im"].get<double>());
            EXPECT_NEAR(Point["re"].get<double>(), 2, 0.05 + 0.002 * Z);
        }
    }
    // The precise reading of the precise stimulus through the same circuit:
    // Rs and Ls to the quantisation of the 16-bit file.
    ASSERT_EQ(Run({"stimulus", "--rate", std::to_string(Rate), PathOf("precise.wav")}).Status, 0);
    ASSERT_TRUE(ReadRecording(PathOf("precise.wav"), Stimulus, Error)) << Error;
    const std::size_t PrecisePeriod = MeasurementBlockLength(TEstimatorMode::Precise, Rate);
    const std::vector<std::int16_t> PreciseRecorded =
        RecordThroughBench("2ohm+4.7mH", Rate, Stimulus[0].size(),
                           TDataVector(Stimulus[0].begin(), Stimulus[0].begin() + PrecisePeriod));
    ASSERT_TRUE(WriteWav16(PathOf("precise-recorded.wav"), Rate, 2, PreciseRecorded.data(),
                           Stimulus[0].size(), Error));
    const TRun Precise = Run({"analyze", PathOf("precise-recorded.wav"), "--format", "json"});
    ASSERT_EQ(Precise.Status, 0) << Precise.Err;
    for (const std::string& Line : SplitLines(Precise.Out)) {
        const auto Reading = nlohmann::json::parse(Line);
        EXPECT_EQ(Reading["estimator"], "precise");
        EXPECT_EQ(Reading["reading"]["model"], "Rs+Ls");
        EXPECT_EQ(Reading["result"].get<std::string>().substr(0, 4), "Ls= ");
        EXPECT_NEAR(Reading["reading"]["l"].get<double>(), 4.7e-3, 4.7e-3 * 2e-4);
        EXPECT_NEAR(Reading["reading"]["r"].get<double>(), 2, 2 * 1e-3);
    }
    // The precise recording compared with its nominal inductance, or with
    // its winding's 2 ohm: every CSV row passes, the comparison's columns last.
    for (const char* Nominal : {"4.7mH", "2ohm"}) {
        SCOPED_TRACE(Nominal);
        const TRun Compared = Run({"analyze", PathOf("precise-recorded.wav"), "--nominal", Nominal,
                                   "--tolerance", "1", "--format", "csv"});
        ASSERT_EQ(Compared.Status, 0) << Compared.Err;
        const std::vector<std::string> Rows = SplitLines(Compared.Out);
        ASSERT_GT(Rows.size(), 1u);
        EXPECT_TRUE(Rows.front().ends_with(",compensation,v_rms,i_rms,nominal,deviation_pct,verdict,bin"))
            << Rows.front();
        for (std::size_t i = 1; i < Rows.size(); ++i) EXPECT_TRUE(Rows[i].ends_with(",pass,")) << Rows[i];
    }
    // With the roles swapped the same file reads as a different circuit.
    const TRun Swapped = Run({"analyze", PathOf("recorded.wav"), "--swap", "--estimator", "described"});
    EXPECT_EQ(Swapped.Status, 0);
    EXPECT_EQ(Swapped.Out.find("Lx= 4.7 mH"), std::string::npos);
}

// --resistor takes and refuses what the window's field and the settings file
// do. A recording of 47 ohm on the bench's 10 ohm reads 47 ohm times R/10
// with --resistor R: the value taken is the one used.
TEST_F(Cli, TheResistorIsReadByTheRuleOfTheWindowAndTheSettings) {
    constexpr std::uint32_t Rate = 48000;
    const std::vector<std::int16_t> Recorded =
        RecordThroughBench("47ohm", Rate, 2 * Rate, MeasurementTable(Rate, 1).front());
    std::string Error;
    ASSERT_TRUE(WriteWav16(PathOf("47.wav"), Rate, 2, Recorded.data(), 2 * Rate, Error)) << Error;
    for (const TResistanceCase& Case : ResistanceCases()) {
        SCOPED_TRACE(Case.Text);
        const TRun Result = Run({"analyze", PathOf("47.wav"), "--resistor", Case.Text, "--estimator",
                                 "described", "--format", "json"});
        if (!Case.Fault.empty()) {
            EXPECT_EQ(Result.Status, 2);
            ASSERT_EQ(Result.Messages.size(), 1u) << Result.Err;
            EXPECT_EQ(Result.Messages[0], "tarvik-cli: --resistor: \"" + Case.Text + "\" " + Case.Fault);
            continue;
        }
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const auto Reading = nlohmann::json::parse(SplitLines(Result.Out).at(0));
        for (const auto& Point : Reading["points"])
            EXPECT_NEAR(Point["re"].get<double>(), 47 * Case.Ohms / 10, 47 * Case.Ohms / 10 * 2e-3);
    }
}

// A bench whose inputs differ reads wrong until a bridged recording of the
// same bench calibrates the analysis; a bridged recording without signal is
// refused.
TEST_F(Cli, AnalyzeWithABridgedRecordingCorrectsTheChannels) {
    constexpr std::uint32_t Rate = 48000;
    platform::sim::TImperfections Cards;
    Cards.Gain[0] = 0.97L;
    Cards.Gain[1] = 1.01L;
    Cards.Offset[0] = 0.003L;
    Cards.Offset[1] = -0.002L;
    Cards.ChannelDelay = 2e-6L;
    std::string Error;
    const auto Record = [&](platform::sim::TFixture Fixture, const std::string& Path) {
        const std::vector<std::int16_t> Frames =
            RecordThroughBench("100uF", Rate, 3 * Rate, {}, Fixture, Cards);
        ASSERT_TRUE(WriteWav16(Path, Rate, 2, Frames.data(), 3 * Rate, Error)) << Error;
    };
    Record(platform::sim::TFixture::Calibration, PathOf("bridged.wav"));
    Record(platform::sim::TFixture::Measurement, PathOf("part.wav"));

    const auto LastValue = [](const TRun& Result) {
        return nlohmann::json::parse(SplitLines(Result.Out).back())["reading"]["c"].get<double>();
    };
    const TRun Raw = Run({"analyze", PathOf("part.wav"), "--format", "json"});
    ASSERT_EQ(Raw.Status, 0) << Raw.Err;
    EXPECT_GT(std::fabs(LastValue(Raw) / 100e-6 - 1), 0.01);
    EXPECT_EQ(nlohmann::json::parse(SplitLines(Raw.Out).back())["calibration"], "none");
    const TRun Calibrated =
        Run({"analyze", PathOf("part.wav"), "--bridged", PathOf("bridged.wav"), "--format", "json"});
    ASSERT_EQ(Calibrated.Status, 0) << Calibrated.Err;
    EXPECT_NEAR(LastValue(Calibrated) / 100e-6 - 1, 0, 2e-4);

    // The uncalibrated readings say what they include: a conditions line
    // before the text readings; beside CSV on stderr, the CSV left plain.
    const std::string NotCalibratedLine = "Not calibrated: the readings include the inputs' mismatch.";
    const TRun RawText = Run({"analyze", PathOf("part.wav")});
    ASSERT_EQ(RawText.Status, 0) << RawText.Err;
    ASSERT_GE(SplitLines(RawText.Out).size(), 3u) << RawText.Out;
    EXPECT_EQ(SplitLines(RawText.Out)[0], NotCalibratedLine);
    EXPECT_EQ(SplitLines(RawText.Out)[1], "");
    const TRun RawCsv = Run({"analyze", PathOf("part.wav"), "--format", "csv"});
    ASSERT_EQ(RawCsv.Status, 0) << RawCsv.Err;
    EXPECT_TRUE(RawCsv.Out.starts_with("t,f_hz,")) << RawCsv.Out;
    EXPECT_TRUE(RawCsv.Err.starts_with(NotCalibratedLine + "\n")) << RawCsv.Err;
    // A recording tells no volts: the level's columns stay empty.
    ASSERT_GE(SplitLines(RawCsv.Out).size(), 2u);
    EXPECT_EQ(CsvLevel(SplitLines(RawCsv.Out)[1]), (std::pair<std::string, std::string>())) << RawCsv.Out;
    for (const char* Format : {"text", "csv"}) {
        const TRun Bridged =
            Run({"analyze", PathOf("part.wav"), "--bridged", PathOf("bridged.wav"), "--format", Format});
        EXPECT_EQ((Bridged.Out + Bridged.Err).find("Not calibrated"), std::string::npos) << Format;
    }

    const std::vector<std::int16_t> Silence(2 * Rate * 2, 0);
    ASSERT_TRUE(WriteWav16(PathOf("silent.wav"), Rate, 2, Silence.data(), 2 * Rate, Error));
    const TRun Silent = Run({"analyze", PathOf("part.wav"), "--bridged", PathOf("silent.wav")});
    EXPECT_EQ(Silent.Status, 4);
    ASSERT_EQ(Silent.Messages.size(), 1u) << Silent.Err;
    EXPECT_NE(Silent.Messages[0].find("no signal"), std::string::npos) << Silent.Messages[0];
    const TRun Missing = Run({"analyze", PathOf("part.wav"), "--bridged", PathOf("none.wav")});
    EXPECT_EQ(Missing.Status, 5);
}

// Recordings of the compensation steps, made on an ideal bench with a
// fixture built from its component (40 mΩ + 250 nH leads, 300 pF across the
// terminals), correct the recording of the part.
TEST_F(Cli, AnalyzeWithOpenShortAndLoadRecordings) {
    constexpr std::uint32_t Rate = 48000;
    std::string Error;
    const std::string Leads = "40mohm+250nH+";
    const std::pair<const char*, std::string> Files[] = {{"part.wav", Leads + "(100uH||300pF)"},
                                                         {"open.wav", Leads + "300pF"},
                                                         {"short.wav", Leads + "0ohm"},
                                                         {"load.wav", Leads + "(10ohm||300pF)"}};
    for (const auto& [Name, Component] : Files) {
        const std::vector<std::int16_t> Frames = RecordThroughBench(Component, Rate, 3 * Rate);
        ASSERT_TRUE(WriteWav16(PathOf(Name), Rate, 2, Frames.data(), 3 * Rate, Error)) << Error;
    }

    const auto Inductance = [](const TRun& R) {
        return nlohmann::json::parse(SplitLines(R.Out).at(0))["reading"]["l"].get<double>();
    };
    const TRun Plain = Run({"analyze", PathOf("part.wav"), "--format", "json"});
    ASSERT_EQ(Plain.Status, 0) << Plain.Err;
    EXPECT_GT(Inductance(Plain) / 100e-6 - 1, 0.002);

    const TRun Compensated =
        Run({"analyze", PathOf("part.wav"), "--format", "json", "--open", PathOf("open.wav"), "--short",
             PathOf("short.wav"), "--load", PathOf("load.wav"), "--load-value", "10"});
    ASSERT_EQ(Compensated.Status, 0) << Compensated.Err;
    EXPECT_NEAR(Inductance(Compensated) / 100e-6 - 1, 0, 5e-4) << Compensated.Out;
    const auto Reading = nlohmann::json::parse(SplitLines(Compensated.Out).at(0));
    EXPECT_EQ(Reading["compensation"], nlohmann::json::array({"open", "short", "load"}));
    EXPECT_EQ(Reading["calibration"], "none");
    const std::vector<std::string> Log = SplitLines(Compensated.Err);
    // The steps' results, then the conditions line of the uncalibrated analysis.
    ASSERT_EQ(Log.size(), 4u) << Compensated.Err;
    EXPECT_EQ(Log[3], "Not calibrated: the readings include the inputs' mismatch.");
    // To the 16-bit file's quantisation: the open's few steps at the
    // junction read 300 pF within 2 % (296 pF), the short 249 nH.
    ASSERT_TRUE(Log[0].starts_with("Open: ")) << Log[0];
    EXPECT_NEAR(std::stod(Log[0].substr(6)), 300, 6) << Log[0];
    EXPECT_TRUE(Log[1].starts_with("Short: 40 m\u03A9 + 2") && Log[1].ends_with(" nH.")) << Log[1];
    EXPECT_TRUE(Log[2].starts_with("Load: 10 \u03A9, scale ")) << Log[2];

    EXPECT_EQ(Run({"analyze", PathOf("part.wav"), "--load", PathOf("load.wav")}).Status, 2);
    EXPECT_EQ(
        Run({"analyze", PathOf("part.wav"), "--open", PathOf("open.wav"), "--estimator", "described"}).Status,
        2);
    EXPECT_EQ(Run({"analyze", PathOf("part.wav"), "--open", PathOf("missing.wav")}).Status, 5);
}

// The first reading comes once a second of audio has come in whole blocks,
// the next a second of audio after it.
TEST_F(Cli, AnalyzeReadsEachSecondOfAudio) {
    for (const std::uint32_t Rate : {44100u, 48000u, 96000u}) {
        SCOPED_TRACE(Rate);
        const std::string File = PathOf(std::to_string(Rate) + ".wav");
        ASSERT_EQ(Run({"stimulus", "--rate", std::to_string(Rate), File, "--seconds", "3.5"}).Status, 0);
        // The stimulus has the same signal on both channels: the readings
        // come, and the fault is said after them.
        const TRun Analysed = Run({"analyze", File, "--format", "json"});
        ASSERT_EQ(Analysed.Status, 6) << Analysed.Err;
        ASSERT_EQ(Analysed.Messages.size(), 1u);
        EXPECT_EQ(Analysed.Messages[0], "tarvik-cli: " + File +
                                            ": both inputs see the same signal (the terminals "
                                            "bridged, or one channel copied)");
        const double BlockTime =
            static_cast<double>(MeasurementBlockLength(TEstimatorMode::Precise, Rate)) / Rate;
        const double First = std::ceil(1 / BlockTime) * BlockTime;
        const std::vector<std::string> Lines = SplitLines(Analysed.Out);
        ASSERT_EQ(Lines.size(), 3u);
        for (std::size_t i = 0; i < Lines.size(); ++i)
            EXPECT_NEAR(nlohmann::json::parse(Lines[i])["t"].get<double>(), (i + 1) * First, 1e-9) << i;
    }
}

// Too little audio for a reading is a failure, with one line; the CSV still
// has its header.
TEST_F(Cli, AnalyzeOfLessThanASecondOfAudioEndsWithStatus6) {
    struct TCase {
        std::uint32_t Rate;
        std::size_t Frames;
    };
    // Less than one block; 0.9 s, nine of the ten blocks of 4800 frames a
    // reading needs.
    const TCase Cases[] = {{48000, 100}, {48000, 43200}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Frames);
        const std::vector<std::int16_t> Frames(2 * Case.Frames, 1000);
        std::string Error;
        ASSERT_TRUE(WriteWav16(PathOf("short.wav"), Case.Rate, 2, Frames.data(), Case.Frames, Error))
            << Error;
        const TRun Result = Run({"analyze", PathOf("short.wav"), "--format", "csv"});
        EXPECT_EQ(Result.Status, 6);
        ASSERT_EQ(Result.Messages.size(), 1u) << Result.Err;
        EXPECT_EQ(Result.Messages[0],
                  "tarvik-cli: " + PathOf("short.wav") +
                      ": no reading: the first takes 1.000 s of audio (10 whole blocks of 4800 "
                      "frames at 48000 Hz); the file holds " +
                      (Case.Frames == 100 ? "0.002 s" : "0.900 s"));
        EXPECT_EQ(Result.Out, CsvHeader + "\n");
    }
}

// A calibration is kept per set-up and used by the next run; a compensation
// is kept with it; a file the meter does not understand is reported, never
// applied, and kept under another name when the new calibration is stored.
TEST_F(Cli, TheCalibrationIsKeptUsedByTheNextRunAndCompensatedOnce) {
    const std::vector<std::string> Measure = {"measure", "--virtual-time", "--seconds",
                                              "1",       "--component",    "100uH"};
    const auto With = [&Measure](std::vector<std::string> More) {
        std::vector<std::string> All = Measure;
        All.insert(All.end(), More.begin(), More.end());
        return All;
    };
    const TRun First = Run(Measure);
    ASSERT_EQ(First.Status, 0) << First.Err;
    EXPECT_EQ(First.Err.find("Calibration of "), std::string::npos) << First.Err;
    ASSERT_TRUE(fs::exists(PathOf("calibrations.ini")));

    const TRun Second = Run(Measure);
    ASSERT_EQ(Second.Status, 0) << Second.Err;
    EXPECT_TRUE(Second.Err.starts_with("Calibration of ")) << Second.Err;
    EXPECT_NE(Second.Err.find(" min old). Compensation: none.\n"), std::string::npos) << Second.Err;
    std::string Headline;  // the first reading, after the set-up's lines
    for (const std::string& Line : SplitLines(Second.Out))
        if (Headline.empty() && Line.find(" s  Ls= ") != std::string::npos) Headline = Line;
    ASSERT_NE(Headline.find("Ls= "), std::string::npos) << Second.Out;
    EXPECT_NEAR(std::stod(Headline.substr(Headline.find("Ls= ") + 4)), 100, 0.2) << Headline;

    // Another set-up (resistor, rate) finds nothing and calibrates.
    for (const auto& Other : {With({"--resistor", "100"}), With({"--rate", "44100"}), With({"--ideal"})}) {
        const TRun Run_ = Run(Other);
        EXPECT_EQ(Run_.Status, 0) << Run_.Err;
        EXPECT_EQ(Run_.Err.find("Calibration of "), std::string::npos) << Run_.Err;
    }

    const TRun Compensated = Run(With({"--compensate", "--load-value", "10", "--log"}));
    ASSERT_EQ(Compensated.Status, 0) << Compensated.Err;
    for (const char* Line : {"\nOpen: leave the clips open, with no part between them.\n",
                             "\nShort: short the clips together.\n",
                             "\nLoad: connect the 10 \u03A9 load resistor between the clips.\n",
                             "\nOpen: ", "\nShort: ", "\nLoad: 10 \u03A9, scale "})
        EXPECT_NE(Compensated.Err.find(Line), std::string::npos) << Line;
    const TRun Later = Run(With({"--format", "json"}));
    EXPECT_NE(Later.Err.find("Compensation: open+short+load."), std::string::npos) << Later.Err;
    const auto Reading = nlohmann::ordered_json::parse(SplitLines(Later.Out).at(0));
    EXPECT_EQ(Reading["compensation"], nlohmann::json::array({"open", "short", "load"}));
    const std::string Made = Reading["calibration"];
    EXPECT_NE(ReadFile(PathOf("calibrations.ini")).find("Made=" + Made + "\n"), std::string::npos) << Made;
    // Uncalibrated readings say so: among the conditions, on stderr beside
    // CSV rows (which stay plain CSV), before the text readings.
    const std::string NotCalibratedLine = "Not calibrated: the readings include the inputs' mismatch.\n";
    const TRun UncalibratedCsv = Run(With({"--no-calibrate", "--format", "csv"}));
    EXPECT_NE(SplitLines(UncalibratedCsv.Out).at(1).find(",none,none,"), std::string::npos)
        << UncalibratedCsv.Out;
    EXPECT_TRUE(UncalibratedCsv.Out.starts_with("t,f_hz,")) << UncalibratedCsv.Out;
    EXPECT_NE(UncalibratedCsv.Err.find("\n" + NotCalibratedLine), std::string::npos) << UncalibratedCsv.Err;
    const TRun Recalibrated = Run(With({"--calibrate"}));
    EXPECT_EQ(Recalibrated.Err.find("Calibration of "), std::string::npos) << Recalibrated.Err;
    EXPECT_EQ(Recalibrated.Out.find("Not calibrated"), std::string::npos) << Recalibrated.Out;
    const TRun Uncalibrated = Run(With({"--no-calibrate"}));
    const std::size_t Notice = Uncalibrated.Out.find("\n" + NotCalibratedLine + "\n");
    ASSERT_NE(Notice, std::string::npos) << Uncalibrated.Out;
    EXPECT_LT(Notice, Uncalibrated.Out.find("Ls=")) << Uncalibrated.Out;
    EXPECT_EQ(Uncalibrated.Err.find("Not calibrated"), std::string::npos) << Uncalibrated.Err;

    // A damaged file: reported, the run calibrates, the file is kept aside.
    const std::string Damaged = "[Tarvik calibrations]\nVersion=1\nEntries=2\n";
    std::ofstream(PathOf("calibrations.ini"), std::ios::trunc) << Damaged;
    const TRun AfterDamage = Run(Measure);
    EXPECT_EQ(AfterDamage.Status, 0) << AfterDamage.Err;
    ASSERT_GE(AfterDamage.Messages.size(), 2u) << AfterDamage.Err;
    EXPECT_EQ(AfterDamage.Messages[0], "tarvik-cli: The calibration file " + PathOf("calibrations.ini") +
                                           " is damaged (it holds 0 of its 2 entries); it is ignored.");
    EXPECT_EQ(AfterDamage.Messages[1], "tarvik-cli: the calibration file not understood was kept as " +
                                           PathOf("calibrations.ini") + ".unreadable");
    EXPECT_EQ(ReadFile(PathOf("calibrations.ini.unreadable")), Damaged);
    EXPECT_TRUE(Run(Measure).Err.starts_with("Calibration of "));

    const TRun Bad = Run(With({"--load-value", "10"}));
    EXPECT_EQ(Bad.Status, 2);
    EXPECT_EQ(Run(With({"--input-impedance", "10 kilo"})).Status, 2);
    EXPECT_EQ(Run(With({"--calibrate", "--no-calibrate"})).Status, 2);
    EXPECT_EQ(Run(With({"--compensate", "--estimator", "described"})).Status, 2);
}

// The realistic bench with its fixture (leads, stray capacitance, inputs of
// 10 kΩ || 100 pF): open + short + load, or open + short with the input
// impedance entered, read the parts within 0.05 %; open + short alone leave
// the input's scale, to a tenth of it (the bench's noise moves a 6.8 µH
// reading's scale by up to 8 % from one alignment of the captured frames to
// the next).
TEST_F(Cli, CompensationRemovesTheBenchFixture) {
    struct TCase {
        const char* Part;
        const char* Resistor;
        const char* Key;  // "l" or "c" in the reading
        double Value;     // H or F
    };
    const TCase Parts[] = {
        {"6.8uH", "10", "l", 6.8e-6}, {"2.2nF", "1000", "c", 2.2e-9}, {"100nF", "10", "c", 100e-9}};
    for (const TCase& P : Parts) {
        SCOPED_TRACE(P.Part);
        const auto Error = [&](std::vector<std::string> More) {
            std::vector<std::string> Arguments = {"measure",     "--virtual-time", "--bench-fixture",
                                                  "--component", P.Part,           "--resistor",
                                                  P.Resistor,    "--format",       "json",
                                                  "--calibrate", "--seconds",      "2"};
            Arguments.insert(Arguments.end(), More.begin(), More.end());
            const TRun R = Run(Arguments);
            EXPECT_EQ(R.Status, 0) << R.Err;
            const std::vector<std::string> Lines = SplitLines(R.Out);
            if (Lines.empty()) return 1.0;
            return nlohmann::json::parse(Lines.back())["reading"][P.Key].get<double>() / P.Value - 1;
        };
        const double Ohms = std::stod(P.Resistor);
        // The input's scale: +R/Rin on an inductance, -R/(R + Rin) on a capacitance.
        const double Scale = std::string(P.Key) == "l" ? Ohms / 10e3 : -Ohms / (Ohms + 10e3);
        EXPECT_GT(std::fabs(Error({})), 0.0004);
        EXPECT_NEAR(Error({"--compensate"}), Scale, std::fabs(Scale) * 0.1);
        EXPECT_NEAR(Error({"--compensate", "--load-value", P.Resistor}), 0, 5e-4);
        EXPECT_NEAR(Error({"--compensate", "--input-impedance", "10kohm||100pF"}), 0, 5e-4);
    }
}

// The steps one at a time: each is kept with the calibration (made by the
// first), and the next measurement uses all three.
TEST_F(Cli, CompensateRunsOneStepAndKeepsIt) {
    const std::vector<std::string> Bench = {"--virtual-time", "--bench-fixture"};
    const auto Step = [&](std::vector<std::string> Arguments) {
        Arguments.insert(Arguments.end(), Bench.begin(), Bench.end());
        return Run(Arguments);
    };
    const TRun Open = Step({"compensate", "open"});
    ASSERT_EQ(Open.Status, 0) << Open.Err;
    EXPECT_NE(Open.Out.find("Compensating: open step, kept with the calibration; no measurement"),
              std::string::npos);
    EXPECT_NE(Open.Out.find("Open: "), std::string::npos) << Open.Out;
    EXPECT_EQ(Open.Out.find(" s  "), std::string::npos) << "no readings are printed: " << Open.Out;
    const TRun Short = Step({"compensate", "short"});
    ASSERT_EQ(Short.Status, 0) << Short.Err;
    EXPECT_NE(Short.Out.find("Short: "), std::string::npos) << Short.Out;
    EXPECT_NE(Short.Out.find("Calibration: kept, made "), std::string::npos) << "the first run's calibration";
    const TRun Load = Step({"compensate", "load", "--value", "10"});
    ASSERT_EQ(Load.Status, 0) << Load.Err;
    EXPECT_NE(Load.Out.find("Load: 10 "), std::string::npos) << Load.Out;

    const TRun Measured =
        Run({"measure", "--virtual-time", "--bench-fixture", "--component", "6.8uH", "--format", "json"});
    ASSERT_EQ(Measured.Status, 0) << Measured.Err;
    const auto Reading = nlohmann::json::parse(SplitLines(Measured.Out).back());
    EXPECT_NEAR(Reading["reading"]["l"].get<double>() / 6.8e-6 - 1, 0, 5e-4);
    EXPECT_NE(Measured.Err.find("Compensation: open+short+load."), std::string::npos) << Measured.Err;
}

// What analyze reads: float recordings as well as 16-bit ones; what it
// refuses (status 5) or cannot measure (status 6), each with one line.
TEST_F(Cli, AnalyzeReadsFloatRecordingsAndSaysWhatItCannotMeasure) {
    constexpr std::uint32_t Rate = 48000;
    // A second and a half: one reading.
    const std::size_t Frames = 3 * Rate / 2;
    std::vector<std::int16_t> Recorded = RecordThroughBench("10uF", Rate, Frames);
    std::string Error;
    ASSERT_TRUE(WriteWav16(PathOf("16.wav"), Rate, 2, Recorded.data(), Frames, Error)) << Error;
    const TRun Sixteen = Run({"analyze", PathOf("16.wav")});
    ASSERT_EQ(Sixteen.Status, 0) << Sixteen.Err;
    EXPECT_NE(Sixteen.Out.find("Cs= 10.00"), std::string::npos) << Sixteen.Out;

    // The same samples as floats (the device's full-scale values), written by libsndfile.
    TDataMatrix Channels;
    ASSERT_TRUE(ReadRecording(PathOf("16.wav"), Channels, Error)) << Error;
    std::vector<float> Floats(2 * Frames);
    for (std::size_t i = 0; i < Frames; ++i)
        for (std::size_t c = 0; c < 2; ++c) Floats[2 * i + c] = static_cast<float>(Channels[c][i]);
    SF_INFO Info{};
    Info.samplerate = Rate;
    Info.channels = 2;
    Info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* Float = sf_open(PathOf("float.wav").c_str(), SFM_WRITE, &Info);
    ASSERT_NE(Float, nullptr);
    ASSERT_EQ(sf_writef_float(Float, Floats.data(), static_cast<sf_count_t>(Frames)),
              static_cast<sf_count_t>(Frames));
    sf_close(Float);
    // Floats keep 24 bits of the 16-bit values' full-scale conversion.
    const TRun FromFloat = Run({"analyze", PathOf("float.wav"), "--format", "json"});
    EXPECT_EQ(FromFloat.Status, 0) << FromFloat.Err;
    const auto Reading = nlohmann::json::parse(FromFloat.Out);
    EXPECT_EQ(Reading["result"].get<std::string>().substr(0, 9), "Cs= 10.00");
    const auto Expected = nlohmann::json::parse(Run({"analyze", PathOf("16.wav"), "--format", "json"}).Out);
    EXPECT_NEAR(Reading["value"].get<double>(), Expected["value"].get<double>(), 1e-6 * 10e-6);

    // Sampling rates outside the meter's range; a rate of 0 libsndfile refuses itself.
    for (const std::uint32_t Odd : {0u, 1u, 8000u, 384000u}) {
        SCOPED_TRACE(Odd);
        const std::string File = PathOf("rate.wav");
        ASSERT_TRUE(WriteWav16(File, Odd, 2, Recorded.data(), Frames, Error)) << Error;
        const TRun Result = Run({"analyze", File});
        EXPECT_EQ(Result.Status, 5);
        ASSERT_EQ(Result.Messages.size(), 1u) << Result.Err;
        EXPECT_EQ(
            Result.Messages[0],
            "tarvik-cli: " + File +
                (Odd == 0 ? ": cannot read: its header is incomplete or damaged (Internal error : SF_INFO "
                            "struct incomplete.)"
                          : ": its sampling rate of " + std::to_string(Odd) +
                                " Hz is outside 11025 to 192000 Hz"));
        EXPECT_TRUE(Result.Out.empty());
    }

    // A silent channel, a channel copied to the other: readings of nothing.
    struct TCase {
        std::function<void(std::int16_t& Left, std::int16_t& Right)> Change;
        std::vector<std::string> Options;
        std::string Says;
    };
    const TCase Cases[] = {
        {[](std::int16_t&, std::int16_t& Right) { Right = 0; },
         {},
         "no usable signal on the right channel (the junction of Zx and R)"},
        {[](std::int16_t& Left, std::int16_t&) { Left = 7; },
         {"--swap"},
         "no usable signal on the left channel (the junction of Zx and R)"},
        {[](std::int16_t& Left, std::int16_t& Right) { Right = Left; },
         {},
         "both inputs see the same signal (the terminals bridged, or one channel copied)"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Says);
        std::vector<std::int16_t> Changed = Recorded;
        for (std::size_t i = 0; i < Frames; ++i) Case.Change(Changed[2 * i], Changed[2 * i + 1]);
        ASSERT_TRUE(WriteWav16(PathOf("changed.wav"), Rate, 2, Changed.data(), Frames, Error)) << Error;
        std::vector<std::string> Arguments{"analyze", PathOf("changed.wav")};
        Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Status, 6);
        EXPECT_EQ(Result.Messages,
                  std::vector<std::string>{"tarvik-cli: " + PathOf("changed.wav") + ": " + Case.Says});
        EXPECT_NE(Result.Out.find(" s  "), std::string::npos) << "the readings come first";
    }
}

// A recording that can be analysed but whose readings are not to be
// trusted: samples at full scale, or a signal too little above the noise
// (noise of a known power added to the bench's recording of 10 uF).
TEST_F(Cli, AnalyzeWarnsOfClippingAndOfASignalInTheNoise) {
    constexpr std::uint32_t Rate = 48000;
    // Whole periods of the stimulus: the analysis reads no other frames.
    const std::size_t Period = MeasurementBlockLength(TEstimatorMode::Precise, Rate);
    const std::size_t Frames = 3 * Rate / Period * Period;
    const std::vector<std::int16_t> Recorded = RecordThroughBench("10uF", Rate, Frames);
    double Power[2] = {};  // of each channel's samples
    for (std::size_t i = 0; i < 2 * Frames; ++i) Power[i % 2] += double(Recorded[i]) * Recorded[i] / Frames;
    const std::string File = PathOf("warned.wav");
    const std::string Left = "the left channel (the driven end of Zx)";
    const std::string Right = "the right channel (the junction of Zx and R)";
    const std::string NotTrusted = " (a reading needs 20 dB): the readings are not to be trusted";
    std::mt19937 Random(7);
    const auto WithNoise = [&](double SignalToNoiseDb) {
        std::vector<std::int16_t> Noisy = Recorded;
        for (std::size_t i = 0; i < Noisy.size(); ++i) {
            std::normal_distribution<double> Noise(
                0, std::sqrt(Power[i % 2] / std::pow(10, SignalToNoiseDb / 10)));
            Noisy[i] =
                static_cast<std::int16_t>(std::clamp(std::lround(Noisy[i] + Noise(Random)), -32768L, 32767L));
        }
        return Noisy;
    };
    std::vector<std::int16_t> Clipped = Recorded;
    std::size_t ClippedCount[2] = {};
    for (std::size_t i = 0; i < Clipped.size(); ++i) {
        Clipped[i] = static_cast<std::int16_t>(std::clamp(3L * Clipped[i], -32768L, 32767L));
        if (Clipped[i] == 32767 || Clipped[i] == -32768) ++ClippedCount[i % 2];
    }
    ASSERT_GT(ClippedCount[0], 0u);
    std::vector<std::int16_t> PureNoise(2 * Frames);
    std::uniform_int_distribution<int> Uniform(-3000, 3000);
    for (std::int16_t& Sample : PureNoise) Sample = static_cast<std::int16_t>(Uniform(Random));

    const struct {
        const char* Name;
        std::vector<std::int16_t> Samples;
        std::vector<std::string> Says;  // beginnings of the messages, in order
    } Cases[] = {
        {"clean", Recorded, {}},
        {"30 dB of noise", WithNoise(30), {}},
        {"clipped",
         Clipped,
         {std::to_string(ClippedCount[0]) + " samples of " + Left +
              " at full scale: the input clipped, the readings are wrong; record at a lower level",
          std::to_string(ClippedCount[1]) + " samples of " + Right + " at full scale"}},
        {"10 dB of noise",
         WithNoise(10),
         {"the signal on " + Left + " is only 10.", "the signal on " + Right + " is only 10."}},
        {"noise alone", PureNoise, {"the signal on " + Left + " is ", "the signal on " + Right + " is "}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::string Error;
        ASSERT_TRUE(WriteWav16(File, Rate, 2, Case.Samples.data(), Frames, Error)) << Error;
        const TRun Result = Run({"analyze", File});
        EXPECT_EQ(Result.Status, 0) << Result.Err;
        EXPECT_FALSE(Result.Out.empty()) << "the readings are given";
        ASSERT_EQ(Result.Messages.size(), Case.Says.size()) << Result.Err;
        for (std::size_t i = 0; i < Case.Says.size(); ++i) {
            EXPECT_TRUE(Result.Messages[i].starts_with("tarvik-cli: " + File + ": " + Case.Says[i]))
                << Result.Messages[i];
            if (Case.Says[i].starts_with("the signal")) {
                EXPECT_TRUE(Result.Messages[i].ends_with(NotTrusted)) << Result.Messages[i];
            }
        }
    }
}

// Output that cannot be written was reported as success; a closed pipe kept
// measure running until its time was up.
TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
    constexpr std::uint32_t Rate = 48000;
    const std::vector<std::int16_t> Recorded = RecordThroughBench("1mH", Rate, 3 * Rate);
    std::string Error;
    ASSERT_TRUE(WriteWav16(PathOf("rec.wav"), Rate, 2, Recorded.data(), 3 * Rate, Error)) << Error;
    const std::vector<std::vector<std::string>> Commands = {
        {"--help"},
        {"--version"},
        {"devices"},
        {"mixers"},
        {"measure", "--virtual-time"},
        {"analyze", PathOf("rec.wav")},
        {"sweep", "--seconds", "1.4", "--calibration-file", PathOf("calibrations.ini")},
        {"ts", "--live", "--seconds", "1.4"}};
    for (const std::vector<std::string>& Arguments : Commands) {
        SCOPED_TRACE(Arguments[0]);
        const TRun Full = Run(Arguments, "", ">/dev/full");
        EXPECT_EQ(Full.Status, 5);
        EXPECT_EQ(Full.Messages, std::vector<std::string>{
                                     "tarvik-cli: Can not write standard output: No space left on device"});
    }
    // A closed stdout the same.
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"ts", "--live", "--seconds", "1.4"}, std::vector<std::string>{"--help"},
          std::vector<std::string>{"--version"}}) {
        SCOPED_TRACE(Arguments[0] + ", stdout closed");
        const TRun Closed = Run(Arguments, "", ">&-");
        EXPECT_EQ(Closed.Status, 5);
        EXPECT_EQ(Closed.Messages,
                  std::vector<std::string>{"tarvik-cli: Can not write standard output: Bad file descriptor"});
    }

    // A reader that goes after the first line ends the program at once and
    // quietly, with the status of SIGPIPE; --seconds takes more than a day
    // as it is (the length is counted in samples, not on a clock).
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"measure", "--virtual-time", "--seconds", "90000"},
          std::vector<std::string>{"analyze", PathOf("rec.wav"), "--format", "csv"}}) {
        SCOPED_TRACE(Arguments[0]);
        const TRun Piped = Run(Arguments, "", "| head -1 >" + Quote(PathOf("head")));
        EXPECT_EQ(Piped.Status, 141);
        EXPECT_EQ(SplitLines(ReadFile(PathOf("head"))).size(), 1u);
        EXPECT_TRUE(Piped.Messages.empty()) << Piped.Err;
    }
}

// A file that cannot be written whole is not left in part; the old one stays.
TEST_F(Cli, FilesAreWrittenWholeOrNotAtAll) {
    std::ofstream(PathOf("old.wav")) << "old";
    std::ofstream(PathOf("old.txt")) << "old";
    struct TCase {
        std::vector<std::string> Arguments;
        std::string File;
    };
    const TCase Cases[] = {{{"stimulus", "--rate", "48000", PathOf("new.wav"), "--seconds", "10"}, "new.wav"},
                           {{"stimulus", "--rate", "48000", PathOf("old.wav"), "--seconds", "10"}, "old.wav"},
                           {{"mixers", PathOf("old.txt")}, "old.txt"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.File);
        // At most 1 KiB: the stimulus is 1.9 MB, the mixer description 1.9 KB.
        const TRun Result = Run(Case.Arguments, "ulimit -f 1;");
        // Exceeding the file size limit sends SIGXFSZ, which by default ends the program on the
        // spot. To get status 5 and a message, the program has to outlive the signal and see the
        // failed write.
        EXPECT_EQ(Result.Status, 5);
        EXPECT_EQ(Result.Messages, std::vector<std::string>{"tarvik-cli: Can not write " + PathOf(Case.File) +
                                                            ": File too large"});
        // Three outcomes in one check: new.wav must not appear, while old.wav and old.txt must
        // still be there, and with their old content.
        EXPECT_EQ(fs::exists(PathOf(Case.File)), Case.File != "new.wav");
        if (Case.File != "new.wav") {
            EXPECT_EQ(ReadFile(PathOf(Case.File)), "old");
        }
        // Counts names that start with a dot, the form a temporary file beside the target would
        // have. None may be left behind after the failure.
        std::size_t Temporaries = 0;
        for (const auto& Entry : fs::directory_iterator(Folder))
            Temporaries += Entry.path().filename().string().starts_with(".");
        EXPECT_EQ(Temporaries, 0u);
    }
    // At 48000 Hz 1e-9 s are 0.000048 frames, so there is nothing to write. The arguments are
    // refused before a file is made.
    const TRun Short = Run({"stimulus", "--rate", "48000", PathOf("short.wav"), "--seconds", "1e-9"});
    EXPECT_EQ(Short.Status, 2);
    EXPECT_NE(Short.Messages.at(0).find("--seconds: shorter than one frame at 48000 Hz"), std::string::npos);
    EXPECT_FALSE(fs::exists(PathOf("short.wav")));
}

TEST(CliWiring, MeasurementWiringNamesTheResistorAndTheInputs) {
    struct TCase {
        double Resistor;
        bool Swap;
        std::string Says;
    };
    // With the inputs swapped, the left and right input change places in the text and the wiring
    // stays the same. The resistor is written as plain ohms, 1000 and not 1 k.
    const TCase Cases[] = {
        {10, false,
         "resistor (10 ohm) to ground; the left input at the driven end, the right input at the junction."},
        {4.7, true,
         "resistor (4.7 ohm) to ground; the right input at the driven end, the left input at the junction."},
        {1000, false, "resistor (1000 ohm) to ground"},
    };
    for (const TCase& Case : Cases) {
        const std::string Text = MeasurementWiring(Case.Resistor, Case.Swap);
        EXPECT_NE(Text.find(Case.Says), std::string::npos) << Text;
    }
}

// A measurement that made no reading, or ran without a device, is no
// success: one line and a status, and the CSV header alone.
TEST(CliMeasure, NoReadingOrADeviceThatDidNotRunIsAFailure) {
    using platform::sim::TWaveCall;
    struct TCase {
        std::string Name;
        std::function<void(TSoundCards&, TMeasureOptions&)> Set;
        int Status;
        std::string Says;
        bool Rows;  // the noise the input recorded without the output's signal
    };
    const TCase Cases[] = {
        {"too short to read", [](TSoundCards&, TMeasureOptions& Options) { Options.Seconds = 0.01; }, 6,
         "tarvik-cli: no reading in 0.01 s of measuring", false},
        {"input refuses the rate",
         [](TSoundCards& Cards, TMeasureOptions& Options) {
             Cards.Card().Input().Refused = {{96000}};
             Options.Rate = 96000;
         },
         3, "tarvik-cli: the input device failed: \"Virtual bench (simulated)\": Open: The specified format",
         false},
        {"input cannot start",
         [](TSoundCards& Cards, TMeasureOptions&) {
             Cards.Card().InputFaults()[TWaveCall::Start].FailFrom(platform::MMSYSERR_NOMEM);
         },
         3, "tarvik-cli: the input device did not start or stopped", false},
        {"output refuses the rate",
         [](TSoundCards& Cards, TMeasureOptions& Options) {
             Cards.Card().Output().Refused = {{96000}};
             Options.Rate = 96000;
         },
         3, "tarvik-cli: the output device failed: \"Virtual bench (simulated)\": Open: The specified format",
         false},
        {"output cannot queue",
         [](TSoundCards& Cards, TMeasureOptions&) {
             Cards.Card().OutputFaults()[TWaveCall::Queue].FailFrom(platform::MMSYSERR_NOMEM);
         },
         3, "tarvik-cli: the output device did not start or stopped", true},
        {"no finite reading: a parallel resonance the described fit cannot read",
         [](TSoundCards&, TMeasureOptions& Options) {
             Options.Component = "1mH||10uF";
             Options.Ideal = true;
             Options.Estimator.Mode = TEstimatorMode::Described;
         },
         6, "tarvik-cli: no finite reading in 1 s of measuring: \"Lx, Cx= ?\"", true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = OnTheBench();
        Options.Calibrate = false;
        Options.Seconds = 1;
        Options.Format = TOutputFormat::Csv;
        Case.Set(Cards, Options);
        const TMeasured Result = MeasureOn(Cards, Options);
        EXPECT_EQ(Result.Status, Case.Status);
        EXPECT_NE(Result.Err.find(Case.Says), std::string::npos) << Result.Err;
        EXPECT_TRUE(Result.Out.starts_with(CsvHeader + "\n")) << Result.Out;
        EXPECT_EQ(SplitLines(Result.Out).size() > 1, Case.Rows) << Result.Out;
    }
}

// Silence at the output (another program holds the wave volume at 0): the
// calibration finds no signal and the measurement is not started.
TEST(CliMeasure, CalibrationWithoutSignalEndsWithStatus4) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    const platform::DWORD Wave = Cards.Mixer().ControlID(platform::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                                         platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                                         platform::MIXERCONTROL_CONTROLTYPE_VOLUME);
    // An ID of 0 means that the control was not found. Without the right control the volume would
    // stay up and the calibration would find its signal.
    ASSERT_NE(Wave, 0u);
    // Both channels are held at 0, so a volume the program sets does not last. The return value 0
    // is success.
    ASSERT_EQ(Cards.Mixer().Defend(Wave, {0, 0}), 0u);
    // The options leave Calibrate at its default here, unlike in the test above, so that the run
    // starts with the calibration that has to fail.
    const TMeasured Result = MeasureOn(Cards, OnTheBench());
    EXPECT_EQ(Result.Status, 4);
    // What was to be measured, and no reading after it.
    EXPECT_TRUE(Result.Out.ends_with("Measuring:   3 s\n\n")) << Result.Out;
    EXPECT_NE(Result.Err.find("tarvik-cli: the calibration ended without signal"), std::string::npos)
        << Result.Err;
}

// The run's own lines are for people: with the text of every stage changed,
// a measurement still calibrates, reads and ends with status 0, since the
// program decides on the run's events alone.
TEST(CliMeasure, TheOutcomeFollowsTheEventsNotTheWordingOfTheLog) {
    TRunTexts& Texts = DefaultRunTexts();
    const TRunTexts Kept = Texts;
    Texts.OffsetStage = "Stage one.";
    Texts.AmplitudeStage = "Stage two.";
    Texts.ToneStage = "Stage three.";
    Texts.CalibrationDone = "All set.";
    Texts.StartMeasurement = "Go.";
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TMeasureOptions Options = OnTheBench();
    Options.Log = true;
    Options.Format = TOutputFormat::Json;
    const TMeasured Result = MeasureOn(Cards, Options);
    Texts = Kept;
    EXPECT_EQ(Result.Status, 0) << Result.Err;
    for (const char* Said : {"Stage one.", "Stage two.", "Stage three.", "All set.", "Go."})
        EXPECT_NE(Result.Err.find(Said), std::string::npos) << Said;
    EXPECT_EQ(Result.Err.find("Amplitude calibration..."), std::string::npos);
    // A reading for each of the three seconds.
    const std::vector<std::string> Readings = SplitLines(Result.Out);
    ASSERT_EQ(Readings.size(), 3u) << Result.Out;
    for (const std::string& Line : Readings)
        EXPECT_NE(Line.find("\"result\":\"Ls= "), std::string::npos) << Line;
}

}  // namespace
