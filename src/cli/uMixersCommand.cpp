#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "uCliLog.h"
#include "uCommands.h"
#include "uMixerLog.h"
#include "uSoundCards.h"

namespace {

// A file of our own in the temporary folder, removed with the object.
class TTemporaryFile {
  public:
    TTemporaryFile() {
        const char* Folder = std::getenv("TMPDIR");
        std::string Template = std::string(Folder && *Folder ? Folder : "/tmp") + "/tarvik-mixers-XXXXXX";
        const int Fd = mkstemp(Template.data());
        if (Fd >= 0) {
            close(Fd);
            FPath = Template;
        }
    }
    ~TTemporaryFile() {
        if (!FPath.empty()) std::remove(FPath.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
};

}  // namespace

int RunMixers(const std::string& Path) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    // The description is written to a file of ours first, so that a target
    // that cannot be written is found out and stdout gets it too.
    TTemporaryFile Scratch;
    if (Scratch.Path().empty()) {
        ReportError("cannot create a temporary file");
        return ExitFileError;
    }
    TCliLog Log(false);
    SaveMixerToFile(Scratch.Path(), Log.Sink());
    std::ifstream Description(Scratch.Path(), std::ios::binary);
    if (!Description || !Log.LastError().empty()) {
        ReportError("cannot write the mixer description: " + Log.LastError());
        return ExitFileError;
    }
    if (Path.empty()) {
        std::cout << Description.rdbuf();
        std::cout.flush();
        return std::cout ? ExitDone : ExitFileError;
    }
    std::ofstream Target(Path, std::ios::binary | std::ios::trunc);
    Target << Description.rdbuf();
    Target.close();
    if (!Target) {
        ReportError(Path + ": cannot write");
        return ExitFileError;
    }
    return ExitDone;
}
