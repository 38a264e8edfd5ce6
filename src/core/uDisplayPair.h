// The pair of parameters a bench meter shows, as the user chose it: Ls–Q,
// Ls–Rs, Cs–D, Cs–ESR, Cp–D, Cp–Rp, Z–θ or R–X, each from the impedance at
// the test frequency (the record's spot). Auto leaves the reading's own
// headline (the fitted model's main and secondary value).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uReadingRecord.h"

enum class TDisplayChoice { Auto, LsQ, LsRs, CsD, CsEsr, CpD, CpRp, ZTheta, RX };

// Every choice, in the order of the enum (the window's list).
const std::vector<TDisplayChoice>& DisplayChoices();
// "auto", "ls-q", "ls-rs", "cs-d", "cs-esr", "cp-d", "cp-rp", "z-theta", "r-x".
const char* DisplayChoiceName(TDisplayChoice Choice);
// The choice of a name DisplayChoiceName gives; none for any other text.
std::optional<TDisplayChoice> ParseDisplayChoice(const std::string& Name);
// "Auto", "Ls–Q", …, "Z–θ", "R–X": the window's caption.
std::string DisplayChoiceCaption(TDisplayChoice Choice);

struct TDisplayValue {
    std::string Symbol;  // "Ls", "Q", "ESR", "θ"
    std::string Unit;    // "H", "", "Ω", "°"
    long double Value = 0;
    std::string Text;  // "Ls= 1.0000 mH", "Q= 12.513", "θ= 85.420°"
};

struct TDisplayPair {
    TDisplayValue Primary, Secondary;
};

// The pair of Choice at the reading's spot; none for Auto.
std::optional<TDisplayPair> DisplayPair(const TComponentReading& Reading, TDisplayChoice Choice);

// "Ls= 1.0000 mH  Q= 12.513 at 1 kHz".
std::string DisplayPairText(const TDisplayPair& Pair, long double Freq);

// The headline of a reading as shown with Choice: the pair at the spot, or
// the record's own Result for Auto and for a record without a whole reading.
std::string DisplayedHeadline(const TReadingRecord& Record, TDisplayChoice Choice);
