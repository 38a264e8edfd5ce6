#include "uAlsaMixerJournal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "uAtomicFile.h"
#include "uRegularFile.h"
#include "uXdgFolder.h"

namespace platform::alsa {

namespace {

constexpr const char* Header = "tarvik mixer journal 1";
constexpr const char* FilePrefix = "mixer-journal.";
// Far above the controls of any sound card's mixers.
constexpr std::size_t JournalSizeLimit = 1 << 20;

// This boot's id, read once: it cannot change while the process runs.
const std::string& BootId() {
    static const std::string Id = [] {
        std::ifstream In("/proc/sys/kernel/random/boot_id");
        std::string Text;
        std::getline(In, Text);
        return Text;
    }();
    return Id;
}

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
// another user. The check for a positive Pid comes first because kill takes 0 and negative numbers
// as process groups.
bool Alive(long Pid) { return Pid > 0 && (kill(static_cast<pid_t>(Pid), 0) == 0 || errno == EPERM); }

// The file's contents:
//   tarvik mixer journal 1
//   pid <pid>
//   boot <boot id>
//   ctl <control device name>
//   control <identifier> <count> <raw values...> <control name>
// with the control lines of each device after its ctl line.
struct TJournal {
    long Pid = 0;
    std::string Boot;
    std::map<std::string, TJournalEntries> Entries;
};

// On false, Journal may be partly filled and must be discarded. Lines with an unknown key are
// passed over.
bool Parse(std::istream& In, TJournal& Journal) {
    std::string Line;
    if (!std::getline(In, Line) || Line != Header) return false;
    std::string Ctl;
    while (std::getline(In, Line)) {
        std::istringstream Fields(Line);
        std::string Key;
        Fields >> Key;
        if (Key == "pid") {
            Fields >> Journal.Pid;
        } else if (Key == "boot") {
            Fields >> Journal.Boot;
        } else if (Key == "ctl") {
            // Takes the rest of the line after "ctl ", so a device name with spaces stays whole.
            Ctl = Line.substr(4);
            Journal.Entries[Ctl];
        } else if (Key == "control" && !Ctl.empty()) {
            DWORD Id = 0;
            std::size_t Count = 0;
            TJournalEntry Entry;
            // The count is checked before the resize, so a damaged file cannot ask for a huge
            // allocation.
            if (!(Fields >> Id >> Count) || Count > 64) return false;
            Entry.Raw.resize(Count);
            for (long& Value : Entry.Raw)
                if (!(Fields >> Value)) return false;
            // The name comes last because it may hold spaces: "control 5 2 40 40 Front Mic" gives
            // identifier 5, values 40 and 40, and the name "Front Mic".
            Fields >> std::ws;
            std::getline(Fields, Entry.Name);
            Journal.Entries[Ctl][Id] = std::move(Entry);
        }
    }
    // Pid is still 0 when no pid line was read, so such a file is refused.
    return Journal.Pid > 0;
}

}  // namespace

TMixerJournal::TMixerJournal(std::filesystem::path Folder) : FFolder(std::move(Folder)) {}

std::filesystem::path TMixerJournal::DefaultFolder() {
    return platform::XdgFolder("XDG_STATE_HOME", ".local/state") / "tarvik";
}

std::filesystem::path TMixerJournal::FileOf(long Pid) const {
    return FFolder / (FilePrefix + std::to_string(Pid));
}

// Reads FKept without locking; Keep calls it with FLock held.
std::string TMixerJournal::Text() const {
    std::ostringstream Out;
    Out << Header << "\npid " << getpid() << "\nboot " << BootId() << '\n';
    for (const auto& [Ctl, Entries] : FKept) {
        Out << "ctl " << Ctl << '\n';
        for (const auto& [Id, Entry] : Entries) {
            Out << "control " << Id << ' ' << Entry.Raw.size();
            for (long Value : Entry.Raw) Out << ' ' << Value;
            Out << ' ' << Entry.Name << '\n';
        }
    }
    return Out.str();
}

bool TMixerJournal::Keep(const std::string& Ctl, const TJournalEntries& Entries) {
    if (FFolder.empty()) return true;
    std::lock_guard Guard(FLock);
    const auto Found = FKept.find(Ctl);
    if (Entries.empty() ? Found == FKept.end() : Found != FKept.end() && Found->second == Entries)
        return true;
    if (Entries.empty())
        FKept.erase(Found);
    else
        FKept[Ctl] = Entries;
    std::error_code Ignored;
    if (FKept.empty()) {
        std::filesystem::remove(FileOf(getpid()), Ignored);
        return true;
    }
    std::filesystem::create_directories(FFolder, Ignored);
    std::string Error;
    // Only a file of its own: a pipe or a device at its path is left alone.
    return IsRegularFileOrAbsent(FileOf(getpid()), Error) &&
           WriteFileAtomically(FileOf(getpid()), Text(), Error);
}

bool TMixerJournal::RestoreAbandoned(
    const std::function<void(const std::string& Ctl, const TJournalEntries&)>& Restore) {
    if (FFolder.empty()) return false;
    std::error_code Failed;
    std::vector<std::filesystem::path> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(FFolder, Failed))
        if (Entry.path().filename().string().rfind(FilePrefix, 0) == 0) Files.push_back(Entry.path());
    const std::string Boot = BootId();
    bool Any = false;
    for (const std::filesystem::path& File : Files) {
        // Read without waiting on what is not a regular file, and bounded.
        std::string Contents, Refused;
        if (ReadRegularFile(File, JournalSizeLimit, Contents, Refused) != TRegularFileRead::Read) continue;
        std::istringstream In(Contents);
        TJournal Journal;
        // A temporary of an atomic write, or a file cut short, is not a journal.
        if (!Parse(In, Journal)) continue;
        if (Journal.Pid == getpid() || (Journal.Boot == Boot && Alive(Journal.Pid))) continue;
        for (const auto& [Ctl, Entries] : Journal.Entries)
            if (!Entries.empty()) Restore(Ctl, Entries);
        std::filesystem::remove(File, Failed);
        Any = true;
    }
    return Any;
}

}  // namespace platform::alsa
