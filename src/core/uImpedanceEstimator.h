// The impedance estimator: turns calibrated two-channel blocks into the
// impedance of the component under test at ten octave-spaced frequencies and
// fits a series inductance or capacitance to them.
//
// Circuit: the output drives Zx in series with RefResistor to ground. Channel
// A sees the driven end (U), channel B the junction (V); without Swap A is
// channel 0 and B channel 1. Zx = R·(U − V)/V.
//
// Everything runs on the main thread; ProcessBlock is the input chain's block
// processor and hands each output to OnReading from inside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uDataTypes.h"
#include "uPreciseEstimation.h"
#include "uReadingRecord.h"
#include "uReadingSpeed.h"
#include "uWindowQuality.h"

// Receives every output of the estimator, on the thread of ProcessBlock.
using TReadingSink = std::function<void(const TReadingRecord& Record)>;

class TImpedanceEstimator {
  public:
    static constexpr int BinCount = 10;

    // The block processor. Transforms Block[0] and Block[1] in place,
    // accumulates the ten bins and, once the window holds its whole blocks
    // (those of a second of audio; in the precise mode those of Speed; see
    // WindowBlocks), hands its record to OnReading. Always returns 0. Each channel must hold 2·2^p
    // samples with 2^p ≥ 1024 (a period of the octave table) or, in the precise mode, one period of
    // the precise table at Sampling; a block of another shape is ignored. The frequencies and the
    // bins read follow the length of the window's blocks.
    std::int32_t ProcessBlock(TDataMatrix& Block);

    // The next block starts a new averaging window, whose uncertainty rests
    // on its own scatter: the scatter of earlier windows is forgotten.
    void Reset();

    long double RefResistor = 10;    // ohms
    bool Swap = false;               // channel roles exchanged
    std::uint32_t Sampling = 44100;  // Hz
    TReadingSink OnReading;          // empty: the output is discarded

    // The reading made. The described one reads the packed transform at
    // points 2^k and fits a series L or C; the precise one is
    // TPreciseEstimation's. The programs choose Precise.
    TEstimatorMode Mode = TEstimatorMode::Described;
    // Precise mode: the window's length. The described mode's window is a
    // second whatever this says.
    TReadingSpeed Speed = TReadingSpeed::Slow;
    // Precise mode: the readings of Speed pooled into each one output (at
    // least 1): one window of as many blocks, its uncertainty from all of
    // their scatter.
    std::uint32_t Average = 1;
    // Precise mode: the models the fit may choose, the spot frequency, the
    // tone calibration (applied when made for the block length and rate in
    // use) and the fixture correction (not owned; nullptr for none).
    TModelChoice Model = TModelChoice::Auto;
    long double SpotFrequency = 1000;
    std::optional<TToneRatios> ToneRatios;
    const TImpedanceCorrection* Correction = nullptr;

    // Precise mode, after an output: whether the window's blocks were tone
    // corrected, each read bin's uncorrected impedance, and the reading
    // (none when no model could be fitted).
    bool ToneCorrected() const { return FPrecise.ToneCorrected(); }
    const std::vector<TBinImpedance>& RawImpedances() const { return FPrecise.RawImpedances(); }
    const std::optional<TComponentReading>& LastReading() const { return FPrecise.LastReading(); }
    // How many windows have been output since construction, so a caller can
    // tell that the block just processed ended one.
    std::uint64_t OutputCount() const { return FOutputCount; }
    // The samples per channel of the blocks of the window under way (or of
    // the last one); 0 before the first block.
    std::uint32_t BlockLength() const { return FBlockLength; }

  private:
    struct TBinAccumulator {
        TComplex Sum;  // weighted sum of V/(U − V); the admittance after normalisation
        long double Weight = 0;
    };

    void Accumulate(const TDataVector& A, const TDataVector& B);
    void Output(TReadingRecord& Record);
    TPreciseSettings PreciseSettings() const;
    // The quality's blocks make a second.
    bool QualityWhole() const;
    // The blocks of a window of the mode, the speed and the averaging.
    std::uint32_t BlocksPerWindow(std::uint32_t Length) const;

    std::array<TBinAccumulator, BinCount> FBins{};
    TPreciseEstimation FPrecise;
    TWindowQuality FQuality;
    // The figures one-block windows share until their blocks make a second
    // (measuring them anew at every block would cost that second's work ten
    // times over).
    std::optional<TSignalQuality> FSharedQuality;
    std::size_t FSharedBlocks = 0;  // the blocks it was measured on
    // The clocks' offset the last window's quality found, for reading the
    // next windows' tones at their drifted frequencies.
    double FClockPpm = 0;
    std::uint32_t FBlockLength = 0;
    std::uint32_t FWindowBlocks = 0;  // blocks in the window under way
    std::uint64_t FSamplesTaken = 0;  // per channel, since construction
    std::uint64_t FOutputCount = 0;
};
