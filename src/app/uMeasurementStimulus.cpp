/*
 * Chooses between the octave and the precise table. Block length and table both ask
 * PlaysPreciseTable, so the estimator's block stays equal to the period played.
 */
#include "uMeasurementStimulus.h"

#include <algorithm>
#include <cmath>

#include "uCommon.h"
#include "uPreciseStimulus.h"
#include "uRunControl.h"
#include "uStimulus.h"

bool PlaysPreciseTable(TEstimatorMode Mode, std::uint32_t Sampling) {
    return Mode == TEstimatorMode::Precise && IsPreciseRate(Sampling);
}

std::uint32_t MeasurementBlockLength(TEstimatorMode Mode, std::uint32_t Sampling) {
    if (PlaysPreciseTable(Mode, Sampling)) return Sampling / PreciseBinHz;
    return static_cast<std::uint32_t>(MultiSinLength(Sampling));
}

TDataMatrix MeasurementTable(std::uint32_t Sampling, std::uint16_t Channels, TEstimatorMode Mode) {
    TDataMatrix Octave;
    std::int32_t Length = 0;
    const TLogSource Log;
    MultiSin({false, Channels, Sampling, Octave, Length, Log, [] {}}, TRunControl::MultiSinMaxTone,
             TRunControl::MultiSinToneStep, TRunControl::MultiSinBaseLength);
    // The octave table is built in either case, since the precise one is scaled to its peak. The
    // peak is taken from the first channel, and each channel then gets the same precise samples.
    if (!PlaysPreciseTable(Mode, Sampling) || Octave.empty()) return Octave;
    long double Peak = 0;
    for (const long double x : Octave.front()) Peak = std::max(Peak, std::fabs(x));
    return TDataMatrix(Channels, PreciseStimulusTable(PlannedPreciseStimulus(Sampling), Peak));
}
