/*
 * Keeps one sum of impedance times seconds per bin and divides by the total time only in Average,
 * so longer windows weigh more. Add restarts the sums when the bins change.
 */
#include "uBinAverager.h"

#include <cmath>

#include "uComplex.h"

bool TBinAverager::SameBins(const std::vector<TBinImpedance>& Window) const {
    if (Window.size() != FSum.size()) return false;
    for (std::size_t i = 0; i < Window.size(); ++i)
        if (Window[i].Freq != FSum[i].Freq) return false;
    return true;
}

void TBinAverager::Add(const std::vector<TBinImpedance>& Window, long double Seconds) {
    if (Window.empty() || !(Seconds > 0) || !std::isfinite(Seconds)) return;
    // After Clear the sums are empty, so the first window always starts here.
    if (!SameBins(Window)) {
        FSum.assign(Window.size(), TBinImpedance{});
        for (std::size_t i = 0; i < Window.size(); ++i) {
            FSum[i].Freq = Window[i].Freq;
            FSum[i].Usable = true;
        }
        FSeconds = 0;
    }
    for (std::size_t i = 0; i < Window.size(); ++i) {
        const TBinImpedance& W = Window[i];
        const bool Finite = CIsFinite(W.Z);
        if (!W.Usable || !Finite) {
            // One bad window bars the bin until the sums restart, while time still counts for the
            // others.
            FSum[i].Usable = false;
            continue;
        }
        FSum[i].Z = CAdd(FSum[i].Z, CScale(W.Z, Seconds));
    }
    FSeconds += Seconds;
}

std::vector<TBinImpedance> TBinAverager::Average() const {
    std::vector<TBinImpedance> Mean = FSum;
    // 100 ohms for 1 s and 200 ohms for 3 s give 700 / 4 = 175 ohms.
    for (TBinImpedance& B : Mean) B.Z = B.Usable ? CScale(B.Z, 1 / FSeconds) : TComplex{};
    return Mean;
}

void TBinAverager::Clear() {
    FSum.clear();
    FSeconds = 0;
}
