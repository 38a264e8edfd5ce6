/*
 * Turns the command line into checked options and starts the command it names. Each command object
 * binds its fields to CLI11 options when it is made, parsing fills those fields, and the command's
 * Run converts and checks them before calling the matching Run function outside. A failed check
 * throws TBadArgument, which RunCli turns into an error line, the usage text and the bad-argument
 * status. Since CLI11 writes straight into the fields, the command objects must stay where they
 * are from their making until the parse is over. The compensate command is the exception: it is
 * rewritten into a measure command line before parsing.
 */
#include "uCliArguments.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <iostream>

#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uCompareOptions.h"
#include "uDisplayOptions.h"
#include "uEchoText.h"
#include "uNumberText.h"
#include "uPreciseStimulus.h"
#include "uProgramFiles.h"
#include "uResistanceText.h"
#include "uVersion.h"

namespace {

// Shown on stderr after a bad argument; the --help texts are made by CLI11 from the options
// instead. A new command or option therefore has to be entered here by hand as well.
constexpr const char* Usage =
    "Usage:\n"
    "  tarvik-cli devices                 output and input devices: index, name, chosen format\n"
    "  tarvik-cli mixers [FILE]           the mixer description to FILE or stdout\n"
    "  tarvik-cli measure [options]       calibrate (offset, amplitude, tones), then measure\n"
    "  tarvik-cli stimulus --rate HZ FILE.wav [--seconds S] [--estimator described]\n"
    "                     [--sweep [--from HZ --to HZ --density N]]\n"
    "                                     the precise stimulus (the octave table, or the sweep) as played\n"
    "  tarvik-cli analyze FILE.wav [--bridged FILE.wav] [--resistor OHMS] [--swap] [--format text|csv|json]\n"
    "                                     estimate from a 2-channel recording\n"
    "  tarvik-cli analyze --sweep FILE.wav [--bridged FILE.wav] [--format text|csv|json|zma]\n"
    "                                     the impedance curve from a recording of the sweep\n"
    "  tarvik-cli sweep [--from HZ --to HZ --density N --seconds S] [--format text|csv|json|zma]\n"
    "                                     an impedance curve on the virtual bench\n"
    "  tarvik-cli ts FILE.zma|--live [SECOND.zma --added-mass G --diameter MM | --box-volume L]\n"
    "                                     loudspeaker parameters from a curve [format text|json]\n"
    "  tarvik-cli calibrations [--clear] [--calibration-file F]\n"
    "                                     the calibrations kept, or remove them all\n"
    "  tarvik-cli compensate open|short|load [--value OHMS] [measure options]\n"
    "                                     one compensation step, kept with the calibration\n"
    "  tarvik-cli --version               the program's version\n"
    "Run 'tarvik-cli COMMAND --help' for the options of a command.\n";

// Both limits are themselves allowed. They apply to a --rate that was typed, not to the rate of a
// recording being analyzed.
constexpr std::uint32_t MinRate = 11025;
constexpr std::uint32_t MaxRate = 192000;
// The WAV header counts bytes in 32 bits: an hour of stereo 16-bit audio at
// the highest rate (2.7 GB) fits.
constexpr int MaxStimulusSeconds = 3600;
// A sound card's inputs are skewed by fractions of a sample; a millisecond is
// far beyond any.
constexpr double MaxBenchSkew = 1000;

// A check that failed after parsing: its message, as CLI11 reports its own.
struct TBadArgument {
    // The type does not derive from std::exception, so the handler in main would not catch it. It
    // may be thrown only beneath the try block of RunCli, which leaves out the constructors of the
    // command objects.
    std::string Message;
};

void CheckRate(std::uint32_t Rate) {
    if (Rate < MinRate || Rate > MaxRate)
        throw TBadArgument{"--rate: " + std::to_string(Rate) + " Hz is out of range (" +
                           std::to_string(MinRate) + " to " + std::to_string(MaxRate) + ")"};
}

void CheckPositive(const std::string& Name, double Value) {
    // Written as a negated conjunction so that NaN and infinity are refused too; a plain test for
    // Value <= 0 would let both through.
    if (!(std::isfinite(Value) && Value > 0)) throw TBadArgument{Name + ": must be a number greater than 0"};
}

// The reference resistor of --resistor, when given.
CLI::Option* AddResistorOption(CLI::App* Command, std::string& Text) {
    // The value is bound as text because the forms allowed, such as 1m and 1M, are read by
    // ParseReferenceResistance and not by CLI11's number parser.
    return Command->add_option("--resistor", Text, "Reference resistor in ohms, 1m to 1M (default 10)");
}

void CheckResistor(const CLI::Option* Option, const std::string& Text, double& Ohms) {
    // An option converts to true when it was on the command line. When it was not, Ohms keeps the
    // default its owner gave it.
    if (!*Option) return;
    std::string Fault;
    const auto Value = ParseReferenceResistance(Text, Fault);
    if (!Value) throw TBadArgument{"--resistor: \"" + EchoText(Text) + "\" " + Fault};
    Ohms = *Value;
}

// A message of CLI11 with every argument in it shown as EchoText shows it.
std::string EchoedArguments(std::string Message, const std::vector<std::string>& Arguments) {
    for (const std::string& Argument : Arguments) {
        // Arguments that echo unchanged need no replacing. For the others each occurrence in the
        // message is exchanged, and the search goes on behind the inserted echo: if the echo
        // contained the argument, searching from its start would find it again and not end.
        const std::string Echo = EchoText(Argument);
        if (Echo == Argument) continue;
        for (auto At = Message.find(Argument); At != std::string::npos;
             At = Message.find(Argument, At + Echo.size()))
            Message.replace(At, Argument.size(), Echo);
    }
    return Message;
}

TOutputFormat CheckFormat(const std::string& Name) {
    // For readings; curves have a further format and go through CheckCurveFormat.
    if (const auto Format = ParseOutputFormat(Name)) return *Format;
    throw TBadArgument{"--format: \"" + EchoText(Name) + "\" is not one of text, csv, json"};
}

// The estimator's options of measure and analyze, as given.
struct TEstimatorOptionText {
    // These defaults are repeated in the help strings of AddEstimatorOptions, so the two have to
    // be changed together. The choices stay text until CheckEstimatorOptions, which lets a wrong
    // word be answered with the list of right ones.
    std::string Mode = "precise";
    std::string Model = "auto";
    double Spot = 1000;
    TDisplayOptionText Display;
};

void AddEstimatorOptions(CLI::App* Command, TEstimatorOptionText& Text) {
    Command->add_option("--estimator", Text.Mode, "precise or described (default precise)");
    Command->add_option("--model", Text.Model, "Precise: auto, series or parallel (default auto)");
    // Two names for one option; a fault in its value is reported under --frequency whichever was
    // typed.
    Command->add_option("--frequency,--spot", Text.Spot,
                        "Precise: the test frequency in Hz, where the spot values are read (default 1000)");
    AddDisplayOptions(Command, Text.Display);
}

TEstimatorOptions CheckEstimatorOptions(const TEstimatorOptionText& Text) {
    TEstimatorOptions Options;
    // Names are compared exactly, so "Precise" with a capital is refused.
    if (Text.Mode == "precise")
        Options.Mode = TEstimatorMode::Precise;
    else if (Text.Mode == "described")
        Options.Mode = TEstimatorMode::Described;
    else
        throw TBadArgument{"--estimator: \"" + EchoText(Text.Mode) + "\" is not one of precise, described"};
    if (Text.Model == "auto")
        Options.Model = TModelChoice::Auto;
    else if (Text.Model == "series")
        Options.Model = TModelChoice::Series;
    else if (Text.Model == "parallel")
        Options.Model = TModelChoice::Parallel;
    else
        throw TBadArgument{"--model: \"" + EchoText(Text.Model) + "\" is not one of auto, series, parallel"};
    CheckPositive("--frequency", Text.Spot);
    Options.Spot = Text.Spot;
    // The display options are checked last because they depend on the mode settled above. The call
    // fills Options.Display and returns the complaint, where an empty string means that all is
    // well.
    if (const std::string Bad = CheckDisplayOptions(Text.Display, Options.Mode, Options.Display);
        !Bad.empty())
        throw TBadArgument{Bad};
    return Options;
}

TCurveFormat CheckCurveFormat(const std::string& Name) {
    // Takes the same names as CheckFormat and zma besides, and yields the curve's own format type.
    if (const auto Format = ParseCurveFormat(Name)) return *Format;
    throw TBadArgument{"--format: \"" + EchoText(Name) + "\" is not one of text, csv, json, zma"};
}

// The sweep's band and density options of a command.
void AddSweepOptions(CLI::App* Command, TSweepSettings& Settings) {
    // The options write directly into Settings, so one left out keeps the value Settings already
    // had; the defaults named in the help are text only.
    Command->add_option("--from", Settings.From, "Sweep: the lowest tone in Hz (default 10)");
    Command->add_option("--to", Settings.To,
                        "Sweep: the highest tone in Hz (default 20000, clipped to the band)");
    Command->add_option("--density", Settings.Density, "Sweep: tones per octave, 12 to 48 (default 24)");
}

void CheckSweep(const TSweepSettings& Settings) {
    std::string Error;
    // The callers put the sampling rate into Settings.Sampling first, so the band can be checked
    // against the rate that will be used.
    if (!CheckSweepSettings(Settings, Error)) throw TBadArgument{"sweep: " + Error};
}

// The device options of a command that plays and records.
struct TDeviceOptionText {
    // Rate and Bits hold typed values until they are checked. The option pointers tell whether a
    // value was typed at all, so an explicit --rate 0 is refused as out of range and not taken for
    // a missing option.
    std::uint32_t Rate = 0;
    std::uint16_t Bits = 0;
    CLI::Option* RateOption = nullptr;
    CLI::Option* BitsOption = nullptr;
};

void AddDeviceOptions(CLI::App* Command, TMeasureOptions& Options, TDeviceOptionText& Text) {
    Command->add_option("--output", Options.Output, "Output device: index or part of the name");
    Command->add_option("--input", Options.Input, "Input device: index or part of the name");
    Text.RateOption = Command->add_option("--rate", Text.Rate, "Sampling rate in Hz");
    Text.BitsOption = Command->add_option("--bits", Text.Bits, "Bits per sample: 8 or 16");
}

void CheckDeviceOptions(const TDeviceOptionText& Text, TMeasureOptions& Options) {
    // The pointers are set by AddDeviceOptions, which must have run before this. Options.Rate and
    // Options.Bits are touched only when their option was given, which leaves the choice open
    // otherwise.
    if (*Text.RateOption) {
        CheckRate(Text.Rate);
        Options.Rate = Text.Rate;
    }
    if (*Text.BitsOption) {
        if (Text.Bits != 8 && Text.Bits != 16) throw TBadArgument{"--bits: must be 8 or 16"};
        Options.Bits = Text.Bits;
    }
}

// The virtual bench's options of measure.
struct TBenchOptionText {
    double Skew = 0;
    CLI::Option* SkewOption = nullptr;
    std::string Hum;
    CLI::Option* HumOption = nullptr;
};

void AddBenchOptions(CLI::App* Command, TMeasureOptions& Options, TBenchOptionText& Text) {
    Command->add_option("--component", Options.Component, "Virtual bench: the component (default 1mH)");
    Command->add_flag("--ideal", Options.Ideal, "Virtual bench: no imperfections");
    // type_name sets the unit shown in the help in place of CLI11's general type word.
    Text.SkewOption =
        Command
            ->add_option(
                "--bench-skew", Text.Skew,
                "Virtual bench: microseconds the right input lags the left (default 2; 0 with --ideal)")
            ->type_name("US");
    Command->add_flag(
        "--bench-fixture", Options.BenchFixture,
        "Virtual bench: test leads, stray capacitance and input loading (none on the ideal bench)");
    Command->add_flag("--virtual-time", Options.VirtualTime, "Virtual bench: run as fast as possible");
    Text.HumOption =
        Command
            ->add_option("--bench-hum", Text.Hum, "Virtual bench: mains hum on both inputs (default 50 Hz)")
            ->type_name("DBFS[@HZ]");
    Command
        ->add_option("--bench-clock-ppm", Options.BenchFlaws.ClockPpm,
                     "Virtual bench: the capture's clock against the playback's")
        ->type_name("PPM");
    Command
        ->add_option("--bench-distortion", Options.BenchFlaws.DistortionDbc,
                     "Virtual bench: both converters' 2nd and 3rd harmonics at full scale")
        ->type_name("DBC");
}

void CheckBenchOptions(const TBenchOptionText& Text, TMeasureOptions& Options) {
    // The skew is copied only when given, because its default depends on --ideal and is not known
    // here.
    if (*Text.SkewOption) {
        // The negated comparison refuses NaN as well; -1000 and 1000 themselves pass.
        if (!(std::fabs(Text.Skew) <= MaxBenchSkew))
            throw TBadArgument{"--bench-skew: must be a number from -1000 to 1000"};
        Options.BenchSkew = Text.Skew;
    }
    // The hum text is parsed first, since it writes into the flaws that CheckBenchFlaws then
    // checks as a whole. If parsing fails, the second call is skipped and Error keeps the parser's
    // message. Without --bench-hum the clock and distortion values are still checked.
    if (std::string Error; (*Text.HumOption && !ParseBenchHum(Text.Hum, Options.BenchFlaws, Error)) ||
                           !CheckBenchFlaws(Options.BenchFlaws, Error))
        throw TBadArgument{Error};
}

// Measure's compensation options; --only-step is what "compensate STEP"
// becomes.
struct TCompensationOptionText {
    // Kept so that a load value that was typed can be told from the default in Options.LoadValue.
    CLI::Option* LoadValueOption = nullptr;
    std::string OnlyStep;
};

void AddCompensationOptions(CLI::App* Command, TMeasureOptions& Options, TCompensationOptionText& Text) {
    Command->add_flag("--compensate", Options.Compensate,
                      "Open and short compensation (and load with --load-value) before measuring");
    Text.LoadValueOption =
        Command->add_option("--load-value", Options.LoadValue, "The load resistor's true value in ohms");
    Command->add_option("--input-impedance", Options.InputImpedance,
                        "The junction input's impedance, e.g. 10kohm||100pF");
    // Not for the user, so not listed.
    Command->add_option("--only-step", Text.OnlyStep)->group("");
}

TCompensationStep CheckStepName(const std::string& Name) {
    // The error names compensate and not --only-step, because the word comes from the user's
    // "compensate STEP".
    if (Name == "open") return TCompensationStep::Open;
    if (Name == "short") return TCompensationStep::Short;
    if (Name == "load") return TCompensationStep::Load;
    throw TBadArgument{"compensate: \"" + EchoText(Name) + "\" is not one of open, short, load"};
}

void CheckCompensationOptions(const TCompensationOptionText& Text, TMeasureOptions& Options) {
    // Read once here, since both the single step and the plain --compensate depend on it.
    const bool LoadValue = static_cast<bool>(*Text.LoadValueOption);
    if (!Text.OnlyStep.empty()) {
        // OnlyStep is set before the tests below, which compare it. The value is required for load
        // and refused for open and short, so "compensate load" alone and "compensate open --value
        // 100" both end here.
        Options.OnlyStep = CheckStepName(Text.OnlyStep);
        if (Options.Compensate) throw TBadArgument{"compensate: --compensate is what it does for one step"};
        if (Options.OnlyStep == TCompensationStep::Load && !LoadValue)
            throw TBadArgument{"compensate load: --value OHMS, the load resistor's true value, is required"};
        if (Options.OnlyStep != TCompensationStep::Load && LoadValue)
            throw TBadArgument{"compensate: --value only with the load step"};
        // Options.Calibrate has to be settled before this function is called; TMeasureLine::Check
        // does so from --no-calibrate.
        if (!Options.Calibrate) throw TBadArgument{"compensate: the step needs a calibration"};
    }
    if (LoadValue) {
        // The message uses the name the user typed: --value for compensate, --load-value for
        // measure. The rewriting has turned the first into the second by now.
        CheckPositive(Options.OnlyStep ? "--value" : "--load-value", Options.LoadValue);
        if (!Options.Compensate && !Options.OnlyStep)
            throw TBadArgument{"--load-value: only with --compensate"};
    }
}

// A command of tarvik-cli: made, it adds itself and its options to the
// program's command line; Run, once the command line named it, checks the
// options (TBadArgument for the first that does not hold) and runs it.
class TCommandLine {
  public:
    virtual ~TCommandLine() = default;
    // Copying is ruled out because CLI11 holds references to the fields of the object that was
    // registered; a copy would not receive the parsed values.
    TCommandLine(const TCommandLine&) = delete;
    TCommandLine& operator=(const TCommandLine&) = delete;

