#include "uBridgedCalibration.h"

#include <array>
#include <cmath>

#include "uComplex.h"
#include "uToneCalibrator.h"
#include "uWavFile.h"

TBridgedResult CalibrateFromBridged(const std::string& Path, std::uint32_t Sampling, std::size_t BlockSize,
                                    TOfflineCalibration& Calibration, std::string& Error) {
    TWavBlockReader Recording;
    if (!Recording.Open(Path, Sampling, "the measurement", Error)) return TBridgedResult::FileError;
    // One pass: each channel's sum and sum of squares, and the tone ratios
    // of the raw channels (the offsets do not reach the read bins, and the
    // gain scales the ratios, which is applied after).
    std::array<long double, 2> Sum{}, Squares{};
    std::uint64_t Frames = 0;
    TToneCalibrator Tones;
    Tones.Start(Sampling, static_cast<std::uint32_t>(BlockSize));
    TDataMatrix Block;
    while (Recording.Next(Block, BlockSize, Error)) {
        for (std::size_t c = 0; c < 2; ++c)
            for (const long double x : Block[c]) {
                Sum[c] += x;
                Squares[c] += x * x;
            }
        Frames += BlockSize;
        Tones.ProcessBlock(Block);
    }
    if (!Error.empty()) return TBridgedResult::FileError;
    if (Frames < 2 * BlockSize) {
        Error = Path + ": fewer than two blocks of " + std::to_string(BlockSize) + " frames";
        return TBridgedResult::NoSignal;
    }
    TOfflineCalibration Result;
    std::array<long double, 2> Rms{};
    for (std::size_t c = 0; c < 2; ++c) {
        const long double n = static_cast<long double>(Frames);
        Result.Offset[c] = Sum[c] / n;
        Rms[c] = std::sqrt(std::fmax(0.0L, Squares[c] / n - Result.Offset[c] * Result.Offset[c]));
        if (!(Rms[c] > 0)) {
            Error = Path + ": no signal on channel " + std::to_string(c);
            return TBridgedResult::NoSignal;
        }
    }
    Result.Gain[1] = Rms[0] / Rms[1];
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
