// tarvik-cli's sweep commands: the sweep stimulus as a file, a recording of
// it analysed, a sweep on the virtual bench, and loudspeaker parameters from
// a curve file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "uCommands.h"
#include "uCliChains.h"
#include "uCliLog.h"
#include "uCommon.h"
#include "uMessageLoop.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uSoundCards.h"
#include "uCurveFiles.h"
#include "uMeasurementSignal.h"
#include "uNumberText.h"
#include "uSpeakerFit.h"
#include "uSweepEstimator.h"
#include "uWavFile.h"

namespace {

// The sweep plays at the peak level of the measurement multi-sine.
constexpr long double SweepPeak = 0.45L;
// Frames of the input's blocks during a sweep.
constexpr std::size_t BenchChunk = 4096;
// Periods of the tone calibration: two give its own uncertainty.
constexpr std::size_t CalibrationPeriods = 2;

// X with two decimals ("1.37"); the C locale's point, as the program never
// sets another.
std::string Fixed2(double X) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.2f", X);
    return Text;
}

bool PlanChecked(const TSweepSettings& Settings, TSweepPlan& Plan) {
    std::string Error;
    if (!CheckSweepSettings(Settings, Error)) {
        ReportError(Error);
        return false;
    }
    Plan = PlanSweep(Settings);
    return true;
}

bool ReadText(const std::string& Path, std::string& Text) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) return false;
    std::ostringstream Buffer;
    Buffer << File.rdbuf();
    Text = Buffer.str();
    return !File.bad();
}

// Reads and fits one curve file; the status on failure (5: not a readable
// curve, 6: no loudspeaker parameters from it), 0 on success.
int FitFile(const std::string& Path, TSpeakerParameters& Parameters) {
    std::string Text, Error;
    std::vector<TSweepPoint> Curve;
    if (!ReadText(Path, Text)) {
        ReportError(Path + ": cannot be read");
        return ExitFileError;
    }
    if (!ReadZma(Text, Curve, Error)) {
        ReportError(Path + ": not an impedance curve: " + Error);
        return ExitFileError;
    }
    if (!FitSpeaker(Curve, Parameters, Error)) {
        ReportError(Path + ": no loudspeaker parameters: " + Error);
        return ExitNoReading;
    }
    return ExitDone;
}

}  // namespace