    // True for the one command that the parse selected; RunCli goes by it to find what to run.
    bool Named() const { return FCommand->parsed(); }
    virtual int Run() = 0;

  protected:
    TCommandLine(CLI::App& App, const std::string& Name, const std::string& Description)
        : FCommand(App.add_subcommand(Name, Description)) {}

    // Borrowed from the CLI::App, which owns its subcommands and so has to outlive this object.
    CLI::App* const FCommand;
};

class TDevicesLine : public TCommandLine {
  public:
    explicit TDevicesLine(CLI::App& App)
        : TCommandLine(App, "devices", "Output and input devices: index, name, chosen format") {}
    int Run() override { return RunDevices(); }
};

class TMixersLine : public TCommandLine {
  public:
    explicit TMixersLine(CLI::App& App)
        : TCommandLine(App, "mixers", "The mixer description (the dump-file format)") {
        // Not required, so a command line without it leaves FFile empty, which RunMixers is given
        // as it is.
        FCommand->add_option("FILE", FFile, "Where to write it; stdout when left out");
    }
    int Run() override { return RunMixers(FFile); }

  private:
    std::string FFile;
};

class TMeasureLine : public TCommandLine {
  public:
    explicit TMeasureLine(CLI::App& App)
        : TCommandLine(App, "measure", "Calibrate (or use a kept calibration), then measure") {
        // Plain values are bound straight into FOptions. Those that need parsing or a test for
        // having been typed go into the helper structs and are moved over by Check.
        AddDeviceOptions(FCommand, FOptions, FDevices);
        FResistorOption = AddResistorOption(FCommand, FResistor);
        FCommand->add_flag("--swap", FOptions.Swap, "The inputs' roles exchanged");
        FCommand->add_option("--seconds", FOptions.Seconds,
                             "Seconds of measuring after calibration (default 3)");
        // The flag is stated the other way round from FOptions.Calibrate, so it has a field of its
        // own and is inverted in Check.
        FCommand->add_flag("--no-calibrate", FNoCalibrate, "Measure with the calibrator's initial table");
        FCommand->add_option("--format", FFormat, "text, csv or json (default text)");
        FCommand->add_flag("--log", FOptions.Log, "The meter's log lines on stderr");
        FCommand->add_flag("--yes", FOptions.Yes, "No prompts");
        AddBenchOptions(FCommand, FOptions, FBench);
        AddEstimatorOptions(FCommand, FEstimator);
        AddCompareOptions(FCommand, FCompare, true);
        AddLevelOptions(FCommand, FOptions.Level);
        FSpeedOption = FCommand->add_option(
            "--speed", FSpeed,
            "Precise: fast, medium or slow (default slow; a reading about every 0.1, 0.5 or 1 s)");
        FCalibrationFileOption = FCommand->add_option(
            "--calibration-file", FOptions.CalibrationFile,
            "Where calibrations are kept (default: in the data folder, ~/.local/share/tarvik)");
        FCommand->add_flag("--calibrate", FOptions.Recalibrate,
                           "Calibrate even when a kept calibration fits");
        AddCompensationOptions(FCommand, FOptions, FCompensation);
    }

