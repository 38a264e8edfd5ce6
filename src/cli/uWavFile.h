// Two-channel PCM recordings through libsndfile, read and written as the
// sound devices see them: samples in full-scale units, 16-bit values
// converted exactly as the capture device converts them.
#pragma once

#include <cstdint>
#include <string>

#include "uDataTypes.h"

struct TRecording {
    std::uint32_t Sampling = 0;  // frames per second
    TDataMatrix Channels;        // two vectors of equal length
};

// Reads a 2-channel PCM file (8, 16, 24 or 32 bits, any container libsndfile
// knows). On failure returns false with a sentence in Error.
bool ReadRecording(const std::string& Path, TRecording& Recording, std::string& Error);

// Writes interleaved 16-bit frames as a WAV file. On failure returns false
// with a sentence in Error.
bool WriteWav16(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
                const std::int16_t* Frames, std::size_t FrameCount, std::string& Error);
