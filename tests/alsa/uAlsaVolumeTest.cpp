// The value laws between the meter's linear volume and an element's raw
// steps, and the memory that makes a volume read back what was written.
#include <gtest/gtest.h>

#include <cmath>

#include "uAlsaControlValues.h"
#include "uAlsaVolume.h"

using namespace platform::alsa;

namespace {

// A card-like fader: 32 steps of 1.5 dB from -46.5 dB, the bottom one muted.
TVolumeScale CardFader() {
    TVolumeScale Scale{TVolumeLaw::Decibel, 0, 31, {}};
    for (long Raw = 0; Raw <= 31; ++Raw) Scale.Db.push_back(Raw == 0 ? MutedDb : -4650 + 150 * Raw);
    return Scale;
}

const TVolumeScale ServerVolume{TVolumeLaw::Cubic, 0, 65536, {}};
const TVolumeScale PlainFader{TVolumeLaw::Linear, 0, 100, {}};

}  // namespace

TEST(AlsaVolumeLaw, MapsLevelsOntoRawSteps) {
    struct TCase {
        const char* Law;
        const TVolumeScale& Scale;
        std::uint32_t Level;
        long Raw;
    };
    const TVolumeScale Card = CardFader();
    const TCase Cases[] = {
        {"cubic top", ServerVolume, 65535, 65536},
        {"cubic half amplitude", ServerVolume, 32768, 52016},  // 65536 * 0.5^(1/3)
        {"cubic quarter", ServerVolume, 16384, 41285},
        {"cubic silence", ServerVolume, 0, 0},
        {"dB top", Card, 65535, 31},
        {"dB half amplitude is -6 dB, four steps down", Card, 32768, 27},
        {"dB quarter is -12 dB", Card, 16384, 23},
        {"dB far below the range keeps the lowest step that sounds", Card, 1, 1},
        {"dB silence mutes", Card, 0, 0},
        {"linear half", PlainFader, 32768, 50},
    };
    for (const TCase& Case : Cases) EXPECT_EQ(RawOfLevel(Case.Scale, Case.Level), Case.Raw) << Case.Law;
}

TEST(AlsaVolumeLaw, ReadsRawStepsAsLinearAmplitudes) {
    const TVolumeScale Card = CardFader();
    EXPECT_EQ(LevelOfRaw(Card, 31), 65535u);
    EXPECT_EQ(LevelOfRaw(Card, 0), 0u);
    EXPECT_NEAR(LevelOfRaw(Card, 27) / 65535.0, std::pow(10.0, -6.0 / 20), 1e-4);
    EXPECT_NEAR(LevelOfRaw(ServerVolume, 52016) / 65535.0, 0.5, 1e-4);
    EXPECT_EQ(LevelOfRaw(PlainFader, 50), 32768u);
    // Every raw step maps to a level that maps back to that step.
    for (long Raw = 1; Raw <= 31; ++Raw) EXPECT_EQ(RawOfLevel(Card, LevelOfRaw(Card, Raw)), Raw) << Raw;
}

TEST(AlsaLevelMemory, ReadsBackWhatWasWrittenWhileTheStepHolds) {
    const TVolumeScale Card = CardFader();
    TLevelMemory Memory;
    const long Raw = Memory.Raw(0, Card, 40000);
    EXPECT_EQ(Memory.Level(0, Card, Raw), 40000u);                         // not the step's own level
    EXPECT_EQ(Memory.Level(0, Card, Raw - 1), LevelOfRaw(Card, Raw - 1));  // somebody moved it
}

TEST(AlsaLevelMemory, GivesASavedLevelBackAsTheStepItWasReadFrom) {
    // Near -96 dB two steps read as the same rounded level, and the law alone
    // would write that level as the lower one.
    const TVolumeScale Deep{TVolumeLaw::Decibel, 0, 2, {-9600, -9525, 0}};
    TLevelMemory Memory;
    const std::uint32_t Saved = Memory.Level(0, Deep, 1);
    ASSERT_EQ(Saved, LevelOfRaw(Deep, 0));
    ASSERT_EQ(RawOfLevel(Deep, Saved), 0);
    Memory.Raw(0, Deep, 65535);
    EXPECT_EQ(Memory.Raw(0, Deep, Saved), 1);
}
