#include "uProgramFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The XDG base folder Variable names, else Fallback under the home folder.
// Relative values of the variables are to be ignored.
fs::path XdgFolder(const char* Variable, const char* Fallback) {
    if (const char* Xdg = std::getenv(Variable); Xdg != nullptr && fs::path(Xdg).is_absolute()) return Xdg;
    const char* Home = std::getenv("HOME");
    if (Home == nullptr || *Home == '\0') {
        const passwd* User = getpwuid(getuid());
        Home = User != nullptr ? User->pw_dir : "/tmp";
    }
    return fs::path(Home) / Fallback;
}

fs::path ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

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
    return (Folder / (Name + Extension)).string();
}

std::string ProgramDataFolder(const std::string& Name) {
    return (XdgFolder("XDG_DATA_HOME", ".local/share") / Name).string() + "/";
}

std::string CalibrationFilePath(const std::string& ExecutablePath) {
    constexpr const char* Name = "tarvik-calibrations.ini";
    const fs::path Folder = fs::path(ExecutablePath).parent_path();
    if (IsWritableFolder(Folder)) return (Folder / Name).string();
    return ProgramDataFolder("tarvik") + Name;
}
