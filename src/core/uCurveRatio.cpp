/*
 * Divides a curve by a reference, both complex, at the curve's own frequencies; the reference must
 * rise in frequency, since its neighbouring points are found by binary search.
 */
#include "uCurveRatio.h"

#include <algorithm>
#include <cmath>
#include <complex>

std::vector<TSweepPoint> CurveRatio(const std::vector<TSweepPoint>& Curve,
                                    const std::vector<TSweepPoint>& Reference) {
    using TZ = std::complex<long double>;
    std::vector<TSweepPoint> Ratio;
    if (Reference.size() < 2) return Ratio;
    for (const TSweepPoint& P : Curve) {
        if (P.Freq < Reference.front().Freq || P.Freq > Reference.back().Freq) continue;
        const auto Above = std::lower_bound(Reference.begin(), Reference.end(), P.Freq,
                                            [](const TSweepPoint& R, long double Hz) { return R.Freq < Hz; });
        const TSweepPoint& High = *Above;
        // At the reference's first frequency there is no point below, so both neighbours are the
        // same one and Share is 0 instead of 0/0.
        const TSweepPoint& Low = Above == Reference.begin() ? *Above : *(Above - 1);
        // Between 100 and 400 Hz, a point at 200 Hz gets a share of 0.5.
        const long double Share =
            High.Freq == Low.Freq ? 0 : std::log(P.Freq / Low.Freq) / std::log(High.Freq / Low.Freq);
        const TZ Ref = TZ(Low.Z.Re, Low.Z.Im) + Share * (TZ(High.Z.Re, High.Z.Im) - TZ(Low.Z.Re, Low.Z.Im));
        if (std::abs(Ref) == 0) continue;
        const TZ r = TZ(P.Z.Re, P.Z.Im) / Ref;
        Ratio.push_back({P.Freq, {r.real(), r.imag()}, P.U / std::abs(Ref)});
    }
    return Ratio;
}
