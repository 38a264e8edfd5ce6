/*
 * Corrects captured blocks with an offset and a gain per channel, and measures those two numbers
 * from calibration blocks. Correction and measurement both find their entry through CurrentEntry,
 * so a channel whose step has no entry is passed over by either. Offsets are block means; for
 * gains, BlockAmplitudes reads the amplitudes and ApplyAmplitudes turns them into factors, from
 * one block or from means gathered in FAmplitudeBlocks. The channels' tables are kept equally
 * long, which lets StepCount look at channel 0 alone.
 */
#include "uCalibrIn.h"

#include <algorithm>
#include <cmath>

namespace {

// Steps 0 to 4, with initial gains 1, 2, 4, 8 and 16.
constexpr std::int32_t InitialStepCount = 5;

TCalibrEntry InitialEntry(std::int32_t Step) { return {0, std::ldexp(1.0L, Step)}; }

// Needs at least one sample: an empty vector would divide 0 by 0 and give a result that is not a
// number, so both callers test for it.
long double Mean(const TDataVector& Samples) {
    long double Sum = 0;
    for (long double x : Samples) Sum += x;
    return Sum / static_cast<long double>(Samples.size());
}

}  // namespace

TCalibrIn::TCalibrIn() {
    SetChannelCount(2);
    RefChannel = 0;
}

// A negative count is taken as 0. Fewer channels simply drop the last ones, and growing from none
// gives every channel a fresh table at step 0.
void TCalibrIn::SetChannelCount(std::int32_t Count) {
    const std::size_t Old = FChannels.size();
    const std::size_t New = static_cast<std::size_t>(std::max(Count, 0));
    FChannels.resize(New);
    if (Old >= New) return;
    if (Old == 0) {
        for (TChannelCalibr& Channel : FChannels) {
            Channel.Step = 0;
            Channel.Entries.clear();
            for (std::int32_t j = 0; j < InitialStepCount; ++j) Channel.Entries.push_back(InitialEntry(j));
        }
        return;
    }
    // The source lies just before the filled range, so the fill cannot overwrite it. The copy
    // takes the current Step along with the entries.
    std::fill(FChannels.begin() + static_cast<std::ptrdiff_t>(Old), FChannels.end(), FChannels[Old - 1]);
}

std::int32_t TCalibrIn::ChannelCount() const { return static_cast<std::int32_t>(FChannels.size()); }

void TCalibrIn::SetStepCount(std::int32_t Count) {
    if (FChannels.empty()) return;
    Count = std::max(Count, 0);
    const std::int32_t Old = StepCount();
    if (Count == Old) return;
    for (TChannelCalibr& Channel : FChannels) {
        Channel.Entries.resize(static_cast<std::size_t>(Count));
        // Cutting 5 entries to 2 moves a step of 3 to 1. Growing leaves Step alone, so the -1 of
        // an emptied table stays until SetStep changes it.
        if (Count <= Channel.Step) Channel.Step = Count - 1;
        for (std::int32_t j = Old; j < Count; ++j)
            Channel.Entries[static_cast<std::size_t>(j)] = InitialEntry(j);
    }
}

std::int32_t TCalibrIn::StepCount() const {
    return FChannels.empty() ? 0 : static_cast<std::int32_t>(FChannels[0].Entries.size());
}

void TCalibrIn::SetStep(std::int32_t Channel, std::int32_t Step) {
    if (Channel >= 0 && Channel < ChannelCount()) FChannels[static_cast<std::size_t>(Channel)].Step = Step;
}

std::int32_t TCalibrIn::GetStep(std::int32_t Channel) const {
    if (Channel < 0 || Channel >= ChannelCount()) return -1;
    return FChannels[static_cast<std::size_t>(Channel)].Step;
}

// A negative index turns into a huge unsigned one, so at() throws std::out_of_range for it as for
// one past the end.
const TChannelCalibr& TCalibrIn::GetChannel(std::int32_t Channel) const {
    return FChannels.at(static_cast<std::size_t>(Channel));
}

// The pointer leads into the channel's vector and must not be kept across a change of the step
// count, which may move or remove the entry.
TCalibrEntry* TCalibrIn::CurrentEntry(std::size_t Channel) {
    TChannelCalibr& Calibr = FChannels[Channel];
    if (Calibr.Step < 0 || static_cast<std::size_t>(Calibr.Step) >= Calibr.Entries.size()) return nullptr;
    return &Calibr.Entries[static_cast<std::size_t>(Calibr.Step)];
}

