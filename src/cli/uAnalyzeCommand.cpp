#include <algorithm>
#include <iostream>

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

    TReadingWriter Writer(Options.Format, std::cout);
    TDataMatrix Block(2, TDataVector(BlockSize));
    for (std::size_t Start = 0; Start + BlockSize <= Frames; Start += BlockSize) {
        for (std::size_t c = 0; c < 2; ++c) {
            const auto First = Recording.Channels[c].begin() + static_cast<std::ptrdiff_t>(Start);
            std::copy(First, First + static_cast<std::ptrdiff_t>(BlockSize), Block[c].begin());
        }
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
