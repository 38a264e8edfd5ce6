#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "uBenchClips.h"
#include "uCalibrationText.h"
#include "uChainCalibration.h"
#include "uCheckedOutput.h"
#include "uCliChains.h"
#include "uCliLog.h"
#include "uCliView.h"
#include "uCommands.h"
#include "uCompensationStepRun.h"
#include "uCompensationSummary.h"
#include "uEchoText.h"
#include "uImpedanceEstimator.h"
#include "uKeptCalibration.h"
#include "uMeasurementSetup.h"
#include "uMessageLoop.h"
#include "uNumberText.h"
#include "uReadingRecord.h"
#include "uRunControl.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uSoundCards.h"
#include "uStoredCompensation.h"
#include "uSystem.h"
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

// Moves Chain to the device Choice names; false (reported) when there is no
// such device or it cannot be used.
template <class TChain>
bool ChooseDevice(TChain& Chain, const std::string& Choice, const std::string& Direction) {
    if (Choice.empty()) return true;
    const std::int32_t Index = FindDevice(Choice, Chain.GetDeviceCount(),
                                          [&Chain](std::int32_t i) { return Chain.GetDeviceName(i); });
    if (Index < 0) {
        ReportError("no " + Direction + " device matches \"" + EchoText(Choice) +
                    "\" (see 'tarvik-cli devices')");
        return false;
    }
    if (!Chain.SetDeviceIndex(Index) || Chain.GetDeviceIndex() != Index) {
        if (const std::string Held = Chain.HeldReason(); !Held.empty())
            ReportError(Held);
        else
            ReportError(Direction + " device " + std::to_string(Index) + " \"" + Chain.GetDeviceName(Index) +
                        "\" cannot be used (run with --log for details)");
        return false;
    }
    return true;
}

// Why a device of the run cannot serve it (gone, or its open refused),
// output first; "" while both are there.
std::string LostDevice(const TSignalOut& Out, const TSignalIn& In) {
    if (const std::string Notice = Out.LostNotice(); !Notice.empty())
        return "the output device failed: " + Notice;
    if (const std::string Notice = In.LostNotice(); !Notice.empty())
        return "the input device failed: " + Notice;
    return {};
}

// On a real card the user wires each stage; Enter goes on.
void AskForWiring(const std::string& Text, bool Yes) {
    std::cerr << Text << '\n';
    if (Yes) return;
    std::cerr << "Press Enter to go on." << std::endl;
    std::string Line;
    std::getline(std::cin, Line);
}

// The conditions come first (see TellConditions).
void TellSetup(const TMeasureOptions& Options, const TSignalOut& SignalOut, const TSignalIn& SignalIn,
               bool OnBench, const std::optional<std::time_t>& Kept) {
    TMeasurementSetup Setup;
    Setup.OutputIndex = SignalOut.GetDeviceIndex();
    Setup.OutputName = SignalOut.GetDeviceName(Setup.OutputIndex);
    Setup.InputIndex = SignalIn.GetDeviceIndex();
    Setup.InputName = SignalIn.GetDeviceName(Setup.InputIndex);
    if (OnBench) Setup.BenchPart = Options.Component;
    Setup.IdealBench = Options.Ideal;
    Setup.Resistor = Options.Resistor;
    Setup.Swap = Options.Swap;
    Setup.Sampling = SignalIn.GetSampling();
    Setup.Bits = SignalIn.GetBits();
    Setup.Calibrate = Options.Calibrate;
    if (Kept) Setup.KeptCalibration = CalibrationTimeUtc(*Kept);
    Setup.Seconds = Options.Seconds;
    Setup.Mode = Options.Estimator.Mode;
    Setup.Model = Options.Estimator.Model;
    Setup.Spot = Options.Estimator.Spot;
    Setup.Speed = Options.Speed;
    if (Options.OnlyStep)
        Setup.OnlyStep = *Options.OnlyStep == TCompensationStep::Open    ? "open"
                         : *Options.OnlyStep == TCompensationStep::Short ? "short"
                                                                         : "load";
    TellConditions(MeasurementSetupLines(Setup), Options.Format);
}

