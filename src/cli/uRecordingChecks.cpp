/*
 * Judges a recording by clipping and by signal-to-noise ratio, per channel. Add sums power and
 * period-to-period differences and keeps just the latest period; Warnings turns the sums into
 * averages and sentences without changing them, so it can be called at any point.
 */
#include "uRecordingChecks.h"

#include <cmath>
#include <cstdio>
#include <numeric>

void TRecordingChecks::Add(const TDataMatrix& Period) {
    for (std::size_t c = 0; c < 2; ++c) {
        const TDataVector& Samples = Period[c];
        // Returning here also keeps the mean below from dividing by zero.
        if (Samples.empty()) return;
        const long double Mean =
            std::accumulate(Samples.begin(), Samples.end(), 0.0L) / static_cast<long double>(Samples.size());
        long double Power = 0, Noise = 0;
        for (std::size_t i = 0; i < Samples.size(); ++i) {
            if (std::fabs(Samples[i]) >= FullScale) ++FClipped[c];
            Power += (Samples[i] - Mean) * (Samples[i] - Mean);
            // The difference of two periods carries the noise of both, twice the power of one,
            // hence the half.
            if (!FLast.empty()) Noise += (Samples[i] - FLast[c][i]) * (Samples[i] - FLast[c][i]) / 2;
        }
        FPower[c] += Power;
        if (!FLast.empty()) FNoise[c] += Noise;
    }
    ++FPeriods;
    // Replaced only after both channels have been compared with the period before.
    FLast = Period;
}

std::vector<std::string> TRecordingChecks::Warnings(bool Swap) const {
    static const char* const Names[2] = {"the left channel", "the right channel"};
    static const char* const Roles[2] = {"the driven end of Zx", "the junction of Zx and R"};
    std::vector<std::string> Result;
    for (std::size_t c = 0; c < 2; ++c) {
        // With Swap the left channel takes the junction's role and the right one the driven end's.
        const std::string Channel = std::string(Names[c]) + " (" + Roles[Swap ? 1 - c : c] + ")";
        if (FClipped[c] > 0)
            Result.push_back(std::to_string(FClipped[c]) + " sample" + (FClipped[c] == 1 ? "" : "s") +
                             " of " + Channel +
                             " at full scale: the input clipped, the readings are wrong; record "
                             "at a lower level");
        // The noise's power per period, from the differences of the periods
        // after the first; the signal's is the rest of the power.
        if (FPeriods < 2) continue;
        // N periods give N - 1 differences.
        const long double Noise = FNoise[c] / static_cast<long double>(FPeriods - 1);
        const long double Signal = FPower[c] / static_cast<long double>(FPeriods) - Noise;
        // Multiplying avoids a division by zero noise. Signal 50 to noise 1 falls short of 100 and
        // is reported as 17.0 dB.
        if (Signal >= MinSignalToNoise * Noise) continue;
        char Ratio[64] = "not above the noise";
        if (Signal > 0)
            std::snprintf(Ratio, sizeof Ratio, "only %.1f dB above the noise",
                          static_cast<double>(10 * std::log10(Signal / Noise)));
        Result.push_back("the signal on " + Channel + " is " + Ratio +
                         " (a reading needs 20 dB): the readings are not to be trusted");
    }
    return Result;
}
