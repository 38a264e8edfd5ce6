/*
 * Guards a control device with flock on a file named after it: Hold opens the file and keeps the
 * descriptor in FFd, and closing that descriptor, in Release or the destructor, gives the lock up
 * while the file stays.
 */
#include "uAlsaMixerLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>

namespace platform::alsa {

namespace {

// Replaces characters that could act as path separators or the like: "hw:0" becomes
// "mixer-lock.hw_0".
std::string FileName(const std::string& Ctl) {
    std::string Name = "mixer-lock.";
    for (const char C : Ctl) Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
    return Name;
}

}  // namespace

TMixerLock::TMixerLock(const std::filesystem::path& Folder, const std::string& Ctl)
    : FPath(Folder.empty() || Ctl.empty() ? std::filesystem::path() : Folder / FileName(Ctl)) {}

TMixerLock::~TMixerLock() { Release(); }

bool TMixerLock::Hold() {
    if (FPath.empty() || FFd >= 0) return true;
    std::error_code Ignored;
    std::filesystem::create_directories(FPath.parent_path(), Ignored);
    const int Fd = open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder that cannot hold the lock leaves the mixer to whoever writes.
    if (Fd < 0) return true;
    // LOCK_NB makes a held lock fail at once instead of blocking the caller.
    if (flock(Fd, LOCK_EX | LOCK_NB) < 0) {
        close(Fd);
        return false;
    }
    FFd = Fd;
    return true;
}

void TMixerLock::Release() {
    if (FFd < 0) return;
    close(FFd);
    FFd = -1;
}

}  // namespace platform::alsa