int RunSweepStimulus(const TSweepSettings& Settings, const std::string& Path, double Seconds) {
    TSweepPlan Plan;
    if (!PlanChecked(Settings, Plan)) return ExitBadArguments;
    const auto Frames = static_cast<std::uint64_t>(std::llround(Seconds * Settings.Sampling));
    // Both channels of the table, through the 16-bit samples the output plays.
    const TDataVector Table = SweepTable(Plan, SweepPeak);
    std::string Error;
    if (!WriteLoopedWav16(Path, Settings.Sampling, 2, PlayedPeriod16(TDataMatrix{Table, Table}), Frames, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    std::cerr << "Sweep: " << Plan.Bins.size() << " tones, " << Plan.Length << " samples a period, crest factor "
              << Fixed2(static_cast<double>(Plan.CrestFactor)) << '\n';
    return ExitDone;
}

// Feeds the recording to Estimator block by block, in constant memory; the
// frames read, or nullopt (reported) when the file cannot be read.
std::optional<std::uint64_t> FeedRecording(TWavBlockReader& Recording, TSweepEstimator& Estimator) {
    constexpr std::size_t BlockFrames = 16384;
    TDataMatrix Block;
    std::string Error;
    while (Recording.Next(Block, BlockFrames, Error)) Estimator.Feed(Block);
    if (!Error.empty()) {
        ReportError(Error);
        return std::nullopt;
    }
    return Recording.FramesRead();
}

int RunAnalyzeSweep(const TAnalyzeOptions& Options) {
    TWavBlockReader Recording;
    std::string Error;
    if (!Recording.Open(Options.File, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    TSweepSettings Settings = Options.SweepSettings;
    Settings.Sampling = Recording.Sampling();
    TSweepPlan Plan;
    if (!PlanChecked(Settings, Plan)) return ExitBadArguments;
    TSweepEstimator Estimator(Plan);
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    if (!Options.Bridged.empty()) {
        TWavBlockReader Bridged;
        if (!Bridged.Open(Options.Bridged, Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        if (Bridged.Sampling() != Recording.Sampling()) {
            ReportError(Options.Bridged + ": recorded at " + std::to_string(Bridged.Sampling()) + " Hz, the sweep at " +
                        std::to_string(Recording.Sampling()) + " Hz");
            return ExitFileError;
        }
        Estimator.Begin(TSweepStage::Bridged);
        if (!FeedRecording(Bridged, Estimator)) return ExitFileError;
        if (!Estimator.AcceptCalibration(Error)) {
            ReportError(Options.Bridged + ": Tone calibration failed: " + Error + ".");
            return ExitNoSignal;
        }
        std::cerr << Estimator.CalibrationSummary() << '\n';
    }
    Estimator.Begin(TSweepStage::Measuring);
    const auto Frames = FeedRecording(Recording, Estimator);
    if (!Frames) return ExitFileError;
    if (Estimator.SaturatedPeriods() > 0)
        ReportError(Options.File + ": " + std::to_string(Estimator.SaturatedPeriods()) +
                    " period(s) left out: the input saturated");
    if (Estimator.Periods() == 0) {
        ReportError(Options.File + ": no reading: the sweep takes whole periods of " + std::to_string(Plan.Length) +
                    " frames at " + std::to_string(Recording.Sampling()) + " Hz; the file holds " +
                    FormatReal(static_cast<double>(*Frames) / Recording.Sampling()) + " s");
        return ExitNoReading;
    }
    WriteCurve(std::cout, Options.CurveFormat, {Plan, Settings.Density, Estimator.Periods()}, Estimator.Points());
    return ExitDone;
}

namespace {

// The bench's device of a chain: the index whose id is the simulated card's.
template <class TChain>
bool ChooseBench(TChain& Chain, TSoundCards& Cards, bool Output) {
    for (std::int32_t i = 0; i < Chain.GetDeviceCount(); ++i) {
        if (!Chain.SetDeviceIndex(i) || Chain.GetDeviceIndex() != i) continue;
        if (Output ? Cards.AreBench(i, Cards.Card().InputDeviceId()) : Cards.AreBench(Cards.Card().OutputDeviceId(), i))
            return true;
    }
    return false;
}

// The tone calibration and the measuring of a sweep on the virtual bench,
// through the output and input chains on the virtual clock: the output loops
// the sweep table, the input's corrected blocks feed the estimator. Each
// stage drops the first period after the output plays (or the wiring
// changed), while blocks rendered before reach the estimator. The status (0
// with Curve, Periods and Plan set).
int MeasureOnBench(const TSweepOptions& Options, std::vector<TSweepPoint>& Curve, std::size_t& Periods,
                   TSweepPlan& Plan) {
    if (!PlanChecked(Options.Settings, Plan)) return ExitBadArguments;
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    platform::sim::TSimBench& Bench = Cards.Bench();
    std::string Error;
    if (!Bench.SetComponent(Options.Component, Error)) return ReportBadArguments("--component: " + Error);
    Bench.SetRefResistor(Options.Resistor);
    Bench.SetImperfections(Options.Ideal ? platform::sim::TImperfections() : platform::sim::TImperfections::Realistic());

    TCliLog Log(Options.Log);
    std::unique_ptr<TSignalOut> SignalOut;
    std::unique_ptr<TSignalIn> SignalIn;
    if (!MakeChains(Log, SignalOut, SignalIn)) return ExitNoDevice;
    if (!ChooseBench(*SignalOut, Cards, true) || !ChooseBench(*SignalIn, Cards, false)) {
        ReportError("the virtual bench's devices cannot be used (run with --log for details)");
        return ExitNoDevice;
    }
    const std::uint32_t Rate = Plan.Sampling;
    SignalOut->SetSampling(Rate);
    SignalOut->SetBits(16);
    SignalIn->SetSampling(Rate);
    SignalIn->SetBits(16);
    if (SignalOut->GetSampling() != Rate || SignalIn->GetSampling() != Rate) {
        ReportError("the virtual bench does not run at " + std::to_string(Rate) + " Hz");
        return ExitNoDevice;
    }

    // Full volume out and no attenuation in: the sweep's peak of 0.45 fits
    // the bench's inputs, which see at most the driven end.
    for (std::int32_t c = 0; c < SignalOut->GetChannelCount(); ++c) SignalOut->SetVolumeStep(c, 0);
    for (std::int32_t c = 0; c < 2; ++c) SignalIn->SetStep(c, 0);

    TSweepEstimator Estimator(Plan);
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    std::size_t Settling = Plan.Length;  // frames still to drop in this stage
    std::size_t Taken = 0;               // frames fed in this stage
    SignalIn->BlockSize = static_cast<std::uint32_t>(BenchChunk);
    SignalIn->AddProcessor([&](TDataMatrix& Block) {
        const std::size_t Frames = Block.empty() ? 0 : Block[0].size();
        if (!SignalOut->IsActive()) {
            Settling = Plan.Length;
        } else if (Settling > 0) {
            Settling -= std::min(Settling, Frames);
        } else {
            const std::size_t Before = Estimator.Periods();
            Estimator.Feed(Block);
            Taken += Frames;
            if (Options.Log && Estimator.Periods() != Before)
                std::cerr << "Sweep period " << Estimator.Periods() << " taken.\n";
        }
        return 0;
    });
    const auto Stage = [&](platform::sim::TFixture Fixture, TSweepStage Kind, std::size_t Frames) {
        Bench.SetFixture(Fixture);
        Estimator.Begin(Kind);
        Settling = Plan.Length;
        Taken = 0;
        // Virtual time runs far ahead of the wall clock; the bound is only
        // against a stalled device.
        const auto Bound = std::chrono::seconds(30) +
                           std::chrono::milliseconds(static_cast<long long>(20000.0 * Frames / Rate));
        return platform::RunUntil([&] { return Taken >= Frames; }, std::chrono::duration_cast<std::chrono::milliseconds>(Bound));
    };

    SignalOut->LoopTable(SweepTable(Plan, SweepPeak));
    SignalIn->StartMeasurement();
    int Status = ExitDone;
    if (Options.Calibrate) {
        if (Options.Log) std::cerr << "Tone calibration...\n";
        if (!Stage(platform::sim::TFixture::Calibration, TSweepStage::Bridged, CalibrationPeriods * Plan.Length)) {
            ReportError("the tone calibration did not end" + (Log.LastError().empty() ? std::string() : ": " + Log.LastError()));
            Status = ExitNoDevice;
        } else if (!Estimator.AcceptCalibration(Error)) {
            ReportError("Tone calibration failed: " + Error + ".");
            Status = ExitNoSignal;
        } else if (Options.Log) {
            std::cerr << Estimator.CalibrationSummary() << '\n';
        }
    }
    if (Status == ExitDone) {
        const auto Frames = static_cast<std::size_t>(std::llround(Options.Seconds * Rate));
        Stage(platform::sim::TFixture::Measurement, TSweepStage::Measuring, Frames);
        if (Estimator.SaturatedPeriods() > 0)
            ReportError(std::to_string(Estimator.SaturatedPeriods()) + " period(s) left out: the input saturated");
        if (!SignalOut->IsActive()) {
            ReportError("the output device did not start or stopped (run with --log for details)");
            Status = ExitNoDevice;
        } else if (Estimator.Periods() == 0) {
            ReportError("no sweep in " + Fixed2(Options.Seconds) + " s: a period takes " +
                        Fixed2(static_cast<double>(Plan.Length) / Rate) + " s; give it more --seconds");
            Status = ExitNoReading;
        }
    }
    SignalIn->Stop();
    SignalOut->Stop();
    platform::RunUntil([&] { return !SignalIn->IsActive() && !SignalOut->IsActive(); }, std::chrono::seconds(5));
    SignalIn.reset();
    SignalOut.reset();
    if (Status != ExitDone) return Status;
    Curve = Estimator.Points();
    Periods = Estimator.Periods();
    return ExitDone;
}

}  // namespace

int RunSweep(const TSweepOptions& Options) {
    std::vector<TSweepPoint> Curve;
    std::size_t Periods = 0;
    TSweepPlan Plan;
    if (const int Status = MeasureOnBench(Options, Curve, Periods, Plan); Status != ExitDone) return Status;
    WriteCurve(std::cout, Options.Format, {Plan, Options.Settings.Density, Periods}, Curve);
    return ExitDone;
}

int RunTs(const TTsOptions& Options) {
    TSpeakerParameters Free;
    if (Options.Live) {
        std::vector<TSweepPoint> Curve;
        std::size_t Periods = 0;
        TSweepPlan Plan;
        if (const int Status = MeasureOnBench(Options.Bench, Curve, Periods, Plan); Status != ExitDone)
            return Status;
        std::string Error;
        if (!FitSpeaker(Curve, Free, Error)) {
            ReportError("no loudspeaker parameters from the sweep: " + Error);
            return ExitNoReading;
        }
    } else if (const int Status = FitFile(Options.File, Free); Status != ExitDone) {
        return Status;
    }
    std::optional<TSpeakerVolume> Volume;
    if (!Options.Second.empty()) {
        TSpeakerParameters Other;
        if (const int Status = FitFile(Options.Second, Other); Status != ExitDone) return Status;
        TSpeakerVolume Result;
        std::string Error;
        const bool Ok = Options.AddedMass > 0
                            ? AddedMassVolume(Free, Other, Options.AddedMass / 1000, Options.Diameter / 1000, Result, Error)
                            : KnownVolumeVolume(Free, Other, Options.BoxVolume / 1000, Options.Diameter / 1000, Result,
                                                Error);
        if (!Ok) {
            ReportError(Options.Second + ": no Vas: " + Error);
            return ExitNoReading;
        }
        Volume = Result;
    }
    WriteSpeakerParameters(std::cout, Options.Json, Free, Volume);
    return ExitDone;
}
