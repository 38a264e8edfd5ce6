#include <algorithm>
#include <cmath>

#include "uCommands.h"
#include "uMeasurementSignal.h"
#include "uWavFile.h"

int RunStimulus(std::uint32_t Rate, const std::string& Path, double Seconds) {
    constexpr std::uint16_t Channels = 2;
    const std::vector<std::int16_t> Period = PlayedPeriod16(MeasurementTable(Rate, Channels));
    const std::size_t PeriodFrames = Period.size() / Channels;
    const auto Frames = static_cast<std::uint64_t>(std::llround(Seconds * Rate));
    // The period written again and again: memory does not grow with the length.
    TWavWriter16 File;
    std::string Error;
    bool Ok = File.Open(Path, Rate, Channels, Frames, Error);
    for (std::uint64_t Done = 0; Ok && Done < Frames;) {
        const auto Count = static_cast<std::size_t>(std::min<std::uint64_t>(PeriodFrames, Frames - Done));
        Ok = File.Write(Period.data(), Count, Error);
        Done += Count;
    }
    if (!Ok || !File.Finish(Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    return ExitDone;
}
