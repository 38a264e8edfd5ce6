#include "uPartSequence.h"

#include <cmath>

#include "uReadingText.h"

namespace {

// The impedances a part may have, relative to the reference resistor: far
// beyond, the divider reads an open or a short.
constexpr long double PartRange = 1e3L;

// A jump is a difference this many times the readings' combined uncertainty.
constexpr long double JumpFactor = 10;
// Readings closer than this relative difference are one part whatever their
// uncertainty says (a part warming up drifts by more than its noise).
constexpr long double SameRelative = 1e-3L;

// The reading's main value with its kind ('L', 'C' or 'R') and relative
// standard uncertainty.
struct TMain {
    char Kind = 0;
    long double Value = 0;
    long double URel = 0;
};

std::optional<TMain> MainOf(const TReadingRecord& Reading) {
    if (Reading.Component) {
        const TComponentReading& Whole = *Reading.Component;
        const char Kind = Reading.Model.value_or('R');
        return TMain{Kind, MainValue(Whole), std::isfinite(Whole.URel) ? Whole.URel : 0};
    }
    if (Reading.Model && Reading.Value) return TMain{*Reading.Model, *Reading.Value, 0};
    return std::nullopt;
}

}  // namespace

bool SamePart(const TReadingRecord& A, const TReadingRecord& B) {
    const auto MA = MainOf(A), MB = MainOf(B);
    if (!MA || !MB || MA->Kind != MB->Kind || !(MA->Value > 0) || !(MB->Value > 0)) return false;
    const long double Relative = std::fabs(MA->Value / MB->Value - 1);
    return Relative <= SameRelative || Relative <= JumpFactor * std::hypot(MA->URel, MB->URel);
}

bool TPartSequence::ShowsAPart(const TReadingRecord& Reading) const {
    if (!MainOf(Reading)) return false;
    if (!Reading.Component) return true;
    const long double Z = Reading.Component->Spot.ZAbs;
    return Z > FRefResistor / PartRange && Z < FRefResistor * PartRange;
}

TPartSequence::TEvent TPartSequence::Add(const TReadingRecord& Reading) {
    const bool Part = ShowsAPart(Reading);
    if (FHeld) {
        if (Part && !Reading.PartChanged && SamePart(*FHeld, Reading)) return TEvent::None;
        FHeld.reset();
        FPrevious = Part ? std::optional(Reading) : std::nullopt;
        return TEvent::Changed;
    }
    const bool Settled = Part && FPrevious && !Reading.PartChanged && SamePart(*FPrevious, Reading);
    FPrevious = Part ? std::optional(Reading) : std::nullopt;
    if (!Settled) return TEvent::None;
    FHeld = Reading;
    FPrevious.reset();
    return TEvent::Settled;
}
