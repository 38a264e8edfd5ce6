#include "uBridgedCalibration.h"

#include <cmath>

#include "uToneCalibrator.h"
#include "uWavFile.h"

namespace {

// Copies frames Start … Start + Block[0].size() of both channels into Block.
void CopyBlock(const TRecording& Recording, std::size_t Start, TDataMatrix& Block) {
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < Block[c].size(); ++i) Block[c][i] = Recording.Channels[c][Start + i];
}

}  // namespace

bool CalibrateFromBridged(const TRecording& Bridged, std::size_t BlockSize, TOfflineCalibration& Calibration,
                          std::string& Error) {
    const std::size_t Frames = Bridged.Channels.at(0).size();
    const std::size_t Blocks = Frames / BlockSize;
    if (Blocks < 2) {
        Error = "the bridged recording holds fewer than two blocks of " + std::to_string(BlockSize) + " frames";
        return false;
    }
    const std::size_t Used = Blocks * BlockSize;
    TOfflineCalibration Result;
    std::array<long double, 2> Rms{};
    for (std::size_t c = 0; c < 2; ++c) {
        long double Sum = 0;
        for (std::size_t i = 0; i < Used; ++i) Sum += Bridged.Channels[c][i];
        Result.Offset[c] = Sum / static_cast<long double>(Used);
        long double Square = 0;
        for (std::size_t i = 0; i < Used; ++i) {
            const long double x = Bridged.Channels[c][i] - Result.Offset[c];
            Square += x * x;
        }
        Rms[c] = std::sqrt(Square / static_cast<long double>(Used));
        if (!(Rms[c] > 0)) {
            Error = "the bridged recording has no signal on channel " + std::to_string(c);
            return false;
        }
    }
    Result.Gain[1] = Rms[0] / Rms[1];

    TToneCalibrator Tones;
    Tones.Start(Bridged.Sampling, static_cast<std::uint32_t>(BlockSize));
    TDataMatrix Block(2, TDataVector(BlockSize));
    for (std::size_t b = 0; b < Blocks; ++b) {
        CopyBlock(Bridged, b * BlockSize, Block);
        ApplyChannelCalibration(Result, Block);
        Tones.ProcessBlock(Block);
    }
    TToneRatios Ratios;
    if (!Tones.Finish(Ratios, Error)) {
        Error = "the bridged recording's tones: " + Error;
        return false;
    }
    Result.Tones = std::move(Ratios);
    Calibration = std::move(Result);
    return true;
}

void ApplyChannelCalibration(const TOfflineCalibration& Calibration, TDataMatrix& Block) {
    for (std::size_t c = 0; c < 2 && c < Block.size(); ++c)
        for (long double& x : Block[c]) x = (x - Calibration.Offset[c]) * Calibration.Gain[c];
}
