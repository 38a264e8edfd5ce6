#include "uImpedanceEstimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uBlockTransform.h"
#include "uComplex.h"
#include "uDistortionUncertainty.h"
#include "uFloatToEng.h"
#include "uFour1.h"
#include "uReadBins.h"
#include "uSignalQuality.h"

namespace {

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

// The seconds of blocks whose scatter the uncertainty of a window shorter
// than a second rests on: with a second's worth the stated u of a fast
// reading still scatters enough that fewer than 95 % of the readings lie
// within 2u of the truth; with three, as many do as of the slow readings.
constexpr std::size_t ScatterSeconds = 3;

// Bin k sits at transform point 2^k, i.e. at elements 2^(k+1) and 2^(k+1) + 1.
constexpr std::size_t BinElement(int k) { return std::size_t{2} << k; }

// The top tone of the measurement stimulus makes N/2 − N/2048 cycles per
// block of N samples (N/2 − 1 at 2048, N/2 − 2 at 4096, N/2 − 4 at 8192) and
// folds into transform point N/2048; the points below it hold only its
// leakage. Bins 0 .. FirstFittedBin − 1, those with 2^k·1024 < N, carry no
// tone of their own: labelled with their own frequencies they would dominate
// the capacitance sums, so they are shown nowhere and kept out of the fit.
int FirstFittedBin(std::uint32_t BlockSize) {
    int k = 0;
    while (k < TImpedanceEstimator::BinCount && (std::uint64_t{1024} << k) < BlockSize) ++k;
    return k;
}

bool IsFinite(double X) { return std::isfinite(X); }

}  // namespace

void TImpedanceEstimator::Reset() {
    FWindowBlocks = 0;
    // The next block starts the quality's blocks anew too.
    FBlockLength = 0;
    FSharedQuality.reset();
    FSharedBlocks = 0;
    FPrecise.ForgetScatter();
}

std::int32_t TImpedanceEstimator::ProcessBlock(TDataMatrix& Block) {
    if (!IsMeasurableBlock(Block, Sampling)) return 0;
    const bool Precise = Mode == TEstimatorMode::Precise;
    const auto Length = static_cast<std::uint32_t>(Block[0].size());
    // The described reading reads the octave table's packed transform alone.
    if (!Precise && IsPreciseTableBlock(Sampling, Length)) return 0;
    // A block of another length than the window's begins a new window: the
    // bins and frequencies are those of the block.
    if (FWindowBlocks == 0 || Length != FBlockLength) {
        const bool NewLength = Length != FBlockLength;
        FBlockLength = Length;
        FWindowBlocks = 0;
        FBins.fill({});
        FPrecise.Clear(Sampling, Length);
        // The quality's figures need a block-to-block scatter: windows of one
        // block share the blocks of about the last second.
        if (NewLength || BlocksPerWindow(Length) > 1 || QualityWhole()) {
            FQuality.Start(Sampling, Length);
            if (NewLength) {
                FSharedQuality.reset();
                FSharedBlocks = 0;
            }
        }
    }

    if (Precise) {
        FQuality.Add(Block);
        FPrecise.Accumulate(Block, PreciseSettings());
    } else {
        for (int c = 0; c < 2; ++c) Four1(Block[c], static_cast<std::int32_t>(Block[c].size() / 2), +1);
        const int a = Swap ? 1 : 0;
        Accumulate(Block[a], Block[1 - a]);
    }
    ++FWindowBlocks;
    FSamplesTaken += Length;

    // The window is over once it holds its whole blocks at the rate.
    if (FWindowBlocks < BlocksPerWindow(Length)) return 0;

    TReadingRecord Record;
    Record.Mode = Mode;
    Record.Time = static_cast<double>(FSamplesTaken) / std::max<std::uint32_t>(Sampling, 1);
    bool Made = true;
    if (Precise) {
        // One-block windows: measured at their second block and when their
        // blocks make a second, shared in between.
        const std::size_t Blocks = FQuality.Blocks();
        if (BlocksPerWindow(Length) > 1 || !FSharedQuality || (FSharedBlocks < 2 && Blocks >= 2) ||
            QualityWhole()) {
            FSharedQuality = FQuality.Result();
            FSharedBlocks = Blocks;
        }
        Record.Quality = FSharedQuality;
        TPreciseSettings Settings = PreciseSettings();
        // A tone on a mains harmonic (the 100 and 120 Hz test tones) reads
        // the hum with it.
        Settings.LeaveOutHumTones = Record.Quality && HasWarning(*Record.Quality, "hum");
        Made = FPrecise.Output(Settings, Record);
        if (Record.Quality) {
            SayClockCorrection(*Record.Quality, FPrecise.ClockCorrected());
            if (Record.Component) CoverDistortion(*Record.Component, *Record.Quality, RefResistor);
            if (Record.Quality->ClockKnown && !Record.Quality->Dropout) FClockPpm = Record.Quality->ClockPpm;
        }
    } else
        Output(Record);
    FWindowBlocks = 0;
    // A window too short on either side of a change of part gives no reading.
    if (!Made) return 0;
    ++FOutputCount;
    if (OnReading) OnReading(Record);
    return 0;
}

bool TImpedanceEstimator::QualityWhole() const {
    return FQuality.Blocks() >= WindowBlocks(TReadingSpeed::Slow, Sampling, FBlockLength);
}

