/*
 * Converts between the meter's level and an element's raw step, with a linear amplitude of 0 to 1
 * in between. Both directions clamp input that is out of range and keep no state. The Decibel
 * branches index Db by Raw - Min, so the table must hold Max - Min + 1 entries.
 */
#include "uAlsaVolume.h"

#include <algorithm>
#include <cmath>

namespace platform::alsa {

namespace {

std::uint32_t LevelOfAmplitude(long double Amplitude) {
    return static_cast<std::uint32_t>(std::llrint(std::clamp(Amplitude, 0.0L, 1.0L) * FullLevel));
}

long double AmplitudeOfLevel(std::uint32_t Level) {
    return static_cast<long double>(std::min(Level, FullLevel)) / FullLevel;
}

}  // namespace

std::uint32_t LevelOfRaw(const TVolumeScale& Scale, long Raw) {
    const long Span = Scale.Max - Scale.Min;
    // An element without a range has nothing to attenuate and reads as full.
    if (Span <= 0) return FullLevel;
    Raw = std::clamp(Raw, Scale.Min, Scale.Max);
    const long double Fraction = static_cast<long double>(Raw - Scale.Min) / Span;
    switch (Scale.Law) {
        case TVolumeLaw::Decibel: {
            const long Db = Scale.Db[Raw - Scale.Min];
            if (Db <= MutedDb) return 0;
            // Db is in hundredths, hence 2000 instead of 20: a step 600 below the top gives
            // 10^-0.3 = 0.501, level 32845.
            return LevelOfAmplitude(std::pow(10.0L, (Db - Scale.Db.back()) / 2000.0L));
        }
        case TVolumeLaw::Cubic:
            return LevelOfAmplitude(Fraction * Fraction * Fraction);
        case TVolumeLaw::Linear:
            break;
    }
    return LevelOfAmplitude(Fraction);
}

long RawOfLevel(const TVolumeScale& Scale, std::uint32_t Level) {
    const long Span = Scale.Max - Scale.Min;
    if (Span <= 0) return Scale.Max;
    const long double Amplitude = AmplitudeOfLevel(Level);
    switch (Scale.Law) {
        case TVolumeLaw::Decibel: {
            if (Level == 0) return Scale.Min;
            const long double Target = Scale.Db.back() + 2000.0L * std::log10(Amplitude);
            // The first step at or above the target, or the one below it when
            // that one is nearer.
            const auto Above = std::lower_bound(Scale.Db.begin(), Scale.Db.end(), Target,
                                                [](long Db, long double Value) { return Db < Value; });
            if (Above == Scale.Db.end()) return Scale.Max;
            long Index = Above - Scale.Db.begin();
            // For steps -1200, -600 and 0 and a target of -700, Above is -600; it is 100 away
            // against 500, so it stays. A tie also keeps the upper step. The muted step is
            // excluded so that a quiet but nonzero level is not rounded to silence.
            if (Index > 0 && Scale.Db[Index - 1] > MutedDb && Target - Scale.Db[Index - 1] < *Above - Target)
                --Index;
            return Scale.Min + Index;
        }
        case TVolumeLaw::Cubic:
            return Scale.Min + std::lrint(Span * std::cbrt(Amplitude));
        case TVolumeLaw::Linear:
            break;
    }
    return Scale.Min + std::lrint(Span * Amplitude);
}

}  // namespace platform::alsa
