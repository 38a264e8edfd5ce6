/*
 * Reads two-channel recordings block by block through libsndfile and writes 16-bit WAV files whose
 * length is announced beforehand. The reader's Open checks the header and keeps the sample format,
 * by which Next either looks samples up in a table or takes them as doubles, splitting interleaved
 * frames into two channels. The writer counts down the announced frames: Open writes a header that
 * already holds the final sizes, Write takes the frames, and Finish commits the file once the
 * count is zero. WriteLoopedWav16 runs that sequence for a repeated period.
 */
#include "uWavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "uCommon.h"

namespace {

// 8- and 16-bit data arrive as 16-bit values (8-bit ones shifted up), which
// the device's own sample readers turn into full-scale units.
bool IsNarrow(int Subtype) {
    return Subtype == SF_FORMAT_PCM_16 || Subtype == SF_FORMAT_PCM_S8 || Subtype == SF_FORMAT_PCM_U8;
}

// The 8-bit branch undoes the shift and moves to unsigned bytes centred on 128: a stored -256
// becomes -1, then byte 127, and 0 becomes 128.
long double FromShort(int Subtype, std::int16_t Value) {
    if (Subtype == SF_FORMAT_PCM_16) return ReadSample16(&Value);
    const auto Byte = static_cast<std::uint8_t>((Value >> 8) + 128);
    return ReadSample8(&Byte);
}

// FromShort of every 16-bit value, by the value's bits. Reading a sample is
// then a 16-byte copy: computed, each one went through the x87 unit (a
// multiply and an 80-bit store) and took a third of analyze's time.
using TShortTable = std::vector<long double>;

// The index is the sample's bit pattern taken as unsigned, so -1 sits at 65535. The lookup in Next
// must use the same cast.
TShortTable MakeShortTable(int Subtype) {
    TShortTable Table(65536);
    for (std::size_t Bits = 0; Bits < Table.size(); ++Bits)
        Table[Bits] = FromShort(Subtype, static_cast<std::int16_t>(static_cast<std::uint16_t>(Bits)));
    return Table;
}

// One table for 16-bit data, one for the 8-bit kinds (which FromShort reads
// alike), each made the first time a file of its kind is read.
const TShortTable& ShortTable(int Subtype) {
    if (Subtype == SF_FORMAT_PCM_16) {
        static const TShortTable Sixteen = MakeShortTable(SF_FORMAT_PCM_16);
        return Sixteen;
    }
    static const TShortTable Eight = MakeShortTable(SF_FORMAT_PCM_S8);
    return Eight;
}

// Frames read per libsndfile call.
constexpr std::size_t ChunkFrames = 4096;

}  // namespace

// Owns the libsndfile handle. The handle stays null after a failed open, hence the test before
// closing.
struct TWavBlockReader::TFile {
    SNDFILE* Handle = nullptr;
    ~TFile() {
        if (Handle) sf_close(Handle);
    }
};

TWavBlockReader::TWavBlockReader() = default;
TWavBlockReader::~TWavBlockReader() = default;

bool TWavBlockReader::Open(const std::string& Path, std::string& Error) {
    FPath = Path;
    // Replacing the old TFile closes a recording opened earlier with this reader.
    FFile = std::make_unique<TFile>();
    SF_INFO Info{};
    FFile->Handle = sf_open(Path.c_str(), SFM_READ, &Info);
    if (!FFile->Handle) {
        // libsndfile's own numbers beyond the public ones are faults it found
        // in the header, such as a sampling rate of 0.
        const bool BadHeader = sf_error(nullptr) > SF_ERR_UNSUPPORTED_ENCODING;
        Error = Path + ": cannot read: " +
                (BadHeader ? "its header is incomplete or damaged (" + std::string(sf_strerror(nullptr)) + ")"
                           : std::string(sf_strerror(nullptr)));
        return false;
    }
    if (Info.channels != 2) {
        Error = Path + ": not a 2-channel recording (it has " + std::to_string(Info.channels) + ")";
        return false;
    }
    // The limits are cast to int to keep the comparison signed; a negative rate would otherwise
    // turn into a large unsigned one.
    if (Info.samplerate < static_cast<int>(MinRecordingRate) ||
        Info.samplerate > static_cast<int>(MaxRecordingRate)) {
        Error = Path + ": its sampling rate of " + std::to_string(Info.samplerate) + " Hz is outside " +
                std::to_string(MinRecordingRate) + " to " + std::to_string(MaxRecordingRate) + " Hz";
        return false;
    }
    FSampling = static_cast<std::uint32_t>(Info.samplerate);
    // A negative frame count in the header is reported as 0. Next does not use this count; it goes
    // by what each read delivers.
    FFrames = Info.frames > 0 ? static_cast<std::uint64_t>(Info.frames) : 0;
    FFramesRead = 0;
    FSubtype = Info.format & SF_FORMAT_SUBMASK;
    return true;
}

