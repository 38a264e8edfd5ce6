#include "uCliArguments.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>

#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uDisplayOptions.h"
#include "uEchoText.h"
#include "uNumberText.h"
#include "uPreciseStimulus.h"
#include "uProgramFiles.h"
#include "uResistanceText.h"
#include "uSystem.h"
#include "uVersion.h"

namespace {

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
    std::string Message;
};

void CheckRate(std::uint32_t Rate) {
    if (Rate < MinRate || Rate > MaxRate)
        throw TBadArgument{"--rate: " + std::to_string(Rate) + " Hz is out of range (" +
                           std::to_string(MinRate) + " to " + std::to_string(MaxRate) + ")"};
}

void CheckPositive(const std::string& Name, double Value) {
    if (!(std::isfinite(Value) && Value > 0)) throw TBadArgument{Name + ": must be a number greater than 0"};
}

// The reference resistor of --resistor, when given.
CLI::Option* AddResistorOption(CLI::App* Command, std::string& Text) {
    return Command->add_option("--resistor", Text, "Reference resistor in ohms, 1m to 1M (default 10)");
}

void CheckResistor(const CLI::Option* Option, const std::string& Text, double& Ohms) {
    if (!*Option) return;
    std::string Fault;
    const auto Value = ParseReferenceResistance(Text, Fault);
    if (!Value) throw TBadArgument{"--resistor: \"" + EchoText(Text) + "\" " + Fault};
    Ohms = *Value;
}

// A message of CLI11 with every argument in it shown as EchoText shows it.
std::string EchoedArguments(std::string Message, const std::vector<std::string>& Arguments) {
    for (const std::string& Argument : Arguments) {
        const std::string Echo = EchoText(Argument);
        if (Echo == Argument) continue;
        for (auto At = Message.find(Argument); At != std::string::npos;
             At = Message.find(Argument, At + Echo.size()))
            Message.replace(At, Argument.size(), Echo);
    }
    return Message;
}

TOutputFormat CheckFormat(const std::string& Name) {
    if (const auto Format = ParseOutputFormat(Name)) return *Format;
    throw TBadArgument{"--format: \"" + EchoText(Name) + "\" is not one of text, csv, json"};
}

// The estimator's options of measure and analyze, as given.
struct TEstimatorOptionText {
    std::string Mode = "precise";
    std::string Model = "auto";
    double Spot = 1000;
    TDisplayOptionText Display;
};

void AddEstimatorOptions(CLI::App* Command, TEstimatorOptionText& Text) {
    Command->add_option("--estimator", Text.Mode, "precise or described (default precise)");
    Command->add_option("--model", Text.Model, "Precise: auto, series or parallel (default auto)");
    Command->add_option("--frequency,--spot", Text.Spot,
                        "Precise: the test frequency in Hz, where the spot values are read (default 1000)");
    AddDisplayOptions(Command, Text.Display);
}

TEstimatorOptions CheckEstimatorOptions(const TEstimatorOptionText& Text) {
    TEstimatorOptions Options;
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
    if (const std::string Bad = CheckDisplayOptions(Text.Display, Options.Mode, Options.Display);
        !Bad.empty())
        throw TBadArgument{Bad};
    return Options;
}

TCurveFormat CheckCurveFormat(const std::string& Name) {
    if (const auto Format = ParseCurveFormat(Name)) return *Format;
    throw TBadArgument{"--format: \"" + EchoText(Name) + "\" is not one of text, csv, json, zma"};
}

// The sweep's band and density options of a command.
void AddSweepOptions(CLI::App* Command, TSweepSettings& Settings) {
    Command->add_option("--from", Settings.From, "Sweep: the lowest tone in Hz (default 10)");
    Command->add_option("--to", Settings.To,
                        "Sweep: the highest tone in Hz (default 20000, clipped to the band)");
    Command->add_option("--density", Settings.Density, "Sweep: tones per octave, 12 to 48 (default 24)");
}

void CheckSweep(const TSweepSettings& Settings) {
    std::string Error;
    if (!CheckSweepSettings(Settings, Error)) throw TBadArgument{"sweep: " + Error};
}

}  // namespace

