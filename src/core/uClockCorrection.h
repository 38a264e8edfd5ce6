// The tones of a block captured on a clock that is off the playback's.
//
// With the capture's clock faster by ε, tone k of an N-sample table makes
// k/(1+ε) cycles per block instead of k: it no longer sits on its bin, the
// bin reads it low by a fraction that grows with (kε)² and picks up the
// leakage of every other tone, so V/U drifts by far more than the reading's
// uncertainty at a few hundred ppm. The reader fits the block with the tones
// at their true, drifted frequencies instead (least squares over sine and
// cosine pairs; the normal equations depend only on the frequencies, so they
// are solved once per offset) and gives each tone's amplitude and phase as a
// block on the played clock would show them on its bin.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "uDataTypes.h"
#include "uDenseSolve.h"

class TDriftedToneReader {
  public:
    // Tones on Bins (each once) of a Length-sample table, captured with the
    // capture's clock ClockPpm off the playback's (positive: faster).
    TDriftedToneReader(const std::vector<std::size_t>& Bins, std::size_t Length, double ClockPpm);

    // Each tone's X = A·e^(iφ) in Block (Length samples) for the tone
    // A·cos(ω·n + φ), n counted from the block's first sample; empty when
    // the block is of another length or the tones cannot be told apart.
    std::vector<std::complex<long double>> Read(const TDataVector& Block) const;
    std::size_t Tones() const { return FOmega.size(); }

  private:
    friend class TToneLeakage;
    // Samples between exact renewals of the turned phasors.
    static constexpr std::size_t RenewalSamples = 256;
    std::size_t FLength;
    std::vector<long double> FOmega;  // radians per sample of each tone
    TDenseMatrix FInverse;            // of the normal equations, cosines then sines
    // Each tone's turn per sample, and each bin's e^(−2πik/N).
    std::vector<double> FStepRe, FStepIm;
    std::vector<std::complex<double>> FTurn;
};

// The spectrum the reader's tones make, for taking them out of a block's:
// each tone's leakage onto every bin worked out once, for all the blocks
// read at one offset.
class TToneLeakage {
  public:
    explicit TToneLeakage(const TDriftedToneReader& Reader);
    // Bins 0 … Length/2 of a block holding just these tones (as Read gives
    // them), scaled as TBlockSpectrum is: the tones with their leakage.
    std::vector<std::complex<long double>> Spectrum(
        const std::vector<std::complex<long double>>& Tones) const;

  private:
    // Bin k of a tone C reads C·G_k + C̄·H_k: the bin's real and imaginary
    // parts from those of C.
    struct TKernel {
        std::vector<double> ReOfRe, ReOfIm, ImOfRe, ImOfIm;
    };
    std::size_t FBins;
    std::vector<TKernel> FKernels;
};