    int Run() override {
        // The conversion has to come first: until then FOptions lacks the format, the estimator
        // and the other values held as text.
        Check();
        return RunMeasure(FOptions);
    }

  private:
    void Check() {
        // The order matters in places. Calibrate is set before the compensation check reads it,
        // the comparison gives the count that the level check takes, and the estimator's mode is
        // known before the speed and the last test need it. The first fault found is the one
        // reported.
        CheckDeviceOptions(FDevices, FOptions);
        CheckResistor(FResistorOption, FResistor, FOptions.Resistor);
        CheckPositive("--seconds", FOptions.Seconds);
        CheckBenchOptions(FBench, FOptions);
        FOptions.Format = CheckFormat(FFormat);
        FOptions.Calibrate = !FNoCalibrate;
        FOptions.Estimator = CheckEstimatorOptions(FEstimator);
        if (std::string Error; !CheckCompareOptions(FCompare, FOptions.Compare, Error))
            throw TBadArgument{Error};
        // Count is typed with the comparison options but is also a measuring option, so it is
        // copied before the level options are checked against it.
        FOptions.Count = FCompare.Count;
        if (std::string Error; !CheckLevelOptions(FOptions.Level, FOptions.Count, Error))
            throw TBadArgument{Error};
        if (FNoCalibrate && FOptions.Recalibrate)
            throw TBadArgument{"--calibrate and --no-calibrate exclude each other"};
        CheckCompensationOptions(FCompensation, FOptions);
        CheckSpeed();
        // OnlyStep counts here too, so a compensate command with --estimator described is refused
        // in the same way as --compensate.
        if (FOptions.Estimator.Mode != TEstimatorMode::Precise &&
            (FOptions.Compensate || FOptions.OnlyStep || !FOptions.InputImpedance.empty()))
            throw TBadArgument{"--compensate and --input-impedance need --estimator precise"};
        // The default path is asked for only when the option is missing; a path that was typed is
        // taken as it stands.
        if (!*FCalibrationFileOption) FOptions.CalibrationFile = CalibrationFilePath();
    }

