/*
 * Keeps the open playbacks in a locked list and finds the latest moment at which one of their
 * present runs begins to play.
 */
#include "uAlsaPlaybacks.h"

#include <algorithm>

#include "uAlsaPlayback.h"

namespace platform::alsa {

void TAlsaPlaybacks::Add(TAlsaPlayback& Playback) {
    std::lock_guard Guard(FLock);
    FPlaybacks.push_back(&Playback);
}

void TAlsaPlaybacks::Remove(TAlsaPlayback& Playback) {
    std::lock_guard Guard(FLock);
    std::erase(FPlaybacks, &Playback);
}

std::optional<double> TAlsaPlaybacks::UntilAllPlay() const {
    std::lock_guard Guard(FLock);
    std::optional<double> Latest;
    for (TAlsaPlayback* Playback : FPlaybacks) {
        const std::optional<double> Until = Playback->UntilItsRunPlays();
        if (!Until) return std::nullopt;
        // The first answer seeds the maximum, so negative ones count: -0.3 and -0.1 give -0.1, not
        // 0.
        Latest = std::max(Latest.value_or(*Until), *Until);
    }
    return Latest;
}

}  // namespace platform::alsa
