/*
 * Feeds a window's blocks, each with the spectra of its two inputs, to a signal-quality meter.
 * Start decides whether there is a meter at all; without one, Add does nothing, Result is empty
 * and Blocks is 0. The transform is kept from window to window.
 */
#include "uWindowQuality.h"

#include <cmath>

#include "uPreciseEstimation.h"
#include "uReadBins.h"

TBlockSpectrum BlockSpectrum(TRealTransform& Transform, const TDataVector& Samples) {
    // Rebuilt only when the length changes, so equal blocks share one transform.
    if (Transform.Length() != Samples.size()) Transform = TRealTransform(Samples.size());
    Transform.Forward(Samples);
    TBlockSpectrum Spectrum(Transform.Points());
    const long double Scale = 2.0L / static_cast<long double>(Samples.size());
    for (std::size_t k = 0; k < Spectrum.size(); ++k) {
        const std::complex<double> X = Transform.Spectrum()[k];
        Spectrum[k] = {Scale * X.real(), Scale * X.imag()};
    }
    return Spectrum;
}

void SayClockCorrection(TSignalQuality& Quality, bool Corrected) {
    for (TQualityWarning& Warning : Quality.Warnings) {
        // The phrase is appended, so a second call on the same Quality would add another.
        if (Warning.Key != "clock") continue;
        if (Corrected)
            Warning.Text += ", corrected";
        else if (std::fabs(Quality.ClockPpm) > MaxCorrectedPpm)
            Warning.Text += ", beyond the \u00B1500 ppm the reading corrects";
        else
            Warning.Text += ", not yet corrected";
    }
}

void TWindowQuality::Start(std::uint32_t Sampling, std::uint32_t BlockSize) {
    // The same table as the last window's: the meter and its storage stay.
    if (FMeter && Sampling == FSampling && BlockSize == FBlockSize) {
        FMeter->Restart();
        return;
    }
    // Dropped before the table is checked, so an unsuitable block size leaves no meter from the
    // previous window behind.
    FMeter.reset();
    FSampling = Sampling;
    FBlockSize = BlockSize;
    if (!IsPreciseTableBlock(Sampling, BlockSize)) return;
    TPrecisePlan Plan;
    Plan.Sampling = Sampling;
    Plan.Length = BlockSize;
    Plan.Bins = MeasurementReadBins(Sampling, BlockSize);
    FMeter.emplace(Plan);
}

void TWindowQuality::Add(const TDataMatrix& Block) {
    if (!FMeter || Block.size() < 2) return;
    // BlockSpectrum returns a vector of its own, so one transform can serve both inputs in turn.
    FMeter->Add(Block, {BlockSpectrum(FTransform, Block[0]), BlockSpectrum(FTransform, Block[1])});
}

std::optional<TSignalQuality> TWindowQuality::Result() const {
    // A window that has just started gives no figures rather than those of an empty meter.
    if (!FMeter || FMeter->Blocks() == 0) return std::nullopt;
    return FMeter->Result();
}

std::size_t TWindowQuality::Blocks() const { return FMeter ? FMeter->Blocks() : 0; }
