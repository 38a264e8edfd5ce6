#include "uSignalQuality.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "uPrintfText.h"

namespace {

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;
// A pair of blocks is a dropout when the tones' shift differs from the
// window's by more than this (samples; noise and a steady drift keep it to
// thousandths) or the second block's fitted tones miss the first's, turned
// by the drift, by more than MisfitLimit of their power (noise at the 16-bit
// step gives about 1e-9; a gap of a few samples more than 1e-6).
constexpr long double ShiftStep = 0.05L;
constexpr long double MisfitLimit = 1e-6L;
constexpr double FloorDb = -200;

double Decibels(long double PowerRatio) {
    return PowerRatio > 0 ? std::max(FloorDb, static_cast<double>(10 * std::log10(PowerRatio))) : FloorDb;
}

long double Median(std::vector<long double> Values) {
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2),
                     Values.end());
    return Values[Values.size() / 2];
}

}  // namespace

TSignalQualityMeter::TSignalQualityMeter(const TPrecisePlan& Plan, long double ClipLevel)
    : FLength(Plan.Length), FClipLevel(ClipLevel), FTones(Plan.Bins), FLines(SpectrumLines(Plan)) {
    const std::size_t Bins = FLines.size();
    for (std::size_t Family = 0; Family < 2; ++Family)
        for (std::uint32_t Hz = HumFamiliesHz[Family]; Hz <= HumGuardTopHz; Hz += HumFamiliesHz[Family])
            for (const std::size_t k : {Hz / PreciseBinHz - 1, Hz / PreciseBinHz, Hz / PreciseBinHz + 1})
                if (k < Bins && FLines[k] == TSpectrumLine::Hum) FHum[Family].push_back(k);
}

void TSignalQualityMeter::Restart() {
    FUsed = 0;
    FShifts.clear();
    FClipped = false;
}

bool TSignalQualityMeter::Add(const TDataMatrix& Block, const std::array<TBlockSpectrum, 2>& Spectra) {
    if (Block.size() != 2 || FLength == 0) return false;
    for (std::size_t c = 0; c < 2; ++c)
        if (Block[c].size() != FLength || Spectra[c].size() != FLines.size()) return false;
    for (const TDataVector& Channel : Block)
        for (const long double x : Channel) FClipped = FClipped || std::fabs(x) >= FClipLevel;
    if (FUsed > 0) {
        // The shift of the tones from the last block, fitted from the lowest
        // tone up: each tone's turn is unwrapped about the shift the tones
        // below it give, so a turn of many cycles at the top is read right.
        const std::array<TBlockSpectrum, 2>& Last = FSpectra[FUsed - 1];
        long double SumKTheta = 0, SumKK = 0, Shift = 0;
        for (const std::size_t Bin : FTones) {
            std::complex<long double> Turn = 0;
            for (std::size_t c = 0; c < 2; ++c) Turn += Spectra[c][Bin] * std::conj(Last[c][Bin]);
            if (std::abs(Turn) == 0) continue;
            const long double k = TwoPi * static_cast<long double>(Bin) / static_cast<long double>(FLength);
            const long double Predicted = k * Shift;
            const long double Theta = Predicted + std::remainder(std::arg(Turn) - Predicted, TwoPi);
            const long double Weight = std::abs(Turn);
            SumKTheta += Weight * k * Theta;
            SumKK += Weight * k * k;
            Shift = SumKTheta / SumKK;
        }
        FShifts.push_back(Shift);
    }
    // Into the slots of an earlier window where there are some: their
    // storage stays, so a run does not allocate per block.
    if (FUsed < FSamples.size()) {
        FSamples[FUsed] = Block;
        FSpectra[FUsed] = Spectra;
    } else {
        FSamples.push_back(Block);
        FSpectra.push_back(Spectra);
    }
    ++FUsed;
    return true;
}

