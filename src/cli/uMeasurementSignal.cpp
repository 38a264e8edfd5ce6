/*
 * Builds the multi-tone stimulus table and renders it as the 16-bit samples a playback of it would
 * deliver. Both go through the shared MultiSin and FillBuffer.
 */
#include "uMeasurementSignal.h"

#include "uCommon.h"
#include "uRunControl.h"
#include "uStimulus.h"

TDataMatrix MeasurementTable(std::uint32_t Sampling, std::uint16_t Channels) {
    TDataMatrix Table;
    std::int32_t Length = 0;
    const TLogSource Log;
    MultiSin({false, Channels, Sampling, Table, Length, Log, [] {}}, TRunControl::MultiSinMaxTone,
             TRunControl::MultiSinToneStep, TRunControl::MultiSinBaseLength);
    return Table;
}

// Table needs at least one channel and a non-empty first row, whose size is taken as the period.
std::vector<std::int16_t> PlayedFrames16(const TDataMatrix& Table, std::size_t Frames) {
    const std::size_t Channels = Table.size();
    const std::size_t Length = Table.front().size();
    // One period filled as the playback buffer is filled, then repeated.
    std::vector<std::int16_t> Period(Channels * Length);
    platform::WAVEHDR Header{};
    Header.lpData = reinterpret_cast<char*>(Period.data());
    Header.dwBufferLength = static_cast<platform::DWORD>(Period.size() * sizeof(std::int16_t));
    FillBuffer(Header, Table, static_cast<std::int32_t>(Length), static_cast<std::uint16_t>(Channels), 16,
               TLogSource());
    std::vector<std::int16_t> Played(Channels * Frames);
    // Period holds whole frames, so wrapping keeps the channels in step: with 2 channels and 3
    // samples each, Played[7] is Period[1].
    for (std::size_t i = 0; i < Played.size(); ++i) Played[i] = Period[i % Period.size()];
    return Played;
}
