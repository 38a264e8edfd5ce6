#include "uClockCorrection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uDoubleSamples.h"

namespace {

// Σ_{n<N} e^(iθn) in closed form.
std::complex<long double> GeometricSum(long double Theta, std::size_t N) {
    const std::complex<long double> Step = std::polar(1.0L, Theta);
    if (std::abs(1.0L - Step) < 1e-15L) return static_cast<long double>(N);
    return (1.0L - std::polar(1.0L, Theta * static_cast<long double>(N))) / (1.0L - Step);
}

// e^(iωn), its angle reduced exactly in extended precision first.
std::complex<double> Turned(long double Omega, std::size_t n) {
    const long double Angle =
        std::remainder(Omega * static_cast<long double>(n), 2 * std::numbers::pi_v<long double>);
    return std::polar(1.0, static_cast<double>(Angle));
}

}  // namespace

TDriftedToneReader::TDriftedToneReader(const std::vector<std::size_t>& Bins, std::size_t Length,
                                       double ClockPpm)
    : FLength(Length) {
    const long double Ratio = 1 / (1 + static_cast<long double>(ClockPpm) * 1e-6L);
    for (const std::size_t Bin : Bins)
        FOmega.push_back(2 * std::numbers::pi_v<long double> * static_cast<long double>(Bin) * Ratio /
                         static_cast<long double>(Length));
    const std::size_t K = FOmega.size();
    // Products of cos(a·n) and sin(b·n) summed over the block, from the
    // sums of the difference and sum frequencies.
    TDenseMatrix Normal(2 * K, std::vector<long double>(2 * K, 0));
    for (std::size_t i = 0; i < K; ++i)
        for (std::size_t j = 0; j < K; ++j) {
            const std::complex<long double> Minus = GeometricSum(FOmega[i] - FOmega[j], Length);
            const std::complex<long double> Plus = GeometricSum(FOmega[i] + FOmega[j], Length);
            Normal[i][j] = (Minus.real() + Plus.real()) / 2;          // cos·cos
            Normal[K + i][K + j] = (Minus.real() - Plus.real()) / 2;  // sin·sin
            Normal[i][K + j] = (Plus.imag() - Minus.imag()) / 2;      // cos(a)·sin(b)
            Normal[K + j][i] = Normal[i][K + j];
        }
    if (!DenseInverse(Normal, FInverse)) FInverse.clear();
    for (const long double Omega : FOmega) {
        FStepRe.push_back(static_cast<double>(std::cos(Omega)));
        FStepIm.push_back(static_cast<double>(std::sin(Omega)));
    }
    FTurn.resize(Length / 2 + 1);
    for (std::size_t k = 0; k < FTurn.size(); ++k)
        FTurn[k] =
            std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(Length));
}

std::vector<std::complex<long double>> TDriftedToneReader::Read(const TDataVector& Block) const {
    std::vector<std::complex<long double>> Tones;
    if (Block.size() != FLength || FInverse.empty()) return Tones;
    const std::size_t K = FOmega.size();
    std::vector<double> Samples(FLength);
    ToDoubleSamples(Block.data(), Samples.data(), FLength);
    // Every tone's phasor turned sample by sample, all tones side by side so
    // that the turn vectorises; in double, which rounds a block's sums some
    // 1e-14 off against a noise of 1e-6, and renewed exactly every
    // RenewalSamples so that rounding does not pile up.
    std::vector<double> Re(K), Im(K), Cos(K, 0), Sin(K, 0);
    for (std::size_t First = 0; First < FLength; First += RenewalSamples) {
        for (std::size_t i = 0; i < K; ++i) {
            const std::complex<double> Phasor = Turned(FOmega[i], First);
            Re[i] = Phasor.real();
            Im[i] = Phasor.imag();
        }
        const std::size_t Last = std::min(FLength, First + RenewalSamples);
        for (std::size_t n = First; n < Last; ++n) {
            const double x = Samples[n];
            for (std::size_t i = 0; i < K; ++i) {
                Cos[i] += x * Re[i];
                Sin[i] += x * Im[i];
                const double NextRe = Re[i] * FStepRe[i] - Im[i] * FStepIm[i];
                Im[i] = Re[i] * FStepIm[i] + Im[i] * FStepRe[i];
                Re[i] = NextRe;
            }
        }
    }
    for (std::size_t i = 0; i < K; ++i) {
        long double A = 0, B = 0;
        for (std::size_t j = 0; j < K; ++j) {
            A += FInverse[i][j] * Cos[j] + FInverse[i][K + j] * Sin[j];
            B += FInverse[K + i][j] * Cos[j] + FInverse[K + i][K + j] * Sin[j];
        }
        // a·cos(ωn) + b·sin(ωn) = Re((a − ib)·e^(iωn)).
        Tones.emplace_back(A, -B);
    }
    return Tones;
}

