/*
 * Folds each block into a running lowest and highest sample per channel and an equality flag, so
 * Fault can judge a whole recording without any of it being stored.
 */
#include "uRecordingSignal.h"

#include <algorithm>

void TRecordingSignal::Add(const TDataMatrix& Block) {
    for (std::size_t c = 0; c < 2; ++c) {
        if (Block[c].empty()) continue;
        const auto [Low, High] = std::minmax_element(Block[c].begin(), Block[c].end());
        // FAny is still false for both channels of the first block, so its extremes replace the
        // initial zeros; otherwise a constant 0.5 would seem to swing from 0 to 0.5.
        FLowest[c] = FAny ? std::min(FLowest[c], *Low) : *Low;
        FHighest[c] = FAny ? std::max(FHighest[c], *High) : *High;
    }
    FAny = FAny || !Block[0].empty();
    FEqual = FEqual && Block[0] == Block[1];
}

std::optional<std::string> TRecordingSignal::Fault(bool Swap) const {
    if (!FAny) return std::nullopt;
    static const char* const Names[2] = {"the left channel", "the right channel"};
    static const char* const Roles[2] = {"the driven end of Zx", "the junction of Zx and R"};
    // Swing is checked before equality, as two silent channels are equal too and would be reported
    // as bridged.
    for (std::size_t c = 0; c < 2; ++c)
        if (FHighest[c] - FLowest[c] < MinSwing)
            return std::string("no usable signal on ") + Names[c] + " (" + Roles[Swap ? 1 - c : c] + ")";
    if (FEqual)
        return std::string("both inputs see the same signal (the terminals bridged, or one channel copied)");
    return std::nullopt;
}
