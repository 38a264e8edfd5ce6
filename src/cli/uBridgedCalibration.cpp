#include "uBridgedCalibration.h"

#include "uBridgedChannels.h"
#include "uComplex.h"
#include "uToneCalibrator.h"
#include "uWavFile.h"

TBridgedResult CalibrateFromBridged(const std::string& Path, std::uint32_t Sampling, std::size_t BlockSize,
                                    TOfflineCalibration& Calibration, std::string& Error) {
    TWavBlockReader Recording;
    if (!Recording.Open(Path, Sampling, "the measurement", Error)) return TBridgedResult::FileError;
    // One pass: the channels' offsets and gains as the live calibration
    // finds them, and the tone ratios of the raw channels (the offsets do
    // not reach the read bins, and the gain scales the ratios, which is
    // applied after).
    TBridgedChannels Channels;
    std::uint64_t Frames = 0;
    TToneCalibrator Tones;
    Tones.Start(Sampling, static_cast<std::uint32_t>(BlockSize));
    TDataMatrix Block;
    while (Recording.Next(Block, BlockSize, Error)) {
        Channels.Add(Block);
        Frames += BlockSize;
        Tones.ProcessBlock(Block);
    }
    if (!Error.empty()) return TBridgedResult::FileError;
    if (Frames < 2 * BlockSize) {
        Error = Path + ": fewer than two blocks of " + std::to_string(BlockSize) + " frames";
        return TBridgedResult::NoSignal;
    }
    if (const auto Silent = Channels.Silent()) {
        Error = Path + ": no signal on channel " + std::to_string(*Silent);
        return TBridgedResult::NoSignal;
    }
    TOfflineCalibration Result;
    Result.Offset = Channels.Offset();
    Result.Gain = Channels.Gain();
    TToneRatios Ratios;
    if (!Tones.Finish(Ratios, Error)) {
        Error = Path + ": the tones: " + Error;
        return TBridgedResult::NoSignal;
    }
    for (std::size_t b = 0; b < Ratios.Ratio.size(); ++b) {
        Ratios.Ratio[b] = CScale(Ratios.Ratio[b], Result.Gain[1]);
        if (b < Ratios.Variance.size()) Ratios.Variance[b] *= Result.Gain[1] * Result.Gain[1];
    }
    Result.Tones = std::move(Ratios);
    Calibration = std::move(Result);
    return TBridgedResult::Done;
}
