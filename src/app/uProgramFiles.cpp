/*
 * Chooses the paths of the program's files: beside the executable when its folder is writable,
 * otherwise under the user's XDG folders.
 */
#include "uProgramFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "uXdgFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path ConfigFolder() { return platform::XdgFolder("XDG_CONFIG_HOME", ".config"); }

// The error_code overload turns a missing folder into false instead of an exception. An executable
// path without a folder, such as "tarvik", has an empty parent and so counts as not writable.
bool IsWritableFolder(const fs::path& Folder) {
    std::error_code Error;
    return !Folder.empty() && fs::is_directory(Folder, Error) && access(Folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string ProgramFilePath(const std::string& ExecutablePath, const std::string& Extension) {
    fs::path Beside(ExecutablePath);
    Beside.replace_extension(Extension);
    if (IsWritableFolder(Beside.parent_path())) return Beside.string();

    const std::string Name = Beside.stem().empty() ? std::string("tarvik") : Beside.stem().string();
    const fs::path Folder = ConfigFolder() / Name;
    std::error_code Ignored;  // a folder that cannot be made shows up as a failed write
    fs::create_directories(Folder, Ignored);
    // Extension must bring its own dot: replace_extension above would add a missing one, this
    // concatenation does not.
    return (Folder / (Name + Extension)).string();
}

std::string ProgramDataFolder(const std::string& Name) {
    return (platform::XdgFolder("XDG_DATA_HOME", ".local/share") / Name).string() + "/";
}

std::string CalibrationFilePath(const std::string& ExecutablePath) {
    constexpr const char* Name = "tarvik-calibrations.ini";
    const fs::path Folder = fs::path(ExecutablePath).parent_path();
    if (IsWritableFolder(Folder)) return (Folder / Name).string();
    return ProgramDataFolder("tarvik") + Name;
}
