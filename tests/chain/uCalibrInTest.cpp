/*
 * Feeds TCalibrIn small hand-made sample blocks and checks the gain and offset table it keeps per
 * channel and step. The current step picks the entry: offset calibration stores the block's mean
 * there, amplitude calibration stores a gain relative to RefChannel, and Process applies (sample -
 * offset) * gain before running the processors. A silent channel or a smaller step count shortens
 * the table, so much of the checking concerns steps that no longer exist. The fixture supplies a
 * calibrator whose messages and calibration callbacks are recorded. Inputs are mostly binary
 * fractions where results are compared exactly, and tolerances appear where decimals or divisions
 * round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "uCalibrIn.h"

namespace {

// A square wave of amplitude A (P/p - N/q = A) around Level.
TDataVector Square(long double A, long double Level = 0, std::size_t Length = 64) {
    TDataVector Samples(Length);
    // Four samples high, then four low, so the default 64 samples hold 8 whole periods and the
    // mean is Level itself. A Length that is not a multiple of 8 would shift the mean and with it
    // the centred amplitude.
    for (std::size_t i = 0; i < Length; ++i) Samples[i] = Level + ((i / 4) % 2 == 0 ? A / 2 : -A / 2);
    return Samples;
}

long double GainAt(const TCalibrIn& Calibr, int Channel, int Step) {
    return Calibr.GetChannel(Channel).Entries.at(Step).Gain;
}

long double OffsetAt(const TCalibrIn& Calibr, int Channel, int Step) {
    return Calibr.GetChannel(Channel).Entries.at(Step).Offset;
}

// The handlers capture this, so Log and Plotted belong to the same object as Calibr and are fresh
// for each test.
struct Fixture : ::testing::Test {
    TCalibrIn Calibr;
    std::vector<std::pair<std::string, bool>> Log;
    int Plotted = 0;

    Fixture() {
        Calibr.OnMessage = [this](const std::string& Text, bool Ok) { Log.emplace_back(Text, Ok); };
        Calibr.OnCalibrData = [this](TDataMatrix&) {
            ++Plotted;
            // Calibration is expected to return 1 while this handler returns 7, which shows that
            // the handler's result does not become the calibration's.
            return 7;  // ignored
        };
    }
};

using CalibrIn = Fixture;

TEST_F(CalibrIn, StartsWithTwoChannelsOfFiveNominalSteps) {
    ASSERT_EQ(Calibr.ChannelCount(), 2);
    ASSERT_EQ(Calibr.StepCount(), 5);
    EXPECT_EQ(Calibr.RefChannel, 0);
    // A channel outside the table is refused, not indexed.
    Calibr.SetStep(2, 1);
    Calibr.SetStep(-1, 1);
    EXPECT_EQ(Calibr.GetStep(2), -1);
    EXPECT_EQ(Calibr.GetStep(-1), -1);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(Calibr.GetStep(c), 0);
        for (int s = 0; s < 5; ++s) {
            // Nominal gains are 1, 2, 4, 8, 16. Powers of two are exact in floating point, so
            // equality is a fair test.
            EXPECT_EQ(GainAt(Calibr, c, s), std::ldexp(1.0L, s));
            EXPECT_EQ(OffsetAt(Calibr, c, s), 0.0L);
        }
    }
}

TEST_F(CalibrIn, StepCountKeepsEntriesAndPullsStepsIntoTheTable) {
    Calibr.SetStep(0, 4);
    Calibr.SetStep(1, 3);
    TDataMatrix Quiet{{0.25L}, {0.5L}};
    // Puts offsets into channel 0's entry 4 and channel 1's entry 3, both of which the cut to
    // three steps removes.
    Calibr.ProcessOffset(Quiet);
    Calibr.SetStepCount(3);
    EXPECT_EQ(Calibr.StepCount(), 3);
    // The current steps 4 and 3 no longer exist, so both are pulled down to the last remaining
    // step, 2.
    EXPECT_EQ(Calibr.GetStep(0), 2);
    EXPECT_EQ(Calibr.GetStep(1), 2);
    Calibr.SetStep(0, 1);
    Calibr.SetStepCount(6);
    EXPECT_EQ(Calibr.GetStep(0), 1);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 6; ++s) {
            // Entries 3 to 5 are rebuilt with nominal values when the table grows again. The
            // offsets 0.25 and 0.5 written before the cut must not come back.
            EXPECT_EQ(GainAt(Calibr, c, s), std::ldexp(1.0L, s));
            EXPECT_EQ(OffsetAt(Calibr, c, s), 0.0L);
        }
    // A negative count acts as zero, and with no steps left the current step reads -1.
    Calibr.SetStepCount(-4);
    EXPECT_EQ(Calibr.StepCount(), 0);
    EXPECT_EQ(Calibr.GetStep(0), -1);
    EXPECT_EQ(Calibr.GetStep(1), -1);
}

TEST_F(CalibrIn, NewChannelsCopyTheLastOne) {
    Calibr.SetStep(1, 3);
    TDataMatrix Quiet{{0.25L}, {0.5L}};
    Calibr.ProcessOffset(Quiet);
    Calibr.SetChannelCount(3);
    ASSERT_EQ(Calibr.ChannelCount(), 3);
    // Channel 2 takes over channel 1's current step as well as its entries, including the measured
    // offset 0.5.
    EXPECT_EQ(Calibr.GetStep(2), 3);
    EXPECT_EQ(OffsetAt(Calibr, 2, 3), 0.5L);
    EXPECT_EQ(GainAt(Calibr, 2, 4), 16.0L);
    Calibr.SetChannelCount(0);
    EXPECT_EQ(Calibr.StepCount(), 0);
    // With no channel left to copy, the new one starts from the default table of five steps at
    // step 0.
    Calibr.SetChannelCount(1);
    EXPECT_EQ(Calibr.StepCount(), 5);
    EXPECT_EQ(Calibr.GetStep(0), 0);
}

TEST_F(CalibrIn, ProcessCorrectsWithTheCurrentStepThenRunsTheProcessors) {
    TDataMatrix Offsets{{0.25L, 0.25L}, {-0.125L, -0.125L}};
    Calibr.SetStep(1, 2);
    Calibr.ProcessOffset(Offsets);
    TDataMatrix Block{{0.5L, 0.25L}, {0.375L, -0.125L}, {9}};
    EXPECT_EQ(Calibr.Process(Block), 0);  // no processor: the capture goes on
    // Channel 0 uses offset 0.25 and gain 1: 0.5 becomes 0.25. Channel 1 at step 2 uses offset
    // -0.125 and gain 4: (0.375 + 0.125) * 4 = 2. The third row has no channel in the table and
    // passes unchanged.
    EXPECT_EQ(Block, (TDataMatrix{{0.25L, 0}, {2, 0}, {9}}));

    TDataMatrix Seen;
    Calibr.AddProcessor([&](TDataMatrix& Data) {
        Seen = Data;
        return 0;
    });
    Calibr.AddProcessor([](TDataMatrix&) { return 2; });
    TDataMatrix Single{{0.5L}};
    // The first processor's 0 lets the second run, and the second's 2 comes back to the caller as
    // the result of Process.
    EXPECT_EQ(Calibr.Process(Single), 2);
    EXPECT_EQ(Seen, (TDataMatrix{{0.25L}}));
}

TEST_F(CalibrIn, OffsetWritesOnlyTheCurrentStepAndLeavesTheBlock) {
    Calibr.SetStep(0, 1);
    Calibr.SetStep(1, 3);
    TDataMatrix Block{{0.1L, 0.2L, 0.3L, 0.4L}, {-0.5L, 0.25L, 0, 0}};
    const TDataMatrix Captured = Block;
    EXPECT_EQ(Calibr.ProcessOffset(Block), 1);
    EXPECT_EQ(Block, Captured);
    EXPECT_EQ(Plotted, 1);
    // Neighbouring doubles around 0.25 lie further apart than 1e-18, so the stored mean has to
    // round to exactly 0.25.
    EXPECT_NEAR(static_cast<double>(OffsetAt(Calibr, 0, 1)), 0.25, 1e-18);
    // (-0.5 + 0.25 + 0 + 0) / 4 = -0.0625, exact in binary.
    EXPECT_EQ(OffsetAt(Calibr, 1, 3), -0.0625L);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(GainAt(Calibr, c, s), std::ldexp(1.0L, s));
            if (s != Calibr.GetStep(c)) {
                EXPECT_EQ(OffsetAt(Calibr, c, s), 0.0L);
            }
        }
    // A block of one channel calibrates channel 0 only.
    TDataMatrix Mono{{0.5L}};
    Calibr.ProcessOffset(Mono);
    // The new mean replaces the earlier 0.25; offsets are not accumulated.
    EXPECT_EQ(OffsetAt(Calibr, 0, 1), 0.5L);
    EXPECT_EQ(OffsetAt(Calibr, 1, 3), -0.0625L);
}

TEST_F(CalibrIn, AmplitudeGainsReferToTheReferenceChannel) {
    // The stored offsets play no part: each channel is centred on its own mean.
    TDataMatrix Offsets{{0.3L}, {0.3L}};
    Calibr.SetStep(1, 3);
    Calibr.ProcessOffset(Offsets);
    TDataMatrix Block{Square(0.5L, 0.1L), Square(0.125L, -0.2L)};
    EXPECT_EQ(Calibr.ProcessAmplitude(Block), 1);
    EXPECT_EQ(Plotted, 2);
    // The gain is the reference's gain times the reference's amplitude over the channel's own: 1 *
    // 0.5 / 0.125 = 4. The nominal value at step 3 is 8, so the entry must have been rewritten.
    EXPECT_NEAR(static_cast<double>(GainAt(Calibr, 1, 3)), 4, 1e-15);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(GainAt(Calibr, 0, s), std::ldexp(1.0L, s));
    for (int s = 0; s < 3; ++s) EXPECT_EQ(GainAt(Calibr, 1, s), std::ldexp(1.0L, s));
    // The block is left centred.
    EXPECT_NEAR(static_cast<double>(Block[1][0]), 0.0625, 1e-15);
    EXPECT_TRUE(Log.empty());

    // Second phase: channel 1 at step 0 is the reference, with the gain it
    // has; channel 0's gain at step 2 takes it over.
    Calibr.RefChannel = 1;
    Calibr.SetStep(0, 2);
    Calibr.SetStep(1, 0);
    TDataMatrix Second{Square(0.2L), Square(0.4L)};
    Calibr.ProcessAmplitude(Second);
    // The result 2 replaces the nominal 4 at this step.
    EXPECT_NEAR(static_cast<double>(GainAt(Calibr, 0, 2)), 1 * 0.4 / 0.2, 1e-15);
    EXPECT_EQ(GainAt(Calibr, 1, 0), 1.0L);
}

// The precise reading's amplitude step: blocks until the gain is known.
TEST_F(CalibrIn, AmplitudeUntilKnownListensAsLongAsTheScatterNeeds) {
    struct TCase {
        const char* Name;
        std::vector<long double> Amplitudes;  // channel 1's, block by block
        int Blocks;                           // the block that ends the step
        long double Gain;                     // channel 1's gain at step 0; 0: the table is cut
    };
    const long double A = 0.25L;
    const long double d = A * 1e-7L;  // far inside the target
    const long double D = A * 1e-4L;  // far outside it
    // The steady case offers five blocks but ends after four, below the limit of six: agreement
    // alone does not end the step earlier. The scattered case never settles and ends at the limit.
    // Its deviations cancel over six blocks, leaving a mean of A and a gain of 0.5 / 0.25 = 2.
    const TCase Cases[] = {
        {"steady: the fewest blocks", {A + d, A - d, A + d, A - d, A}, 4, 0.5L / A},
        {"scattered: the most blocks, their mean", {A + D, A - D, A + D, A - D, A + D, A - D}, 6, 0.5L / A},
        {"silent: at once, the table cut below the step", {A, 0}, 2, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case needs its own table and block history, since a silent case cuts the table. No
        // handlers are set here, so calibration has to work without them.
        TCalibrIn Fresh;
        Fresh.MaxAmplitudeBlocks = 6;
        int Blocks = 0;
        for (const long double Amplitude : Case.Amplitudes) {
            TDataMatrix Block{Square(0.5L), Square(Amplitude)};
            ++Blocks;
            if (Fresh.ProcessAmplitudeUntilKnown(Block) == 1) break;
        }
        EXPECT_EQ(Blocks, Case.Blocks);
        if (Case.Gain == 0) {
            EXPECT_EQ(Fresh.StepCount(), 0);
            continue;
        }
        // The amplitudes are averaged before dividing. Averaging one gain per block instead would
        // land about 2e-8 too high in the scattered case, far outside this tolerance.
        EXPECT_NEAR(static_cast<double>(GainAt(Fresh, 1, 0)), static_cast<double>(Case.Gain), 1e-12);
    }
    // A step left unfinished is forgotten: the next one starts afresh.
    Calibr.MaxAmplitudeBlocks = 2;
    TDataMatrix Early{Square(0.5L), Square(0.1L)};
    EXPECT_EQ(Calibr.ProcessAmplitudeUntilKnown(Early), 0);
    // If the 0.1 block still counted, the first late block would already be the second of two and
    // end the step with a wrong mean.
    Calibr.ClearAmplitudeBlocks();
    for (int Block = 0; Block < 2; ++Block) {
        TDataMatrix Late{Square(0.5L), Square(0.25L)};
        EXPECT_EQ(Calibr.ProcessAmplitudeUntilKnown(Late), Block == 1 ? 1 : 0);
    }
    EXPECT_NEAR(static_cast<double>(GainAt(Calibr, 1, 0)), 2, 1e-15);
}

TEST_F(CalibrIn, SilentReferenceIsReportedAndGivesNoFactor) {
    Calibr.RefChannel = 1;
    Calibr.SetStep(0, 2);
    TDataMatrix Block{Square(0.25L), TDataVector(64, 0.3L)};
    EXPECT_EQ(Calibr.ProcessAmplitude(Block), 1);
    EXPECT_EQ(Log,
              (std::vector<std::pair<std::string, bool>>{{"No signal on amplitude calibration.", false}}));
    EXPECT_EQ(GainAt(Calibr, 0, 2), 4.0L);  // 1/A, without the reference's factor
    // A silent reference leaves the table at full length, unlike a silent channel that is being
    // calibrated.
    EXPECT_EQ(Calibr.StepCount(), 5);
}

TEST_F(CalibrIn, SilentChannelCutsTheTableBelowItsStep) {
    Calibr.SetStep(1, 2);
    Calibr.SetStep(0, 3);
    Calibr.RefChannel = 0;
    TDataMatrix Block{Square(0.5L), TDataVector(64, 0)};
    EXPECT_EQ(Calibr.ProcessAmplitude(Block), 1);
    EXPECT_TRUE(Log.empty());
    // Channel 1 is silent at step 2, so steps 0 and 1 remain. Both channels share that length,
    // which also pulls channel 0 from step 3 down to 1.
    EXPECT_EQ(Calibr.StepCount(), 2);
    EXPECT_EQ(Calibr.GetStep(0), 1);
    EXPECT_EQ(Calibr.GetStep(1), 1);
    EXPECT_EQ(GainAt(Calibr, 1, 1), 2.0L);
}

TEST_F(CalibrIn, TableCutToZeroStepsIsNeverIndexed) {
    TDataMatrix Silent{Square(0.5L), TDataVector(64, 0.1L)};
    Calibr.ProcessAmplitude(Silent);
    // Silence at step 0 leaves no step at all. The checks below depend on this state, hence
    // ASSERT.
    ASSERT_EQ(Calibr.StepCount(), 0);
    ASSERT_EQ(Calibr.GetStep(0), -1);
    ASSERT_EQ(Calibr.GetStep(1), -1);

    // Measurement: uncorrected, processors still run.
    int Ran = 0;
    Calibr.AddProcessor([&](TDataMatrix&) { return ++Ran, 0; });
    TDataMatrix Block{{0.5L}, {-0.5L}};
    EXPECT_EQ(Calibr.Process(Block), 0);
    EXPECT_EQ(Block, (TDataMatrix{{0.5L}, {-0.5L}}));
    EXPECT_EQ(Ran, 1);

    // The schedule goes on with steps the table no longer holds: nothing is
    // measured, every block still ends its capture.
    Calibr.RefChannel = 1;
    Calibr.SetStep(1, 0);
    Calibr.SetStep(0, 1);
    TDataMatrix Next{Square(0.5L), Square(0.25L)};
    // Returning 1 although nothing was measured matters to the caller, because that result is what
    // ends a capture.
    EXPECT_EQ(Calibr.ProcessAmplitude(Next), 1);
    EXPECT_EQ(Calibr.ProcessOffset(Next), 1);
    EXPECT_EQ(Calibr.StepCount(), 0);
    EXPECT_TRUE(Log.empty());
}

TEST_F(CalibrIn, StepBeyondTheTableLeavesOnlyThatChannelAlone) {
    // SetStep does not pull a step into the table the way SetStepCount does: were 7 turned into 4,
    // the offset would show up in entry 4 below.
    Calibr.SetStep(1, 7);
    TDataMatrix Offsets{{0.25L}, {0.25L}};
    Calibr.ProcessOffset(Offsets);
    EXPECT_EQ(OffsetAt(Calibr, 0, 0), 0.25L);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(OffsetAt(Calibr, 1, s), 0.0L);
    TDataMatrix Block{{0.5L}, {0.5L}};
    Calibr.Process(Block);
    EXPECT_EQ(Block, (TDataMatrix{{0.25L}, {0.5L}}));

    // As the reference it cannot anchor gains: the block measures nothing.
    Calibr.RefChannel = 1;
    Calibr.SetStep(0, 2);
    TDataMatrix Amplitude{Square(0.5L), Square(0.25L)};
    Calibr.ProcessAmplitude(Amplitude);
    EXPECT_EQ(GainAt(Calibr, 0, 2), 4.0L);
    // As a non-reference channel it is skipped, the others are calibrated.
    Calibr.RefChannel = 0;
    Calibr.ProcessAmplitude(Amplitude);
    EXPECT_NEAR(static_cast<double>(GainAt(Calibr, 0, 2)), 4, 1e-15);
    EXPECT_EQ(Calibr.StepCount(), 5);
}

// A card whose input channels have their own gain and offset at every
// attenuation step. After the amplitude schedule's nine blocks every step pair
// reads the same on both channels, in the units of channel 0 at step 0.
TEST_F(CalibrIn, AmplitudeScheduleEqualisesEveryStepPair) {
    const long double CardGain[2] = {0.93L, 1.11L};
    const long double CardOffset[2] = {0.01L, -0.02L};
    // Simulates the card at the current steps: each step halves the signal, and channel 1 drifts a
    // further 1% per step, so nominal gains alone could not match the channels. The steps must be
    // set before calling it.
    auto Capture = [&](const TDataVector& Input) {
        TDataMatrix Block(2);
        for (int c = 0; c < 2; ++c)
            for (long double x : Input)
                Block[c].push_back(CardGain[c] * x * std::ldexp(1.0L, -Calibr.GetStep(c)) *
                                       (1 + 0.01L * c * Calibr.GetStep(c)) +
                                   CardOffset[c]);
        return Block;
    };
    const TDataVector Trapezium = Square(0.8L);
    // Rows are step of channel 0, step of channel 1, reference. The order matters: the first row
    // gives channel 1 at step 0 the gain 0.93 / 1.11, and the last four rows use that entry as
    // their reference to calibrate channel 0.
    const int Schedule[][3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0},
                               {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}};
    for (const auto& [Step0, Step1, Ref] : Schedule) {
        Calibr.SetStep(0, Step0);
        Calibr.SetStep(1, Step1);
        Calibr.RefChannel = Ref;
        TDataMatrix Block = Capture(Trapezium);
        ASSERT_EQ(Calibr.ProcessAmplitude(Block), 1);
    }
    // Channel 0 at step 0 is never a target in the schedule, so it keeps gain 1 and fixes the unit
    // for the rest.
    EXPECT_EQ(GainAt(Calibr, 0, 0), 1.0L);
    for (int Step0 = 0; Step0 < 5; ++Step0) {
        for (int Step1 = 0; Step1 < 5; ++Step1) {
            Calibr.SetStep(0, Step0);
            Calibr.SetStep(1, Step1);
            const TDataVector Zero(Trapezium.size(), 0);
            TDataMatrix Offsets = Capture(Zero);
            // Offsets are stored per step and the amplitude schedule leaves them alone, so each
            // pair is measured with zero input before its block is corrected.
            Calibr.ProcessOffset(Offsets);
            TDataMatrix Block = Capture(Trapezium);
            Calibr.Process(Block);
            for (std::size_t i = 0; i < Trapezium.size(); ++i) {
                // Channel 0's own card gain stays in the result: the samples come out as 0.93 *
                // 0.4 = 0.372 in size, not 0.4.
                ASSERT_NEAR(static_cast<double>(Block[0][i]), static_cast<double>(CardGain[0] * Trapezium[i]),
                            1e-15)
                    << Step0 << "," << Step1;
                ASSERT_NEAR(static_cast<double>(Block[1][i]), static_cast<double>(Block[0][i]), 1e-15)
                    << Step0 << "," << Step1;
            }
        }
    }
}

}  // namespace