// Plays the sweep of Sweep on the chains the run control drives until the
// periods of the set-up's seconds are in (at least one); the status, the
// curve in Result.
int SweepPhase(const TMeasureOptions& Options, const TSweepOptions& Sweep, TRunControl& Run, TCliView& View,
               TCliLog& Log, const TSignalOut& SignalOut, const TSignalIn& SignalIn, TSweepResult& Result) {
    // Settings the rate in use refuses are the arguments' fault.
    TSweepSettings Settings = Sweep.Settings;
    Settings.Sampling = SignalIn.GetSampling();
    if (std::string Error; !CheckSweepSettings(Settings, Error)) {
        ReportError("sweep: " + Error);
        return ExitBadArguments;
    }
    Run.SweepSettings = Sweep.Settings;
    Run.Start(TRunMode::Sweep);
    if (Run.State().Activity != TRunActivity::Sweeping) {
        // A device still closing, or rates that differ.
        ReportError("the sweep did not start" + Log.LastErrorSuffix());
        return ExitNoDevice;
    }
    const std::uint32_t Rate = SignalIn.GetSampling();
    const double Period = static_cast<double>(SweepLength(Rate)) / Rate;
    const auto Wanted = static_cast<std::size_t>(std::max(1.0, std::floor(Options.Seconds / Period + 1e-9)));
    // The settling period and the periods wanted, twice over, and a margin.
    const auto Bound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(2 * Period * static_cast<double>(Wanted + 1)) + CalibrationBound);
    platform::RunUntil(
        [&] { return View.SweepPeriods() >= Wanted || !LostDevice(SignalOut, SignalIn).empty(); }, Bound);
    if (const std::string Lost = LostDevice(SignalOut, SignalIn); !Lost.empty()) {
        ReportError(Lost);
        return ExitNoDevice;
    }
    if (!SignalOut.IsActive()) {
        ReportError("the output device did not start or stopped (run with --log for details)");
        return ExitNoDevice;
    }
    if (View.SweepPeriods() < Wanted || !View.Sweep()) {
        ReportError("the sweep took " + std::to_string(View.SweepPeriods()) + " of " +
                    std::to_string(Wanted) + " periods" + Log.LastErrorSuffix());
        return ExitNoReading;
    }
    Result = {View.Sweep()->Plan, View.Sweep()->Curve, View.Sweep()->Periods};
    return ExitDone;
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