TToneLeakage::TToneLeakage(const TDriftedToneReader& Reader) : FBins(Reader.FLength / 2 + 1) {
    // x_n = Re(C·e^(iωn)) = (C·e^(iωn) + C̄·e^(−iωn))/2, so bin k reads
    // C·G_k + C̄·H_k with G_k = S(ω − 2πk/N)/N, H_k = S(−ω − 2πk/N)/N and S
    // the geometric sum. Its numerator 1 − e^(±iωN) is the same for every
    // bin, and its denominator 1 − e^(±iω)·e^(−2πik/N) takes the bin's turn
    // from one table. In double: the leakage is taken out of spectra whose
    // noise lies some 1e-6 below the tones.
    const auto N = static_cast<double>(Reader.FLength);
    const auto Sum = [N](std::complex<double> Numerator, std::complex<double> Step) {
        const std::complex<double> Denominator = 1.0 - Step;
        const double Size = std::norm(Denominator);
        return Size < 1e-30 ? std::complex<double>(1, 0) : Numerator * std::conj(Denominator) / (Size * N);
    };
    for (std::size_t i = 0; i < Reader.Tones(); ++i) {
        TKernel& Kernel = FKernels.emplace_back();
        for (auto* Part : {&Kernel.ReOfRe, &Kernel.ReOfIm, &Kernel.ImOfRe, &Kernel.ImOfIm})
            Part->resize(FBins);
        const std::complex<double> Up(Reader.FStepRe[i], Reader.FStepIm[i]);
        const std::complex<double> UpWhole = 1.0 - Turned(Reader.FOmega[i], Reader.FLength);
        for (std::size_t k = 0; k < FBins; ++k) {
            const std::complex<double> G = Sum(UpWhole, Up * Reader.FTurn[k]);
            const std::complex<double> H = Sum(std::conj(UpWhole), std::conj(Up) * Reader.FTurn[k]);
            Kernel.ReOfRe[k] = G.real() + H.real();
            Kernel.ReOfIm[k] = H.imag() - G.imag();
            Kernel.ImOfRe[k] = G.imag() + H.imag();
            Kernel.ImOfIm[k] = G.real() - H.real();
        }
    }
}

std::vector<std::complex<long double>> TToneLeakage::Spectrum(
    const std::vector<std::complex<long double>>& Tones) const {
    // Real and imaginary parts apart, so that the sum over the bins vectorises.
    std::vector<double> Re(FBins, 0), Im(FBins, 0);
    for (std::size_t i = 0; i < Tones.size() && i < FKernels.size(); ++i) {
        const TKernel& K = FKernels[i];
        const auto Cr = static_cast<double>(Tones[i].real()), Ci = static_cast<double>(Tones[i].imag());
        for (std::size_t k = 0; k < FBins; ++k) {
            Re[k] += Cr * K.ReOfRe[k] + Ci * K.ReOfIm[k];
            Im[k] += Cr * K.ImOfRe[k] + Ci * K.ImOfIm[k];
        }
    }
    std::vector<std::complex<long double>> Bins(FBins);
    for (std::size_t k = 0; k < FBins; ++k) Bins[k] = {Re[k], Im[k]};
    return Bins;
}
