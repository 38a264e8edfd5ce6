#include <gtest/gtest.h>

#include <cmath>

#include "uClockCorrection.h"
#include "uDriftedStimulus.h"

using namespace drifted;

namespace {

// The measuring circuit's divider, V/U = R/(R + Z), for 4.7 ohm + 1 mH +
// 100 uF in series with 10 ohm: a resonance at 503 Hz and a division of 14
// at the band's top, worked out here from the parts.
TZ Divider(long double Hz) {
    const long double W = 2 * Pi * Hz;
    const TZ Z = TZ(4.7L, W * 1e-3L - 1 / (W * 100e-6L));
    return 10.0L / (10.0L + Z);
}

// The largest relative error of the per-tone V/U against the divider.
long double WorstError(const TPrecisePlan& P, const std::vector<TZ>& U, const std::vector<TZ>& V) {
    long double Worst = 0;
    for (std::size_t i = 0; i < P.Bins.size(); ++i) {
        const TZ Truth = Divider(P.Frequency(i));
        Worst = std::max(Worst, std::abs(V[i] / U[i] - Truth) / std::abs(Truth));
    }
    return Worst;
}

}  // namespace

TEST(ClockCorrection, DriftedTonesReadTheDividerWithinTwoHundredthsOfAPercent) {
    const TPrecisePlan P = PlanPreciseStimulus(48000);
    const long double Amplitude = 0.9L / (P.CrestFactor * std::sqrt(P.Bins.size() / 2.0L));
    for (const double Ppm : {-500.0, -150.0, -50.0, 50.0, 150.0, 500.0}) {
        const TDriftedToneReader Reader(P.Bins, P.Length, Ppm);
        // The first block and one well into the capture, where the drift
        // has moved the table by many samples.
        for (const std::size_t Block : {0u, 40u}) {
            std::vector<long double> U = Capture(P, Amplitude, Ppm, Block * P.Length, P.Length);
            std::vector<long double> V = Capture(P, Amplitude, Ppm, Block * P.Length, P.Length, Divider);
            Quantise(U);
            Quantise(V);
            const std::vector<TZ> Ut = Reader.Read(U), Vt = Reader.Read(V);
            ASSERT_EQ(Ut.size(), P.Bins.size());
            EXPECT_LT(WorstError(P, Ut, Vt), 2e-4L) << Ppm << " ppm, block " << Block;
            // The amplitude is that of the tone itself.
            EXPECT_NEAR(static_cast<double>(std::abs(Ut[0])), static_cast<double>(Amplitude), 1e-4);
            if (std::fabs(Ppm) >= 150) {
                // Read on their bins the same tones miss the divider by more.
                const std::vector<TZ> Us = Spectrum(U), Vs = Spectrum(V);
                std::vector<TZ> Ub, Vb;
                for (const std::size_t k : P.Bins) {
                    Ub.push_back(Us[k]);
                    Vb.push_back(Vs[k]);
                }
                EXPECT_GT(WorstError(P, Ub, Vb), 2e-4L) << Ppm << " ppm";
            }
        }
    }
    // A block of another length is not read.
    EXPECT_TRUE(TDriftedToneReader(P.Bins, P.Length, 100).Read(TDataVector(P.Length - 1)).empty());
}
