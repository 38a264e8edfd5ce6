#include <algorithm>
#include <iostream>
#include <optional>

#include "uBridgedCalibration.h"
#include "uCommands.h"
#include "uImpedanceEstimator.h"
#include "uMeasurementSignal.h"
#include "uNumberText.h"
#include "uReadings.h"
#include "uWavFile.h"

int RunAnalyze(const TAnalyzeOptions& Options) {
    TRecording Recording;
    std::string Error;
    if (!ReadRecording(Options.File, Recording, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    const std::size_t BlockSize = MeasurementTable(Recording.Sampling, 1).front().size();
    const std::size_t Frames = Recording.Channels[0].size();

    std::optional<TOfflineCalibration> Calibration;
    if (!Options.Bridged.empty()) {
        TRecording Bridged;
        TOfflineCalibration Made;
        if (!ReadRecording(Options.Bridged, Bridged, Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        if (Bridged.Sampling != Recording.Sampling) {
            ReportError(Options.Bridged + ": recorded at " + std::to_string(Bridged.Sampling) + " Hz, " +
                        Options.File + " at " + std::to_string(Recording.Sampling) + " Hz");
            return ExitFileError;
        }
        if (!CalibrateFromBridged(Bridged, BlockSize, Made, Error)) {
            ReportError(Options.Bridged + ": " + Error);
            return ExitNoSignal;
        }
        Calibration = std::move(Made);
    }

    // The estimator's one-second window runs on the file's own time: the end
    // of the block being processed, counted from 0 as the estimator's time of
    // its last output is, so the first output comes once a second of audio
    // has been taken in.
    double AudioTime = 0;
    TImpedanceEstimator Estimator([&AudioTime] { return AudioTime / 86400; });
    TReadingCollector Collector;
    Estimator.View = &Collector;
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    Estimator.Sampling = Recording.Sampling;
    Estimator.BlockSize = static_cast<std::uint32_t>(BlockSize);
    Estimator.Mode = Options.Estimator.Mode;
    Estimator.Model = Options.Estimator.Model;
    Estimator.SpotFrequency = Options.Estimator.Spot;
    if (Calibration) Estimator.ToneRatios = Calibration->Tones;

    TReadingWriter Writer(Options.Format, std::cout, Options.Estimator.Mode);
    TDataMatrix Block(2, TDataVector(BlockSize));
    for (std::size_t Start = 0; Start + BlockSize <= Frames; Start += BlockSize) {
        for (std::size_t c = 0; c < 2; ++c) {
            const auto First = Recording.Channels[c].begin() + static_cast<std::ptrdiff_t>(Start);
            std::copy(First, First + static_cast<std::ptrdiff_t>(BlockSize), Block[c].begin());
        }
        if (Calibration) ApplyChannelCalibration(*Calibration, Block);
        AudioTime = static_cast<double>(Start + BlockSize) / Recording.Sampling;
        Estimator.ProcessBlock(Block);
        if (auto Reading = Collector.Take(AudioTime)) Writer.Write(*Reading);
    }
    Writer.Finish();
    if (!Writer.HasWritten()) {
        ReportError(Options.File + ": no reading: one takes a second of audio in whole blocks of " +
                    std::to_string(BlockSize) + " frames at " + std::to_string(Recording.Sampling) +
                    " Hz; the file holds " + FormatReal(static_cast<double>(Frames) / Recording.Sampling) +
                    " s");
        return ExitNoReading;
    }
    return ExitDone;
}