    void CheckSpeed() {
        if (const auto Speed = ParseReadingSpeed(FSpeed))
            FOptions.Speed = *Speed;
        else
            throw TBadArgument{"--speed: \"" + EchoText(FSpeed) + "\" is not one of fast, medium, slow"};
        // An explicit "--speed slow" is accepted with the described estimator, because it asks for
        // the pace of about a second which that estimator has anyway.
        if (FOptions.Estimator.Mode != TEstimatorMode::Precise && *FSpeedOption &&
            FOptions.Speed != TReadingSpeed::Slow)
            throw TBadArgument{
                "--speed: the described estimator reads every second; fast and medium need "
                "--estimator precise"};
    }

    // Must stay ahead of FSpeed: members are initialized in the order of their declaration, and
    // FSpeed takes its starting text from FOptions.Speed.
    TMeasureOptions FOptions;
    TDeviceOptionText FDevices;
    std::string FResistor;
    const CLI::Option* FResistorOption = nullptr;
    bool FNoCalibrate = false;
    std::string FFormat = "text";
    TBenchOptionText FBench;
    TEstimatorOptionText FEstimator;
    TCompareOptionText FCompare;
    std::string FSpeed = ReadingSpeedName(FOptions.Speed);
    CLI::Option* FSpeedOption = nullptr;
    CLI::Option* FCalibrationFileOption = nullptr;
    TCompensationOptionText FCompensation;
};

// "compensate STEP [--value OHMS] [measure options]" is a measurement that
// runs that one step and measures nothing: its command line is rewritten
// into measure's (RewrittenCompensate), and the command is there for its
// help and the list of commands.
class TCompensateLine {
  public:
    explicit TCompensateLine(CLI::App& App) {
        CLI::App* Command = App.add_subcommand(
            "compensate",
            "One compensation step (open, short or load), kept with the calibration; the options of "
            "measure choose the set-up");
        Command->add_option("STEP", FStep, "open, short or load")->required();
        Command->add_option("--value", FValue, "load: the load resistor's true value in ohms");
        // The options of measure are unknown to this command. Allowing extras keeps a line such as
        // "compensate load --rate 48000 --help" from being refused before its help is shown.
        Command->allow_extras();
    }

