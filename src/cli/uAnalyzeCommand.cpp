/*
 * Reads a two-channel recording block by block and writes an impedance reading each time the
 * estimator completes one. The corrections come first: the channel calibration from the bridged
 * recording, then the fixture compensation, which is itself measured through that calibration. The
 * blocks then pass through TRecordingInput into the estimator, whose callback leaves a reading for
 * the loop to write. Faults of the file, of its length and of its signal are judged after the
 * loop, so readings may already be written when the status is a failure.
 */
#include <cstdio>
#include <optional>

#include "uAnalyzeCompensation.h"
#include "uBridgedCalibration.h"
#include "uCalibrationText.h"
#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uCompensationSummary.h"
#include "uImpedanceEstimator.h"
#include "uMeasurementSetup.h"
#include "uMeasurementSignal.h"
#include "uReadingRecord.h"
#include "uRecordingChecks.h"
#include "uRecordingInput.h"
#include "uRecordingSignal.h"
#include "uWavFile.h"

int RunAnalyze(const TAnalyzeOptions& Options) {
    TWavBlockReader Recording;
    std::string Error;
    if (!Recording.Open(Options.File, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    const std::uint32_t Sampling = Recording.Sampling();
    const std::size_t BlockSize = MeasurementBlockLength(Options.Estimator.Mode, Sampling);

    std::optional<TOfflineCalibration> Calibration;
    // The bridged recording is read at this file's rate and block size, so that its tone ratios
    // fit the blocks measured below.
    if (!Options.Bridged.empty()) {
        TOfflineCalibration Made;
        switch (CalibrateFromBridged(Options.Bridged, Sampling, BlockSize, Made, Error)) {
            case TBridgedResult::Done:
                Calibration = std::move(Made);
                break;
            case TBridgedResult::FileError:
                ReportError(Error);
                return ExitFileError;
            case TBridgedResult::NoSignal:
                ReportError(Error);
                return ExitNoSignal;
        }
    }

    // The estimator's one-second window is counted in the file's samples;
    // each reading is stamped with the audio time at its window's end.
    TImpedanceEstimator Estimator;
    std::optional<TReadingRecord> Reading;
    // The callback runs inside Input.Process and keeps just the latest reading; the loop writes it
    // and empties the slot before the next block.
    Estimator.OnReading = [&Reading](const TReadingRecord& Made) { Reading = Made; };
    SetUpAnalyzeEstimator(Estimator, Options, Sampling, Calibration);
    TFixtureCompensation Compensation;
    if (const int Status = MeasureCompensation(Options, Sampling, BlockSize, Calibration, Compensation);
        Status != ExitDone)
        return Status;
    // The estimator borrows Compensation, which therefore has to stay in place until the last
    // block is processed.
    if (!Compensation.IsEmpty()) Estimator.Correction = &Compensation;

    if (!Calibration) TellConditions({NotCalibrated}, Options.Format);
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    TReadingWriter Writer(Options.Format, Out, Options.Estimator.Mode);
    Writer.SetCorrection(Calibration ? "bridged " + Options.Bridged : std::string("none"),
                         CompensationSteps(Compensation));
    if (Options.Compare) Writer.WriteComparisons();
    // The blocks go through the calibrated input to the estimator, as a live
    // run's do.
    TRecordingInput Input(Calibration, Estimator);
    TRecordingSignal Signal;
    TRecordingChecks Checks;
    TDataMatrix Block;
    while (Recording.Next(Block, BlockSize, Error)) {
        Signal.Add(Block);
        Checks.Add(Block);
        Input.Process(Block);
        if (Reading && Options.Compare) Reading->Compare = CompareReading(*Reading, *Options.Compare);
        if (Reading && !Writer.Write(*Reading)) return Out.ReportFailure();
        // Without this, the next block that completes no window would write the same reading
        // again.
        Reading.reset();
    }
    // Next ends the loop both at the end of the file and on a read error. The output is finished
    // before Error is looked at, so readings made ahead of a damaged spot still come out complete.
    if (!Writer.Finish()) return Out.ReportFailure();
    if (!Error.empty()) {
        ReportError(Error);
        return ExitFileError;
    }
    if (!Writer.HasWritten()) {
        // One second rounded up to whole blocks. With blocks of 4096 frames at 48000 Hz it is
        // (48000 + 4095) / 4096 = 12 blocks, or 49152 frames, told as 1.024 s.
        const std::uint64_t BlocksNeeded = (Sampling + BlockSize - 1) / BlockSize;
        const auto Seconds = [Sampling](std::uint64_t Frames) {
            char Text[32];
            std::snprintf(Text, sizeof Text, "%.3f s", static_cast<double>(Frames) / Sampling);
            return std::string(Text);
        };
        ReportError(Options.File + ": no reading: the first takes " + Seconds(BlocksNeeded * BlockSize) +
                    " of audio (" + std::to_string(BlocksNeeded) + " whole blocks of " +
                    std::to_string(BlockSize) + " frames at " + std::to_string(Sampling) +
                    " Hz); the file holds " + Seconds(Recording.FramesRead()));
        return ExitNoReading;
    }
    if (const auto Fault = Signal.Fault(Options.Swap)) {
        ReportError(Options.File + ": " + *Fault);
        return ExitNoReading;
    }
    // Warnings go to stderr and leave the status at ExitDone, unlike the fault above.
    for (const std::string& Warning : Checks.Warnings(Options.Swap))
        ReportError(Options.File + ": " + Warning);
    return ExitDone;
}
