#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "uBridgedCalibration.h"
#include "uCommands.h"
#include "uCompensationStepRun.h"
#include "uCompensationSummary.h"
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
    const auto MakeEstimator = [&] {
        auto Estimator = std::make_unique<TImpedanceEstimator>([&AudioTime] { return AudioTime / 86400; });
        Estimator->RefResistor = Options.Resistor;
        Estimator->Swap = Options.Swap;
        Estimator->Sampling = Recording.Sampling;
        Estimator->BlockSize = static_cast<std::uint32_t>(BlockSize);
        Estimator->Mode = Options.Estimator.Mode;
        Estimator->Model = Options.Estimator.Model;
        Estimator->SpotFrequency = Options.Estimator.Spot;
        if (Calibration) Estimator->ToneRatios = Calibration->Tones;
        return Estimator;
    };
    // Every whole block of a recording, calibrated, to Take with its end time.
    const auto Feed = [&](const TRecording& From, const std::function<void(TDataMatrix&)>& Take) {
        TDataMatrix Block(2, TDataVector(BlockSize));
        for (std::size_t Start = 0; Start + BlockSize <= From.Channels[0].size(); Start += BlockSize) {
            for (std::size_t c = 0; c < 2; ++c) {
                const auto First = From.Channels[c].begin() + static_cast<std::ptrdiff_t>(Start);
                std::copy(First, First + static_cast<std::ptrdiff_t>(BlockSize), Block[c].begin());
            }
            if (Calibration) ApplyChannelCalibration(*Calibration, Block);
            AudioTime = static_cast<double>(Start + BlockSize) / From.Sampling;
            Take(Block);
        }
    };

    // The compensation steps, each from its own recording through an
    // estimator of the same settings.
    TFixtureCompensation Compensation;
    Compensation.SetRefResistor(Options.Resistor);
    const std::pair<TCompensationStep, const std::string*> Steps[] = {
        {TCompensationStep::Open, &Options.Open},
        {TCompensationStep::Short, &Options.Short},
        {TCompensationStep::Load, &Options.Load}};
    for (const auto& [Step, Path] : Steps) {
        if (Path->empty()) continue;
        TRecording StepRecording;
        if (!ReadRecording(*Path, StepRecording, Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        if (StepRecording.Sampling != Recording.Sampling) {
            ReportError(*Path + ": recorded at " + std::to_string(StepRecording.Sampling) + " Hz, " +
                        Options.File + " at " + std::to_string(Recording.Sampling) + " Hz");
            return ExitFileError;
        }
        bool StepOk = true;
        TCompensationStepRun Run(Compensation, [&StepOk](const std::string& Text, bool Ok) {
            std::cerr << Text << '\n';
            StepOk = StepOk && Ok;
        });
        Run.Prompt = false;  // the recording has been made
        Run.SpotHz = Options.Estimator.Spot;
        Run.Start(Step, Options.LoadValue);
        const auto Estimator = MakeEstimator();
        std::uint64_t Blocks = 0;
        Feed(StepRecording, [&](TDataMatrix& Block) {
            const std::uint64_t Outputs = Estimator->OutputCount();
            Estimator->ProcessBlock(Block);
            ++Blocks;
            if (Estimator->OutputCount() == Outputs) return;
            Run.AddWindow(Estimator->RawImpedances(),
                          static_cast<long double>(Blocks * BlockSize) / Recording.Sampling);
            Blocks = 0;
        });
        if (Run.Running() || !StepOk || !Compensation.Has(Step)) {
            ReportError(*Path + ": no compensation step from it: one takes a second of audio with signal");
            return ExitNoReading;
        }
    }

    const auto Estimator = MakeEstimator();
    TReadingCollector Collector;
    Estimator->View = &Collector;
    if (!Compensation.IsEmpty()) Estimator->Correction = &Compensation;
    TReadingWriter Writer(Options.Format, std::cout, Options.Estimator.Mode);
    Writer.SetCorrection(Calibration ? "bridged " + Options.Bridged : std::string("none"),
                         CompensationName(Compensation));
    Feed(Recording, [&](TDataMatrix& Block) {
        Estimator->ProcessBlock(Block);
        if (auto Reading = Collector.Take(AudioTime)) Writer.Write(*Reading);
    });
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
