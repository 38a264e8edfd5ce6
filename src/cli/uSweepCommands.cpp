// tarvik-cli's sweep commands: the sweep stimulus as a file, a recording of
// it analysed, a sweep of a set-up (measure's), and loudspeaker parameters
// from a curve file.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uCurveFiles.h"
#include "uMeasurementSignal.h"
#include "uNumberText.h"
#include "uPartLevel.h"
#include "uReadingFormat.h"
#include "uRunControl.h"
#include "uSoundCards.h"
#include "uSpeakerFit.h"
#include "uSweepEstimator.h"
#include "uSweepWriter.h"
#include "uVentedBox.h"
#include "uWavFile.h"

namespace {

// Reports bad settings itself, so a caller has only to return its status. Plan is assigned only
// after the check has passed and keeps its old content on failure.
bool PlanChecked(const TSweepSettings& Settings, TSweepPlan& Plan) {
    std::string Error;
    if (!CheckSweepSettings(Settings, Error)) {
        ReportError(Error);
        return false;
    }
    Plan = PlanSweep(Settings);
    return true;
}

// Binary mode keeps the line ends as they are in the file. An empty file is no failure here: it
// gives an empty Text, which is left to the parser to judge.
bool ReadText(const std::string& Path, std::string& Text) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) return false;
    std::ostringstream Buffer;
    Buffer << File.rdbuf();
    Text = Buffer.str();
    return !File.bad();
}

// Reads one curve file; the status on failure (5: not a readable curve), 0
// on success.
int ReadCurveFile(const std::string& Path, std::vector<TSweepPoint>& Curve) {
    std::string Text, Error;
    if (!ReadText(Path, Text)) {
        ReportError(Path + ": cannot be read");
        return ExitFileError;
    }
    if (!ReadZma(Text, Curve, Error)) {
        ReportError(Path + ": not an impedance curve: " + Error);
        return ExitFileError;
    }
    return ExitDone;
}

// Reads and fits one curve file; the status on failure (5: not a readable
// curve, 6: no loudspeaker parameters from it), 0 on success.
int FitFile(const std::string& Path, TSpeakerParameters& Parameters) {
    std::vector<TSweepPoint> Curve;
    if (const int Status = ReadCurveFile(Path, Curve); Status != ExitDone) return Status;
    std::string Error;
    if (!FitSpeaker(Curve, Parameters, Error)) {
        ReportError(Path + ": no loudspeaker parameters: " + Error);
        return ExitNoReading;
    }
    return ExitDone;
}

// Writes through checked standard output: a full disk or a closed stdout is
// a failure, not a reading. The status.
int WriteChecked(const std::function<void(std::ostream&)>& Write) {
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    Write(Out.Stream());
    return Out.Flush() ? ExitDone : Out.ReportFailure();
}

// ts --vented: the box's curve, with the driver's free-air curve if given.
int RunVentedTs(const TTsOptions& Options) {
    std::vector<TSweepPoint> Curve;
    if (const int Status = ReadCurveFile(Options.File, Curve); Status != ExitDone) return Status;
    std::optional<TSpeakerParameters> Free;
    if (!Options.Second.empty()) {
        Free.emplace();
        if (const int Status = FitFile(Options.Second, *Free); Status != ExitDone) return Status;
    }
    TVentedBox Box;
    std::string Error;
    if (!FitVentedBox(Curve, {Free ? &*Free : nullptr, Options.BoxVolume / 1000, Options.Vas / 1000}, Box,
                      Error)) {
        ReportError(Options.File + ": no vented-box reading: " + Error);
        return ExitNoReading;
    }
    return WriteChecked([&](std::ostream& Out) { WriteVentedBox(Out, Options.Json, Box); });
}

// The curve on standard output; one that cannot be written whole is a
// failure, as for measure. The status.
int WriteCurveOut(TCurveFormat Format, const TSweepSummary& Summary, const std::vector<TSweepPoint>& Curve) {
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    WriteCurve(Out.Stream(), Format, Summary, Curve);
    // WriteCurve returns nothing, so a failed write shows up only here, when the flush reports it.
    return Out.Flush() ? ExitDone : Out.ReportFailure();
}

}  // namespace

