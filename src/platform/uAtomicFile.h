// Writing a whole file so that readers see either the old file or the new
// one, never a part: the contents go to a temporary file in the same folder,
// are flushed to the disk and renamed over the target.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A file written piece by piece and put in place as a whole by Commit. An
// existing file keeps its permission bits; a new one gets 0666 less the
// umask. Until Commit succeeds the old file is whole; a writer destroyed
// without Commit, or whose Commit failed, leaves no temporary file behind.
// A symbolic link is followed, a dangling one too: the file it names is
// replaced or made, the link stays. An existing file without write
// permission is refused ("Permission denied"), not replaced; the file and,
// after the rename, its folder are synced to the disk. A target that
// exists and is not a regular file (a device such as /dev/stdout, a pipe) is
// written directly, as nothing can be renamed over it.
// Every error message names the target and gives the system's reason
// ("Can not write /x/tarvik.ini: No space left on device").
class TAtomicFileWriter {
  public:
    // Opens the temporary file (or the device); false with Error on failure.
    bool Open(const std::filesystem::path& Path, std::string& Error);
    bool Write(const void* Data, std::size_t Size, std::string& Error);
    // Flushes, closes and renames; false with Error on failure.
    bool Commit(std::string& Error);

    TAtomicFileWriter() = default;
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  private:
    bool Fail(int Errno, const char* What, std::string& Error);
    void Discard();

    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;  // empty when writing the target directly
    int FFd = -1;
};

// Writes Contents to Path atomically (see TAtomicFileWriter).
bool WriteFileAtomically(const std::filesystem::path& Path, std::string_view Contents, std::string& Error);

}  // namespace platform
