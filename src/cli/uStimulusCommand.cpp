/*
 * Writes the measurement stimulus as a 16-bit stereo WAV file by looping one played period over
 * the requested time.
 */
#include <cmath>

#include "uCommands.h"
#include "uMeasurementSignal.h"
#include "uWavFile.h"

int RunStimulus(std::uint32_t Rate, const std::string& Path, double Seconds, TEstimatorMode Mode) {
    constexpr std::uint16_t Channels = 2;
    const std::vector<std::int16_t> Period = PlayedPeriod16(MeasurementTable(Rate, Channels, Mode));
    // Rounded to whole frames: 0.5 s at 48000 Hz gives 24000.
    const auto Frames = static_cast<std::uint64_t>(std::llround(Seconds * Rate));
    std::string Error;
    if (!WriteLoopedWav16(Path, Rate, Channels, Period, Frames, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    return ExitDone;
}
