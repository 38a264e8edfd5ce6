// Writing a whole file so that readers see either the old file or the new
// one, never a part: the contents go to a temporary file in the same folder,
// are flushed to the disk and renamed over the target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes Contents to Path atomically. An existing file keeps its permission
// bits; a new one gets 0666 less the umask. On failure the old file is left
// whole, no temporary file stays behind, and Error says what failed and the
// system's reason ("Can not write /x/tarvik.ini: No space left on device").
bool WriteFileAtomically(const std::filesystem::path& Path, std::string_view Contents,
                         std::string& Error);

}  // namespace platform
