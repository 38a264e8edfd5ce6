#include "uSimPeriodDft.h"

#include <cmath>
#include <numbers>

namespace platform::sim {
namespace {

using TValue = std::complex<long double>;

std::size_t SmallestFactor(std::size_t N) {
    for (std::size_t P = 2; P * P <= N; ++P)
        if (N % P == 0) return P;
    return N;
}

// Transforms the N / Step values In[0], In[Step], ... into Out[0 .. Count-1].
// Roots[j] = e^(-+2 pi i j / N) for the whole length N.
void Transform(const TValue* In, std::size_t Step, std::size_t Count, TValue* Out, const TSpectrum& Roots,
               TSpectrum& Scratch) {
    if (Count == 1) {
        Out[0] = In[0];
        return;
    }
    const std::size_t P = SmallestFactor(Count);
    const std::size_t M = Count / P;
    for (std::size_t R = 0; R < P; ++R) Transform(In + R * Step, Step * P, M, Out + R * M, Roots, Scratch);
    // Butterflies of radix P: X[k + q M] = sum_r W^(r (k + q M)) Sub_r[k].
    const std::size_t N = Roots.size();
    const std::size_t Unit = N / Count;
    Scratch.resize(P);
    for (std::size_t K = 0; K < M; ++K) {
        for (std::size_t Q = 0; Q < P; ++Q) {
            TValue Sum = 0;
            for (std::size_t R = 0; R < P; ++R) Sum += Roots[(R * (K + Q * M) * Unit) % N] * Out[R * M + K];
            Scratch[Q] = Sum;
        }
        for (std::size_t Q = 0; Q < P; ++Q) Out[K + Q * M] = Scratch[Q];
    }
}

}  // namespace

void Dft(TSpectrum& Data, bool Inverse) {
    const std::size_t N = Data.size();
    if (N < 2) return;
    TSpectrum Roots(N);
    const long double Sign = Inverse ? 1 : -1;
    for (std::size_t J = 0; J < N; ++J) {
        const long double Angle = Sign * 2 * std::numbers::pi_v<long double> * J / N;
        Roots[J] = {std::cos(Angle), std::sin(Angle)};
    }
    TSpectrum Result(N);
    TSpectrum Scratch;
    Transform(Data.data(), 1, N, Result.data(), Roots, Scratch);
    if (Inverse)
        for (auto& Value : Result) Value /= static_cast<long double>(N);
    Data = std::move(Result);
}

}  // namespace platform::sim
