// tarvik-cli's sweep commands: the sweep stimulus as a file, a recording of
// it analysed, a sweep on the virtual bench, and loudspeaker parameters from
// a curve file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "uCommands.h"
#include "uCommon.h"
#include "uCurveFiles.h"
#include "uMeasurementSignal.h"
#include "uNumberText.h"
#include "uSimBench.h"
#include "uSpeakerFit.h"
#include "uSweepEstimator.h"
#include "uWavFile.h"

namespace {

// The sweep plays at the peak level of the measurement multi-sine.
constexpr long double SweepPeak = 0.45L;
// Frames the virtual bench renders at a time, as a capture buffer would.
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

// Both channels of Table looped for Frames frames, through the 16-bit
// samples the output plays.
std::vector<std::int16_t> Played(const TDataVector& Table, std::size_t Frames) {
    return PlayedFrames16(TDataMatrix{Table, Table}, Frames);
}

// Frames of the bench's inputs in 16 bits, read back as the capture does.
TDataMatrix Capture(platform::sim::TSimBench& Bench, std::uint32_t Rate, std::uint64_t& Phase, std::size_t Frames) {
    platform::WAVEFORMATEX Format{};
    Format.nChannels = 2;
    Format.nSamplesPerSec = Rate;
    Format.wBitsPerSample = 16;
    std::vector<std::int16_t> Data(2 * Frames);
    Bench.Render(Format, Phase, true, reinterpret_cast<char*>(Data.data()), static_cast<platform::DWORD>(Frames));
    Phase += Frames;
    TDataMatrix Block(2, TDataVector(Frames));
    for (std::size_t n = 0; n < Frames; ++n)
        for (std::size_t c = 0; c < 2; ++c) Block[c][n] = ReadSample16(&Data[2 * n + c]);
    return Block;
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
    const auto Frames = static_cast<std::size_t>(std::llround(Seconds * Settings.Sampling));
    const std::vector<std::int16_t> Samples = Played(SweepTable(Plan, SweepPeak), Frames);
    std::string Error;
    if (!WriteWav16(Path, Settings.Sampling, 2, Samples.data(), Frames, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    std::cerr << "Sweep: " << Plan.Bins.size() << " tones, " << Plan.Length << " samples a period, crest factor "
              << Fixed2(static_cast<double>(Plan.CrestFactor)) << '\n';
    return ExitDone;
}

int RunAnalyzeSweep(const TAnalyzeOptions& Options) {
    TRecording Recording;
    std::string Error;
    if (!ReadRecording(Options.File, Recording, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    TSweepSettings Settings = Options.SweepSettings;
    Settings.Sampling = Recording.Sampling;
    TSweepPlan Plan;
    if (!PlanChecked(Settings, Plan)) return ExitBadArguments;
    TSweepEstimator Estimator(Plan);
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    if (!Options.Bridged.empty()) {
        TRecording Bridged;
        if (!ReadRecording(Options.Bridged, Bridged, Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        if (Bridged.Sampling != Recording.Sampling) {
            ReportError(Options.Bridged + ": recorded at " + std::to_string(Bridged.Sampling) + " Hz, the sweep at " +
                        std::to_string(Recording.Sampling) + " Hz");
            return ExitFileError;
        }
        Estimator.Begin(TSweepStage::Bridged);
        Estimator.Feed(Bridged.Channels);
        if (!Estimator.AcceptCalibration(Error)) {
            ReportError(Options.Bridged + ": " + Error);
            return ExitNoSignal;
        }
        std::cerr << Estimator.CalibrationSummary() << '\n';
    }
    Estimator.Begin(TSweepStage::Measuring);
    Estimator.Feed(Recording.Channels);
    if (Estimator.SaturatedPeriods() > 0)
        ReportError(Options.File + ": " + std::to_string(Estimator.SaturatedPeriods()) +
                    " period(s) left out: the input saturated");
    if (Estimator.Periods() == 0) {
        ReportError(Options.File + ": no reading: the sweep takes whole periods of " + std::to_string(Plan.Length) +
                    " frames at " + std::to_string(Recording.Sampling) + " Hz; the file holds " +
                    FormatReal(static_cast<double>(Recording.Channels[0].size()) / Recording.Sampling) + " s");
        return ExitNoReading;
    }
    WriteCurve(std::cout, Options.CurveFormat, {Plan, Settings.Density, Estimator.Periods()}, Estimator.Points());
    return ExitDone;
}

namespace {

// The tone calibration and the measuring of a sweep on the virtual bench; the
// status (0 with Curve and Periods set).
int MeasureOnBench(const TSweepOptions& Options, std::vector<TSweepPoint>& Curve, std::size_t& Periods,
                   TSweepPlan& Plan) {
    platform::sim::TSimBench Bench;
    std::string Error;
    if (!Bench.SetComponent(Options.Component, Error)) return ReportBadArguments("--component: " + Error);
    Bench.SetRefResistor(Options.Resistor);
    Bench.SetImperfections(Options.Ideal ? platform::sim::TImperfections() : platform::sim::TImperfections::Realistic());
    if (!PlanChecked(Options.Settings, Plan)) return ExitBadArguments;
    const std::uint32_t Rate = Plan.Sampling;
    // The bench plays what the output would: the table as 16-bit samples.
    const std::vector<std::int16_t> Period = Played(SweepTable(Plan, SweepPeak), Plan.Length);
    std::vector<long double> Drive(Plan.Length);
    for (std::size_t n = 0; n < Plan.Length; ++n) Drive[n] = ReadSample16(&Period[2 * n]);
    Bench.SetDrive(std::move(Drive), Rate);

    TSweepEstimator Estimator(Plan);
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    std::uint64_t Phase = 0;
    const auto Run = [&](std::size_t Frames) {
        for (std::size_t Done = 0; Done < Frames;) {
            const std::size_t Part = std::min(BenchChunk, Frames - Done);
            const std::size_t Before = Estimator.Periods();
            Estimator.Feed(Capture(Bench, Rate, Phase, Part));
            Done += Part;
            if (Options.Log && Estimator.Periods() != Before)
                std::cerr << "Sweep period " << Estimator.Periods() << " taken at "
                          << FormatReal(static_cast<double>(Phase) / Rate) << " s.\n";
        }
    };
    if (Options.Calibrate) {
        if (Options.Log) std::cerr << "Tone calibration...\n";
        Bench.SetFixture(platform::sim::TFixture::Calibration);
        Estimator.Begin(TSweepStage::Bridged);
        Run(CalibrationPeriods * Plan.Length);
        if (!Estimator.AcceptCalibration(Error)) {
            ReportError(Error);
            return ExitNoSignal;
        }
        if (Options.Log) std::cerr << Estimator.CalibrationSummary() << '\n';
    }
    Bench.SetFixture(platform::sim::TFixture::Measurement);
    Estimator.Begin(TSweepStage::Measuring);
    Run(static_cast<std::size_t>(std::llround(Options.Seconds * Rate)));
    if (Estimator.SaturatedPeriods() > 0)
        ReportError(std::to_string(Estimator.SaturatedPeriods()) + " period(s) left out: the input saturated");
    if (Estimator.Periods() == 0) {
        ReportError("no sweep in " + FormatReal(Options.Seconds) + " s: a period takes " +
                    Fixed2(static_cast<double>(Plan.Length) / Rate) + " s; give it more --seconds");
        return ExitNoReading;
    }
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