// A measurement (Sweep nullptr) or a sweep (its result in Result) of the
// set-up of Options.
int RunSetUp(const TMeasureOptions& Options, TSoundCards& Cards, const TSweepOptions* Sweep,
             TSweepResult* Result) {
    std::string Error;
    if (!Cards.Bench().SetComponent(Options.Component, Error))
        return ReportBadArguments("--component \"" + EchoText(Options.Component) + "\": " + Error);
    Cards.Bench().SetRefResistor(Options.Resistor);
    platform::sim::TImperfections Flaws =
        Options.Ideal ? platform::sim::TImperfections() : platform::sim::TImperfections::Realistic();
    if (Options.BenchSkew) Flaws.ChannelDelay = *Options.BenchSkew * 1e-6;
    ApplyBenchFlaws(Options.BenchFlaws, Flaws);
    Cards.Bench().SetImperfections(Flaws);
    Cards.Bench().SetBenchFixture(Options.BenchFixture);
    Cards.Bench().SetInputsSwapped(Options.Swap);

    std::optional<TInputImpedance> InputImpedance;
    if (!Options.InputImpedance.empty()) {
        InputImpedance = ParseInputImpedance(Options.InputImpedance, Error);
        if (!InputImpedance)
            return ReportBadArguments("--input-impedance \"" + EchoText(Options.InputImpedance) +
                                      "\": " + Error);
    }
    // A calibration file that could not take the calibration is refused
    // before anything is measured.
    if (!CalibrationFileUsable(Options, Error)) {
        ReportError(Error);
        return ExitFileError;
    }

    // Said whether or not the log is shown: the levels changed under the user.
    if (!Cards.StartNotice().empty()) std::cerr << Cards.StartNotice() << '\n';
    TCliLog Log(Options.Log);
    TImpedanceEstimator Estimator;
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    Estimator.Mode = Options.Estimator.Mode;
    Estimator.Model = Options.Estimator.Model;
    Estimator.SpotFrequency = Options.Estimator.Spot;
    Estimator.Speed = Options.Speed;

    bool OnBench = false;
    TCliView View(Log, [&](const TRunState& State) {
        if (OnBench) WireBench(Cards.Bench(), State);
    });
    TRunControl Run(View, Estimator);
    Run.CalibrateSweep = Sweep != nullptr;

    std::unique_ptr<TSignalOut> SignalOut;
    std::unique_ptr<TSignalIn> SignalIn;
    if (!MakeChains(Log, SignalOut, SignalIn)) return ExitNoDevice;
    if (!ChooseDevice(*SignalOut, Options.Output, "output") ||
        !ChooseDevice(*SignalIn, Options.Input, "input"))
        return ExitNoDevice;
    OnBench = Cards.AreBench(SignalOut->GetDeviceIndex(), SignalIn->GetDeviceIndex());

    Run.AttachChains(*SignalOut, *SignalIn);
    // Each estimator output is printed right after the block that made it.
    // Output that cannot be written ends the measurement at once.
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    TReadingWriter Writer(Options.Format, Out, Options.Estimator.Mode);
    // Only the measurement's readings are printed, not those of the
    // compensation steps' windows, each stamped with the audio measured.
    bool AnyFinite = false;
    std::size_t Readings = 0;
    std::optional<TReadingRecord> LastReading;
    View.OnMeasurementReading = [&](const TReadingRecord& Reading) {
        ++Readings;
        LastReading = Reading;
        LastReading->Time = Run.MeasuredSeconds();
        AnyFinite = AnyFinite || IsFiniteReading(Reading);
        Writer.Write(*LastReading);
    };

    // The set-up in use: the rate and bits the chains take.
    Run.ChooseFormat(Options.Bits, Options.Rate);
    const TCalibrationKey SetUp =
        ChainSetUp(*SignalOut, *SignalIn, Options.Resistor,
                   OnBench ? BenchImperfections(Options.Ideal, Options.BenchFixture, Options.BenchSkew) +
                                 BenchFlawsText(Options.BenchFlaws)
                           : std::string());
    // Kept-calibration lines: the state on stderr, problems as error lines.
    const TCalibrationMessage Say = [](const std::string& Text, bool Ok) {
        if (Ok)
            std::cerr << Text << std::endl;
        else
            ReportError(Text);
    };
    const bool Keep = !Options.CalibrationFile.empty() && Options.Estimator.Mode == TEstimatorMode::Precise;
    // When the calibration in use was made: the kept one's time, or the end
    // of the one this run makes.
    std::optional<std::time_t> Calibrated;
    Run.SetUpKey = [&SetUp] { return SetUp; };
    if (Options.Calibrate && Keep && !Options.Recalibrate)
        Calibrated = UseKeptCalibration(Options.CalibrationFile, SetUp, Run, Say);
    // A sweep needs the kept calibration's sweep stage at this rate.
    if (Calibrated && Sweep &&
        !(Run.SweepCalibration() && Run.SweepCalibration()->Sampling == SignalIn->GetSampling())) {
        std::cerr << "The kept calibration has no sweep calibration: calibrating." << std::endl;
        Calibrated.reset();
    }
    const bool UsedKept = Calibrated.has_value();
    if (InputImpedance) Run.Compensation().SetInputImpedance(*InputImpedance);
    // A sweep tells no conditions: the line of an uncalibrated one on stderr.
    if (!Options.Calibrate && Sweep) std::cerr << NotCalibrated << std::endl;
    if (!Sweep) TellSetup(Options, *SignalOut, *SignalIn, OnBench, Calibrated);
    int Status = ExitDone;
    if (Options.Calibrate && !UsedKept) {
        if (!OnBench) AskForWiring(CalibrationWiring(), Options.Yes);
        Run.Start(TRunMode::Calibration);
        const bool Ended = platform::RunUntil(
            [&] { return View.CalibrationEnd() || !LostDevice(*SignalOut, *SignalIn).empty(); },
            CalibrationBound);
        if (const std::string Lost = LostDevice(*SignalOut, *SignalIn); !Lost.empty()) {
            ReportError(Lost);
            Status = ExitNoDevice;
        } else if (!Ended) {
            // A device that stalls: no stage's capture came to its end.
            ReportError("the calibration did not end: a device stalled" + Log.LastErrorSuffix());
            Status = ExitNoDevice;
        } else if (View.CalibrationSawNoSignal()) {
            ReportError(
                "the calibration ended without signal; check the wiring (run with --log for details)");
            Status = ExitNoSignal;
        } else if (Sweep && View.FailedStage() == TCalibrationStage::Sweep) {
            ReportError("the sweep calibration failed" + Log.LastErrorSuffix());
            Status = ExitNoSignal;
        } else if (!View.CalibrationEnd()->Complete) {
            ReportError("the calibration is incomplete" + Log.LastErrorSuffix());
            Status = ExitNoSignal;
        } else {
            Calibrated = Run.Calibration()->Made;
            if (Keep) KeepCalibration(Options.CalibrationFile, *Run.Calibration(), Say);
        }
    } else {
        Run.ChooseMode(TRunMode::Measurement);
    }

    if (Status == ExitDone && (Options.Compensate || Options.OnlyStep)) {
        std::vector<TCompensationStep> Steps{TCompensationStep::Open, TCompensationStep::Short};
        if (Options.LoadValue > 0) Steps.push_back(TCompensationStep::Load);
        if (Options.OnlyStep) Steps = {*Options.OnlyStep};
        for (const TCompensationStep Step : Steps) {
            const long double LoadOhms = Step == TCompensationStep::Load ? Options.LoadValue : 0;
            if (!OnBench) AskForWiring(CompensationPrompt(Step, LoadOhms), Options.Yes);
            Run.StartCompensation(Step, LoadOhms);
            platform::RunUntil(
                [&] {
                    return Run.State().Activity != TRunActivity::Compensating ||
                           !LostDevice(*SignalOut, *SignalIn).empty();
                },
                CalibrationBound);
            if (const std::string Lost = LostDevice(*SignalOut, *SignalIn); !Lost.empty()) {
                ReportError(Lost);
                Status = ExitNoDevice;
                break;
            }
            if (Run.State().Activity == TRunActivity::Compensating) {
                ReportError("the compensation did not end: a device stalled" + Log.LastErrorSuffix());
                Status = ExitNoDevice;
                break;
            }
            if (!Run.Compensation().Has(Step)) {
                ReportError("the compensation did not complete" + Log.LastErrorSuffix());
                Status = ExitNoSignal;
                break;
            }
        }
        // A compensation is kept with the calibration it was measured on.
        if (Status == ExitDone && Keep && Run.Calibration())
            KeepCalibration(Options.CalibrationFile, *Run.Calibration(), Say);
        if (Status == ExitDone && Options.OnlyStep) {
            std::ostream& Said = TCheckedOutput::StandardOutput().Stream();
            Said << StepSummary(Run.Compensation(), *Options.OnlyStep, Estimator.SpotFrequency) << '\n';
            if (!TCheckedOutput::StandardOutput().Flush())
                Status = TCheckedOutput::StandardOutput().ReportFailure();
        }
    }

    if (Status == ExitDone && Sweep) {
        if (!OnBench) AskForWiring(MeasurementWiring(Options.Resistor, Options.Swap), Options.Yes);
        Status = SweepPhase(Options, *Sweep, Run, View, Log, *SignalOut, *SignalIn, *Result);
    } else if (Status == ExitDone && !Options.OnlyStep) {
        Writer.SetCorrection(Calibrated ? CalibrationTimeUtc(*Calibrated) : std::string("none"),
                             CompensationSteps(Run.Compensation()));
        if (!OnBench) AskForWiring(MeasurementWiring(Options.Resistor, Options.Swap), Options.Yes);
        Run.Start(TRunMode::Measurement);
        // The length is counted in the audio measured, not on a clock: the
        // seconds asked for, and a reading for each whole one of them (a
        // window is the whole blocks of a second, a little more than one).
        const auto WholeSeconds = static_cast<std::size_t>(std::floor(Options.Seconds));
        platform::RunUntil(
            [&] {
                return Out.Failed() ||
                       (Run.MeasuredSeconds() >= Options.Seconds && Readings >= WholeSeconds) ||
                       !LostDevice(*SignalOut, *SignalIn).empty();
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::duration<double>(Options.Seconds * 2) + StopBound));
        // A device that failed to open or start, or stopped, is not running
        // now: the output plays from its start to its stop, the input captures
        // from its start (the run indicator) to its stop. Readings taken
        // without the output's signal are noise.
        if (Out.Failed()) {
            Status = Out.ReportFailure();
        } else if (const std::string Lost = LostDevice(*SignalOut, *SignalIn); !Lost.empty()) {
            ReportError(Lost);
            Status = ExitNoDevice;
        } else if (!SignalOut->IsActive()) {
            ReportError("the output device did not start or stopped (run with --log for details)");
            Status = ExitNoDevice;
        } else if (!View.State().Capturing) {
            ReportError("the input device did not start or stopped (run with --log for details)");
            Status = ExitNoDevice;
        } else if (Run.MeasuredSeconds() < Options.Seconds || Readings < WholeSeconds) {
            ReportError("the input device stalled: " + FormatReal(Run.MeasuredSeconds()) +
                        " s of audio came of " + FormatReal(Options.Seconds) +
                        " (run with --log for details)");
            Status = ExitNoDevice;
        } else if (!Writer.HasWritten()) {
            ReportError("no reading in " + FormatReal(Options.Seconds) +
                        " s of measuring; give it more --seconds");
            Status = ExitNoReading;
        } else if (!AnyFinite) {
            ReportError("no finite reading in " + FormatReal(Options.Seconds) + " s of measuring: \"" +
                        LastReading->Result + "\"" +
                        (LastReading->LeftOut > 0 ? ", " + std::to_string(LastReading->LeftOut) + " tones " +
                                                        LastReading->LeftOutReason
                                                  : std::string()) +
                        "; check the part and the wiring");
            Status = ExitNoReading;
        }
    }
    if (Run.State().Activity != TRunActivity::Idle) Run.Stop();
    platform::RunUntil([&] { return !SignalIn->IsActive() && !SignalOut->IsActive(); }, StopBound);
    if (!Options.OnlyStep && !Sweep && !Writer.Finish() && Status == ExitDone) Status = Out.ReportFailure();

    Run.DetachChains();
    SignalIn.reset();
    SignalOut.reset();
    return Status;
}

}  // namespace

int RunMeasure(const TMeasureOptions& Options) {
    TSoundCards Cards(Options.VirtualTime ? platform::sim::TClockMode::Virtual
                                          : platform::sim::TClockMode::RealTime);
    return RunMeasure(Options, Cards);
}

int RunMeasure(const TMeasureOptions& Options, TSoundCards& Cards) {
    return RunSetUp(Options, Cards, nullptr, nullptr);
}

TMeasureOptions SweepSetUp() {
    TMeasureOptions SetUp;
    SetUp.Component = "speaker(re=6.2,le=0.5mH,fs=38,qms=3.1,qes=0.42)";
    SetUp.Seconds = 5;
    SetUp.VirtualTime = true;
    return SetUp;
}

int MeasureSweep(const TSweepOptions& Options, TSoundCards& Cards, TSweepResult& Result) {
    return RunSetUp(Options.SetUp, Cards, &Options, &Result);
}
