/*
 * Renders one stimulus period to 16-bit samples through the playback's own FillBuffer, so a
 * written file holds what the device plays. The table needs at least one channel.
 */
#include "uMeasurementSignal.h"

#include "uCommon.h"
#include "uStimulus.h"

std::vector<std::int16_t> PlayedPeriod16(const TDataMatrix& Table) {
    const std::size_t Channels = Table.size();
    const std::size_t Length = Table.front().size();
    // Filled as the playback buffer is filled.
    std::vector<std::int16_t> Period(Channels * Length);
    platform::WAVEHDR Header{};
    Header.lpData = reinterpret_cast<char*>(Period.data());
    // The length is in bytes: 2 channels of 4 samples take 16.
    Header.dwBufferLength = static_cast<platform::DWORD>(Period.size() * sizeof(std::int16_t));
    FillBuffer(Header, Table, static_cast<std::int32_t>(Length), static_cast<std::uint16_t>(Channels), 16,
               TLogSource());
    return Period;
}
