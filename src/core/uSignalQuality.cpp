#include "uSignalQuality.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uPrintfText.h"

namespace {

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;
constexpr std::uint32_t HumFamiliesHz[] = {50, 60};
constexpr std::uint32_t HumTopHz = 1000;
// A pair of blocks is a dropout when the tones' shift differs from the
// window's by more than this (samples; noise and a steady drift keep it to
// thousandths) or the second block fails to repeat the first by more than
// MisfitLimit of the tones' power (noise and the leakage of a drift of
// 500 ppm stay below 1e-6; a gap of a few samples reaches 1e-5).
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
    : FLength(Plan.Length), FClipLevel(ClipLevel), FTones(Plan.Bins) {
    const std::size_t Bins = FLength / 2 + 1;
    const std::vector<std::uint8_t> Orders = ProductOrders(Plan.Bins, FLength);
    FLines.assign(Bins, TLine::Free);
    for (std::size_t k = 0; k < Bins; ++k) {
        if (Orders[k] != 0) FLines[k] = Orders[k] == 2 ? TLine::Order2 : TLine::Order3;
        // The hum's lines hold far more than any product: the hum guard
        // belongs to the hum.
        if (IsHumGuardBin(k)) FLines[k] = TLine::Hum;
    }
    FLines[0] = TLine::Unused;
    if (FLength % 2 == 0) FLines[FLength / 2] = TLine::Unused;
    for (const std::size_t k : FTones) FLines[k] = TLine::Tone;
    for (std::size_t Family = 0; Family < 2; ++Family)
        for (std::uint32_t Hz = HumFamiliesHz[Family]; Hz <= HumTopHz; Hz += HumFamiliesHz[Family])
            for (const std::size_t k : {Hz / PreciseBinHz - 1, Hz / PreciseBinHz, Hz / PreciseBinHz + 1})
                if (k < Bins && FLines[k] == TLine::Hum) FHum[Family].push_back(k);
    for (auto& Power : FPower) Power.assign(Bins, 0);
    for (auto& Tones : FLastTones) Tones.assign(FTones.size(), 0);
}

void TSignalQualityMeter::Add(const TDataMatrix& Block, const std::array<TBlockSpectrum, 2>& Spectra) {
    for (const TDataVector& Channel : Block)
        for (const long double x : Channel) FClipped = FClipped || std::fabs(x) >= FClipLevel;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < FPower[c].size(); ++k) FPower[c][k] += std::norm(Spectra[c][k]);

    if (FBlocks > 0) {
        // The shift of the tones from the last block, fitted from the lowest
        // tone up: each tone's turn is unwrapped about the shift the tones
        // below it give, so a turn of many cycles at the top is read right.
        long double SumKTheta = 0, SumKK = 0, Shift = 0;
        for (std::size_t i = 0; i < FTones.size(); ++i) {
            std::complex<long double> Turn = 0;
            for (std::size_t c = 0; c < 2; ++c) Turn += Spectra[c][FTones[i]] * std::conj(FLastTones[c][i]);
            if (std::abs(Turn) == 0) continue;
            const long double k =
                TwoPi * static_cast<long double>(FTones[i]) / static_cast<long double>(FLength);
            const long double Predicted = k * Shift;
            const long double Theta = Predicted + std::remainder(std::arg(Turn) - Predicted, TwoPi);
            const long double Weight = std::abs(Turn);
            SumKTheta += Weight * k * Theta;
            SumKK += Weight * k * k;
            Shift = SumKTheta / SumKK;
        }
        long double Misfit = 0, Power = 0;
        for (std::size_t i = 0; i < FTones.size(); ++i) {
            const long double k =
                TwoPi * static_cast<long double>(FTones[i]) / static_cast<long double>(FLength);
            for (std::size_t c = 0; c < 2; ++c) {
                const std::complex<long double> X = Spectra[c][FTones[i]];
                Misfit += std::norm(X - FLastTones[c][i] * std::polar(1.0L, k * Shift));
                Power += std::norm(X);
            }
        }
        FShifts.push_back(Shift);
        FMisfits.push_back(Power > 0 ? Misfit / Power : 1);
    }
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < FTones.size(); ++i) FLastTones[c][i] = Spectra[c][FTones[i]];
    ++FBlocks;
}

TSignalQuality TSignalQualityMeter::Result() const {
    TSignalQuality Q;
    if (FBlocks == 0) return Q;
    const auto Blocks = static_cast<long double>(FBlocks);
    for (std::size_t c = 0; c < 2; ++c) {
        long double Tones = 0, Order2 = 0, Order3 = 0, Free = 0;
        std::size_t Order2Lines = 0, Order3Lines = 0, FreeLines = 0;
        for (std::size_t k = 0; k < FLines.size(); ++k) {
            const long double P = FPower[c][k] / Blocks;
            switch (FLines[k]) {
                case TLine::Tone:
                    Tones += P;
                    break;
                case TLine::Order2:
                    Order2 += P;
                    ++Order2Lines;
                    break;
                case TLine::Order3:
                    Order3 += P;
                    ++Order3Lines;
                    break;
                case TLine::Free:
                    Free += P;
                    ++FreeLines;
                    break;
                case TLine::Hum:
                case TLine::Unused:
                    break;
            }
        }
        const long double Noise = FreeLines > 0 ? Free / static_cast<long double>(FreeLines) : 0;
        Q.NoiseDbfs[c] = Decibels(Noise);
        const long double Net2 = Order2 - Noise * static_cast<long double>(Order2Lines);
        const long double Net3 = Order3 - Noise * static_cast<long double>(Order3Lines);
        if (Tones > 0) {
            Q.Order2Dbc[c] = Decibels(Net2 / Tones);
            Q.Order3Dbc[c] = Decibels(Net3 / Tones);
            Q.DistortionDbc[c] = Decibels((std::max(0.0L, Net2) + std::max(0.0L, Net3)) / Tones);
        }
        long double Hum[2] = {0, 0};
        for (std::size_t Family = 0; Family < 2; ++Family) {
            for (const std::size_t k : FHum[Family]) Hum[Family] += FPower[c][k] / Blocks;
            Hum[Family] -= Noise * static_cast<long double>(FHum[Family].size());
        }
        if (c == 0) Q.HumHz = Hum[1] > Hum[0] ? HumFamiliesHz[1] : HumFamiliesHz[0];
        Q.HumDbfs[c] = Decibels(std::max(Hum[0], Hum[1]));
    }
    // Pairs that neither step nor fail to repeat give the clock.
    if (!FShifts.empty()) {
        const long double Typical = Median(FShifts);
        long double Sum = 0;
        std::size_t Steady = 0;
        for (std::size_t p = 0; p < FShifts.size(); ++p) {
            if (std::fabs(FShifts[p] - Typical) > ShiftStep || FMisfits[p] > MisfitLimit) {
                Q.Dropout = true;
                continue;
            }
            Sum += FShifts[p];
            ++Steady;
        }
        if (Steady > 0) {
            // A block of N input samples spans N/(1+ε) of the table.
            const long double Shift = Sum / static_cast<long double>(Steady);
            Q.ClockKnown = true;
            Q.ClockPpm = static_cast<double>(1e6L * (-Shift / (static_cast<long double>(FLength) + Shift)));
        }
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
