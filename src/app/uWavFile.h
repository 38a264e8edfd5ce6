// Two-channel recordings through libsndfile, read block by block as the
// sound devices see them: samples in full-scale units, 8- and 16-bit values
// converted exactly as the capture device converts them, other formats
// (24 and 32 bits, float, any container libsndfile knows) as libsndfile
// converts them. And 16-bit WAV files written as they are made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uAtomicFile.h"
#include "uDataTypes.h"

// The sampling rates a recording may have: those a measurement can use.
inline constexpr std::uint32_t MinRecordingRate = 11025;
inline constexpr std::uint32_t MaxRecordingRate = 192000;

// Reads a recording in consecutive blocks of a given length, in constant
// memory whatever the file's length.
class TWavBlockReader {
  public:
    TWavBlockReader();
    ~TWavBlockReader();
    TWavBlockReader(const TWavBlockReader&) = delete;
    TWavBlockReader& operator=(const TWavBlockReader&) = delete;

    // Opens Path. False, with a sentence naming the file in Error, when it
    // cannot be opened or read as audio, does not have 2 channels, or its
    // sampling rate is outside MinRecordingRate ... MaxRecordingRate.
    bool Open(const std::string& Path, std::string& Error);
    // The same for a recording that must be of Sampling Hz, the rate of
    // Other ("the sweep"): otherwise false with "PATH: recorded at 44100 Hz,
    // the sweep at 48000 Hz".
    bool Open(const std::string& Path, std::uint32_t Sampling, const std::string& Other, std::string& Error);

    std::uint32_t Sampling() const { return FSampling; }
    // The frames the file holds by its header.
    std::uint64_t Frames() const { return FFrames; }
    // The frames read so far (into whole blocks or not).
    std::uint64_t FramesRead() const { return FFramesRead; }

    // Fills Block (2 channels of Length samples; resized when it is not) with
    // the next Length frames. False at the end of the file, when fewer than
    // Length frames are left (they are read and counted, not returned), and
    // on a failure, which Error then names (it stays empty at the end).
    bool Next(TDataMatrix& Block, std::size_t Length, std::string& Error);

  private:
    struct TFile;
    std::unique_ptr<TFile> FFile;
    std::string FPath;
    std::uint32_t FSampling = 0;
    std::uint64_t FFrames = 0;
    std::uint64_t FFramesRead = 0;
    int FSubtype = 0;
    std::vector<std::int16_t> FShorts;
    std::vector<double> FDoubles;
};

// A 16-bit PCM WAV file of a number of frames given in advance, written as
// its frames come (see platform::TAtomicFileWriter: the file appears whole
// at Finish, or not at all).
class TWavWriter16 {
  public:
    // False with Error when the file cannot be created or the frames do not
    // fit a WAV file (4 GiB).
    bool Open(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
              std::uint64_t FrameCount, std::string& Error);
    // Interleaved frames; all of them together make FrameCount.
    bool Write(const std::int16_t* Frames, std::size_t Count, std::string& Error);
    // False with Error when fewer or more frames came than announced, or the
    // file cannot be put in place.
    bool Finish(std::string& Error);

  private:
    platform::TAtomicFileWriter FFile;
    std::string FPath;
    std::uint16_t FChannels = 0;
    std::uint64_t FFramesLeft = 0;  // announced and not yet written
};

// A WAV file of FrameCount 16-bit frames: Period (interleaved, Channels
// channels) written again and again from its first frame, in constant
// memory whatever the length. On failure returns false with a sentence in
// Error and leaves no file behind.
bool WriteLoopedWav16(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
                      const std::vector<std::int16_t>& Period, std::uint64_t FrameCount, std::string& Error);
