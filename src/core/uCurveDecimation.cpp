/*
 * Thins a curve in one walk, letting each slot, a step of equal width in ln f, keep its best point
 * so far in Kept.back(); the frequencies must rise, so that a slot's points sit side by side.
 */
#include "uCurveDecimation.h"

#include <cmath>

std::vector<TSweepPoint> DecimateCurve(const std::vector<TSweepPoint>& Curve, std::size_t Limit) {
    if (Curve.size() <= Limit || Limit < 2) return Curve;
    const long double Low = std::log(Curve.front().Freq), High = std::log(Curve.back().Freq);
    const long double Width = (High - Low) / static_cast<long double>(Limit);
    const auto SlotOf = [&](const TSweepPoint& P) {
        // The last point computes to slot Limit, as (High - Low) / Width = Limit, and the cap puts
        // it in the last slot.
        return std::min(static_cast<std::size_t>((std::log(P.Freq) - Low) / Width), Limit - 1);
    };
    std::vector<TSweepPoint> Kept;
    Kept.reserve(Limit);
    std::size_t Slot = SlotOf(Curve.front());
    long double Best = 0;
    bool Have = false;
    for (const TSweepPoint& P : Curve) {
        const std::size_t s = SlotOf(P);
        const long double Distance =
            std::fabs(std::log(P.Freq) - (Low + (static_cast<long double>(s) + 0.5L) * Width));
        if (s != Slot) {
            Slot = s;
            Have = false;
        }
        if (!Have || Distance < Best) {
            if (Have)
                Kept.back() = P;
            else
                Kept.push_back(P);
            Best = Distance;
            Have = true;
        }
    }
    return Kept;
}
