/*
 * Turns a calibration's tables into short texts and a list of gains. One walk over the channels
 * picks each channel's entry at its current step and hands it to a callback, from which the offset
 * line, the gain line and the gain list are built. The sentence on the right input works from that
 * list alone, so it needs no table. A null calibration gives "none" or an empty list.
 */
#include "uCalibrationSummary.h"

#include <cmath>

#include "uCalibrIn.h"
#include "uGeneralFormat.h"

namespace {

constexpr int Digits = 5;

constexpr int RatioDigits = 4;

// Each channel's number and its table entry at its current step.
template <typename TVisit>
void ForEachCurrentEntry(const TCalibrIn* Calibration, TVisit Visit) {
    if (Calibration == nullptr) return;
    for (std::int32_t c = 0; c < Calibration->ChannelCount(); ++c) {
        const TChannelCalibr& Channel = Calibration->GetChannel(c);
        // A step outside the table skips its channel instead of reading past the entries; the
        // channels after it keep their own number.
        if (Channel.Step < 0 || Channel.Step >= static_cast<std::int32_t>(Channel.Entries.size())) continue;
        Visit(c, Channel.Step, Channel.Entries[static_cast<std::size_t>(Channel.Step)]);
    }
}

// One entry per channel at its current step, written by Value.
template <typename TValue>
std::string PerChannel(const TCalibrIn* Calibration, TValue Value) {
    std::string Line;
    ForEachCurrentEntry(Calibration, [&](std::int32_t c, std::int32_t, const TCalibrEntry& Entry) {
        if (!Line.empty()) Line += ", ";
        Line += "channel " + std::to_string(c + 1) + " " + FloatToGeneral(Value(Entry), Digits);
    });
    return Line.empty() ? "none" : Line;
}

}  // namespace

std::string OffsetSummary(const TCalibrIn* Calibration) {
    return PerChannel(Calibration, [](const TCalibrEntry& Entry) { return Entry.Offset; });
}

std::string GainSummary(const TCalibrIn* Calibration) {
    return PerChannel(Calibration, [](const TCalibrEntry& Entry) { return Entry.Gain; });
}

std::vector<TInputGain> InputGains(const TCalibrIn* Calibration) {
    std::vector<TInputGain> Gains;
    ForEachCurrentEntry(Calibration, [&](std::int32_t, std::int32_t Step, const TCalibrEntry& Entry) {
        Gains.push_back({Step, Entry.Gain});
    });
    return Gains;
}

std::string RightInputGainText(const std::vector<TInputGain>& Gains) {
    // Written as a negated comparison so that a NaN gain is turned away too, along with the zero
    // that would spoil the division below.
    if (Gains.size() < 2 || !(Gains[0].Gain > 0)) return {};
    const TInputGain& Left = Gains[0];
    const TInputGain& Right = Gains[1];
    const std::string Steps = Left.Step == Right.Step ? "at input step " + std::to_string(Left.Step)
                                                      : "at input steps " + std::to_string(Left.Step) +
                                                            " and " + std::to_string(Right.Step);
    // Step s nominally attenuates by 2^-s, which its default gain 2^s undoes:
    // the ratio is of what the gains correct beyond that.
    const long double Ratio = std::ldexp(Right.Gain, -Right.Step) / std::ldexp(Left.Gain, -Left.Step);
    // A left gain of 1 at step 0 and a right gain of 16.5 at step 4 give (16.5 / 16) / (1 / 1) =
    // 1.03125.
    return "Gain of the right input: " + FloatToGeneral(Ratio, RatioDigits) + " " + Steps;
}
