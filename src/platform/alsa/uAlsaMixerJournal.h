// The journal of originals: before the meter first writes a mixer control it
// records the value the control had, in a small file of its own process
// (written atomically), and forgets it once the value is given back. A run
// that ends without giving it back (SIGKILL, a crash, a power cut) leaves
// the file; the next start finds it and has the values restored.
//
// The files live in the state folder, $XDG_STATE_HOME/tarvik (by default
// ~/.local/state/tarvik), one per process: "mixer-journal.<pid>". A file
// belongs to a process no longer alive when that process has ended or the
// machine has been started since (the boot identifier differs).
//
// Thread-safe: the mixers of several control devices share the journal.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "uMixerDriver.h"

namespace platform::alsa {

// The original of one control: its name (checked before the value is
// written back, in case the device has another layout by then) and its raw
// values (uAlsaControlValues.h).
struct TJournalEntry {
    std::string Name;
    std::vector<long> Raw;
    bool operator==(const TJournalEntry&) const = default;
};
using TJournalEntries = std::map<DWORD, TJournalEntry>;  // control identifier -> original

class TMixerJournal {
  public:
    // The journal of this process in Folder; an empty folder keeps nothing.
    explicit TMixerJournal(std::filesystem::path Folder);
    // The state folder as above: $XDG_STATE_HOME/tarvik, else
    // ~/.local/state/tarvik (platform::XdgFolder).
    static std::filesystem::path DefaultFolder();

    // Makes Entries the originals kept for the control device Ctl (none
    // forgets it). The file is rewritten only when its contents change, and
    // removed when nothing is kept; false when it could not be written.
    bool Keep(const std::string& Ctl, const TJournalEntries& Entries);

    // What RestoreAbandoned did.
    struct TRestored {
        bool Any = false;                   // a journal was restored and removed
        std::vector<std::string> Problems;  // why others are kept, one per control device
    };
    // Has Restore write back the originals of every journal of a process no
    // longer alive, one control device at a time; Restore returns why it
    // could not ("" once every original is back). A journal all of whose
    // devices were restored is removed; any other stays as it is, for the
    // next start to try again.
    TRestored RestoreAbandoned(
        const std::function<std::string(const std::string& Ctl, const TJournalEntries&)>& Restore);

  private:
    std::filesystem::path FileOf(long Pid) const;
    std::string Text() const;

    const std::filesystem::path FFolder;
    std::mutex FLock;
    std::map<std::string, TJournalEntries> FKept;
};

}  // namespace platform::alsa