// Fills the block in chunks of at most ChunkFrames: a Length of 10000 is read as 4096, 4096 and
// 1808 frames. A false result with an empty Error means the end of the file, and also a Length of
// 0 or a reader without an open file. After false, Block may be partly overwritten.
bool TWavBlockReader::Next(TDataMatrix& Block, std::size_t Length, std::string& Error) {
    Error.clear();
    if (!FFile || !FFile->Handle || Length == 0) return false;
    if (Block.size() != 2) Block.assign(2, TDataVector(Length));
    for (TDataVector& Channel : Block) Channel.resize(Length);
    std::size_t Filled = 0;
    while (Filled < Length) {
        const std::size_t Want = std::min(ChunkFrames, Length - Filled);
        sf_count_t Got = 0;
        if (IsNarrow(FSubtype)) {
            // Two values per frame, left and right alternating, so channel c of frame i is at 2 *
            // i + c.
            FShorts.resize(2 * Want);
            Got = sf_readf_short(FFile->Handle, FShorts.data(), static_cast<sf_count_t>(Want));
            const long double* const Table = ShortTable(FSubtype).data();
            for (std::size_t c = 0; c < 2; ++c) {
                long double* const Out = Block[c].data() + Filled;
                for (sf_count_t i = 0; i < Got; ++i)
                    std::memcpy(Out + i, Table + static_cast<std::uint16_t>(FShorts[2 * i + c]),
                                sizeof(long double));
            }
        } else {
            FDoubles.resize(2 * Want);
            Got = sf_readf_double(FFile->Handle, FDoubles.data(), static_cast<sf_count_t>(Want));
            for (sf_count_t i = 0; i < Got; ++i)
                for (std::size_t c = 0; c < 2; ++c) {
                    const double Value = FDoubles[2 * i + c];
                    // One NaN or infinity would spread through every sum computed from the block,
                    // so the read stops here. FFramesRead does not yet include this chunk, so
                    // adding i + 1 gives the frame's position in the file counted from 1.
                    if (!std::isfinite(Value)) {
                        Error = FPath + ": cannot read: a sample that is not a number at frame " +
                                std::to_string(FFramesRead + static_cast<std::uint64_t>(i) + 1);
                        return false;
                    }
                    Block[c][Filled + static_cast<std::size_t>(i)] = Value;
                }
        }
        // Counted before the short-read test below, so the frames of an incomplete last block are
        // included in FramesRead.
        FFramesRead += static_cast<std::uint64_t>(std::max<sf_count_t>(Got, 0));
        Filled += static_cast<std::size_t>(std::max<sf_count_t>(Got, 0));
        // A short read is either the end or a failure, and the handle's error state tells which.
        if (static_cast<std::size_t>(Got) < Want) {
            if (sf_error(FFile->Handle) != SF_ERR_NO_ERROR)
                Error = FPath + ": cannot read: " + sf_strerror(FFile->Handle);
            return false;
        }
    }
    return true;
}