// A block may hold more or fewer channels than the table; those without a counterpart are left
// alone.
std::size_t TCalibrIn::CommonChannels(const TDataMatrix& Data) const {
    return std::min(FChannels.size(), Data.size());
}

bool TCalibrIn::RestoreEntries(const std::vector<TChannelCalibr>& Tables) {
    if (Tables.size() != FChannels.size() || Tables.empty()) return false;
    const std::size_t Steps = Tables[0].Entries.size();
    for (const TChannelCalibr& Table : Tables)
        if (Table.Entries.size() != Steps) return false;
    if (Steps == 0 || Steps > static_cast<std::size_t>(StepCount())) return false;
    // Goes through SetStepCount because that also pulls a Step beyond the kept table back to its
    // last entry: with 3 kept entries, step 4 becomes 2. The loop below replaces entries only.
    SetStepCount(static_cast<std::int32_t>(Steps));
    for (std::size_t c = 0; c < Tables.size(); ++c) FChannels[c].Entries = Tables[c].Entries;
    return true;
}

std::int32_t TCalibrIn::Process(TDataMatrix& Data) {
    const std::size_t Common = CommonChannels(Data);
    for (std::size_t c = 0; c < Common; ++c) {
        const TCalibrEntry* Entry = CurrentEntry(c);
        if (Entry == nullptr) continue;
        // The offset is in units of the raw samples, so it must go before the gain: with offset 3
        // and gain 2, a sample of 10 becomes 14.
        for (long double& x : Data[c]) x = (x - Entry->Offset) * Entry->Gain;
    }
    return TSignalProcessing::Process(Data);
}

std::int32_t TCalibrIn::ProcessOffset(TDataMatrix& Data) {
    if (OnCalibrData) OnCalibrData(Data);
    const std::size_t Common = CommonChannels(Data);
    for (std::size_t c = 0; c < Common; ++c) {
        TCalibrEntry* Entry = CurrentEntry(c);
        // An empty block has no mean to store.
        if (Entry != nullptr && !Data[c].empty()) Entry->Offset = Mean(Data[c]);
    }
    return 1;
}

std::int32_t TCalibrIn::ProcessAmplitude(TDataMatrix& Data) {
    if (OnCalibrData) OnCalibrData(Data);
    const std::size_t Common = CommonChannels(Data);
    if (ReferenceMissing(Common)) return 1;
    return ApplyAmplitudes(BlockAmplitudes(Data, Common));
}

// Adds each block's amplitudes to running sums and ends the step on one of three conditions: a
// silent channel, a small enough scatter, or the block limit.
std::int32_t TCalibrIn::ProcessAmplitudeUntilKnown(TDataMatrix& Data) {
    if (OnCalibrData) OnCalibrData(Data);
    const std::size_t Common = CommonChannels(Data);
    if (ReferenceMissing(Common)) {
        ClearAmplitudeBlocks();
        return 1;
    }
    const std::vector<long double> Block = BlockAmplitudes(Data, Common);
    FAmplitudeBlocks.resize(Common);
    ++FAmplitudeBlockCount;
    bool Known = FAmplitudeBlockCount >= MaxAmplitudeBlocks;
    bool Silent = false;
    for (std::size_t c = 0; c < Common; ++c) {
        FAmplitudeBlocks[c].Sum += Block[c];
        FAmplitudeBlocks[c].SumOfSquares += Block[c] * Block[c];
        // Written as a negation so that an amplitude that is not a number counts as silent too.
        Silent = Silent || (CurrentEntry(c) != nullptr && !(Block[c] > 0));
    }
    if (!Known && !Silent && FAmplitudeBlockCount >= MinAmplitudeBlocks) {
        const auto N = static_cast<long double>(FAmplitudeBlockCount);
        Known = true;
        for (std::size_t c = 0; c < Common; ++c) {
            if (CurrentEntry(c) == nullptr) continue;
            const TAmplitudeSums& Sums = FAmplitudeBlocks[c];
            const long double Mean = Sums.Sum / N;
            // Sample variance from the two sums, held at 0 in case rounding takes the difference
            // below it. Amplitudes 1, 2, 3, 2 give mean 2, mean square 4.5 and (4.5 - 4) * 4 / 3 =
            // 0.67. N - 1 cannot be 0 here, since MinAmplitudeBlocks is 4.
            const long double Scatter = std::max(0.0L, Sums.SumOfSquares / N - Mean * Mean) * N / (N - 1);
            // The mean's variance against the target, relative to the mean.
            Known = Known && Scatter / N <= AmplitudeTarget * AmplitudeTarget * Mean * Mean;
        }
    }
    // A channel without signal ends the step as a single block would.
    if (Silent) return FinishAmplitudeBlocks(Block);
    if (!Known) return 0;
    std::vector<long double> Means(Common);
    for (std::size_t c = 0; c < Common; ++c)
        Means[c] = FAmplitudeBlocks[c].Sum / static_cast<long double>(FAmplitudeBlockCount);
    return FinishAmplitudeBlocks(Means);
}