  private:
    // Both fields exist so that the options can be declared and listed in the help. Their values
    // are not read, as a real compensate run is parsed as measure.
    std::string FStep;
    double FValue = 0;
};

// Measure's command line for a compensate one (not asking for help); empty
// for any other.
std::vector<std::string> RewrittenCompensate(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "compensate") return {};
    // A request for help anywhere on the line keeps the command as it is, so that compensate's own
    // help appears and not that of measure.
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return {};
    // The step comes first, as the usage has it.
    if (argc < 3 || argv[2][0] == '-')
        throw TBadArgument{"compensate: the step is required first (open, short or load)"};
    // The program name stays in front because the parser skips the first element. "compensate load
    // --value 100 --yes" becomes "measure --only-step load --load-value 100 --yes".
    std::vector<std::string> Rewritten = {argv[0], "measure", "--only-step", argv[2]};
    for (int i = 3; i < argc; ++i)
        Rewritten.push_back(std::string(argv[i]) == "--value" ? "--load-value" : argv[i]);
    return Rewritten;
}

class TStimulusLine : public TCommandLine {
  public:
    explicit TStimulusLine(CLI::App& App)
        : TCommandLine(App, "stimulus", "The measurement multi-sine as played, as a WAV file") {
        FCommand->add_option("--rate", FRate, "Sampling rate in Hz")->required();
        FCommand->add_option("FILE", FFile, "The WAV file to write")->required();
        FCommand->add_option("--seconds", FSeconds, "Length in seconds (default 3)");
        FCommand->add_flag("--sweep", FSweep, "The sweep stimulus instead of the measurement multi-sine");
        AddSweepOptions(FCommand, FSettings);
        // Only the mode is offered from the shared estimator texts. The others keep their
        // defaults, which CheckEstimatorOptions accepts, so Run can use that function for the mode
        // alone.
        FEstimatorOption =
            FCommand->add_option("--estimator", FEstimator.Mode,
                                 "precise (the precise stimulus, default) or described (the octave table)");
    }

    int Run() override {
        // The rate and the upper limit of the length are checked before the two are multiplied.
        // That keeps the product at 3600 * 192000 = 691200000 frames at most, well within what
        // llround can return.
        CheckRate(FRate);
        CheckPositive("--seconds", FSeconds);
        if (FSeconds > MaxStimulusSeconds)
            throw TBadArgument{"--seconds: at most " + std::to_string(MaxStimulusSeconds) + " for a file"};
        // The length is rounded to whole frames: 0.00001 s at 48000 Hz is 0.48 of a frame, becomes
        // 0 and is refused.
        if (std::llround(FSeconds * FRate) < 1)
            throw TBadArgument{"--seconds: shorter than one frame at " + std::to_string(FRate) + " Hz"};
        // Tests whether the option was typed, not its value, so even the default "precise" is
        // refused beside --sweep.
        if (*FEstimatorOption && FSweep)
            throw TBadArgument{"--estimator: the sweep stimulus is the same for both estimators"};
        if (FSweep) {
            // The rate has to be in the settings before CheckSweep looks at them.
            FSettings.Sampling = FRate;
            CheckSweep(FSettings);
            return RunSweepStimulus(FSettings, FFile, FSeconds);
        }
        const TEstimatorMode Mode = CheckEstimatorOptions(FEstimator).Mode;
        // This is narrower than CheckRate: 22050 Hz passes there but lies below the precise
        // stimulus's lowest rate, while 44100 Hz passes both.
        if (Mode == TEstimatorMode::Precise && !IsPreciseRate(FRate))
            throw TBadArgument{
                "--rate: the precise stimulus needs a multiple of 10 Hz from 22230 Hz up "
                "(--estimator described writes the octave table at any rate)"};
        return RunStimulus(FRate, FFile, FSeconds, Mode);
    }