namespace {

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00.
void PutLittleEndian(std::uint8_t* At, std::uint32_t Value, int Bytes) {
    for (int i = 0; i < Bytes; ++i) At[i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

}  // namespace

// The sizes go into the header before any frame is written, so the frame count must be known here
// and nothing has to be patched later.
bool TWavWriter16::Open(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
                        std::uint64_t FrameCount, std::string& Error) {
    FPath = Path;
    FChannels = Channels;
    FFramesLeft = FrameCount;
    const std::uint64_t DataBytes = FrameCount * Channels * 2;
    // The RIFF size field holds 36 + DataBytes in 32 bits, so the data must leave room for those
    // 36 bytes.
    if (Channels == 0 || DataBytes > 0xFFFFFFFFu - 36) {
        Error = "Can not write " + Path + ": " + std::to_string(FrameCount) + " frames do not fit a WAV file";
        return false;
    }
    // The canonical 44-byte header: RIFF, a PCM "fmt " chunk, "data".
    std::array<std::uint8_t, 44> Header{'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'A', 'V',
                                        'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,   1,   0};
    // The RIFF size leaves out its own 8-byte chunk head: 1000 stereo frames give 4000 data bytes,
    // 4036 here and 4000 at offset 40.
    PutLittleEndian(&Header[4], static_cast<std::uint32_t>(36 + DataBytes), 4);
    PutLittleEndian(&Header[22], Channels, 2);
    PutLittleEndian(&Header[24], Sampling, 4);
    // Bytes per second, then bytes per frame: 48000 Hz in stereo gives 192000 and 4.
    PutLittleEndian(&Header[28], Sampling * Channels * 2, 4);
    PutLittleEndian(&Header[32], Channels * 2u, 2);
    PutLittleEndian(&Header[34], 16, 2);
    std::copy_n("data", 4, &Header[36]);
    PutLittleEndian(&Header[40], static_cast<std::uint32_t>(DataBytes), 4);
    return FFile.Open(Path, Error) && FFile.Write(Header.data(), Header.size(), Error);
}

bool TWavWriter16::Write(const std::int16_t* Frames, std::size_t Count, std::string& Error) {
    // Refused before anything is written, since surplus frames would contradict the sizes in the
    // header.
    if (Count > FFramesLeft) {
        Error = "Can not write " + FPath + ": more frames than announced";
        return false;
    }
    FFramesLeft -= Count;
    // The samples go out as they lie in memory, which matches the format on a little-endian
    // machine; elsewhere the build stops.
    static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
    return FFile.Write(Frames, Count * FChannels * sizeof(std::int16_t), Error);
}

bool TWavWriter16::Finish(std::string& Error) {
    // A shortfall returns before Commit, so a file shorter than its header says is not put in
    // place.
    if (FFramesLeft != 0) {
        Error = "Can not write " + FPath + ": " + std::to_string(FFramesLeft) + " of its frames did not come";
        return false;
    }
    return FFile.Commit(Error);
}

bool WriteLoopedWav16(const std::string& Path, std::uint32_t Sampling, std::uint16_t Channels,
                      const std::vector<std::int16_t>& Period, std::uint64_t FrameCount, std::string& Error) {
    const std::size_t PeriodFrames = Period.size() / Channels;
    TWavWriter16 File;
    bool Ok = File.Open(Path, Sampling, Channels, FrameCount, Error);
    for (std::uint64_t Done = 0; Ok && Done < FrameCount;) {
        // The last pass is cut to what remains: a period of 480 frames and a FrameCount of 1000
        // give writes of 480, 480 and 40.
        const auto Count = static_cast<std::size_t>(std::min<std::uint64_t>(PeriodFrames, FrameCount - Done));
        Ok = File.Write(Period.data(), Count, Error);
        Done += Count;
    }
    return Ok && File.Finish(Error);
}

// Runs the general checks first, then compares the rates. After a mismatch the file is still open
// and Sampling gives its actual rate.
bool TWavBlockReader::Open(const std::string& Path, std::uint32_t Sampling, const std::string& Other,
                           std::string& Error) {
    if (!Open(Path, Error)) return false;
    if (FSampling == Sampling) return true;
    Error = Path + ": recorded at " + std::to_string(FSampling) + " Hz, " + Other + " at " +
            std::to_string(Sampling) + " Hz";
    return false;
}
