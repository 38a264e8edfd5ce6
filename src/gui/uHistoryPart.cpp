/*
 * Compares a reading with the one just before it, never with the first of its part, then keeps it
 * for the next comparison.
 */
#include "uHistoryPart.h"

#include <algorithm>
#include <cmath>

#include "uReadingText.h"

namespace {

bool Jumped(const TComponentReading& Last, const TComponentReading& Reading) {
    const long double From = MainValue(Last), To = MainValue(Reading);
    // Infinities would make the step below NaN, so they are compared directly: two equal ones are
    // no jump.
    if (!std::isfinite(From) || !std::isfinite(To)) return From != To;
    const long double Step = std::fabs(To - From);
    const long double UFrom = Last.URel * std::fabs(From), UTo = Reading.URel * std::fabs(To);
    const long double Combined = std::sqrt(UFrom * UFrom + UTo * UTo);
    // An unknown uncertainty (not finite) never makes a jump out of noise.
    if (!std::isfinite(Combined)) return false;
    // From 100 to 102 with URel 0.001 each: Combined is about 0.143, so the step of 2 exceeds both
    // 1.43 and 1.02 and is a jump.
    return Step > THistoryPart::JumpUncertainties * Combined &&
           Step > THistoryPart::JumpShare * std::max(std::fabs(From), std::fabs(To));
}

}  // namespace

bool THistoryPart::StartsNewPart(const THistorySetUp& SetUp, const TComponentReading& Reading) {
    // FLast is tested first: it and FSetUp are filled together, so the later tests may dereference
    // both.
    const bool New =
        !FLast || !(*FSetUp == SetUp) || FLast->Model != Reading.Model || Jumped(*FLast, Reading);
    FSetUp = SetUp;
    FLast = Reading;
    return New;
}
