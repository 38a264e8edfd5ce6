#include "uProgramFiles.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "uSystem.h"
#include "uXdgFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ProjectName = "tarvik";

fs::path ConfigFolder(const std::string& Name) {
    return platform::XdgFolder("XDG_CONFIG_HOME", ".config") / Name;
}

fs::path DataFolder(const std::string& Name) {
    return platform::XdgFolder("XDG_DATA_HOME", ".local/share") / Name;
}

bool IsInBuildTree(const fs::path& Folder) {
    std::error_code Ignored;
    for (fs::path Above = Folder; !Above.empty(); Above = Above.parent_path()) {
        if (fs::exists(Above / "CMakeCache.txt", Ignored)) return true;
        if (Above == Above.parent_path()) break;
    }
    return false;
}

// Moves the file an older version left beside a build-tree program to Placed,
// unless Placed is there already. Tells what it did, or why not, on stderr,
// in the name of Program. Returns the file to use: Placed, or Older when it
// could not be moved.
fs::path MoveOlderFile(const fs::path& Older, const fs::path& Placed, const std::string& Program) {
    std::error_code Error;
    if (fs::exists(Placed, Error)) {
        std::cerr << Program << ": " << Older.string() << " is an older copy of " << Placed.string()
                  << ", which is used; remove the older one.\n";
        return Placed;
    }
    fs::create_directories(Placed.parent_path(), Error);
    fs::rename(Older, Placed, Error);
    if (Error) {  // another file system: copy, then remove
        Error.clear();
        if (fs::copy_file(Older, Placed, Error)) fs::remove(Older, Error);
    }
    if (Error) {
        std::cerr << Program << ": can not move " << Older.string() << " to " << Placed.string() << " ("
                  << Error.message() << "); it stays in use where it is.\n";
        return Older;
    }
    std::cerr << Program << ": moved " << Older.string() << " to " << Placed.string()
              << ", where the program keeps it now.\n";
    return Placed;
}

// The file Beside the executable Executable when it exists there (a portable
// copy), else Placed; an older file in a build tree moved to Placed first.
fs::path ChooseFile(const fs::path& Executable, const fs::path& Beside, const fs::path& Placed) {
    std::error_code Ignored;
    if (!fs::is_regular_file(Beside, Ignored)) return Placed;
    if (IsInBuildTree(Beside.parent_path()))
        return MoveOlderFile(Beside, Placed, Executable.filename().string());
    return Beside;
}

}  // namespace

std::string ProgramFilePath(const std::string& ExecutablePath, const std::string& Extension) {
    fs::path Beside(ExecutablePath);
    Beside.replace_extension(Extension);
    const std::string Name = Beside.stem().empty() ? std::string(ProjectName) : Beside.stem().string();
    const fs::path Folder = Extension == ".ini" ? ConfigFolder(Name) : DataFolder(Name);
    const fs::path Chosen = ChooseFile(ExecutablePath, Beside, Folder / (Name + Extension));
    std::error_code Ignored;  // a folder that cannot be made shows up as a failed write
    fs::create_directories(Chosen.parent_path(), Ignored);
    return Chosen.string();
}

std::string CalibrationFilePath(const std::string& ExecutablePath) {
    constexpr const char* Name = "tarvik-calibrations.ini";
    const fs::path Executable(ExecutablePath);
    return ChooseFile(Executable, Executable.parent_path() / Name, DataFolder(ProjectName) / Name).string();
}

std::string CalibrationFilePath() { return CalibrationFilePath(platform::ExecutablePath()); }

std::string ProgramFilePath(const std::string& Extension) {
    return ProgramFilePath(platform::ExecutablePath(), Extension);
}
