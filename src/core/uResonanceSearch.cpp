#include "uResonanceSearch.h"

#include <algorithm>
#include <cmath>

#include "uFloatToEng.h"

namespace {

// A peak must rise above the curve's lowest real part by this share of it.
constexpr long double MinimumRise = 0.05L;

// The point of the largest real part reached from Index uphill either way.
std::size_t Summit(const std::vector<TSweepPoint>& Curve, std::size_t Index) {
    while (Index + 1 < Curve.size() && Curve[Index + 1].Z.Re > Curve[Index].Z.Re) ++Index;
    while (Index > 0 && Curve[Index - 1].Z.Re > Curve[Index].Z.Re) --Index;
    return Index;
}

// The + to − crossings of the phase on a peak high enough.
std::vector<TResonancePeak> Crossings(const std::vector<TSweepPoint>& Curve, long double Floor) {
    std::vector<TResonancePeak> Peaks;
    for (std::size_t i = 0; i + 1 < Curve.size(); ++i) {
        const long double a = Curve[i].Z.Im, b = Curve[i + 1].Z.Im;
        if (!(a > 0 && b <= 0)) continue;
        const std::size_t Top = Summit(Curve, i);
        if (!(Curve[Top].Z.Re - Floor > MinimumRise * Floor)) continue;
        if (!Peaks.empty() && Peaks.back().Index == Top) continue;  // noise on the same peak
        const long double Share = a / (a - b);
        const long double Hz = std::exp(std::log(Curve[i].Freq) +
                                        Share * (std::log(Curve[i + 1].Freq) - std::log(Curve[i].Freq)));
        Peaks.push_back({Hz, Top});
    }
    return Peaks;
}

// Peaks of the real part with half-height points on both sides.
std::vector<TResonancePeak> RealPeaks(const std::vector<TSweepPoint>& Curve, long double Floor) {
    std::vector<TResonancePeak> Peaks;
    std::size_t i = 0;
    while (i < Curve.size()) {
        const std::size_t Top = Summit(Curve, i);
        const long double Half = Floor + (Curve[Top].Z.Re - Floor) / 2;
        std::size_t Low = Top, High = Top;
        while (Low > 0 && Curve[Low].Z.Re > Half) --Low;
        while (High + 1 < Curve.size() && Curve[High].Z.Re > Half) ++High;
        if (Curve[Top].Z.Re - Floor > MinimumRise * Floor && Curve[Low].Z.Re <= Half &&
            Curve[High].Z.Re <= Half && (Peaks.empty() || Peaks.back().Index != Top))
            Peaks.push_back({Curve[Top].Freq, Top});
        i = std::max({High, Top, i}) + 1;
    }
    return Peaks;
}

// Why no resonance was found, from the curve's ends: a negative phase at the
// first point is the capacitive side above a resonance; a positive one at the
// last point with the real part still rising well above its lowest is the
// inductive side below one.
std::string NoResonance(const std::vector<TSweepPoint>& Curve, long double Floor) {
    std::string Error = "no resonance inside the curve";
    const TSweepPoint &First = Curve.front(), &Last = Curve.back(), &BeforeLast = Curve[Curve.size() - 2];
    if (First.Z.Im < 0)
        Error += ": it starts above the resonance (the phase is negative from its first point, " +
                 FloatToEng(static_cast<double>(First.Freq)) + "Hz)";
    else if (Last.Z.Im > 0 && Last.Z.Re > BeforeLast.Z.Re && Last.Z.Re - Floor > MinimumRise * Floor)
        Error += ": it ends below the resonance (the real part still rises at its last point, " +
                 FloatToEng(static_cast<double>(Last.Freq)) + "Hz)";
    return Error;
}

}  // namespace

long double SmallestRealPart(const std::vector<TSweepPoint>& Curve) {
    long double Re = Curve.front().Z.Re;
    for (const TSweepPoint& P : Curve) Re = std::min(Re, P.Z.Re);
    return Re;
}

bool FindResonances(const std::vector<TSweepPoint>& Curve, std::size_t Count,
                    std::vector<TResonancePeak>& Peaks, std::string& Error) {
    const long double Floor = SmallestRealPart(Curve);
    Peaks = Crossings(Curve, Floor);
    if (Peaks.size() < Count) Peaks = RealPeaks(Curve, Floor);
    // A summit on the curve's first or last point is no peak inside it.
    std::erase_if(Peaks,
                  [&](const TResonancePeak& P) { return P.Index == 0 || P.Index + 1 == Curve.size(); });
    if (Peaks.size() >= Count) {
        Peaks.resize(Count);
        return true;
    }
    Error = Peaks.empty() ? NoResonance(Curve, Floor)
                          : "the curve has " + std::to_string(Peaks.size()) + " resonance peak(s); " +
                                std::to_string(Count) + " expected";
    return false;
}
