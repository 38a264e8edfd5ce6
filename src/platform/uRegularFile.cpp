#include "uRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string KindOf(mode_t Mode) {
    if (S_ISREG(Mode)) return {};
    if (S_ISDIR(Mode)) return "a folder";
    if (S_ISFIFO(Mode)) return "a named pipe";
    if (S_ISCHR(Mode)) return "a character device";
    if (S_ISBLK(Mode)) return "a block device";
    if (S_ISSOCK(Mode)) return "a socket";
    return "something else";
}

std::string NotRegular(mode_t Mode) { return "it is " + KindOf(Mode) + ", not a regular file"; }

}  // namespace

bool IsReadOnlyFile(const std::filesystem::path& Path) {
    struct stat St {};
    return stat(Path.c_str(), &St) == 0 && ((St.st_mode & 0222) == 0 || access(Path.c_str(), W_OK) != 0);
}

std::filesystem::path FolderOf(const std::filesystem::path& Path) {
    return Path.has_parent_path() ? Path.parent_path() : std::filesystem::path(".");
}

std::filesystem::path LinkTarget(const std::filesystem::path& Path) {
    std::filesystem::path Target = Path;
    std::error_code Code;
    // As many links as the system itself follows.
    for (int Hops = 0; Hops < 40 && std::filesystem::is_symlink(Target, Code); ++Hops) {
        const std::filesystem::path Link = std::filesystem::read_symlink(Target, Code);
        if (Code) break;
        Target = Link.is_absolute() ? Link : Target.parent_path() / Link;
    }
    return Target;
}

TRegularFileRead ReadRegularFile(const std::filesystem::path& Path, std::size_t MaxSize, std::string& Text,
                                 std::string& Error) {
    Text.clear();
    struct stat St {};
    if (stat(Path.c_str(), &St) != 0) {
        if (errno == ENOENT) return TRegularFileRead::Missing;
        Error = std::strerror(errno);
        return TRegularFileRead::Refused;
    }
    if (!S_ISREG(St.st_mode)) {
        Error = NotRegular(St.st_mode);
        return TRegularFileRead::Refused;
    }
    // Something else may have been put at the path since: O_NONBLOCK keeps
    // the open of a pipe from waiting for a writer, and the handle is checked
    // again before a byte is read.
    const int Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        if (errno == ENOENT) return TRegularFileRead::Missing;
        Error = std::strerror(errno);
        return TRegularFileRead::Refused;
    }
    const auto Refuse = [&](const std::string& Why) {
        close(Fd);
        Error = Why;
        return TRegularFileRead::Refused;
    };
    if (fstat(Fd, &St) != 0) return Refuse(std::strerror(errno));
    if (!S_ISREG(St.st_mode)) return Refuse(NotRegular(St.st_mode));
    const std::string TooLarge = "it is larger than " + std::to_string(MaxSize) + " bytes";
    if (static_cast<std::size_t>(St.st_size) > MaxSize) return Refuse(TooLarge);
    char Buffer[65536];
    for (;;) {
        const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) return Refuse(std::strerror(errno));
        if (Got == 0) break;
        // A file that grows while read is cut at the limit, not followed.
        if (Text.size() + static_cast<std::size_t>(Got) > MaxSize) return Refuse(TooLarge);
        Text.append(Buffer, static_cast<std::size_t>(Got));
    }
    close(Fd);
    return TRegularFileRead::Read;
}

bool IsRegularFileOrAbsent(const std::filesystem::path& Path, std::string& Error) {
    struct stat St {};
    if (stat(Path.c_str(), &St) == 0) {
        if (S_ISREG(St.st_mode)) return true;
        Error = NotRegular(St.st_mode);
        return false;
    }
    if (errno != ENOENT) {
        Error = std::strerror(errno);
        return false;
    }
    // Nothing at the path: its folder must be there (a dangling link's
    // target's folder, as a write goes there).
    const std::filesystem::path Target = LinkTarget(Path);
    const std::filesystem::path Folder = FolderOf(Target);
    if (stat(Folder.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) return true;
    Error = "the folder " + Folder.string() + " does not exist";
    return false;
}

}  // namespace platform
