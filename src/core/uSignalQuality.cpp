#include "uSignalQuality.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

bool TSignalQualityMeter::Add(const TDataMatrix& Block, const std::array<TBlockSpectrum, 2>& Spectra) {
    if (Block.size() != 2 || FLength == 0) return false;
    for (std::size_t c = 0; c < 2; ++c)
        if (Block[c].size() != FLength || Spectra[c].size() != FLines.size()) return false;
    for (const TDataVector& Channel : Block)
        for (const long double x : Channel) FClipped = FClipped || std::fabs(x) >= FClipLevel;
    if (!FSpectra.empty()) {
        // The shift of the tones from the last block, fitted from the lowest
        // tone up: each tone's turn is unwrapped about the shift the tones
        // below it give, so a turn of many cycles at the top is read right.
        const std::array<TBlockSpectrum, 2>& Last = FSpectra.back();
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
    FSamples.push_back(Block);
    FSpectra.push_back(Spectra);
    return true;
}

TSignalQuality TSignalQualityMeter::Result() const {
    TSignalQuality Q;
    if (FSamples.empty()) return Q;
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

    // Each block's tones at their drifted frequencies, their leakage taken
    // out of its spectrum; the tones' power from the fit.
    const TDriftedToneReader Reader(FTones, FLength, Ppm);
    std::array<std::vector<long double>, 2> Power;
    for (auto& P : Power) P.assign(FLines.size(), 0);
    // The lines' values summed over the blocks, each block's turned back by
    // the drift: distortion products are as steady as the tones they come
    // from, the noise is not, so the lines' coherent power tells the
    // products from the noise on each line itself.
    std::array<std::vector<std::complex<long double>>, 2> Coherent;
    for (auto& C : Coherent) C.assign(FLines.size(), 0);
    const long double Ratio = 1 / (1 + static_cast<long double>(Ppm) * 1e-6L);
    std::array<long double, 2> TonePower = {0, 0};
    std::array<std::vector<std::complex<long double>>, 2> LastTones;
    for (std::size_t b = 0; b < FSamples.size(); ++b) {
        std::array<std::vector<std::complex<long double>>, 2> Tones;
        for (std::size_t c = 0; c < 2; ++c) {
            Tones[c] = Reader.Read(FSamples[b][c]);
            // Tones that an absurd offset made indistinct: the clock alone.
            if (Tones[c].size() != FTones.size()) return Q;
            const std::vector<std::complex<long double>> Leakage = Reader.Spectrum(Tones[c]);
            for (std::size_t k = 0; k < FLines.size(); ++k) {
                const std::complex<long double> Line = FSpectra[b][c][k] - Leakage[k];
                Power[c][k] += std::norm(Line);
                const long double Turn =
                    TwoPi * static_cast<long double>(k) * Ratio * static_cast<long double>(b);
                Coherent[c][k] += Line * std::polar(1.0L, -Turn);
            }
            for (const std::complex<long double>& X : Tones[c]) TonePower[c] += std::norm(X);
        }
        if (b > 0) {
            // The tones come back turned by the drift alone.
            long double Pair = 0, PairHeld = 0;
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < FTones.size(); ++i) {
                    Pair +=
                        std::norm(Tones[c][i] - LastTones[c][i] * std::polar(1.0L, Reader.TurnPerBlock(i)));
                    PairHeld += std::norm(Tones[c][i]);
                }
            if (PairHeld > 0 && Pair / PairHeld > MisfitLimit) Q.Dropout = true;
        }
        LastTones = std::move(Tones);
    }
    const auto Blocks = static_cast<long double>(FSamples.size());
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

bool HasWarning(const TSignalQuality& Quality, const std::string& Key) {
    return std::any_of(Quality.Warnings.begin(), Quality.Warnings.end(),
                       [&Key](const TQualityWarning& Warning) { return Warning.Key == Key; });
}
