/*
 * Turns a calibration table into one line of text for each quantity. Both public functions pass
 * the table and a small accessor to the same template, which walks the channels and formats the
 * chosen field at each one's current step, so the two lines cover the same channels.
 */
#include "uCalibrationSummary.h"

#include "uCalibrIn.h"
#include "uGeneralFormat.h"

namespace {

constexpr int Digits = 5;

// One entry per channel at its current step, written by Value.
template <typename TValue>
std::string PerChannel(const TCalibrIn* Calibration, TValue Value) {
    std::string Line;
    if (Calibration == nullptr) return "none";
    for (std::int32_t c = 0; c < Calibration->ChannelCount(); ++c) {
        const TChannelCalibr& Channel = Calibration->GetChannel(c);
        // A step outside the table has no entry to read, so its channel is left out while the
        // others keep their own numbers.
        if (Channel.Step < 0 || Channel.Step >= static_cast<std::int32_t>(Channel.Entries.size())) continue;
        if (!Line.empty()) Line += ", ";
        Line += "channel " + std::to_string(c + 1) + " " +
                FloatToGeneral(Value(Channel.Entries[static_cast<std::size_t>(Channel.Step)]), Digits);
    }
    return Line.empty() ? "none" : Line;
}

}  // namespace

std::string OffsetSummary(const TCalibrIn* Calibration) {
    return PerChannel(Calibration, [](const TCalibrEntry& Entry) { return Entry.Offset; });
}

std::string GainSummary(const TCalibrIn* Calibration) {
    return PerChannel(Calibration, [](const TCalibrEntry& Entry) { return Entry.Gain; });
}
