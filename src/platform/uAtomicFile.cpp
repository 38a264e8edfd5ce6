#include "uAtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string Reason(const char* What, const std::filesystem::path& Path, int Errno) {
    return std::string(What) + " " + Path.string() + ": " + std::strerror(Errno);
}

mode_t ModeForNewFile() {
    const mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& Path, std::string_view Contents,
                         std::string& Error) {
    const std::filesystem::path Folder = Path.has_parent_path() ? Path.parent_path() : ".";
    std::string Template = (Folder / ("." + Path.filename().string() + ".XXXXXX")).string();
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back('\0');
    const int Fd = mkstemp(Name.data());
    if (Fd < 0) {
        Error = Reason("Can not write", Path, errno);
        return false;
    }
    const std::filesystem::path Temporary(Name.data());
    auto Fail = [&](int Errno) {
        close(Fd);
        unlink(Temporary.c_str());
        Error = Reason("Can not write", Path, Errno);
        return false;
    };

    struct stat Old {};
    const mode_t Mode = stat(Path.c_str(), &Old) == 0 ? (Old.st_mode & 07777) : ModeForNewFile();
    if (fchmod(Fd, Mode) != 0) return Fail(errno);

    const char* Data = Contents.data();
    std::size_t Left = Contents.size();
    while (Left > 0) {
        const ssize_t Written = write(Fd, Data, Left);
        if (Written < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        Data += Written;
        Left -= static_cast<std::size_t>(Written);
    }
    if (fsync(Fd) != 0) return Fail(errno);
    if (close(Fd) != 0) {
        const int Errno = errno;
        unlink(Temporary.c_str());
        Error = Reason("Can not write", Path, Errno);
        return false;
    }
    if (rename(Temporary.c_str(), Path.c_str()) != 0) {
        const int Errno = errno;
        unlink(Temporary.c_str());
        Error = Reason("Can not replace", Path, Errno);
        return false;
    }
    return true;
}

}  // namespace platform