TSignalQuality TSignalQualityMeter::Result() const {
    TSignalQuality Q;
    if (FUsed == 0) return Q;
    // Pairs whose shift stays with the window's give the clock.
    double Ppm = 0;
    if (!FShifts.empty()) {
        const long double Typical = Median(FShifts);
        long double Sum = 0;
        std::size_t Steady = 0;
        for (const long double Shift : FShifts) {
            if (std::fabs(Shift - Typical) > ShiftStep) {
                Q.Dropout = true;
                continue;
            }
            Sum += Shift;
            ++Steady;
        }
        // A block of N input samples spans N/(1+ε) of the table.
        const long double Shift = Sum / static_cast<long double>(Steady);
        Ppm = static_cast<double>(1e6L * (-Shift / (static_cast<long double>(FLength) + Shift)));
        Q.ClockKnown = true;
        Q.ClockPpm = Ppm;
    }

    // Line k turns by 2π·k/(1+ε) a block, the same as by 2π·k·Drift with
    // Drift = 1/(1+ε) − 1: a small angle.
    const long double Drift =
        -static_cast<long double>(Ppm) * 1e-6L / (1 + static_cast<long double>(Ppm) * 1e-6L);
    // Each block's tones at their drifted frequencies, their leakage taken
    // out of its spectrum, the tones' power from the fit; or, where that
    // leakage could not show, the tones on their bins and the lines as they
    // are.
    const bool OnBins = DriftLeaksBelowTheNoise(Drift);
    std::optional<TDriftedToneReader> Reader;
    std::optional<TToneLeakage> Leaks;
    if (!OnBins) {
        Reader.emplace(FTones, FLength, Ppm);
        Leaks.emplace(*Reader);
    }
    std::array<std::vector<long double>, 2> Power;
    for (auto& P : Power) P.assign(FLines.size(), 0);
    // The lines' values summed over the blocks, each block's turned back by
    // the drift: distortion products are as steady as the tones they come
    // from, the noise is not, so the lines' coherent power tells the
    // products from the noise on each line itself.
    std::array<std::vector<std::complex<long double>>, 2> Coherent;
    for (auto& C : Coherent) C.assign(FLines.size(), 0);
    // Each block turned back line by line.
    std::vector<std::complex<long double>> Back(FLines.size());
    std::array<long double, 2> TonePower = {0, 0};
    std::array<std::vector<std::complex<long double>>, 2> LastTones;
    for (std::size_t b = 0; b < FUsed; ++b) {
        const long double Turn = -TwoPi * Drift * static_cast<long double>(b);
        const std::complex<long double> Step = std::polar(1.0L, Turn);
        for (std::size_t k = 0; k < Back.size(); ++k)
            Back[k] =
                k % 256 == 0 ? std::polar(1.0L, Turn * static_cast<long double>(k)) : Back[k - 1] * Step;
        std::array<std::vector<std::complex<long double>>, 2> Tones;
        for (std::size_t c = 0; c < 2; ++c) {
            const TBlockSpectrum& Spectrum = FSpectra[b][c];
            if (OnBins) {
                for (const std::size_t Bin : FTones) Tones[c].push_back(Spectrum[Bin]);
            } else {
                Tones[c] = Reader->Read(FSamples[b][c]);
                // Tones that an absurd offset made indistinct: the clock alone.
                if (Tones[c].size() != FTones.size()) return Q;
            }
            const std::vector<std::complex<long double>> Leakage =
                OnBins ? std::vector<std::complex<long double>>() : Leaks->Spectrum(Tones[c]);
            for (std::size_t k = 0; k < FLines.size(); ++k) {
                const std::complex<long double> Line = OnBins ? Spectrum[k] : Spectrum[k] - Leakage[k];
                Power[c][k] += std::norm(Line);
                Coherent[c][k] += Line * Back[k];
            }
            for (const std::complex<long double>& X : Tones[c]) TonePower[c] += std::norm(X);
        }
        if (b > 0) {
            // The tones come back turned by the drift alone.
            long double Pair = 0, PairHeld = 0;
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < FTones.size(); ++i) {
                    const long double Turn = TwoPi * static_cast<long double>(FTones[i]) * Drift;
                    Pair += std::norm(Tones[c][i] - LastTones[c][i] * std::polar(1.0L, Turn));
                    PairHeld += std::norm(Tones[c][i]);
                }
            if (PairHeld > 0 && Pair / PairHeld > MisfitLimit) Q.Dropout = true;
        }
        LastTones = std::move(Tones);
    }
    const auto Blocks = static_cast<long double>(FUsed);
    for (std::size_t c = 0; c < 2; ++c) {
        long double Order2 = 0, Order3 = 0, Free = 0, Scatter = 0;
        std::size_t Order2Lines = 0, Order3Lines = 0, FreeLines = 0;
        // A line's coherent power, less what its noise leaves in a mean of the
        // blocks; and that noise per line.
        const auto Steady = [&](std::size_t k) {
            const long double Mean = std::norm(Coherent[c][k] / Blocks);
            const long double Noise = Blocks > 1 ? (Power[c][k] / Blocks - Mean) / (Blocks - 1) : 0;
            Scatter += Noise;
            return Mean - Noise;
        };
        for (std::size_t k = 0; k < FLines.size(); ++k) {
            const long double P = Power[c][k] / Blocks;
            switch (FLines[k]) {
                case TSpectrumLine::Order2:
                    Order2 += Steady(k);
                    ++Order2Lines;
                    break;
                case TSpectrumLine::Order3:
                    Order3 += Steady(k);
                    ++Order3Lines;
                    break;
                case TSpectrumLine::Free:
                    Free += P;
                    ++FreeLines;
                    break;
                case TSpectrumLine::Tone:
                case TSpectrumLine::Hum:
                case TSpectrumLine::Unused:
                    break;
            }
        }
        const long double Tones = TonePower[c] / Blocks;
        const long double Noise = FreeLines > 0 ? Free / static_cast<long double>(FreeLines) : 0;
        Q.NoiseDbfs[c] = Decibels(Noise);
        // What is left of the noise in the lines' sum scatters by the noise
        // of a mean of the blocks per line, √Lines times; less than three of
        // that is no distortion the window can tell.
        const long double Lines = static_cast<long double>(Order2Lines + Order3Lines);
        const long double MeanNoise = Lines > 0 ? Scatter / Lines : 0;
        // One block tells no line's noise from its steady part.
        const auto Told = [&](long double Net, std::size_t Count) {
            return Blocks > 1 && Net > 3 * MeanNoise * std::sqrt(static_cast<long double>(Count)) ? Net
                                                                                                  : 0.0L;
        };
        if (Tones > 0) {
            Q.Order2Dbc[c] = Decibels(Order2 / Tones);
            Q.Order3Dbc[c] = Decibels(Order3 / Tones);
            Q.DistortionDbc[c] = Decibels((Told(Order2, Order2Lines) + Told(Order3, Order3Lines)) / Tones);
        }
        // The family is the one with the more power on its harmonics' own
        // bins (their neighbours overlap: 60 Hz is next to 50 Hz); its level
        // takes the neighbours in, where an off-nominal mains puts part of it.
        long double Own[2] = {0, 0}, Hum[2] = {0, 0};
        for (std::size_t Family = 0; Family < 2; ++Family) {
            for (std::uint32_t Hz = HumFamiliesHz[Family]; Hz <= HumGuardTopHz; Hz += HumFamiliesHz[Family])
                if (FLines[Hz / PreciseBinHz] == TSpectrumLine::Hum)
                    Own[Family] += Power[c][Hz / PreciseBinHz] / Blocks;
            for (const std::size_t k : FHum[Family]) Hum[Family] += Power[c][k] / Blocks;
            Hum[Family] -= Noise * static_cast<long double>(FHum[Family].size());
        }
        const std::size_t Stronger = Own[1] > Own[0] ? 1 : 0;
        if (c == 0) Q.HumHz = HumFamiliesHz[Stronger];
        Q.HumDbfs[c] = Decibels(Hum[Stronger]);
    }
    Q.Clipped = FClipped;

    const double Distortion = std::max(Q.DistortionDbc[0], Q.DistortionDbc[1]);
    if (Distortion > DistortionWarningDbc)
        Q.Warnings.push_back({"distortion", "the signal distorts: lower the level"});
    const double Hum = std::max(Q.HumDbfs[0], Q.HumDbfs[1]);
    if (Hum > HumWarningDbfs)
        Q.Warnings.push_back(
            {"hum", PrintfText("mains hum of %.0f dBFS at %u Hz on the inputs: look for a ground loop", Hum,
                               static_cast<unsigned>(Q.HumHz))});
    if (Q.ClockKnown && std::fabs(Q.ClockPpm) > ClockWarningPpm)
        Q.Warnings.push_back(
            {"clock", PrintfText("the output and input clocks differ by %+.0f ppm", Q.ClockPpm)});
    if (Q.Clipped) Q.Warnings.push_back({"clipping", "the input clips: lower the level"});
    if (Q.Dropout) Q.Warnings.push_back({"dropout", "the capture has a gap or a step"});
    return Q;
}

