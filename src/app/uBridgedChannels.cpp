/*
 * Measures two channels' offset and gain by feeding each recorded block through a TCalibrIn with a
 * single step, adding up what its tables then hold and dividing by the number of blocks. Once a
 * silent channel is noticed, later blocks are ignored, so the averages cover just the blocks
 * before it.
 */
#include "uBridgedChannels.h"

#include "uCalibrIn.h"

TBridgedChannels::TBridgedChannels() : FInput(std::make_unique<TCalibrIn>()) {
    FInput->SetChannelCount(2);
    FInput->SetStepCount(1);
    for (std::int32_t c = 0; c < 2; ++c) FInput->SetStep(c, 0);
    FInput->RefChannel = 0;
    // The amplitude stage says so when the reference channel has no signal.
    FInput->OnMessage = [this](const std::string&, bool Ok) {
        if (!Ok && !FSilent) FSilent = 0;
    };
}

TBridgedChannels::~TBridgedChannels() = default;

void TBridgedChannels::Add(const TDataMatrix& Block) {
    if (FSilent) return;
    TDataMatrix Samples = Block;
    FInput->ProcessOffset(Samples);
    FInput->ProcessAmplitude(Samples);
    // The message handler may have set FSilent during the calls above; such a block adds nothing
    // to the sums.
    if (FSilent) return;
    // A channel without signal beside the reference cuts the table.
    if (FInput->StepCount() == 0) {
        FSilent = 1;
        return;
    }
    for (std::int32_t c = 0; c < 2; ++c) {
        const TCalibrEntry& Entry = FInput->GetChannel(c).Entries.front();
        FOffsetSum[c] += Entry.Offset;
        FGainSum[c] += Entry.Gain;
    }
    ++FBlocks;
}

std::array<long double, 2> TBridgedChannels::Offset() const {
    if (FBlocks == 0) return {0, 0};
    const auto n = static_cast<long double>(FBlocks);
    return {FOffsetSum[0] / n, FOffsetSum[1] / n};
}

std::array<long double, 2> TBridgedChannels::Gain() const {
    if (FBlocks == 0) return {1, 1};
    const auto n = static_cast<long double>(FBlocks);
    return {FGainSum[0] / n, FGainSum[1] / n};
}
