// The recording reader's front end on any file: it opens it or says why
// not, and reads blocks of any length to the end or to a failure it names,
// never using more memory than its blocks need, whatever the header says.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "uWavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 2) return 0;
    // The first two bytes choose the block length; the rest is the file,
    // kept in memory and opened by its path.
    const std::size_t Length = 1 + (Data[0] | Data[1] << 8) % 9000;
    const int Fd = memfd_create("recording", MFD_CLOEXEC);
    if (Fd < 0) return 0;
    if (write(Fd, Data + 2, Size - 2) != static_cast<ssize_t>(Size - 2)) {
        close(Fd);
        return 0;
    }
    const std::string Path = "/proc/self/fd/" + std::to_string(Fd);
    TWavBlockReader Reader;
    std::string Error;
    if (Reader.Open(Path, Error)) {
        if (Reader.Sampling() < MinRecordingRate || Reader.Sampling() > MaxRecordingRate) __builtin_trap();
        TDataMatrix Block;
        while (Reader.Next(Block, Length, Error))
            for (const TDataVector& Channel : Block)
                for (const long double Sample : Channel)
                    if (!std::isfinite(Sample)) __builtin_trap();
    } else if (Error.empty()) {
        __builtin_trap();
    }
    close(Fd);
    return 0;
}
