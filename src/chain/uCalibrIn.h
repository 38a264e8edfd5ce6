// The block processor of the input chain: per channel and attenuation step an
// offset and a gain, applied to every measurement block and measured by the
// calibration blocks.
//
// Step s of a channel means an input volume of 2^-s; its default gain 2^s
// cancels that nominally. A channel whose Step does not index an entry (after
// the table was cut below it, or SetStep beyond the table) is left uncorrected
// by Process and unmeasured by the calibration blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "uCommon.h"
#include "uDataTypes.h"

struct TCalibrEntry {
    long double Offset = 0;  // subtracted from every sample
    long double Gain = 1;    // applied after the offset is removed
};

struct TChannelCalibr {
    std::int32_t Step = 0;              // index into Entries
    std::vector<TCalibrEntry> Entries;  // one per attenuation step, step 0 first
};

class TCalibrIn : public TSignalProcessing {
  public:
    TCalibrIn();

    // A larger count copies the last channel into the new ones (or gives the
    // initial table when there was none).
    void SetChannelCount(std::int32_t Count);
    std::int32_t ChannelCount() const;
    // Resizes every channel's table; new step j gets offset 0 and gain 2^j; a
    // Step at or beyond Count moves to Count - 1 (-1 for an empty table).
    void SetStepCount(std::int32_t Count);
    // The entries of channel 0; 0 without a channel.
    std::int32_t StepCount() const;
    // Channel outside 0 .. ChannelCount - 1: SetStep does nothing, GetStep
    // returns -1. Step is stored without a range test.
    void SetStep(std::int32_t Channel, std::int32_t Step);
    std::int32_t GetStep(std::int32_t Channel) const;
    // The table of one channel (valid index required).
    const TChannelCalibr& GetChannel(std::int32_t Channel) const;
    // The offsets and gains of a kept calibration: every channel's entries
    // replaced by those of Tables, the current steps left as they are (moved
    // into a table that an amplitude calibration had cut short). False,
    // changing nothing, when Tables does not have this chain's count of
    // channels, or its channels differ in length, or are longer than this
    // chain's table (a calibration of another input or mixer layout).
    bool RestoreEntries(const std::vector<TChannelCalibr>& Tables);

    // Measurement: corrects each channel in place with its step's offset and
    // gain, then runs the registered processors.
    std::int32_t Process(TDataMatrix& Data) override;
    // Offset calibration of one block: each channel's mean becomes the offset
    // of its current step. Returns 1 (the capture ends).
    std::int32_t ProcessOffset(TDataMatrix& Data);
    // Amplitude calibration of one block: the gains of the current steps make
    // every channel read the amplitude of RefChannel. Centres the block in
    // place. Returns 1 (the capture ends).
    std::int32_t ProcessAmplitude(TDataMatrix& Data);
    // The same over as many blocks as the step needs: returns 0 while it
    // listens, and sets the gains from the blocks' mean amplitudes (returning
    // 1) once every channel's is known to AmplitudeTarget from the blocks'
    // scatter (MinAmplitudeBlocks at least), after MaxAmplitudeBlocks, or at once
    // from a block in which a channel has no signal.
    std::int32_t ProcessAmplitudeUntilKnown(TDataMatrix& Data);
    // Forgets the blocks of a step ProcessAmplitudeUntilKnown has not ended.
    void ClearAmplitudeBlocks();

    // The relative uncertainty of a step's amplitude that ends it: a third
    // of a one-block reading's.
    static constexpr long double AmplitudeTarget = 5e-6L;
    // A scatter of three degrees of freedom: one of two blocks is too often
    // small by chance.
    static constexpr std::int32_t MinAmplitudeBlocks = 4;
    std::int32_t MaxAmplitudeBlocks = 1;
    std::int32_t RefChannel = 0;
    // Receives every calibration block as captured; its result is ignored.
    TProcessorCallback OnCalibrData;

  private:
    // One channel's block amplitudes of the step under way.
    struct TAmplitudeSums {
        long double Sum = 0;
        long double SumOfSquares = 0;
    };

    std::vector<TChannelCalibr> FChannels;
    std::vector<TAmplitudeSums> FAmplitudeBlocks;
    std::int32_t FAmplitudeBlockCount = 0;

    bool ReferenceMissing(std::size_t Common);
    // Each common channel's amplitude at its current step (0 without an
    // entry, or without signal), the block centred in place.
    std::vector<long double> BlockAmplitudes(TDataMatrix& Data, std::size_t Common);
    // The gains of the current steps from the channels' amplitudes. Returns 1.
    std::int32_t ApplyAmplitudes(const std::vector<long double>& Amplitudes);
    std::int32_t FinishAmplitudeBlocks(const std::vector<long double>& Amplitudes);

    // The entry at the channel's current step, or nullptr when there is none.
    TCalibrEntry* CurrentEntry(std::size_t Channel);
    std::size_t CommonChannels(const TDataMatrix& Data) const;
};
