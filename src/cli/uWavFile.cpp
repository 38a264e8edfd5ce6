/*
 * Reads two-channel PCM files into separate channel vectors and writes interleaved 16-bit frames
 * as WAV, both through libsndfile. Reading takes one of two paths by sample width, so that narrow
 * samples go through the device's own converters. TFile closes the handle on every return, and
 * failures come back as false with the path and a reason in Error.
 */
#include "uWavFile.h"

#include <sndfile.h>

#include <memory>
#include <vector>

#include "uCommon.h"

namespace {

// unique_ptr calls this only for a non-null handle, so a failed open never reaches sf_close.
struct TCloseFile {
    void operator()(SNDFILE* File) const { sf_close(File); }
};
using TFile = std::unique_ptr<SNDFILE, TCloseFile>;

bool IsPcm(int Format) {
    // The mask drops the container and byte-order bits, leaving the sample coding. Float and
    // compressed codings fall to the default.
    switch (Format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            return true;
        default:
            return false;
    }
}

// 8- and 16-bit data arrive as 16-bit values (8-bit ones shifted up), which
// the device's own sample readers turn into full-scale units.
long double FromShort(int Subtype, std::int16_t Value) {
    if (Subtype == SF_FORMAT_PCM_16) return ReadSample16(&Value);
    // Undoes the shift and restores the unsigned byte: 18432 >> 8 is 72, plus 128 gives 200.
    // Signed and unsigned files both arrive centred on zero, so one formula serves both.
    const auto Byte = static_cast<std::uint8_t>((Value >> 8) + 128);
    return ReadSample8(&Byte);
}

}  // namespace

bool ReadRecording(const std::string& Path, TRecording& Recording, std::string& Error) {
    SF_INFO Info{};
    TFile File(sf_open(Path.c_str(), SFM_READ, &Info));
    if (!File) {
        // There is no handle after a failed open, so the library is asked for its last general
        // error.
        Error = Path + ": cannot read: " + sf_strerror(nullptr);
        return false;
    }
    // This has to precede the reads: they store one value per channel per frame, and the buffers
    // hold exactly two.
    if (Info.channels != 2 || !IsPcm(Info.format)) {
        Error = Path + ": not a 2-channel PCM recording";
        return false;
    }
    const auto Frames = static_cast<std::size_t>(Info.frames);
    Recording.Sampling = static_cast<std::uint32_t>(Info.samplerate);
    Recording.Channels.assign(2, TDataVector(Frames));
    const int Subtype = Info.format & SF_FORMAT_SUBMASK;
    const bool Narrow =
        Subtype == SF_FORMAT_PCM_16 || Subtype == SF_FORMAT_PCM_S8 || Subtype == SF_FORMAT_PCM_U8;
    std::size_t Read = 0;
    if (Narrow) {
        std::vector<std::int16_t> Data(2 * Frames);
        Read = static_cast<std::size_t>(sf_readf_short(File.get(), Data.data(), Info.frames));
        for (std::size_t i = 0; i < Read; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                Recording.Channels[c][i] = FromShort(Subtype, Data[2 * i + c]);
    } else {
        // libsndfile scales integer samples to ±1 by default when reading doubles, and a double
        // holds 24- and 32-bit values exactly.
        std::vector<double> Data(2 * Frames);
        Read = static_cast<std::size_t>(sf_readf_double(File.get(), Data.data(), Info.frames));
        for (std::size_t i = 0; i < Read; ++i)
            for (std::size_t c = 0; c < 2; ++c) Recording.Channels[c][i] = Data[2 * i + c];
    }
    // Recording is already partly filled here, so its contents count only after a true return.
    if (Read != Frames) {
        Error = Path + ": cannot read: the file ends early";
        return false;
    }
    return true;
}

bool WriteWav16(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
                const std::int16_t* Frames, std::size_t FrameCount, std::string& Error) {
    SF_INFO Info{};
    Info.samplerate = static_cast<int>(Sampling);
    Info.channels = Channels;
    Info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    TFile File(sf_open(Path.c_str(), SFM_WRITE, &Info));
    if (!File) {
        Error = Path + ": cannot write: " + sf_strerror(nullptr);
        return false;
    }
    const auto Count = static_cast<sf_count_t>(FrameCount);
    // The count is in frames, not samples, so Frames must hold FrameCount times Channels values.
    if (sf_writef_short(File.get(), Frames, Count) != Count) {
        Error = Path + ": cannot write: " + sf_strerror(File.get());
        return false;
    }
    return true;
}
