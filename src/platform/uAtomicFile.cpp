#include "uAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "uRegularFile.h"

namespace platform {

namespace {

mode_t ModeForNewFile() {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

}  // namespace

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

void TAtomicFileWriter::Discard() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
    if (!FTemporary.empty()) unlink(FTemporary.c_str());
    FTemporary.clear();
}

bool TAtomicFileWriter::Fail(int Errno, const char* What, std::string& Error) {
    // Errno arrives by value, so the close and unlink in Discard can't change the reason reported
    // below.
    Discard();
    Error = std::string(What) + " " + FTarget.string() + ": " + std::strerror(Errno);
    return false;
}

bool TAtomicFileWriter::Open(const std::filesystem::path& Path, std::string& Error) {
    Discard();
    FTarget = Path;
    // A link, dangling or not, stays a link: its target is written.
    const std::filesystem::path Target = LinkTarget(Path);
    struct stat Old {};
    const bool Exists = stat(Target.c_str(), &Old) == 0;
    if (Exists && !S_ISREG(Old.st_mode)) {
        FFd = open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return FFd >= 0 || Fail(errno, "Can not write", Error);
    }
    // A file made read-only is left as it is, even where its folder would
    // let a rename replace it (and for root, whom no mode stops).
    if (Exists && IsReadOnlyFile(Target)) return Fail(EACCES, "Can not write", Error);
    const std::filesystem::path Folder = FolderOf(Target);
    const std::string Template = (Folder / ("." + Target.filename().string() + ".XXXXXX")).string();
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back('\0');
    FFd = mkostemp(Name.data(), O_CLOEXEC);
    if (FFd < 0) return Fail(errno, "Can not write", Error);
    FTemporary = Name.data();
    FTarget = Target;
    const mode_t Mode = Exists ? (Old.st_mode & 07777) : ModeForNewFile();
    if (fchmod(FFd, Mode) != 0) return Fail(errno, "Can not write", Error);
    return true;
}

bool TAtomicFileWriter::Write(const void* Data, std::size_t Size, std::string& Error) {
    if (FFd < 0) return Fail(EBADF, "Can not write", Error);
    const char* Bytes = static_cast<const char*>(Data);
    while (Size > 0) {
        // May accept only part: if 4096 of 10000 bytes are taken, the loop goes on with the other
        // 5904.
        const ssize_t Written = write(FFd, Bytes, Size);
        if (Written < 0) {
            if (errno == EINTR) continue;
            return Fail(errno, "Can not write", Error);
        }
        Bytes += Written;
        Size -= static_cast<std::size_t>(Written);
    }
    return true;
}

bool TAtomicFileWriter::Commit(std::string& Error) {
    if (FFd < 0) return Fail(EBADF, "Can not write", Error);
    if (!FTemporary.empty() && fsync(FFd) != 0) return Fail(errno, "Can not write", Error);
    const int Closed = close(FFd);
    FFd = -1;
    if (Closed != 0) return Fail(errno, "Can not write", Error);
    if (FTemporary.empty()) return true;
    if (rename(FTemporary.c_str(), FTarget.c_str()) != 0) return Fail(errno, "Can not replace", Error);
    FTemporary.clear();
    // The new name is on the disk only once the folder is: a power cut
    // before that may bring back the old file or none.
    const std::filesystem::path Folder = FolderOf(FTarget);
    const int FolderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd < 0) return Fail(errno, "Can not sync the folder of", Error);
    const int Synced = fsync(FolderFd) == 0 ? 0 : errno;
    close(FolderFd);
    // Folders of file systems that cannot sync them (EINVAL) are as safe as
    // they can be.
    if (Synced != 0 && Synced != EINVAL) return Fail(Synced, "Can not sync the folder of", Error);
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& Path, std::string_view Contents, std::string& Error) {
    TAtomicFileWriter Writer;
    return Writer.Open(Path, Error) && Writer.Write(Contents.data(), Contents.size(), Error) &&
           Writer.Commit(Error);
}

}  // namespace platform
