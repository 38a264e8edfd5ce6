// Parts measured one after another (sorting, matching): from the stream of
// readings, the settled reading of each part and the change to the next
// one. A part is settled when two readings in a row agree; it has changed
// when a reading jumps from its settled one far beyond their uncertainty,
// when a window's blocks stepped (TReadingRecord::PartChanged), or when the
// reading shows no part: no value, or an impedance at the spot frequency
// beyond a thousand times the reference resistor either way (the terminals
// open or shorted while parts are changed), which never settles.
#pragma once

#include <optional>

#include "uReadingRecord.h"

class TPartSequence {
  public:
    enum class TEvent {
        None,     // nothing new
        Settled,  // this reading is the part's settled one
        Changed,  // the part in place is gone or another one is in
    };
    explicit TPartSequence(long double RefResistor) : FRefResistor(RefResistor) {}
    TEvent Add(const TReadingRecord& Reading);
    // Whether a settled part is in place (a change is awaited).
    bool Holding() const { return FHeld.has_value(); }

  private:
    bool ShowsAPart(const TReadingRecord& Reading) const;

    long double FRefResistor;
    std::optional<TReadingRecord> FPrevious;  // the last reading while settling
    std::optional<TReadingRecord> FHeld;      // the settled part's reading
};

// Whether A and B read the same part: both a value of one kind (the same
// model's kind, or both a resistor) within ten times their combined
// uncertainty, and within 0.1 % at least.
bool SamePart(const TReadingRecord& A, const TReadingRecord& B);
