// One meter per mixer: the first write of a meter to a control device takes
// a lock on it (a file lock in the state folder, "mixer-lock.<control
// device>", given up when the process ends however it ends), and a second
// meter's writes are refused while the first holds it. Two meters started
// together so never answer each other's capture tests: one of them runs.
// Reading stays free for everybody.
#pragma once

#include <filesystem>
#include <string>

namespace platform::alsa {

class TMixerLock {
  public:
    // The lock of control device Ctl in Folder; an empty folder locks nothing.
    TMixerLock(const std::filesystem::path& Folder, const std::string& Ctl);
    ~TMixerLock();
    TMixerLock(const TMixerLock&) = delete;
    TMixerLock& operator=(const TMixerLock&) = delete;

    // Takes the lock unless this process holds it; false while another
    // process holds it.
    bool Hold();
    void Release();

  private:
    std::filesystem::path FPath;
    int FFd = -1;
};

}  // namespace platform::alsa