  private:
    std::uint32_t FRate = 0;
    std::string FFile;
    double FSeconds = 3;
    bool FSweep = false;
    TSweepSettings FSettings;
    TEstimatorOptionText FEstimator;
    CLI::Option* FEstimatorOption = nullptr;
};

class TAnalyzeLine : public TCommandLine {
  public:
    explicit TAnalyzeLine(CLI::App& App)
        : TCommandLine(App, "analyze", "Estimate from a 2-channel recording") {
        FCommand->add_option("FILE", FOptions.File, "The recording")->required();
        FResistorOption = AddResistorOption(FCommand, FResistor);
        FCommand->add_flag("--swap", FOptions.Swap, "The channels' roles exchanged");
        // One text serves both kinds of output. Which names it may hold is decided in Run, once it
        // is known whether --sweep was given.
        FCommand->add_option("--format", FFormat, "text, csv or json (default text); zma too with --sweep");
        FCommand->add_flag("--sweep", FOptions.Sweep,
                           "The recording is of the sweep stimulus: its impedance curve");
        FCommand->add_option("--bridged", FOptions.Bridged,
                             "A recording of the calibration wiring with the stimulus of the recording (the "
                             "multi-sine, or the sweep with --sweep): its calibration is applied");
        AddEstimatorOptions(FCommand, FEstimator);
        AddCompareOptions(FCommand, FCompare, false);
        FCommand->add_option("--open", FOptions.Open,
                             "A recording with the clips open: the open compensation");
        FCommand->add_option("--short", FOptions.Short,
                             "A recording with the clips shorted: the short compensation");
        FCommand->add_option("--load", FOptions.Load, "A recording with the clips on the load resistor");
        FLoadValueOption = FCommand->add_option("--load-value", FOptions.LoadValue,
                                                "The load resistor's true value in ohms");
        // The band and density are bound into the nested sweep settings, which travel to
        // RunAnalyzeSweep inside FOptions.
        AddSweepOptions(FCommand, FOptions.SweepSettings);
    }

    int Run() override {
        CheckResistor(FResistorOption, FResistor, FOptions.Resistor);
        // The sweep leaves early with a curve format. The estimator, comparison and compensation
        // checks below concern the multi-sine analysis.
        if (FOptions.Sweep) {
            FOptions.CurveFormat = CheckCurveFormat(FFormat);
            return RunAnalyzeSweep(FOptions);
        }
        FOptions.Format = CheckFormat(FFormat);
        FOptions.Estimator = CheckEstimatorOptions(FEstimator);
        if (std::string Error; !CheckCompareOptions(FCompare, FOptions.Compare, Error))
            throw TBadArgument{Error};
        // Entered when either of the two was given, then refused unless both were. The value alone
        // has no recording to apply to, and the recording alone has no true value to be compared
        // with.
        if (!FOptions.Load.empty() || *FLoadValueOption) {
            if (FOptions.Load.empty() || !*FLoadValueOption)
                throw TBadArgument{"--load and --load-value go together"};
            CheckPositive("--load-value", FOptions.LoadValue);
        }
        // Any one of the three recordings is enough to require the precise estimator.
        if (FOptions.Estimator.Mode != TEstimatorMode::Precise &&
            !(FOptions.Open.empty() && FOptions.Short.empty() && FOptions.Load.empty()))
            throw TBadArgument{"--open, --short and --load need --estimator precise"};
        return RunAnalyze(FOptions);
    }

  private:
    TAnalyzeOptions FOptions;
    std::string FFormat = "text";
    std::string FResistor;
    const CLI::Option* FResistorOption = nullptr;
    TEstimatorOptionText FEstimator;
    TCompareOptionText FCompare;
    CLI::Option* FLoadValueOption = nullptr;
};

class TCalibrationsLine : public TCommandLine {
  public:
    explicit TCalibrationsLine(CLI::App& App)
        : TCommandLine(App, "calibrations", "The calibrations kept, one per set-up") {
        FCommand->add_flag("--clear", FClear, "Remove them all");
        FCommand->add_option("--calibration-file", FFile,
                             "The calibration file to list or clear (default: the one measure uses)");
    }
    // An empty path means the option was left out, and the file that measure uses by default is
    // taken.
    int Run() override { return RunCalibrations(FFile.empty() ? CalibrationFilePath() : FFile, FClear); }

  private:
    bool FClear = false;
    std::string FFile;
};

class TSweepLine : public TCommandLine {
  public:
    explicit TSweepLine(CLI::App& App)
        : TCommandLine(App, "sweep", "Calibrate (with the sweep's stage), then an impedance curve") {
        // The sweep carries a whole set of measure options, and the flags shared with measure are
        // bound straight into it.
        TMeasureOptions& SetUp = FOptions.SetUp;
        AddSweepOptions(FCommand, FOptions.Settings);
        FCommand->add_option("--output", SetUp.Output, "Output device: index or part of the name");
        FCommand->add_option("--input", SetUp.Input, "Input device: index or part of the name");
        FCommand->add_option("--seconds", SetUp.Seconds,
                             "Seconds of measuring after the calibration, whole periods (default 5)");
        FCommand->add_option("--rate", FRate, "Sampling rate in Hz (default 48000)");
        FResistorOption = AddResistorOption(FCommand, FResistor);
        FCommand->add_flag("--swap", SetUp.Swap, "The inputs' roles exchanged");
        FCommand->add_flag("--no-calibrate", FNoCalibrate, "No calibration: the curve is not corrected");
        FCommand->add_option("--format", FFormat, "text, csv, json or zma (default text)");
        FCommand->add_flag("--log", SetUp.Log, "The meter's log lines and a line per period on stderr");
        FCommand->add_flag("--yes", SetUp.Yes, "No prompts");
        FCommand->add_option("--component", SetUp.Component,
                             "Virtual bench: the component (default a loudspeaker driver)");
        FCommand->add_flag("--ideal", SetUp.Ideal, "Virtual bench: no imperfections");
        // The sweep runs in virtual time unless this is given, the reverse of measure's
        // --virtual-time, so the flag has its own field and Run inverts it.
        FCommand->add_flag("--real-time", FRealTime, "Virtual bench: run at the pace of a sound card");
        FCalibrationFileOption = FCommand->add_option(
            "--calibration-file", SetUp.CalibrationFile,
            "Where calibrations are kept (default: in the data folder, ~/.local/share/tarvik)");
        FCommand->add_flag("--calibrate", SetUp.Recalibrate, "Calibrate even when a kept calibration fits");
        AddOutputVoltsOption(FCommand, SetUp.Level);
    }