TPreciseSettings TImpedanceEstimator::PreciseSettings() const {
    // A window of a second has scatter enough of its own; a shorter one
    // pools that of the windows of the last ScatterSeconds.
    const std::uint32_t Blocks = BlocksPerWindow(FBlockLength);
    const std::uint32_t Second = WindowBlocks(TReadingSpeed::Slow, Sampling, FBlockLength);
    const std::size_t Windows =
        Blocks >= Second ? 1 : ScatterSeconds * ((Second + Blocks - 1) / std::max<std::uint32_t>(Blocks, 1));
    return {RefResistor, Swap,    Model,    SpotFrequency, ToneRatios ? &*ToneRatios : nullptr,
            Correction,  Windows, FClockPpm};
}

std::uint32_t TImpedanceEstimator::BlocksPerWindow(std::uint32_t Length) const {
    if (Mode != TEstimatorMode::Precise) return WindowBlocks(TReadingSpeed::Slow, Sampling, Length);
    return WindowBlocks(Speed, Sampling, Length) * std::max<std::uint32_t>(Average, 1);
}

// Adds the weighted ratio V/(U − V) of every bin. The weight |V|²·|U − V|²/|U|²
// is 0 when U is zero or U = V, so such a bin takes nothing from this block.
void TImpedanceEstimator::Accumulate(const TDataVector& A, const TDataVector& B) {
    for (int k = 0; k < BinCount; ++k) {
        const TComplex U = CLoad(A, BinElement(k));
        const TComplex V = CLoad(B, BinElement(k));
        const TComplex T = CDiv(V, U);
        const long double w1 = CSqrAbs(T) * CSqrAbs(U);
        const TComplex D = CSub(U, V);
        const long double w = CSqrAbs(CDiv(D, U)) * w1;
        FBins[k].Sum = CAdd(FBins[k].Sum, CScale(CDiv(V, D), w));
        FBins[k].Weight = FBins[k].Weight + w;
    }
}

// Normalises the bins into admittances, records the impedance points and
// fits a series L or C. The bins below FirstFittedBin are accumulated and
// count in the mean weight, but are shown nowhere and kept out of the fit. A
// bin with no weight, or every bin when the resistor is not a positive finite
// value, is unusable: no point, no fit share. Only finite values are
// recorded.
void TImpedanceEstimator::Output(TReadingRecord& Record) {
    const bool resistorUsable = std::isfinite(RefResistor) && RefResistor > 0;
    std::array<bool, BinCount> usable{};
    long double sumW = 0;
    for (int k = 0; k < BinCount; ++k) {
        TBinAccumulator& bin = FBins[k];
        sumW += bin.Weight;
        if (!resistorUsable || !std::isfinite(bin.Weight) || !(bin.Weight > 0)) continue;
        bin.Sum = CConj(CScale(bin.Sum, 1 / (bin.Weight * RefResistor)));
        usable[k] = std::isfinite(bin.Sum.Re) && std::isfinite(bin.Sum.Im);
    }
    const long double meanW = sumW / BinCount;
    const long double omega0 =
        (static_cast<long double>(Sampling) * TwoPi) / static_cast<long double>(FBlockLength);

    // Bins that get an impedance point and, later, a fit point.
    std::array<bool, BinCount> shown{};
    const int firstFitted = FirstFittedBin(FBlockLength);
    long double S2 = 0, S3 = 0, S4 = 0, S5 = 0;
    for (int k = firstFitted; k < BinCount; ++k) {
        if (!usable[k]) continue;
        const long double W = FBins[k].Weight;
        const TComplex Y = FBins[k].Sum;
        const long double omega = static_cast<long double>(1u << k) * omega0;
        const long double q = CSqrAbs(Y);
        S2 += W * q * omega * omega;
        S3 += W * Y.Im * omega;
        S4 += W * q / (omega * omega);
        S5 += W * Y.Im / omega;
        if (meanW < 50 * W) {
            const TComplex Z = CInv(Y);
            const double freq = static_cast<double>(omega / TwoPi);
            const double re = static_cast<double>(Z.Re), im = static_cast<double>(Z.Im);
            if (IsFinite(freq) && IsFinite(re) && IsFinite(im)) Record.Points.push_back({freq, re, im});
            shown[k] = true;
        }
    }
    Record.LeftOut = static_cast<std::size_t>(BinCount - firstFitted) - Record.Points.size();
    if (Record.LeftOut > 0) Record.LeftOutReason = BelowTheNoise;

    const long double L = -S3 / S2;
    const long double C = S4 / S5;
    const auto addFitPoints = [&](auto reactance) {
        for (int k = 0; k < BinCount; ++k) {
            if (!shown[k]) continue;
            const long double omega = static_cast<long double>(1u << k) * omega0;
            const double freq = static_cast<double>(omega / TwoPi);
            const double x = static_cast<double>(reactance(omega));
            if (IsFinite(freq) && IsFinite(x)) Record.Fit.push_back({freq, x});
        }
    };
    if (std::isfinite(L) && L >= 0) {
        Record.Result = "Lx= " + FloatToEng(L) + "H";
        Record.Model = 'L';
        Record.Value = static_cast<double>(L);
        addFitPoints([L](long double omega) { return omega * L; });
    } else if (std::isfinite(C) && C >= 0) {
        Record.Result = "Cx= " + FloatToEng(C) + "F";
        Record.Model = 'C';
        Record.Value = static_cast<double>(C);
        addFitPoints([C](long double omega) { return -1 / (omega * C); });
    } else {
        Record.Result = "Lx, Cx= ?";
    }
}
