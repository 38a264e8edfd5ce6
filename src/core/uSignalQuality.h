// How clean the captured precise stimulus is, from the blocks of a window:
// the converters' distortion, mains hum, the noise floor, the offset between
// the output's and the input's clocks, clipping and dropouts.
//
// The figures come from each block's spectrum of both inputs, read on the
// plan's lines: the tones, the detection lines (the bins the products of
// order 2 and 3 of the tones reach, which carry no tone), the hum lines and
// the free bins (none of those), whose mean power is the noise floor. The
// clock offset comes from the tones' phase progression from one block to
// the next: on one clock a block is one period of the table and every tone
// comes back at its phase; a capture clock faster by ε shows each block
// N·ε/(1+ε) samples of the table short, which turns tone k by
// −2πk/(1+ε)·ε per block, a phase slope over k that is the same for every
// tone and both inputs (the circuit's transfer cancels between blocks). A
// step in that progression, or blocks that no longer repeat, is a dropout.
//
// The other figures are read once the clock is known: each block's tones
// are fitted at their drifted frequencies and taken out of its spectrum with
// their leakage (an offset of a few ppm already spreads the top tones over
// the detection lines), and a dropout is a pair of blocks whose fitted
// tones do not come back turned by the drift alone, or whose shift steps.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "uClockCorrection.h"
#include "uDataTypes.h"
#include "uLineKinds.h"
#include "uPreciseStimulus.h"

// Bins 0 … Length/2 of one input's block, X_k = (2/N)·Σ x_n·e^(−2πikn/N): a
// tone of amplitude A on bin k reads |X_k| = A (full-scale units).
using TBlockSpectrum = std::vector<std::complex<long double>>;

struct TQualityWarning {
    std::string Key;   // "distortion", "hum", "clock", "clipping", "dropout"
    std::string Text;  // the sentence for people
};

struct TSignalQuality {
    // Per input: the power at the detection lines relative to the tones',
    // both orders and each, in dBc (the noise the lines hold taken out; −200
    // when nothing stands above it).
    double DistortionDbc[2] = {-200, -200};
    double Order2Dbc[2] = {-200, -200};
    double Order3Dbc[2] = {-200, -200};
    // Per input: the power on the lines of the stronger hum family (its
    // harmonics up to 1 kHz and one bin either side, the tones left out) as
    // the level of one sine, dBFS (0 dBFS: a full-scale sine).
    double HumDbfs[2] = {-200, -200};
    std::uint32_t HumHz = 50;  // that family, 50 or 60
    // Per input: the mean power of a free bin (10 Hz wide), dBFS.
    double NoiseDbfs[2] = {-200, -200};
    // The capture's clock against the playback's, ppm (positive: the
    // capture runs fast); known from two blocks on.
    bool ClockKnown = false;
    double ClockPpm = 0;
    bool Clipped = false;
    bool Dropout = false;
    std::vector<TQualityWarning> Warnings;
};

// Whether Quality raised the warning Key ("hum", …).
bool HasWarning(const TSignalQuality& Quality, const std::string& Key);

inline constexpr double DistortionWarningDbc = -80;
inline constexpr double HumWarningDbfs = -60;
inline constexpr double ClockWarningPpm = 20;

// One meter per window of blocks: it keeps them until its Result.
class TSignalQualityMeter {
  public:
    // Blocks are whole periods of Plan's table. A sample whose magnitude
    // reaches ClipLevel counts as clipped (the default: within three 16-bit
    // steps of full scale).
    explicit TSignalQualityMeter(const TPrecisePlan& Plan, long double ClipLevel = 0.9999L);

    // Adds the next block of the window: its samples (two channels of
    // Plan.Length) and the spectra of both inputs (Plan.Length/2 + 1 bins);
    // false, and nothing added, for a block or spectra of another shape.
    bool Add(const TDataMatrix& Block, const std::array<TBlockSpectrum, 2>& Spectra);
    std::size_t Blocks() const { return FUsed; }
    // Forgets the blocks for the next window (their storage kept).
    void Restart();
    // The figures of the blocks added so far, with their warnings.
    TSignalQuality Result() const;

  private:
    // Whether the tones' leakage at a clock Drift (1/(1+ε) − 1) off lies, on
    // every line the figures read, below a hundredth of what they could
    // notice against the window's noise: the tones may then be read on their
    // bins and the lines as they are.
    bool DriftLeaksBelowTheNoise(long double Drift) const;
    std::size_t FLength;
    long double FClipLevel;
    std::vector<std::size_t> FTones;
    std::vector<TSpectrumLine> FLines;             // per bin 0 … Length/2
    std::array<std::vector<std::size_t>, 2> FHum;  // the 50 and 60 Hz families' bins
    bool FClipped = false;
    // The window's blocks and spectra, and per pair of blocks the shift of
    // the tones in samples (on their bins).
    // The first FUsed slots hold the window's blocks.
    std::vector<TDataMatrix> FSamples;
    std::vector<std::array<TBlockSpectrum, 2>> FSpectra;
    std::size_t FUsed = 0;
    std::vector<long double> FShifts;
};