    int Run() override {
        TMeasureOptions& SetUp = FOptions.SetUp;
        // The sweep has no reading count to offer, so 0 is passed in its place.
        if (std::string Error; !CheckLevelOptions(SetUp.Level, 0, Error)) throw TBadArgument{Error};
        CheckRate(FRate);
        // The rate is needed twice: in the sweep settings for the tones and in the set-up for the
        // devices. Both come from FRate so that they can not differ, and the first must be set
        // before CheckSweep.
        FOptions.Settings.Sampling = FRate;
        SetUp.Rate = FRate;
        CheckSweep(FOptions.Settings);
        CheckResistor(FResistorOption, FResistor, SetUp.Resistor);
        CheckPositive("--seconds", SetUp.Seconds);
        FOptions.Format = CheckCurveFormat(FFormat);
        SetUp.Calibrate = !FNoCalibrate;
        if (FNoCalibrate && SetUp.Recalibrate)
            throw TBadArgument{"--calibrate and --no-calibrate exclude each other"};
        SetUp.VirtualTime = !FRealTime;
        // As in measure, a typed path takes the place of the default.
        if (!*FCalibrationFileOption) SetUp.CalibrationFile = CalibrationFilePath();
        return RunSweep(FOptions);
    }

  private:
    TSweepOptions FOptions;
    std::uint32_t FRate = 48000;
    std::string FFormat = "text";
    bool FNoCalibrate = false;
    bool FRealTime = false;
    std::string FResistor;
    const CLI::Option* FResistorOption = nullptr;
    CLI::Option* FCalibrationFileOption = nullptr;
};

class TTsLine : public TCommandLine {
  public:
    explicit TTsLine(CLI::App& App)
        : TCommandLine(App, "ts", "Loudspeaker parameters from an impedance curve (.zma)") {
        // Left optional because --live can take its place; Run checks that exactly one of them is
        // there. CLI11 fills positional arguments in the order they are added, so FILE has to be
        // declared before SECOND.
        FCommand->add_option("FILE", FOptions.File, "The driver's curve in free air");
        FCommand->add_flag("--live", FOptions.Live,
                           "Sweep the virtual bench's driver instead of reading FILE");
        // The --live options go into the nested sweep options, whose set-up is the same structure
        // that measure uses.
        FCommand->add_option("--component", FOptions.Bench.SetUp.Component,
                             "--live: the bench's component (default a driver)");
        FCommand->add_flag("--ideal", FOptions.Bench.SetUp.Ideal, "--live: no imperfections");
        FCommand->add_option("--seconds", FOptions.Bench.SetUp.Seconds,
                             "--live: seconds of measuring (default 5)");
        FCommand->add_option(
            "SECOND", FOptions.Second,
            "The curve with the added mass, or in the box; with --vented the driver in free air");
        FCommand->add_option("--added-mass", FOptions.AddedMass, "Grams added to the cone for SECOND");
        FCommand->add_option("--diameter", FOptions.Diameter, "The cone's effective diameter in millimetres");
        FCommand->add_option("--box-volume", FOptions.BoxVolume, "Litres of the closed box of SECOND");
        FCommand->add_option("--format", FFormat, "text or json (default text)");
        FCommand->add_flag("--vented", FOptions.Vented,
                           "FILE is the driver in a vented box: its peaks, fb, Vas/Vb and QL");
        FCommand->add_option("--vas", FOptions.Vas, "--vented: the driver's Vas in litres, for Vb");
    }

    int Run() override {
        TTsOptions& Ts = FOptions;
        // Checked here and not with CheckFormat, because csv is not offered for the parameters.
        if (FFormat != "text" && FFormat != "json")
            throw TBadArgument{"--format: \"" + EchoText(FFormat) + "\" is not one of text, json"};
        Ts.Json = FFormat == "json";
        // True both when a file and --live are given (true == true) and when neither is (false ==
        // false), so the test leaves exactly one source.
        if (Ts.Live == !Ts.File.empty()) throw TBadArgument{"ts: a curve FILE or --live"};
        if (Ts.Live) {
            CheckPositive("--seconds", Ts.Bench.SetUp.Seconds);
            // --live sweeps the virtual bench whatever else is there.
            Ts.Bench.SetUp.Output = Ts.Bench.SetUp.Input = "Virtual bench";
        }
        // For the mass, the diameter and the two volumes, 0 stands for "not given", so a typed 0
        // is treated as if the option were missing.
        if (Ts.Vas != 0 && !Ts.Vented) throw TBadArgument{"--vas goes with --vented"};
        if (Ts.Vented)
            CheckVented();
        else
            CheckClosed();
        return RunTs(Ts);
    }