void TCalibrIn::ClearAmplitudeBlocks() {
    FAmplitudeBlocks.clear();
    FAmplitudeBlockCount = 0;
}

std::int32_t TCalibrIn::FinishAmplitudeBlocks(const std::vector<long double>& Amplitudes) {
    // Cleared before the gains are set, so the next step starts from zero sums. The amplitudes
    // passed in are the caller's own vector and survive this.
    ClearAmplitudeBlocks();
    return ApplyAmplitudes(Amplitudes);
}

bool TCalibrIn::ReferenceMissing(std::size_t Common) {
    // Without an entry for the reference there is nothing to refer the
    // other gains to, so the block measures nothing.
    const bool RefIsCommon = RefChannel >= 0 && static_cast<std::size_t>(RefChannel) < Common;
    // A reference the block does not contain does not count as missing: ApplyAmplitudes then never
    // meets it, its F stays 1 and each gain becomes 1 / A.
    return RefIsCommon && CurrentEntry(static_cast<std::size_t>(RefChannel)) == nullptr;
}

std::vector<long double> TCalibrIn::BlockAmplitudes(TDataMatrix& Data, std::size_t Common) {
    std::vector<long double> Amplitudes(Common, 0);
    for (std::size_t c = 0; c < Common; ++c) {
        if (CurrentEntry(c) == nullptr) continue;
        TDataVector& Samples = Data[c];
        if (!Samples.empty()) {
            const long double Centre = Mean(Samples);
            for (long double& x : Samples) x -= Centre;
        }
        long double P = 0, N = 0;
        std::uint32_t p = 0, q = 0;
        for (long double x : Samples) {
            if (x > 0) {
                P += x;
                ++p;
            } else {
                N += x;
                ++q;
            }
        }
        // Mean of the positive samples minus mean of the others, zeros included. Samples 5, 1, 1,
        // 5 are centred to 2, -2, -2, 2 and give 2 - (-2) = 4; a constant block has no positive
        // sample and gives 0.
        Amplitudes[c] = (p != 0 && q != 0) ? P / p - N / q : 0;
    }
    return Amplitudes;
}

std::int32_t TCalibrIn::ApplyAmplitudes(const std::vector<long double>& Amplitudes) {
    // F becomes the reference's amplitude after its own gain. It is multiplied in by a second pass
    // because the reference may come after other channels. Reference amplitude 0.5 at gain 2 gives
    // F = 1; a channel reading 0.25 gets 1 / 0.25 = 4, times 1, and so reads 1 as well.
    long double F = 1;
    for (std::size_t c = 0; c < Amplitudes.size(); ++c) {
        TCalibrEntry* Entry = CurrentEntry(c);
        if (Entry == nullptr) continue;
        const long double A = Amplitudes[c];
        const bool IsRef = static_cast<std::int32_t>(c) == RefChannel;
        if (A > 0) {
            if (IsRef)
                F = A * Entry->Gain;
            else
                Entry->Gain = 1 / A;
            continue;
        }
        // No signal (also a result that is not a number).
        if (IsRef) {
            if (OnMessage) OnMessage("No signal on amplitude calibration.", false);
        } else {
            // The silent step and those above it are dropped: silence at step 3 leaves steps 0 to
            // 2 in every channel, and silence at step 0 empties the tables.
            SetStepCount(FChannels[c].Step);
        }
        return 1;
    }
    for (std::size_t c = 0; c < Amplitudes.size(); ++c) {
        if (static_cast<std::int32_t>(c) == RefChannel) continue;
        if (TCalibrEntry* Entry = CurrentEntry(c)) Entry->Gain *= F;
    }
    return 1;
}