int RunSweepStimulus(const TSweepSettings& Settings, const std::string& Path, double Seconds) {
    TSweepPlan Plan;
    if (!PlanChecked(Settings, Plan)) return ExitBadArguments;
    const auto Frames = static_cast<std::uint64_t>(std::llround(Seconds * Settings.Sampling));
    // Both channels of the table, through the 16-bit samples the output plays.
    const TDataVector Table = SweepTable(Plan, TRunControl::SweepPeak);
    std::string Error;
    if (!WriteLoopedWav16(Path, Settings.Sampling, 2, PlayedPeriod16(TDataMatrix{Table, Table}), Frames,
                          Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    std::cerr << "Sweep: " << Plan.Bins.size() << " tones, " << Plan.Length
              << " samples a period, crest factor " << FormatFixed(Plan.CrestFactor, 2) << '\n';
    return ExitDone;
}

// Feeds the recording to Estimator block by block, in constant memory; the
// frames read, or nullopt (reported) when the file cannot be read.
std::optional<std::uint64_t> FeedRecording(TWavBlockReader& Recording, TSweepEstimator& Estimator) {
    constexpr std::size_t BlockFrames = 16384;
    TDataMatrix Block;
    std::string Error;
    while (Recording.Next(Block, BlockFrames, Error)) Estimator.Feed(Block);
    // Next returns false at the end of the recording as well as on a fault; only the text in Error
    // tells the two apart.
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
        if (!Bridged.Open(Options.Bridged, Recording.Sampling(), "the sweep", Error)) {
            ReportError(Error);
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
        ReportError(Options.File + ": no reading: the sweep takes whole periods of " +
                    std::to_string(Plan.Length) + " frames at " + std::to_string(Recording.Sampling()) +
                    " Hz; the file holds " + FormatReal(static_cast<double>(*Frames) / Recording.Sampling()) +
                    " s");
        return ExitNoReading;
    }
    return WriteCurveOut(Options.CurveFormat, {Plan, Settings.Density, Estimator.Periods(), std::nullopt},
                         Estimator.Points());
}

namespace {

// The sound cards exist only while the sweep runs. Result belongs to the caller and is used after
// they are gone.
int Sweep(const TSweepOptions& Options, TSweepResult& Result) {
    TSoundCards Cards(Options.SetUp.VirtualTime ? platform::sim::TClockMode::Virtual
                                                : platform::sim::TClockMode::RealTime);
    return MeasureSweep(Options, Cards, Result);
}

// The level of the sweep's whole drive over its curve: each tone of the
// played table at the output's volts, divided by the part and the resistor
// at that tone (the curve's points are the table's tones).
std::optional<TPartLevel> SweepLevel(const TSweepResult& Result, double RefOhms) {
    if (!Result.DriveVolts) return std::nullopt;
    std::vector<TImpedancePoint> Points;
    Points.reserve(Result.Curve.size());
    for (const TSweepPoint& P : Result.Curve)
        Points.push_back(
            {static_cast<double>(P.Freq), static_cast<double>(P.Z.Re), static_cast<double>(P.Z.Im)});
    return PartLevel(
        Points,
        DriveLines(SweepTable(Result.Plan, TRunControl::SweepPeak), Result.Plan.Sampling, *Result.DriveVolts),
        RefOhms);
}

}  // namespace

int RunSweep(const TSweepOptions& Options) {
    TSweepResult Result;
    if (const int Status = Sweep(Options, Result); Status != ExitDone) return Status;
    return WriteCurveOut(
        Options.Format,
        {Result.Plan, Options.Settings.Density, Result.Periods, SweepLevel(Result, Options.SetUp.Resistor)},
        Result.Curve);
}

int RunTs(const TTsOptions& Options) {
    if (Options.Vented) return RunVentedTs(Options);
    TSpeakerParameters Free;
    if (Options.Live) {
        TSweepResult Result;
        if (const int Status = Sweep(Options.Bench, Result); Status != ExitDone) return Status;
        std::string Error;
        if (!FitSpeaker(Result.Curve, Free, Error)) {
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
        const bool Ok = Options.AddedMass > 0 ? AddedMassVolume(Free, Other, Options.AddedMass / 1000,
                                                                Options.Diameter / 1000, Result, Error)
                                              : KnownVolumeVolume(Free, Other, Options.BoxVolume / 1000,
                                                                  Options.Diameter / 1000, Result, Error);
        if (!Ok) {
            ReportError(Options.Second + ": no Vas: " + Error);
            return ExitNoReading;
        }
        Volume = Result;
    }
    return WriteChecked([&](std::ostream& Out) { WriteSpeakerParameters(Out, Options.Json, Free, Volume); });
}
