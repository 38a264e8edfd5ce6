#include <algorithm>
#include <cmath>

#include "uCommands.h"
#include "uMeasurementSignal.h"
#include "uPreciseStimulus.h"
#include "uWavFile.h"

namespace {

// One period of the stimulus of Mode at Rate, on Channels channels. The
// precise stimulus plays at the peak of the octave table, so that the two
// drive the circuit alike.
TDataMatrix StimulusTable(std::uint32_t Rate, std::uint16_t Channels, TEstimatorMode Mode) {
    TDataMatrix Described = MeasurementTable(Rate, Channels);
    if (Mode == TEstimatorMode::Described) return Described;
    long double Peak = 0;
    for (const long double x : Described.front()) Peak = std::max(Peak, std::fabs(x));
    return TDataMatrix(Channels, PreciseStimulusTable(PlanPreciseStimulus(Rate), Peak));
}

}  // namespace

int RunStimulus(std::uint32_t Rate, const std::string& Path, double Seconds, TEstimatorMode Mode) {
    constexpr std::uint16_t Channels = 2;
    const std::vector<std::int16_t> Period = PlayedPeriod16(StimulusTable(Rate, Channels, Mode));
    const auto Frames = static_cast<std::uint64_t>(std::llround(Seconds * Rate));
    std::string Error;
    if (!WriteLoopedWav16(Path, Rate, Channels, Period, Frames, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    return ExitDone;
}
