// Recordings for the command-line tests: whole 16-bit files written and
// whole 2-channel files read back through the program's own file classes.
#pragma once

#include <cstdint>
#include <string>

#include "uDataTypes.h"
#include "uWavFile.h"

inline bool WriteWav16(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
                       const std::int16_t* Frames, std::size_t FrameCount, std::string& Error) {
    TWavWriter16 File;
    return File.Open(Path, Sampling, Channels, FrameCount, Error) && File.Write(Frames, FrameCount, Error) &&
           File.Finish(Error);
}

// The whole of a 2-channel recording.
inline bool ReadRecording(const std::string& Path, TDataMatrix& Channels, std::string& Error) {
    TWavBlockReader File;
    return File.Open(Path, Error) && File.Next(Channels, File.Frames(), Error);
}
