// The two test signals the playback device plays, and the fill of a playback
// buffer from the signal table.
//
// The table and its length belong to the device; the builders reach them, and
// the device's state, through a TStimulusTarget that the device makes for each
// call. A builder does nothing while the device plays; otherwise it replaces
// the table, sets BufferLength to the table length and then calls the device's
// Open hook. A failure is logged through the device's log ("Exception in
// MultiSin", "Exception in Trapezium.") and Open is not called; nothing throws.
#pragma once

#include <cstdint>
#include <functional>

#include "uCommon.h"
#include "uDataTypes.h"
#include "uMMSystem.h"

// What a table builder needs of the playback device. Made by the device at
// each builder call; Signal, BufferLength and Log refer to the device's own.
struct TStimulusTarget {
    bool Active;                 // the device plays: the builder does nothing
    std::uint16_t Channels;      // output channels of the current format
    std::uint32_t Sampling;      // samples per second of the current format
    TDataMatrix& Signal;         // the table, one vector per channel
    std::int32_t& BufferLength;  // frames per playback buffer
    const TLogSource& Log;       // failures go to Log.LogError
    std::function<void()> Open;  // called once the table is built
};

// The measurement stimulus: tones g = 0 .. MaxTone, tone g at
// 2^(g*ToneStep) / (BaseLength - 1) cycles per sample, scaled to a positive
// peak of 0.45. 2048 samples below 75000 Hz, 4096 up to 150000 Hz, 8192 above.
void MultiSin(const TStimulusTarget& Target, std::int32_t MaxTone, std::int32_t ToneStep,
              std::int32_t BaseLength);
// The measurement stimulus's length at Sampling: the block the estimator reads.
std::int32_t MultiSinLength(std::uint32_t Sampling);

// Any one-period table (the sweep) on every channel, one buffer a period;
// a table longer than a buffer can be ("Exception in LoopTable") or empty is
// refused.
void LoopTable(const TStimulusTarget& Target, const TDataVector& Table);

// The amplitude-calibration stimulus: a symmetric trapezium between -0.45 and
// +0.45 with slopes of Ramp and flat parts of Plateau seconds.
void Trapezium(const TStimulusTarget& Target, long double Ramp, long double Plateau);

// Writes BufferLength interleaved frames of Channels samples (Bits 16: 16-bit
// PCM, otherwise 8-bit) from the table into Header.lpData, channel 0 first.
// A value that does not fit the sample type, a table shorter than the buffer
// or a header too small for it stops the fill: "Error of copy data to header:
// Count=<BufferLength>, Index=<table index>" is logged and false returned.
bool FillBuffer(const platform::WAVEHDR& Header, const TDataMatrix& Signal, std::int32_t BufferLength,
                std::uint16_t Channels, std::uint16_t Bits, const TLogSource& Log);