bool TSignalQualityMeter::DriftLeaksBelowTheNoise(long double Drift) const {
    // Tone i sits δ = k·Drift bins off its bin k; of amplitude A it puts at
    // most A·|sin πδ|/(N·|sin(π(d − δ)/N)|) ≤ A·π|δ|/(2(|d| − |δ|)) on a
    // line d bins away, and as much through its mirror at −k.
    const std::size_t Bins = FLines.size();
    const auto Blocks = static_cast<double>(FUsed);
    std::vector<double> Amplitude(FTones.size(), 0);
    double Free = 0;
    std::size_t FreeLines = 0, ProductLines = 0;
    for (std::size_t b = 0; b < FUsed; ++b)
        for (const TBlockSpectrum& Spectrum : FSpectra[b]) {
            for (std::size_t i = 0; i < FTones.size(); ++i)
                Amplitude[i] = std::max(Amplitude[i], static_cast<double>(std::abs(Spectrum[FTones[i]])));
            for (std::size_t k = 0; k < Bins; ++k)
                if (FLines[k] == TSpectrumLine::Free) Free += static_cast<double>(std::norm(Spectrum[k]));
        }
    for (const TSpectrumLine Line : FLines) {
        FreeLines += Line == TSpectrumLine::Free;
        ProductLines += Line == TSpectrumLine::Order2 || Line == TSpectrumLine::Order3;
    }
    if (FreeLines == 0) return false;
    // Per line and input, the noise of one block and of the window's mean.
    const double Noise = Free / (2 * Blocks * static_cast<double>(FreeLines));
    // What the figures could notice: a hundredth of the noise summed over
    // the free lines, or of the power the distortion's test can tell from
    // the noise of the mean on the products' lines.
    const double Notice = 0.01 * std::min(Noise * static_cast<double>(FreeLines),
                                          3 * std::sqrt(static_cast<double>(ProductLines)) * Noise / Blocks);
    const double N = static_cast<double>(FLength);
    std::vector<double> Offset(FTones.size()), Reach(FTones.size());
    for (std::size_t i = 0; i < FTones.size(); ++i) {
        Offset[i] = std::fabs(static_cast<double>(static_cast<long double>(FTones[i]) * Drift));
        if (Offset[i] >= 0.25) return false;
        Reach[i] = Amplitude[i] * std::numbers::pi * Offset[i] / 2;
    }
    // The bound's power summed over the lines read, for the input with the
    // stronger tones.
    double Leakage = 0;
    for (std::size_t k = 0; k < Bins; ++k) {
        if (FLines[k] == TSpectrumLine::Tone || FLines[k] == TSpectrumLine::Unused) continue;
        double Line = 0;
        for (std::size_t i = 0; i < FTones.size(); ++i) {
            const double Near = std::fabs(static_cast<double>(k) - static_cast<double>(FTones[i]));
            const double Mirror = N - static_cast<double>(k + FTones[i]);
            Line += Reach[i] * (1 / (Near - Offset[i]) + 1 / (Mirror - Offset[i]));
        }
        Leakage += Line * Line;
    }
    return Leakage <= Notice;
}

bool HasWarning(const TSignalQuality& Quality, const std::string& Key) {
    return std::any_of(Quality.Warnings.begin(), Quality.Warnings.end(),
                       [&Key](const TQualityWarning& Warning) { return Warning.Key == Key; });
}