  private:
    // The second curve is the driver in free air; one volume at most.
    void CheckVented() const {
        const TTsOptions& Ts = FOptions;
        if (Ts.Live) throw TBadArgument{"--vented reads a curve FILE, not --live"};
        if (Ts.AddedMass != 0 || Ts.Diameter != 0)
            throw TBadArgument{"--vented: no --added-mass or --diameter (the box's curve gives Vas/Vb)"};
        if (Ts.BoxVolume != 0 && Ts.Vas != 0) throw TBadArgument{"--vented: --box-volume or --vas, not both"};
        // Any value other than 0 counts as given, so negative numbers and NaN get this far and are
        // refused here.
        if (Ts.BoxVolume != 0) CheckPositive("--box-volume", Ts.BoxVolume);
        if (Ts.Vas != 0) CheckPositive("--vas", Ts.Vas);
    }

    // Vas by the added mass or by the closed box, with its second curve.
    void CheckClosed() const {
        const TTsOptions& Ts = FOptions;
        // Each flag stands for one way of finding Vas. With neither, the curve alone is evaluated
        // and no second one is accepted.
        const bool Mass = Ts.AddedMass != 0, Box = Ts.BoxVolume != 0;
        if (Mass && Box) throw TBadArgument{"--added-mass and --box-volume: one method at a time"};
        if (Mass) CheckPositive("--added-mass", Ts.AddedMass);
        if (Box) CheckPositive("--box-volume", Ts.BoxVolume);
        // The added mass needs the diameter, so leaving it out makes the value 0 fail this check.
        // A diameter without a mass is allowed, but must then be positive.
        if (Ts.Diameter != 0 || Mass) CheckPositive("--diameter", Ts.Diameter);
        // The two sides have to agree: a method without a second curve and a second curve without
        // a method are both refused. For example, --box-volume 20 with only FILE gives true !=
        // false and throws.
        if ((Mass || Box) != !Ts.Second.empty())
            throw TBadArgument{"ts: a second curve goes with --added-mass (and --diameter) or --box-volume"};
    }

    TTsOptions FOptions;
    std::string FFormat = "text";
};

// Parses the command line into App's commands; an unknown command, and a
// compensate without its step first, are bad arguments.
void ParseCommandLine(CLI::App& App, int argc, char** argv) {
    // CLI11 reports an unknown command only as a missing one.
    if (argc > 1 && argv[1][0] != '-' &&
        App.get_subcommands([&](CLI::App* Command) { return Command->get_name() == argv[1]; }).empty())
        throw TBadArgument{"unknown command \"" + EchoText(argv[1]) + "\""};
    // Empty for commands other than compensate and for its help; those are parsed from the
    // arguments as typed.
    std::vector<std::string> Rewritten = RewrittenCompensate(argc, argv);
    if (Rewritten.empty()) return App.parse(argc, argv);
    std::vector<char*> Arguments;
    // The parser wants an argv-style array, so the pointers lead into the strings of Rewritten.
    // That vector must not change or go away before parse returns.
    for (std::string& Argument : Rewritten) Arguments.push_back(Argument.data());
    App.parse(static_cast<int>(Arguments.size()), Arguments.data());
}

}  // namespace

// Errors go to stderr, which keeps output in csv or json on stdout readable by another program.
void ReportError(const std::string& Text) { std::cerr << "tarvik-cli: " << Text << std::endl; }

int ReportBadArguments(const std::string& Text) {
    ReportError(Text);
    // The usage follows the message, so the actual fault stands in the first line.
    std::cerr << Usage;
    return ExitBadArguments;
}

int RunCli(int argc, char** argv) {
    // Declared before the command objects and thus destroyed after them, as they hold pointers to
    // its subcommands.
    CLI::App App{"Tarvik: a sound-card impedance (LCR) meter", "tarvik-cli"};
    // Exactly one command is required; none at all, or a second one, is a parse error.
    App.require_subcommand(1);
    App.set_version_flag("--version", std::string("tarvik-cli ") + TarvikVersion, "The program's version");
    // In the order --help lists them.
    TDevicesLine Devices(App);
    TMixersLine Mixers(App);
    TMeasureLine Measure(App);
    // Registered for the help and the list of commands but left out of Commands below, since its
    // real runs arrive as measure.
    const TCompensateLine Compensate(App);
    TStimulusLine Stimulus(App);
    TAnalyzeLine Analyze(App);
    TCalibrationsLine Calibrations(App);
    TSweepLine Sweep(App);
    TTsLine Ts(App);
    const std::array<TCommandLine*, 8> Commands{&Devices, &Mixers,       &Measure, &Stimulus,
                                                &Analyze, &Calibrations, &Sweep,   &Ts};
    try {
        // Parsing may throw as well as the checks in Run, so both lie in the same try block.
        ParseCommandLine(App, argc, argv);
        for (TCommandLine* Command : Commands)
            if (Command->Named()) return Command->Run();
        // Compensate is parsed only to show its help, which CLI11 does itself.
        return ExitBadArguments;
    } catch (const CLI::Success& HelpOrVersion) {
        // Success has to be caught ahead of ParseError: CLI11 derives the first from the second,
        // and a request for help would otherwise be reported as a bad argument.
        TCheckedOutput& Out = TCheckedOutput::StandardOutput();
        // App.exit writes the help or version text and returns its status. That status counts only
        // if the text could be flushed.
        const int Status = App.exit(HelpOrVersion, Out.Stream());
        return Out.Flush() ? Status : Out.ReportFailure();
    } catch (const CLI::ParseError& Error) {
        // The echo works from the arguments as the user typed them, not from the rewritten
        // compensate line.
        return ReportBadArguments(EchoedArguments(Error.what(), {argv, argv + argc}));
    } catch (const TBadArgument& Bad) {
        return ReportBadArguments(Bad.Message);
    }
}
