// The program's own files (its settings, its calibrations, its mixer
// journal) are regular files or absent: a path that names anything else (a
// folder, a named pipe, a device such as /dev/zero) is refused and left
// alone, and nothing here waits on one. Symbolic links are followed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

enum class TRegularFileRead {
    Read,     // Text holds the whole file
    Missing,  // nothing at the path
    Refused,  // not a regular file, larger than the limit, or unreadable: Error says why
};

// Reads the file at Path whole, at most MaxSize bytes. The file is opened
// without blocking and checked on its handle, so a named pipe or a device
// put at the path is never read from. Error: "/x/f is not a regular file (a
// named pipe)", "/x/f is larger than 1048576 bytes", "/x/f: Permission denied".
TRegularFileRead ReadRegularFile(const std::filesystem::path& Path, std::size_t MaxSize, std::string& Text,
                                 std::string& Error);

// Whether Path may be written as one of the program's files: a regular file
// or nothing, in a folder that exists. Error as ReadRegularFile's, or "the
// folder /x does not exist".
bool IsRegularFileOrAbsent(const std::filesystem::path& Path, std::string& Error);

// Whether Path is a file made read-only: no write permission bit at all (so
// also for root), or none for this user.
bool IsReadOnlyFile(const std::filesystem::path& Path);

// The path a write of Path lands on: Path with the symbolic links at its
// end followed, to the file they name whether or not it exists.
std::filesystem::path LinkTarget(const std::filesystem::path& Path);

// The folder Path lies in: its parent, or "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& Path);

}  // namespace platform
