#include <cmath>

#include "uCommands.h"
#include "uMeasurementSignal.h"
#include "uWavFile.h"

int RunStimulus(std::uint32_t Rate, const std::string& Path, double Seconds) {
    constexpr std::uint16_t Channels = 2;
    const TDataMatrix Table = MeasurementTable(Rate, Channels);
    const auto Frames = static_cast<std::size_t>(std::llround(Seconds * Rate));
    const std::vector<std::int16_t> Played = PlayedFrames16(Table, Frames);
    std::string Error;
    if (!WriteWav16(Path, Rate, Channels, Played.data(), Frames, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    return ExitDone;
}
