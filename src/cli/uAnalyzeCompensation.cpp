/*
 * Gives the offline estimators one common set-up and measures the fixture compensation from up to
 * three recordings. Each named recording is played through its own estimator, and the raw
 * impedances of its windows are handed to a step run until that run has enough or the audio ends.
 * The result gathers in the caller's Compensation, and the first step that fails ends the whole
 * measurement.
 */
#include "uAnalyzeCompensation.h"

#include <iostream>
#include <string>
#include <utility>

#include "uCompensationStepRun.h"
#include "uRecordingInput.h"
#include "uWavFile.h"

void SetUpAnalyzeEstimator(TImpedanceEstimator& Estimator, const TAnalyzeOptions& Options,
                           std::uint32_t Sampling, const std::optional<TOfflineCalibration>& Calibration) {
    Estimator.RefResistor = Options.Resistor;
    Estimator.Swap = Options.Swap;
    Estimator.Sampling = Sampling;
    Estimator.Mode = Options.Estimator.Mode;
    Estimator.Model = Options.Estimator.Model;
    Estimator.SpotFrequency = Options.Estimator.Spot;
    // Without a calibration the estimator keeps the tone ratios it was made with.
    if (Calibration) Estimator.ToneRatios = Calibration->Tones;
}

int MeasureCompensation(const TAnalyzeOptions& Options, std::uint32_t Sampling, std::size_t BlockSize,
                        const std::optional<TOfflineCalibration>& Calibration,
                        TFixtureCompensation& Compensation) {
    Compensation.SetRefResistor(Options.Resistor);
    // The steps run in this order however the options were typed. The pointers refer to strings in
    // Options, and an empty path means the step was not asked for.
    const std::pair<TCompensationStep, const std::string*> Steps[] = {
        {TCompensationStep::Open, &Options.Open},
        {TCompensationStep::Short, &Options.Short},
        {TCompensationStep::Load, &Options.Load}};
    for (const auto& [Step, Path] : Steps) {
        if (Path->empty()) continue;
        TWavBlockReader Recording;
        std::string Error;
        if (!Recording.Open(*Path, Sampling, Options.File, Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        // One message marked as failed settles the step, even when later messages are good.
        bool StepOk = true;
        TCompensationStepRun Run(Compensation, [&StepOk](const std::string& Text, bool Ok) {
            std::cerr << Text << '\n';
            StepOk = StepOk && Ok;
        });
        Run.Prompt = false;  // the recording has been made
        Run.SpotHz = Options.Estimator.Spot;
        Run.Start(Step, Options.LoadValue);
        // The window is counted in the file's samples, as the measurement's is.
        TImpedanceEstimator Estimator;
        // A fresh estimator for each recording keeps samples of one step out of the next step's
        // first window.
        SetUpAnalyzeEstimator(Estimator, Options, Sampling, Calibration);
        TRecordingInput Input(Calibration, Estimator);
        TDataMatrix Block;
        std::uint64_t BlocksInWindow = 0;
        while (Run.Running() && Recording.Next(Block, BlockSize, Error)) {
            ++BlocksInWindow;
            // A changed output count shows that this block completed a window. The blocks since
            // the last one give its length: 12 blocks of 4096 frames at 48000 Hz are 1.024 s.
            const std::uint64_t Outputs = Estimator.OutputCount();
            Input.Process(Block);
            if (Estimator.OutputCount() == Outputs) continue;
            Run.AddWindow(Estimator.RawImpedances(),
                          static_cast<long double>(BlocksInWindow * BlockSize) / Sampling);
            BlocksInWindow = 0;
        }
        if (!Error.empty()) {
            ReportError(Error);
            return ExitFileError;
        }
        // A step fails when the audio ran out before the run ended, when the run reported a
        // failure, or when nothing was stored for it.
        if (Run.Running() || !StepOk || !Compensation.Has(Step)) {
            ReportError(*Path + ": no compensation step from it: one takes a second of audio with signal");
            return ExitNoReading;
        }
    }
    return ExitDone;
}
