#include "uClockCorrection.h"

#include <numbers>

namespace {

// Σ_{n<N} e^(iθn) in closed form.
std::complex<long double> GeometricSum(long double Theta, std::size_t N) {
    const std::complex<long double> Step = std::polar(1.0L, Theta);
    if (std::abs(1.0L - Step) < 1e-15L) return static_cast<long double>(N);
    return (1.0L - std::polar(1.0L, Theta * static_cast<long double>(N))) / (1.0L - Step);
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
}

std::vector<std::complex<long double>> TDriftedToneReader::Read(const TDataVector& Block) const {
    std::vector<std::complex<long double>> Tones;
    if (Block.size() != FLength || FInverse.empty()) return Tones;
    const std::size_t K = FOmega.size();
    std::vector<long double> Projection(2 * K, 0);
    for (std::size_t i = 0; i < K; ++i) {
        // The tone's phasor turned sample by sample, renewed exactly every
        // 1024 samples so that rounding does not pile up.
        const std::complex<long double> Step = std::polar(1.0L, FOmega[i]);
        std::complex<long double> Phasor = 1;
        for (std::size_t n = 0; n < FLength; ++n) {
            if (n % 1024 == 0) Phasor = std::polar(1.0L, FOmega[i] * static_cast<long double>(n));
            Projection[i] += Block[n] * Phasor.real();
            Projection[K + i] += Block[n] * Phasor.imag();
            Phasor *= Step;
        }
    }
    for (std::size_t i = 0; i < K; ++i) {
        long double Cos = 0, Sin = 0;
        for (std::size_t j = 0; j < 2 * K; ++j) {
            Cos += FInverse[i][j] * Projection[j];
            Sin += FInverse[K + i][j] * Projection[j];
        }
        // a·cos(ωn) + b·sin(ωn) = Re((a − ib)·e^(iωn)).
        Tones.emplace_back(Cos, -Sin);
    }
    return Tones;
}

std::vector<std::complex<long double>> TDriftedToneReader::Spectrum(
    const std::vector<std::complex<long double>>& Tones) const {
    // x_n = Re(C·e^(iωn)) = (C·e^(iωn) + C̄·e^(−iωn))/2, so bin k reads
    // (C·S(ω − 2πk/N) + C̄·S(−ω − 2πk/N))/N with S the geometric sum. Its
    // numerator 1 − e^(i(±ω − 2πk/N)N) = 1 − e^(±iωN) is the same for every
    // bin, and its denominator 1 − e^(±iω)·e^(−2πik/N) takes the bin's turn
    // from one table: no sine or cosine per bin and tone.
    const auto N = static_cast<long double>(FLength);
    std::vector<std::complex<long double>> Turn(FLength / 2 + 1);
    for (std::size_t k = 0; k < Turn.size(); ++k)
        Turn[k] = std::polar(1.0L, -2 * std::numbers::pi_v<long double> * static_cast<long double>(k) / N);
    std::vector<std::complex<long double>> Bins(Turn.size(), 0);
    const auto Sum = [this](std::complex<long double> Numerator, std::complex<long double> Step) {
        const std::complex<long double> Denominator = 1.0L - Step;
        const long double Size = std::norm(Denominator);
        return Size < 1e-30L ? static_cast<long double>(FLength) : Numerator * std::conj(Denominator) / Size;
    };
    for (std::size_t i = 0; i < Tones.size() && i < FOmega.size(); ++i) {
        const std::complex<long double> Up = std::polar(1.0L, FOmega[i]);
        const std::complex<long double> Down = std::conj(Up);
        const std::complex<long double> UpWhole = 1.0L - std::polar(1.0L, FOmega[i] * N);
        const std::complex<long double> DownWhole = std::conj(UpWhole);
        for (std::size_t k = 0; k < Bins.size(); ++k)
            Bins[k] += (Tones[i] * Sum(UpWhole, Up * Turn[k]) +
                        std::conj(Tones[i]) * Sum(DownWhole, Down * Turn[k])) /
                       N;
    }
    return Bins;
}

long double TDriftedToneReader::TurnPerBlock(std::size_t Index) const {
    return FOmega[Index] * static_cast<long double>(FLength);
}
