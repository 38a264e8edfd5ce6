// The least a block's reading could cost: the two channels' real transforms
// in double precision by FFTW, from samples already in double, with the best
// plan FFTW finds by measuring, and the spectrum read at the tone bins. The
// meter's own ProcessBlock and sweep period are set against it.
#pragma once

#include <fftw3.h>

#include <complex>
#include <cstddef>
#include <vector>

#include "uDataTypes.h"

class TFftwDoubleLimit {
  public:
    // Block holds the two channels; Bins the points read (each ≤ N/2).
    TFftwDoubleLimit(const TDataMatrix& Block, std::vector<std::size_t> Bins)
        : FLength(Block[0].size()), FBins(std::move(Bins)), FValues(2 * FBins.size()) {
        for (int c = 0; c < 2; ++c) {
            FSignal[c] = static_cast<double*>(fftw_malloc(sizeof(double) * FLength));
            FSpectrum[c] = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (FLength / 2 + 1)));
        }
        FPlan = fftw_plan_dft_r2c_1d(static_cast<int>(FLength), FSignal[0], FSpectrum[0], FFTW_MEASURE);
        // Measuring leaves wisdom that the meter's own FFTW_ESTIMATE plans,
        // made later in the same process, would use: forget it, so they are
        // the plans the programs run.
        fftw_forget_wisdom();
        for (int c = 0; c < 2; ++c)
            for (std::size_t n = 0; n < FLength; ++n) FSignal[c][n] = static_cast<double>(Block[c][n]);
    }
    ~TFftwDoubleLimit() {
        fftw_destroy_plan(FPlan);
        for (int c = 0; c < 2; ++c) {
            fftw_free(FSignal[c]);
            fftw_free(FSpectrum[c]);
        }
    }
    TFftwDoubleLimit(const TFftwDoubleLimit&) = delete;
    TFftwDoubleLimit& operator=(const TFftwDoubleLimit&) = delete;

    // Both transforms and the read; returns the values read.
    const std::vector<std::complex<double>>& Run() {
        for (int c = 0; c < 2; ++c) {
            fftw_execute_dft_r2c(FPlan, FSignal[c], FSpectrum[c]);
            for (std::size_t b = 0; b < FBins.size(); ++b)
                FValues[c * FBins.size() + b] = {FSpectrum[c][FBins[b]][0], FSpectrum[c][FBins[b]][1]};
        }
        return FValues;
    }

  private:
    std::size_t FLength;
    std::vector<std::size_t> FBins;
    std::vector<std::complex<double>> FValues;
    double* FSignal[2];
    fftw_complex* FSpectrum[2];
    fftw_plan FPlan;
};
