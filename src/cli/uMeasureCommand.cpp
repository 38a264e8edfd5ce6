#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "uBenchClips.h"
#include "uBenchSetUp.h"
#include "uCalibrationText.h"
#include "uChainCalibration.h"
#include "uCheckedOutput.h"
#include "uCliLog.h"
#include "uCliView.h"
#include "uCommands.h"
#include "uCompensationStepRun.h"
#include "uCompensationSummary.h"
#include "uEchoText.h"
#include "uImpedanceEstimator.h"
#include "uKeptCalibration.h"
#include "uLevelDependence.h"
#include "uMeasurementSetup.h"
#include "uMeasuringSession.h"
#include "uNumberText.h"
#include "uPartCount.h"
#include "uReadingRecord.h"
#include "uRunControl.h"
#include "uSoundCards.h"
#include "uStoredCompensation.h"
#include "uWiringText.h"

namespace {

using namespace std::chrono_literals;

// Wall-time bounds of the waits: a calibration takes about 3 s of audio.
constexpr auto CalibrationBound = 60s;
constexpr auto StopBound = 5s;

// A reading with a value: a fitted model (the described L or C, any
// precise circuit); "Lx, Cx= ?" and "Zx= ?" are none.
bool IsFiniteReading(const TReadingRecord& Reading) { return Reading.Value || Reading.Component; }

// A device given as its index or as part of its name (case-insensitive, the
// first match); -1 when none fits.
std::int32_t FindDevice(const std::string& Choice, std::int32_t Count,
                        const std::function<std::string(std::int32_t)>& Name) {
    if (!Choice.empty() &&
        std::all_of(Choice.begin(), Choice.end(), [](unsigned char c) { return std::isdigit(c); })) {
        if (Choice.size() > 9) return -1;
        const std::int32_t Index = std::stoi(Choice);
        return Index < Count ? Index : -1;
    }
    const auto Lower = [](std::string Text) {
        std::transform(Text.begin(), Text.end(), Text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return Text;
    };
    for (std::int32_t i = 0; i < Count; ++i)
        if (Lower(Name(i)).find(Lower(Choice)) != std::string::npos) return i;
    return -1;
}

// On a real card the user wires each stage; Enter goes on.
void AskForWiring(const std::string& Text, bool Yes) {
    std::cerr << Text << '\n';
    if (Yes) return;
    std::cerr << "Press Enter to go on." << std::endl;
    std::string Line;
    std::getline(std::cin, Line);
}

// Whether the run may keep its calibration in Options' calibration file (a
// run that keeps none may); false with the sentence in Error.
bool CalibrationFileUsable(const TMeasureOptions& Options, std::string& Error) {
    if (Options.CalibrationFile.empty() || !Options.Calibrate ||
        Options.Estimator.Mode != TEstimatorMode::Precise)
        return true;
    TCalibrationStore Store(Options.CalibrationFile);
    Store.Load();
    return Store.Writable(Error);
}

// The bench of Options with Component (the first of --count's parts).
TBenchSetUp BenchOf(const TMeasureOptions& Options, const std::string& Component) {
    return {Component,          Options.Resistor, Options.Ideal, Options.BenchSkew, Options.BenchFixture,
            Options.BenchFlaws, Options.Swap};
}

const char* StepName(TCompensationStep Step) {
    return Step == TCompensationStep::Open ? "open" : Step == TCompensationStep::Short ? "short" : "load";
}

// A measurement or a sweep of the set-up of Options, step by step: the
// bench and the files checked, the chains made on the devices asked for,
// the calibration chosen (a kept one, or one to make), made, the
// compensation steps, then the sweep or the measurement. Each step gives the
// exit status; the run goes on while it is ExitDone.
class TSetUpRun {
  public:
    // Sweep nullptr for a measurement.
    TSetUpRun(const TMeasureOptions& Options, TSoundCards& Cards, const TSweepOptions* Sweep)
        : FOptions(Options),
          FCards(Cards),
          FSweep(Sweep),
          FLog(Options.Log),
          FView(FLog,
                [this](const TRunState& State) {
                    if (FOnBench) WireBench(FCards.Bench(), State);
                }),
          FRun(FView, FEstimator),
          FOut(TCheckedOutput::StandardOutput()),
          FWriter(Options.Format, FOut, Options.Estimator.Mode),
          FParts(BenchParts(Options.Component)) {
        if (Options.Compare) FWriter.WriteComparisons();
        FEstimator.RefResistor = Options.Resistor;
        FEstimator.Swap = Options.Swap;
        FEstimator.Mode = Options.Estimator.Mode;
        FEstimator.Model = Options.Estimator.Model;
        FEstimator.SpotFrequency = Options.Estimator.Spot;
        FEstimator.Speed = Options.Speed;
        FEstimator.Average = Options.Estimator.Display.Average;
        FWriter.SetDisplay(Options.Estimator.Display.Display);
        FRun.CalibrateSweep = Sweep != nullptr;
    }

    // The whole run; the sweep's curve in Result.
    int Run(TSweepResult* Result) {
        if (const int Status = CheckSetUp(); Status != ExitDone) return Status;
        // Said whether or not the log is shown: the levels changed under the user.
        if (!FCards.StartNotice().empty()) std::cerr << FCards.StartNotice() << '\n';
        if (const int Status = OpenChains(); Status != ExitDone) return Status;
        ChooseCalibration();
        int Status = FOptions.Calibrate && !FUsedKept ? Calibrate() : UseCalibration();
        if (Status == ExitDone && (FOptions.Compensate || FOptions.OnlyStep)) Status = Compensate();
        if (Status == ExitDone && FSweep)
            Status = SweepPhase(*Result);
        else if (Status == ExitDone && !FOptions.OnlyStep)
            Status = Measure();
        return Finish(Status);
    }

  private:
    // The bench as the options set it up, the junction input's impedance
    // and the calibration file: bad arguments and a file that could not
    // take the calibration are refused before anything is measured.
    int CheckSetUp() {
        std::string Error;
        if (FParts.size() > 1 && FOptions.Count == 0)
            return ReportBadArguments("--component: several parts (\";\") go with --count");
        for (const std::string& Part : FParts)
            if (!SetUpBench(FCards, BenchOf(FOptions, Part), Error))
                return ReportBadArguments("--component \"" + EchoText(Part) + "\": " + Error);
        SetUpBench(FCards, BenchOf(FOptions, FParts.front()), Error);
        if (!FOptions.InputImpedance.empty()) {
            FInputImpedance = ParseInputImpedance(FOptions.InputImpedance, Error);
            if (!FInputImpedance)
                return ReportBadArguments("--input-impedance \"" + EchoText(FOptions.InputImpedance) +
                                          "\": " + Error);
        }
        if (!CalibrationFileUsable(FOptions, Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        return ExitDone;
    }

    // Both chains on the devices the options name, given to the run control.
    int OpenChains() {
        TChainSide Failed = TChainSide::Output;
        if (std::string Held; !FSession.Open(FLog.Sink(), Failed, Held)) {
            ReportError(!Held.empty() ? Held
                        : Failed == TChainSide::Output
                            ? "no usable output device (run with --log for details)"
                            : "no usable input device (run with --log for details)");
            return ExitNoDevice;
        }
        if (!ChooseDevice(TChainSide::Output, FOptions.Output, "output") ||
            !ChooseDevice(TChainSide::Input, FOptions.Input, "input"))
            return ExitNoDevice;
        FOnBench = FCards.AreBench(FSession.DeviceIndex(TChainSide::Output),
                                   FSession.DeviceIndex(TChainSide::Input));
        FRun.Level.OutputVolts = OutputVoltsInUse(FOptions.Level, FOnBench);
        if ((FOptions.Level.Level || !FOptions.Level.Levels.empty()) && !FRun.Level.OutputVolts)
            return ReportBadArguments(
                "--level: the card's full-scale output is not known; give it with --output-volts VRMS");
        FSession.Attach(FRun);
        if (FOptions.Count > 0) {
            std::function<void(const std::string&)> PutPart;
            if (FOnBench)
                PutPart = [this](const std::string& Part) {
                    // The parts were read when the set-up was checked.
                    std::string Error;
                    FCards.Bench().SetComponent(Part, Error);
                };
            FPartCount.emplace(FOptions.Count, FOptions.Resistor, std::move(PutPart), FParts);
        }
        // Only the measurement's readings are printed, not those of the
        // compensation steps' windows, each stamped with the audio measured;
        // each right after the block that made it; with --count only each
        // part's settled reading.
        FView.OnMeasurementReading = [this](const TReadingRecord& Reading) {
            // A level out of reach is refused, its reading not shown; the
            // readings on the way to a level asked for are left out, a few.
            if (!FRun.Level.OutOfReach().empty()) return;
            if (!FRun.Level.AtTarget(Reading) && FSettling++ < MaxSettlingReadings) return;
            ++FReadings;
            FLastReading = Reading;
            FLastReading->Time = FRun.MeasuredSeconds();
            if (FOptions.Compare) FLastReading->Compare = CompareReading(*FLastReading, *FOptions.Compare);
            FAnyFinite = FAnyFinite || IsFiniteReading(Reading);
            if (!FPartCount || FPartCount->Add(*FLastReading)) FWriter.Write(*FLastReading);
        };
        return ExitDone;
    }

    // Moves Side to the device Choice names; false (reported) when there is
    // no such device or it cannot be used.
    bool ChooseDevice(TChainSide Side, const std::string& Choice, const std::string& Direction) {
        if (Choice.empty()) return true;
        const std::int32_t Index = FindDevice(Choice, FSession.DeviceCount(Side),
                                              [&](std::int32_t i) { return FSession.DeviceName(Side, i); });
        if (Index < 0) {
            ReportError("no " + Direction + " device matches \"" + EchoText(Choice) +
                        "\" (see 'tarvik-cli devices')");
            return false;
        }
        if (std::string Held; !FSession.UseDevice(Side, Index, Held)) {
            ReportError(!Held.empty() ? Held
                                      : Direction + " device " + std::to_string(Index) + " \"" +
                                            FSession.DeviceName(Side, Index) +
                                            "\" cannot be used (run with --log for details)");
            return false;
        }
        return true;
    }

    // The set-up in use (the rate and bits the chains take) and its kept
    // calibration when one fits; then the conditions.
    void ChooseCalibration() {
        FRun.ChooseFormat(FOptions.Bits, FOptions.Rate);
        FSetUp = FSession.SetUpKey(FOptions.Resistor,
                                   FOnBench ? BenchSetUpText(BenchOf(FOptions, FParts.front())) : "");
        FRun.SetUpKey = [this] { return FSetUp; };
        if (FOptions.Calibrate && Keeps() && !FOptions.Recalibrate)
            FCalibrated = UseKeptCalibration(FOptions.CalibrationFile, FSetUp, FRun, Say);
        // A sweep needs the kept calibration's sweep stage at this rate.
        if (FCalibrated && FSweep &&
            !(FRun.SweepCalibration() && FRun.SweepCalibration()->Sampling == FSession.Sampling())) {
            std::cerr << "The kept calibration has no sweep calibration: calibrating." << std::endl;
            FCalibrated.reset();
        }
        FUsedKept = FCalibrated.has_value();
        if (FInputImpedance) FRun.Compensation().SetInputImpedance(*FInputImpedance);
        // A sweep tells no conditions: the line of an uncalibrated one on stderr.
        if (!FOptions.Calibrate && FSweep) std::cerr << NotCalibrated << std::endl;
        if (!FSweep) TellSetup();
    }

    // The conditions come first (see TellConditions).
    void TellSetup() const {
        TMeasurementSetup Setup;
        Setup.OutputIndex = FSession.DeviceIndex(TChainSide::Output);
        Setup.OutputName = FSession.DeviceName(TChainSide::Output, Setup.OutputIndex);
        Setup.InputIndex = FSession.DeviceIndex(TChainSide::Input);
        Setup.InputName = FSession.DeviceName(TChainSide::Input, Setup.InputIndex);
        if (FOnBench) Setup.BenchPart = FOptions.Component;
        Setup.IdealBench = FOptions.Ideal;
        Setup.Resistor = FOptions.Resistor;
        Setup.Swap = FOptions.Swap;
        Setup.Sampling = FSession.Sampling();
        Setup.Bits = FSession.Bits();
        Setup.Calibrate = FOptions.Calibrate;
        if (FCalibrated) Setup.KeptCalibration = CalibrationTimeUtc(*FCalibrated);
        Setup.Seconds = FOptions.Seconds;
        Setup.Mode = FOptions.Estimator.Mode;
        Setup.Model = FOptions.Estimator.Model;
        Setup.Spot = FOptions.Estimator.Spot;
        Setup.Speed = FOptions.Speed;
        Setup.Average = FOptions.Estimator.Display.Average;
        if (FOptions.OnlyStep) Setup.OnlyStep = StepName(*FOptions.OnlyStep);
        TellConditions(MeasurementSetupLines(Setup), FOptions.Format);
    }

    // No calibration to make: the kept one, or none.
    int UseCalibration() {
        FRun.ChooseMode(TRunMode::Measurement);
        return ExitDone;
    }

    // The calibration's stages, kept in the file when they all ended well.
    int Calibrate() {
        if (!FOnBench) AskForWiring(CalibrationWiring(), FOptions.Yes);
        FRun.Start(TRunMode::Calibration);
        const bool Ended = TMeasuringSession::RunUntil(
            [&] { return FView.CalibrationEnd() || !LostDevice().empty(); }, CalibrationBound);
        if (const std::string Lost = LostDevice(); !Lost.empty()) {
            ReportError(Lost);
            return ExitNoDevice;
        }
        if (!Ended) {
            // A device that stalls: no stage's capture came to its end.
            ReportError("the calibration did not end: a device stalled" + FLog.LastErrorSuffix());
            return ExitNoDevice;
        }
        if (FView.CalibrationSawNoSignal()) {
            ReportError(
                "the calibration ended without signal; check the wiring (run with --log for details)");
            return ExitNoSignal;
        }
        if (FSweep && FView.FailedStage() == TCalibrationStage::Sweep) {
            ReportError("the sweep calibration failed" + FLog.LastErrorSuffix());
            return ExitNoSignal;
        }
        if (!FView.CalibrationEnd()->Complete) {
            ReportError("the calibration is incomplete" + FLog.LastErrorSuffix());
            return ExitNoSignal;
        }
        FCalibrated = FRun.Calibration()->Made;
        if (Keeps()) KeepCalibration(FOptions.CalibrationFile, *FRun.Calibration(), Say);
        return ExitDone;
    }

    // The open and short steps (and the load's, with its value), or the one
    // step asked for; the compensation kept with the calibration it was
    // measured on, and the one step's summary on stdout.
    int Compensate() {
        std::vector<TCompensationStep> Steps{TCompensationStep::Open, TCompensationStep::Short};
        if (FOptions.LoadValue > 0) Steps.push_back(TCompensationStep::Load);
        if (FOptions.OnlyStep) Steps = {*FOptions.OnlyStep};
        for (const TCompensationStep Step : Steps)
            if (const int Status = CompensationStep(Step); Status != ExitDone) return Status;
        if (Keeps() && FRun.Calibration())
            KeepCalibration(FOptions.CalibrationFile, *FRun.Calibration(), Say);
        if (!FOptions.OnlyStep) return ExitDone;
        FOut.Stream() << StepSummary(FRun.Compensation(), *FOptions.OnlyStep, FEstimator.SpotFrequency)
                      << '\n';
        return FOut.Flush() ? ExitDone : FOut.ReportFailure();
    }

    int CompensationStep(TCompensationStep Step) {
        const long double LoadOhms = Step == TCompensationStep::Load ? FOptions.LoadValue : 0;
        if (!FOnBench) AskForWiring(CompensationPrompt(Step, LoadOhms), FOptions.Yes);
        FRun.StartCompensation(Step, LoadOhms);
        TMeasuringSession::RunUntil(
            [&] { return FRun.State().Activity != TRunActivity::Compensating || !LostDevice().empty(); },
            CalibrationBound);
        if (const std::string Lost = LostDevice(); !Lost.empty()) {
            ReportError(Lost);
            return ExitNoDevice;
        }
        if (FRun.State().Activity == TRunActivity::Compensating) {
            ReportError("the compensation did not end: a device stalled" + FLog.LastErrorSuffix());
            return ExitNoDevice;
        }
        if (!FRun.Compensation().Has(Step)) {
            ReportError("the compensation did not complete" + FLog.LastErrorSuffix());
            return ExitNoSignal;
        }
        return ExitDone;
    }

    // Plays the sweep on the chains the run control drives until the
    // periods of the set-up's seconds are in (at least one); the curve in
    // Result.
    int SweepPhase(TSweepResult& Result) {
        if (!FOnBench) AskForWiring(MeasurementWiring(FOptions.Resistor, FOptions.Swap), FOptions.Yes);
        // Settings the rate in use refuses are the arguments' fault.
        TSweepSettings Settings = FSweep->Settings;
        Settings.Sampling = FSession.Sampling();
        if (std::string Error; !CheckSweepSettings(Settings, Error)) {
            ReportError("sweep: " + Error);
            return ExitBadArguments;
        }
        FRun.SweepSettings = FSweep->Settings;
        FRun.Start(TRunMode::Sweep);
        if (FRun.State().Activity != TRunActivity::Sweeping) {
            // A device still closing, or rates that differ.
            ReportError("the sweep did not start" + FLog.LastErrorSuffix());
            return ExitNoDevice;
        }
        const std::uint32_t Rate = FSession.Sampling();
        const double Period = static_cast<double>(SweepLength(Rate)) / Rate;
        const auto Wanted =
            static_cast<std::size_t>(std::max(1.0, std::floor(FOptions.Seconds / Period + 1e-9)));
        // The settling period and the periods wanted, twice over, and a margin.
        const auto Bound = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(2 * Period * static_cast<double>(Wanted + 1)) + CalibrationBound);
        TMeasuringSession::RunUntil([&] { return FView.SweepPeriods() >= Wanted || !LostDevice().empty(); },
                                    Bound);
        if (const int Status = CheckPlaying(); Status != ExitDone) return Status;
        if (FView.SweepPeriods() < Wanted || !FView.Sweep()) {
            ReportError("the sweep took " + std::to_string(FView.SweepPeriods()) + " of " +
                        std::to_string(Wanted) + " periods" + FLog.LastErrorSuffix());
            return ExitNoReading;
        }
        Result = {FView.Sweep()->Plan, FView.Sweep()->Curve, FView.Sweep()->Periods, std::nullopt};
        if (FRun.Level.OutputVolts) Result.DriveVolts = *FRun.Level.OutputVolts * FSession.OutputVolume();
        return ExitDone;
    }

    // The measurement, or one at each level of --levels and the change of
    // the main value from the lowest to the highest.
    int Measure() {
        FWriter.SetCorrection(FCalibrated ? CalibrationTimeUtc(*FCalibrated) : std::string("none"),
                              CompensationSteps(FRun.Compensation()));
        if (!FOnBench) AskForWiring(MeasurementWiring(FOptions.Resistor, FOptions.Swap), FOptions.Yes);
        std::vector<std::optional<double>> Targets{FOptions.Level.Level};
        if (!FOptions.Level.Levels.empty())
            Targets.assign(FOptions.Level.Levels.begin(), FOptions.Level.Levels.end());
        std::vector<TLevelValue> AtLevels;
        std::string Letter;
        for (const std::optional<double>& Target : Targets) {
            FRun.Level.Target = Target;
            FReadings = 0;
            FSettling = 0;
            FLastReading.reset();
            if (const int Status = MeasureOnce(); Status != ExitDone) return Status;
            if (const auto At = FLastReading ? LevelReading(*FLastReading) : std::nullopt; Target && At) {
                AtLevels.push_back(At->At);
                Letter = At->Letter;
            }
        }
        // On stdout beside the text's readings; beside CSV or JSON, on stderr.
        if (const auto Change = LevelDependenceText(Letter, AtLevels))
            (FOptions.Format == TOutputFormat::Text ? FOut.Stream() : std::cerr) << *Change << '\n';
        return ExitDone;
    }

    // One measurement: a reading per whole second of the seconds asked for.
    int MeasureOnce() {
        FRun.Start(TRunMode::Measurement);
        // The length is counted in the audio measured, not on a clock: the
        // seconds asked for, and a reading for each whole one of them (a
        // window is the whole blocks of a second, a little more than one).
        // With --count, until the parts are in, at most --seconds of audio for each.
        const double Seconds = FOptions.Seconds;
        const auto WholeSeconds = static_cast<std::size_t>(std::floor(Seconds));
        const double Bound = Seconds * static_cast<double>(std::max<std::size_t>(FOptions.Count, 1));
        const auto Measured = [&] {
            if (FPartCount) return FPartCount->Done() || FRun.MeasuredSeconds() >= Bound;
            return FRun.MeasuredSeconds() >= Seconds && FReadings >= WholeSeconds;
        };
        TMeasuringSession::RunUntil(
            [&] {
                return FOut.Failed() || !FRun.Level.OutOfReach().empty() || Measured() ||
                       !LostDevice().empty();
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(Bound * 2) +
                                                                  StopBound));
        // A device that failed to open or start, or stopped, is not running
        // now: the output plays from its start to its stop, the input captures
        // from its start (the run indicator) to its stop. Readings taken
        // without the output's signal are noise.
        if (FOut.Failed()) return FOut.ReportFailure();
        if (!FRun.Level.OutOfReach().empty()) {
            ReportError(FRun.Level.OutOfReach());
            return ExitBadArguments;
        }
        if (const int Status = CheckPlaying(); Status != ExitDone) return Status;
        if (!FView.State().Capturing) {
            ReportError("the input device did not start or stopped (run with --log for details)");
            return ExitNoDevice;
        }
        if (FPartCount && !FPartCount->Done()) {
            ReportError(std::to_string(FPartCount->Judged()) + " of " + std::to_string(FOptions.Count) +
                        " parts settled in " + FormatReal(FRun.MeasuredSeconds()) +
                        " s of measuring; give each more --seconds");
            return ExitNoReading;
        }
        if (!FPartCount && (FRun.MeasuredSeconds() < Seconds || FReadings < WholeSeconds)) {
            ReportError("the input device stalled: " + FormatReal(FRun.MeasuredSeconds()) +
                        " s of audio came of " + FormatReal(Seconds) + " (run with --log for details)");
            return ExitNoDevice;
        }
        if (!FWriter.HasWritten() || !FLastReading) {
            ReportError("no reading in " + FormatReal(Seconds) + " s of measuring; give it more --seconds");
            return ExitNoReading;
        }
        if (!FAnyFinite) {
            ReportError("no finite reading in " + FormatReal(Seconds) + " s of measuring: \"" +
                        FLastReading->Result + "\"" +
                        (FLastReading->LeftOut > 0 ? ", " + std::to_string(FLastReading->LeftOut) +
                                                         " tones " + FLastReading->LeftOutReason
                                                   : std::string()) +
                        "; check the part and the wiring");
            return ExitNoReading;
        }
        return ExitDone;
    }

    // Stops the run, waits for both devices, ends the measurement's output
    // and closes the chains; the run's status.
    int Finish(int Status) {
        if (FRun.State().Activity != TRunActivity::Idle) FRun.Stop();
        TMeasuringSession::RunUntil(
            [&] { return !FSession.IsActive(TChainSide::Input) && !FSession.IsActive(TChainSide::Output); },
            StopBound);
        if (!FOptions.OnlyStep && !FSweep && !FWriter.Finish() && Status == ExitDone)
            Status = FOut.ReportFailure();
        FSession.Close();
        return Status;
    }

    // Both devices there and the output playing: ExitDone; else the fault
    // reported and ExitNoDevice.
    int CheckPlaying() const {
        if (const std::string Lost = LostDevice(); !Lost.empty()) {
            ReportError(Lost);
            return ExitNoDevice;
        }
        if (!FSession.IsActive(TChainSide::Output)) {
            ReportError("the output device did not start or stopped (run with --log for details)");
            return ExitNoDevice;
        }
        return ExitDone;
    }

    // Why a device of the run cannot serve it (gone, or its open refused),
    // output first; "" while both are there.
    std::string LostDevice() const {
        if (const std::string Notice = FSession.LostNotice(TChainSide::Output); !Notice.empty())
            return "the output device failed: " + Notice;
        if (const std::string Notice = FSession.LostNotice(TChainSide::Input); !Notice.empty())
            return "the input device failed: " + Notice;
        return {};
    }

    // The calibration is kept in the file (precise mode with a file).
    bool Keeps() const {
        return !FOptions.CalibrationFile.empty() && FOptions.Estimator.Mode == TEstimatorMode::Precise;
    }

    // Kept-calibration lines: the state on stderr, problems as error lines.
    static void Say(const std::string& Text, bool Ok) {
        if (Ok)
            std::cerr << Text << std::endl;
        else
            ReportError(Text);
    }

    const TMeasureOptions& FOptions;
    TSoundCards& FCards;
    const TSweepOptions* const FSweep;
    TCliLog FLog;
    TImpedanceEstimator FEstimator;
    bool FOnBench = false;
    TCliView FView;
    TRunControl FRun;
    TMeasuringSession FSession;
    TCheckedOutput& FOut;
    TReadingWriter FWriter;
    std::optional<TInputImpedance> FInputImpedance;
    TCalibrationKey FSetUp;
    // When the calibration in use was made: the kept one's time, or the end
    // of the one this run makes.
    std::optional<std::time_t> FCalibrated;
    bool FUsedKept = false;
    bool FAnyFinite = false;
    std::size_t FReadings = 0;
    // Readings left out on the way to the level asked for, in this level's
    // measurement; at most MaxSettlingReadings, then each is taken as it is.
    std::size_t FSettling = 0;
    static constexpr std::size_t MaxSettlingReadings = 4;
    std::optional<TReadingRecord> FLastReading;
    // --component's parts (one without --count) and --count's sequence.
    std::vector<std::string> FParts;
    std::optional<TPartCount> FPartCount;
};

}  // namespace

int RunMeasure(const TMeasureOptions& Options) {
    TSoundCards Cards(Options.VirtualTime ? platform::sim::TClockMode::Virtual
                                          : platform::sim::TClockMode::RealTime);
    return RunMeasure(Options, Cards);
}

int RunMeasure(const TMeasureOptions& Options, TSoundCards& Cards) {
    return TSetUpRun(Options, Cards, nullptr).Run(nullptr);
}

TMeasureOptions SweepSetUp() {
    TMeasureOptions SetUp;
    SetUp.Component = "speaker(re=6.2,le=0.5mH,fs=38,qms=3.1,qes=0.42)";
    SetUp.Seconds = 5;
    SetUp.VirtualTime = true;
    return SetUp;
}

int MeasureSweep(const TSweepOptions& Options, TSoundCards& Cards, TSweepResult& Result) {
    return TSetUpRun(Options.SetUp, Cards, &Options).Run(&Result);
}