void ReportError(const std::string& Text) { std::cerr << "tarvik-cli: " << Text << std::endl; }

int ReportBadArguments(const std::string& Text) {
    ReportError(Text);
    std::cerr << Usage;
    return ExitBadArguments;
}

int RunCli(int argc, char** argv) {
    CLI::App App{"Tarvik: a sound-card impedance (LCR) meter", "tarvik-cli"};
    App.require_subcommand(1);
    App.set_version_flag("--version", std::string("tarvik-cli ") + TarvikVersion, "The program's version");

    CLI::App* Devices = App.add_subcommand("devices", "Output and input devices: index, name, chosen format");

    std::string MixerFile;
    CLI::App* Mixers = App.add_subcommand("mixers", "The mixer description (the dump-file format)");
    Mixers->add_option("FILE", MixerFile, "Where to write it; stdout when left out");

    TMeasureOptions Measure;
    std::uint32_t MeasureRate = 0;
    std::uint16_t MeasureBits = 0;
    std::string MeasureFormat = "text";
    bool NoCalibrate = false;
    CLI::App* MeasureCmd =
        App.add_subcommand("measure", "Calibrate (or use a kept calibration), then measure");
    MeasureCmd->add_option("--output", Measure.Output, "Output device: index or part of the name");
    MeasureCmd->add_option("--input", Measure.Input, "Input device: index or part of the name");
    CLI::Option* RateOption = MeasureCmd->add_option("--rate", MeasureRate, "Sampling rate in Hz");
    CLI::Option* BitsOption = MeasureCmd->add_option("--bits", MeasureBits, "Bits per sample: 8 or 16");
    std::string MeasureResistor;
    const CLI::Option* MeasureResistorOption = AddResistorOption(MeasureCmd, MeasureResistor);
    MeasureCmd->add_flag("--swap", Measure.Swap, "The inputs' roles exchanged");
    MeasureCmd->add_option("--seconds", Measure.Seconds,
                           "Seconds of measuring after calibration (default 3)");
    MeasureCmd->add_flag("--no-calibrate", NoCalibrate, "Measure with the calibrator's initial table");
    MeasureCmd->add_option("--format", MeasureFormat, "text, csv or json (default text)");
    MeasureCmd->add_flag("--log", Measure.Log, "The meter's log lines on stderr");
    MeasureCmd->add_flag("--yes", Measure.Yes, "No prompts");
    MeasureCmd->add_option("--component", Measure.Component, "Virtual bench: the component (default 1mH)");
    MeasureCmd->add_flag("--ideal", Measure.Ideal, "Virtual bench: no imperfections");
    double BenchSkew = 0;
    CLI::Option* BenchSkewOption =
        MeasureCmd
            ->add_option(
                "--bench-skew", BenchSkew,
                "Virtual bench: microseconds the right input lags the left (default 2; 0 with --ideal)")
            ->type_name("US");
    MeasureCmd->add_flag(
        "--bench-fixture", Measure.BenchFixture,
        "Virtual bench: test leads, stray capacitance and input loading (none on the ideal bench)");
    MeasureCmd->add_flag("--virtual-time", Measure.VirtualTime, "Virtual bench: run as fast as possible");
    std::string BenchHum;
    CLI::Option* BenchHumOption =
        MeasureCmd
            ->add_option("--bench-hum", BenchHum, "Virtual bench: mains hum on both inputs (default 50 Hz)")
            ->type_name("DBFS[@HZ]");
    MeasureCmd
        ->add_option("--bench-clock-ppm", Measure.BenchFlaws.ClockPpm,
                     "Virtual bench: the capture's clock against the playback's")
        ->type_name("PPM");
    MeasureCmd
        ->add_option("--bench-distortion", Measure.BenchFlaws.DistortionDbc,
                     "Virtual bench: both converters' 2nd and 3rd harmonics at full scale")
        ->type_name("DBC");
    TEstimatorOptionText MeasureEstimator;
    AddEstimatorOptions(MeasureCmd, MeasureEstimator);
    std::string MeasureSpeed = ReadingSpeedName(Measure.Speed);
    CLI::Option* SpeedOption = MeasureCmd->add_option(
        "--speed", MeasureSpeed,
        "Precise: fast, medium or slow (default slow; a reading about every 0.1, 0.5 or 1 s)");
    CLI::Option* CalibrationFileOption = MeasureCmd->add_option(
        "--calibration-file", Measure.CalibrationFile,
        "Where calibrations are kept (default: in the data folder, ~/.local/share/tarvik)");
    MeasureCmd->add_flag("--calibrate", Measure.Recalibrate, "Calibrate even when a kept calibration fits");
    MeasureCmd->add_flag("--compensate", Measure.Compensate,
                         "Open and short compensation (and load with --load-value) before measuring");
    CLI::Option* LoadValueOption =
        MeasureCmd->add_option("--load-value", Measure.LoadValue, "The load resistor's true value in ohms");
    MeasureCmd->add_option("--input-impedance", Measure.InputImpedance,
                           "The junction input's impedance, e.g. 10kohm||100pF");
    // What "compensate STEP" becomes: not for the user, so not listed.
    std::string OnlyStep;
    MeasureCmd->add_option("--only-step", OnlyStep)->group("");

    CLI::App* CompensateCmd = App.add_subcommand(
        "compensate",
        "One compensation step (open, short or load), kept with the calibration; the options of "
        "measure choose the set-up");
    std::string CompensateStep;
    double CompensateValue = 0;
    CompensateCmd->add_option("STEP", CompensateStep, "open, short or load")->required();
    CompensateCmd->add_option("--value", CompensateValue, "load: the load resistor's true value in ohms");
    CompensateCmd->allow_extras();

    std::uint32_t StimulusRate = 0;
    std::string StimulusFile;
    double StimulusSeconds = 3;
    CLI::App* Stimulus =
        App.add_subcommand("stimulus", "The measurement multi-sine as played, as a WAV file");
    Stimulus->add_option("--rate", StimulusRate, "Sampling rate in Hz")->required();
    Stimulus->add_option("FILE", StimulusFile, "The WAV file to write")->required();
    Stimulus->add_option("--seconds", StimulusSeconds, "Length in seconds (default 3)");
    bool StimulusSweep = false;
    TSweepSettings StimulusSettings;
    Stimulus->add_flag("--sweep", StimulusSweep, "The sweep stimulus instead of the measurement multi-sine");
    AddSweepOptions(Stimulus, StimulusSettings);
    TEstimatorOptionText StimulusEstimator;
    CLI::Option* StimulusEstimatorOption =
        Stimulus->add_option("--estimator", StimulusEstimator.Mode,
                             "precise (the precise stimulus, default) or described (the octave table)");

    TAnalyzeOptions Analyze;
    std::string AnalyzeFormat = "text";
    CLI::App* AnalyzeCmd = App.add_subcommand("analyze", "Estimate from a 2-channel recording");
    AnalyzeCmd->add_option("FILE", Analyze.File, "The recording")->required();
    std::string AnalyzeResistor;
    const CLI::Option* AnalyzeResistorOption = AddResistorOption(AnalyzeCmd, AnalyzeResistor);
    AnalyzeCmd->add_flag("--swap", Analyze.Swap, "The channels' roles exchanged");
    AnalyzeCmd->add_option("--format", AnalyzeFormat,
                           "text, csv or json (default text); zma too with --sweep");
    AnalyzeCmd->add_flag("--sweep", Analyze.Sweep,
                         "The recording is of the sweep stimulus: its impedance curve");
    AnalyzeCmd->add_option("--bridged", Analyze.Bridged,
                           "A recording of the calibration wiring with the stimulus of the recording (the "
                           "multi-sine, or the sweep with --sweep): its calibration is applied");
    TEstimatorOptionText AnalyzeEstimator;
    AddEstimatorOptions(AnalyzeCmd, AnalyzeEstimator);
    AnalyzeCmd->add_option("--open", Analyze.Open, "A recording with the clips open: the open compensation");
    AnalyzeCmd->add_option("--short", Analyze.Short,
                           "A recording with the clips shorted: the short compensation");
    AnalyzeCmd->add_option("--load", Analyze.Load, "A recording with the clips on the load resistor");
    CLI::Option* AnalyzeLoadValue =
        AnalyzeCmd->add_option("--load-value", Analyze.LoadValue, "The load resistor's true value in ohms");

    bool ClearCalibrations = false;
    CLI::App* Calibrations = App.add_subcommand("calibrations", "The calibrations kept, one per set-up");
    Calibrations->add_flag("--clear", ClearCalibrations, "Remove them all");
    std::string CalibrationsFile;
    Calibrations->add_option("--calibration-file", CalibrationsFile,
                             "The calibration file to list or clear (default: the one measure uses)");
    AddSweepOptions(AnalyzeCmd, Analyze.SweepSettings);

    TSweepOptions Sweep;
    std::uint32_t SweepRate = 48000;
    std::string SweepFormat = "text";
    bool SweepNoCalibrate = false;
    bool SweepRealTime = false;
    CLI::App* SweepCmd =
        App.add_subcommand("sweep", "Calibrate (with the sweep's stage), then an impedance curve");
    AddSweepOptions(SweepCmd, Sweep.Settings);
    SweepCmd->add_option("--output", Sweep.SetUp.Output, "Output device: index or part of the name");
    SweepCmd->add_option("--input", Sweep.SetUp.Input, "Input device: index or part of the name");
    SweepCmd->add_option("--seconds", Sweep.SetUp.Seconds,
                         "Seconds of measuring after the calibration, whole periods (default 5)");
    SweepCmd->add_option("--rate", SweepRate, "Sampling rate in Hz (default 48000)");
    std::string SweepResistor;
    const CLI::Option* SweepResistorOption = AddResistorOption(SweepCmd, SweepResistor);
    SweepCmd->add_flag("--swap", Sweep.SetUp.Swap, "The inputs' roles exchanged");
    SweepCmd->add_flag("--no-calibrate", SweepNoCalibrate, "No calibration: the curve is not corrected");
    SweepCmd->add_option("--format", SweepFormat, "text, csv, json or zma (default text)");
    SweepCmd->add_flag("--log", Sweep.SetUp.Log, "The meter's log lines and a line per period on stderr");
    SweepCmd->add_flag("--yes", Sweep.SetUp.Yes, "No prompts");
    SweepCmd->add_option("--component", Sweep.SetUp.Component,
                         "Virtual bench: the component (default a loudspeaker driver)");
    SweepCmd->add_flag("--ideal", Sweep.SetUp.Ideal, "Virtual bench: no imperfections");
    SweepCmd->add_flag("--real-time", SweepRealTime, "Virtual bench: run at the pace of a sound card");
    CLI::Option* SweepCalibrationFileOption = SweepCmd->add_option(
        "--calibration-file", Sweep.SetUp.CalibrationFile,
        "Where calibrations are kept (default: in the data folder, ~/.local/share/tarvik)");
    SweepCmd->add_flag("--calibrate", Sweep.SetUp.Recalibrate, "Calibrate even when a kept calibration fits");

    TTsOptions Ts;
    std::string TsFormat = "text";
    CLI::App* TsCmd = App.add_subcommand("ts", "Loudspeaker parameters from an impedance curve (.zma)");
    TsCmd->add_option("FILE", Ts.File, "The driver's curve in free air");
    TsCmd->add_flag("--live", Ts.Live, "Sweep the virtual bench's driver instead of reading FILE");
    TsCmd->add_option("--component", Ts.Bench.SetUp.Component,
                      "--live: the bench's component (default a driver)");
    TsCmd->add_flag("--ideal", Ts.Bench.SetUp.Ideal, "--live: no imperfections");
    TsCmd->add_option("--seconds", Ts.Bench.SetUp.Seconds, "--live: seconds of measuring (default 5)");
    TsCmd->add_option("SECOND", Ts.Second,
                      "The curve with the added mass, or in the box; with --vented the driver in free air");
    TsCmd->add_option("--added-mass", Ts.AddedMass, "Grams added to the cone for SECOND");
    TsCmd->add_option("--diameter", Ts.Diameter, "The cone's effective diameter in millimetres");
    TsCmd->add_option("--box-volume", Ts.BoxVolume, "Litres of the closed box of SECOND");
    TsCmd->add_option("--format", TsFormat, "text or json (default text)");
    TsCmd->add_flag("--vented", Ts.Vented,
                    "FILE is the driver in a vented box: its peaks, fb, Vas/Vb and QL");
    TsCmd->add_option("--vas", Ts.Vas, "--vented: the driver's Vas in litres, for Vb");

    try {
        // CLI11 reports an unknown command only as a missing one.
        if (argc > 1 && argv[1][0] != '-' &&
            App.get_subcommands([&](CLI::App* Command) { return Command->get_name() == argv[1]; }).empty())
            throw TBadArgument{"unknown command \"" + EchoText(argv[1]) + "\""};
        // "compensate STEP [--value OHMS] [measure options]" is a measurement
        // that runs that one step and measures nothing.
        std::vector<std::string> Rewritten;
        const auto IsHelp = [&] {
            for (int i = 2; i < argc; ++i)
                if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return true;
            return false;
        };
        if (argc > 1 && std::string(argv[1]) == "compensate" && !IsHelp()) {
            // The step comes first, as the usage has it.
            if (argc < 3 || argv[2][0] == '-')
                throw TBadArgument{"compensate: the step is required first (open, short or load)"};
            Rewritten = {argv[0], "measure", "--only-step", argv[2]};
            for (int i = 3; i < argc; ++i)
                Rewritten.push_back(std::string(argv[i]) == "--value" ? "--load-value" : argv[i]);
        }
        std::vector<char*> Arguments;
        for (std::string& Argument : Rewritten) Arguments.push_back(Argument.data());
        if (Rewritten.empty())
            App.parse(argc, argv);
        else
            App.parse(static_cast<int>(Arguments.size()), Arguments.data());
        if (*Devices) return RunDevices();
        if (*Mixers) return RunMixers(MixerFile);
        if (*Calibrations)
            return RunCalibrations(
                CalibrationsFile.empty() ? CalibrationFilePath(platform::ExecutablePath()) : CalibrationsFile,
                ClearCalibrations);
        if (*MeasureCmd) {
            if (*RateOption) {
                CheckRate(MeasureRate);
                Measure.Rate = MeasureRate;
            }
            if (*BitsOption) {
                if (MeasureBits != 8 && MeasureBits != 16) throw TBadArgument{"--bits: must be 8 or 16"};
                Measure.Bits = MeasureBits;
            }
            CheckResistor(MeasureResistorOption, MeasureResistor, Measure.Resistor);
            CheckPositive("--seconds", Measure.Seconds);
            if (*BenchSkewOption) {
                if (!(std::fabs(BenchSkew) <= MaxBenchSkew))
                    throw TBadArgument{"--bench-skew: must be a number from -1000 to 1000"};
                Measure.BenchSkew = BenchSkew;
            }
            if (std::string Error; (*BenchHumOption && !ParseBenchHum(BenchHum, Measure.BenchFlaws, Error)) ||
                                   !CheckBenchFlaws(Measure.BenchFlaws, Error))
                throw TBadArgument{Error};
            Measure.Format = CheckFormat(MeasureFormat);
            Measure.Calibrate = !NoCalibrate;
            Measure.Estimator = CheckEstimatorOptions(MeasureEstimator);
            if (NoCalibrate && Measure.Recalibrate)
                throw TBadArgument{"--calibrate and --no-calibrate exclude each other"};
            if (!OnlyStep.empty()) {
                if (OnlyStep == "open")
                    Measure.OnlyStep = TCompensationStep::Open;
                else if (OnlyStep == "short")
                    Measure.OnlyStep = TCompensationStep::Short;
                else if (OnlyStep == "load")
                    Measure.OnlyStep = TCompensationStep::Load;
                else
                    throw TBadArgument{"compensate: \"" + EchoText(OnlyStep) +
                                       "\" is not one of open, short, load"};
                if (Measure.Compensate)
                    throw TBadArgument{"compensate: --compensate is what it does for one step"};
                if (Measure.OnlyStep == TCompensationStep::Load && !*LoadValueOption)
                    throw TBadArgument{
                        "compensate load: --value OHMS, the load resistor's true value, is required"};
                if (Measure.OnlyStep != TCompensationStep::Load && *LoadValueOption)
                    throw TBadArgument{"compensate: --value only with the load step"};
                if (!Measure.Calibrate) throw TBadArgument{"compensate: the step needs a calibration"};
            }
            if (*LoadValueOption) {
                CheckPositive(Measure.OnlyStep ? "--value" : "--load-value", Measure.LoadValue);
                if (!Measure.Compensate && !Measure.OnlyStep)
                    throw TBadArgument{"--load-value: only with --compensate"};
            }
            const bool Precise = Measure.Estimator.Mode == TEstimatorMode::Precise;
            if (const auto Speed = ParseReadingSpeed(MeasureSpeed))
                Measure.Speed = *Speed;
            else
                throw TBadArgument{"--speed: \"" + EchoText(MeasureSpeed) +
                                   "\" is not one of fast, medium, slow"};
            if (!Precise && *SpeedOption && Measure.Speed != TReadingSpeed::Slow)
                throw TBadArgument{
                    "--speed: the described estimator reads every second; fast and medium need "
                    "--estimator precise"};
            if (!Precise && (Measure.Compensate || Measure.OnlyStep || !Measure.InputImpedance.empty()))
                throw TBadArgument{"--compensate and --input-impedance need --estimator precise"};
            if (!*CalibrationFileOption)
                Measure.CalibrationFile = CalibrationFilePath(platform::ExecutablePath());
            return RunMeasure(Measure);
        }
        if (*Stimulus) {
            CheckRate(StimulusRate);
            CheckPositive("--seconds", StimulusSeconds);
            if (StimulusSeconds > MaxStimulusSeconds)
                throw TBadArgument{"--seconds: at most " + std::to_string(MaxStimulusSeconds) +
                                   " for a file"};
            if (std::llround(StimulusSeconds * StimulusRate) < 1)
                throw TBadArgument{"--seconds: shorter than one frame at " + std::to_string(StimulusRate) +
                                   " Hz"};
            if (*StimulusEstimatorOption && StimulusSweep)
                throw TBadArgument{"--estimator: the sweep stimulus is the same for both estimators"};
            if (StimulusSweep) {
                StimulusSettings.Sampling = StimulusRate;
                CheckSweep(StimulusSettings);
                return RunSweepStimulus(StimulusSettings, StimulusFile, StimulusSeconds);
            }
            const TEstimatorMode StimulusMode = CheckEstimatorOptions(StimulusEstimator).Mode;
            if (StimulusMode == TEstimatorMode::Precise && !IsPreciseRate(StimulusRate))
                throw TBadArgument{
                    "--rate: the precise stimulus needs a multiple of 10 Hz from 22230 Hz up "
                    "(--estimator described writes the octave table at any rate)"};
            return RunStimulus(StimulusRate, StimulusFile, StimulusSeconds, StimulusMode);
        }
        if (*SweepCmd) {
            CheckRate(SweepRate);
            Sweep.Settings.Sampling = SweepRate;
            Sweep.SetUp.Rate = SweepRate;
            CheckSweep(Sweep.Settings);
            CheckResistor(SweepResistorOption, SweepResistor, Sweep.SetUp.Resistor);
            CheckPositive("--seconds", Sweep.SetUp.Seconds);
            Sweep.Format = CheckCurveFormat(SweepFormat);
            Sweep.SetUp.Calibrate = !SweepNoCalibrate;
            if (SweepNoCalibrate && Sweep.SetUp.Recalibrate)
                throw TBadArgument{"--calibrate and --no-calibrate exclude each other"};
            Sweep.SetUp.VirtualTime = !SweepRealTime;
            if (!*SweepCalibrationFileOption)
                Sweep.SetUp.CalibrationFile = CalibrationFilePath(platform::ExecutablePath());
            return RunSweep(Sweep);
        }
        if (*TsCmd) {
            if (TsFormat != "text" && TsFormat != "json")
                throw TBadArgument{"--format: \"" + EchoText(TsFormat) + "\" is not one of text, json"};
            Ts.Json = TsFormat == "json";
            if (Ts.Live == !Ts.File.empty()) throw TBadArgument{"ts: a curve FILE or --live"};
            if (Ts.Live) {
                CheckPositive("--seconds", Ts.Bench.SetUp.Seconds);
                // --live sweeps the virtual bench whatever else is there.
                Ts.Bench.SetUp.Output = Ts.Bench.SetUp.Input = "Virtual bench";
            }
            const bool Mass = Ts.AddedMass != 0, Box = Ts.BoxVolume != 0;
            if (Ts.Vas != 0 && !Ts.Vented) throw TBadArgument{"--vas goes with --vented"};
            if (Ts.Vented) {
                if (Ts.Live) throw TBadArgument{"--vented reads a curve FILE, not --live"};
                // The second curve is the driver in free air; one volume at most.
                if (Mass || Ts.Diameter != 0)
                    throw TBadArgument{
                        "--vented: no --added-mass or --diameter (the box's curve gives Vas/Vb)"};
                if (Box && Ts.Vas != 0) throw TBadArgument{"--vented: --box-volume or --vas, not both"};
                if (Box) CheckPositive("--box-volume", Ts.BoxVolume);
                if (Ts.Vas != 0) CheckPositive("--vas", Ts.Vas);
                return RunTs(Ts);
            }
            if (Mass && Box) throw TBadArgument{"--added-mass and --box-volume: one method at a time"};
            if (Mass) CheckPositive("--added-mass", Ts.AddedMass);
            if (Box) CheckPositive("--box-volume", Ts.BoxVolume);
            if (Ts.Diameter != 0 || Mass) CheckPositive("--diameter", Ts.Diameter);
            if ((Mass || Box) != !Ts.Second.empty())
                throw TBadArgument{
                    "ts: a second curve goes with --added-mass (and --diameter) or --box-volume"};
            return RunTs(Ts);
        }
        CheckResistor(AnalyzeResistorOption, AnalyzeResistor, Analyze.Resistor);
        if (Analyze.Sweep) {
            Analyze.CurveFormat = CheckCurveFormat(AnalyzeFormat);
            return RunAnalyzeSweep(Analyze);
        }
        Analyze.Format = CheckFormat(AnalyzeFormat);
        Analyze.Estimator = CheckEstimatorOptions(AnalyzeEstimator);
        if (!Analyze.Load.empty() || *AnalyzeLoadValue) {
            if (Analyze.Load.empty() || !*AnalyzeLoadValue)
                throw TBadArgument{"--load and --load-value go together"};
            CheckPositive("--load-value", Analyze.LoadValue);
        }
        if (Analyze.Estimator.Mode != TEstimatorMode::Precise &&
            !(Analyze.Open.empty() && Analyze.Short.empty() && Analyze.Load.empty()))
            throw TBadArgument{"--open, --short and --load need --estimator precise"};
        return RunAnalyze(Analyze);
    } catch (const CLI::Success& HelpOrVersion) {
        TCheckedOutput& Out = TCheckedOutput::StandardOutput();
        const int Status = App.exit(HelpOrVersion, Out.Stream());
        return Out.Flush() ? Status : Out.ReportFailure();
    } catch (const CLI::ParseError& Error) {
        return ReportBadArguments(EchoedArguments(Error.what(), {argv, argv + argc}));
    } catch (const TBadArgument& Bad) {
        return ReportBadArguments(Bad.Message);
    }
}
