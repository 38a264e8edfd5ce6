// The playback streams this process has open on the ALSA backend, for a
// capture that asks how long after its start it records what they play (its
// lead): the playbacks are on other PCMs, often of another card or server.
//
// Threads: any; the list has a lock of its own, taken before a playback's.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

namespace platform::alsa {

class TAlsaPlayback;

class TAlsaPlaybacks {
  public:
    // A playback adds itself once it can answer, and removes itself before it
    // stops answering.
    void Add(TAlsaPlayback& Playback);
    void Remove(TAlsaPlayback& Playback);

    // Seconds from now until the first frame of every open playback's present
    // run reaches its card (0 or less: it plays already); none without an open
    // playback, or when one of them cannot tell (not running, lost).
    std::optional<double> UntilAllPlay() const;

  private:
    mutable std::mutex FLock;
    std::vector<TAlsaPlayback*> FPlaybacks;
};

}  // namespace platform::alsa
