/*
 * Turns a reading's spot impedance into the two labelled values the user chose, and into one line
 * of text. A single table ties each choice to its name and caption, and the lookups, the choice
 * list and the parser all read it. DisplayPair derives the parameters from the spot and formats
 * two of them; DisplayedHeadline joins them with the frequency, or falls back to the record's own
 * Result when there is no pair.
 */
#include "uDisplayPair.h"

#include <array>

#include "uReadingFormat.h"
#include "uSpotParameters.h"

namespace {

const std::string Ohm = "\u03A9";

struct TChoiceName {
    TDisplayChoice Choice;
    const char* Name;
    const char* Caption;
};

// Row order is the order DisplayChoices returns, and Auto must stay first because NameOf falls
// back to the front row. A new choice needs a row here and a larger count; a count above the rows
// would leave null names for ParseDisplayChoice to compare with.
constexpr std::array<TChoiceName, 9> ChoiceNames{{
    {TDisplayChoice::Auto, "auto", "Auto"},
    {TDisplayChoice::LsQ, "ls-q", "Ls\u2013Q"},
    {TDisplayChoice::LsRs, "ls-rs", "Ls\u2013Rs"},
    {TDisplayChoice::CsD, "cs-d", "Cs\u2013D"},
    {TDisplayChoice::CsEsr, "cs-esr", "Cs\u2013ESR"},
    {TDisplayChoice::CpD, "cp-d", "Cp\u2013D"},
    {TDisplayChoice::CpRp, "cp-rp", "Cp\u2013Rp"},
    {TDisplayChoice::ZTheta, "z-theta", "Z\u2013\u03B8"},
    {TDisplayChoice::RX, "r-x", "R\u2013X"},
}};

const TChoiceName& NameOf(TDisplayChoice Choice) {
    for (const TChoiceName& Entry : ChoiceNames)
        if (Entry.Choice == Choice) return Entry;
    // A value without a row reads as Auto, so callers always get valid text.
    return ChoiceNames.front();
}

// A value with a unit in engineering notation: "Ls= 1.0000 mH".
TDisplayValue Valued(const std::string& Symbol, const std::string& Unit, long double Value) {
    return {Symbol, Unit, Value, Symbol + "= " + FormatReadingValue(Value, Unit)};
}

// A factor as a bench meter shows it: "Q= 12.513", "D < 10⁻⁴".
TDisplayValue Factor(const std::string& Symbol, long double Value) {
    return {Symbol, "", Value, Labelled(Symbol, QualityFactorText(Value))};
}

// Fixed decimals instead of FormatReadingValue, so a small angle stays in plain degrees without a
// prefix.
TDisplayValue Angle(long double Degrees) {
    return {"\u03B8", "\u00B0", Degrees, "\u03B8= " + FormatFixed(Degrees, 3) + "\u00B0"};
}

}  // namespace

const std::vector<TDisplayChoice>& DisplayChoices() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<TDisplayChoice> Choices = [] {
        std::vector<TDisplayChoice> All;
        for (const TChoiceName& Entry : ChoiceNames) All.push_back(Entry.Choice);
        return All;
    }();
    return Choices;
}

const char* DisplayChoiceName(TDisplayChoice Choice) { return NameOf(Choice).Name; }

// The match is exact, case included: "ls-q" parses, "LS-Q" and the captions do not.
std::optional<TDisplayChoice> ParseDisplayChoice(const std::string& Name) {
    for (const TChoiceName& Entry : ChoiceNames)
        if (Name == Entry.Name) return Entry.Choice;
    return std::nullopt;
}

std::string DisplayChoiceCaption(TDisplayChoice Choice) { return NameOf(Choice).Caption; }

std::optional<TDisplayPair> DisplayPair(const TComponentReading& Reading, TDisplayChoice Choice) {
    const TSpotParameters P = SpotParameters(Reading.Spot);
    // There is no default label, so a compiler that checks enum switches can point out a choice
    // without a case; at run time it would end in nullopt, as Auto does.
    switch (Choice) {
        case TDisplayChoice::Auto:
            break;
        case TDisplayChoice::LsQ:
            return TDisplayPair{Valued("Ls", "H", P.Ls), Factor("Q", P.Q)};
        case TDisplayChoice::LsRs:
            return TDisplayPair{Valued("Ls", "H", P.Ls), Valued("Rs", Ohm, P.Rs)};
        case TDisplayChoice::CsD:
            return TDisplayPair{Valued("Cs", "F", P.Cs), Factor("D", P.D)};
        // ESR is the series resistance P.Rs under another label, and so is R of the R–X pair.
        case TDisplayChoice::CsEsr:
            return TDisplayPair{Valued("Cs", "F", P.Cs), Valued("ESR", Ohm, P.Rs)};
        case TDisplayChoice::CpD:
            return TDisplayPair{Valued("Cp", "F", P.Cp), Factor("D", P.D)};
        case TDisplayChoice::CpRp:
            return TDisplayPair{Valued("Cp", "F", P.Cp), Valued("Rp", Ohm, P.Rp)};
        case TDisplayChoice::ZTheta:
            return TDisplayPair{Valued("|Z|", Ohm, P.ZAbs), Angle(P.ThetaDeg)};
        case TDisplayChoice::RX:
            return TDisplayPair{Valued("R", Ohm, P.Rs), Valued("X", Ohm, P.Xs)};
    }
    return std::nullopt;
}

std::string DisplayPairText(const TDisplayPair& Pair, long double Freq) {
    return Pair.Primary.Text + "  " + Pair.Secondary.Text + " at " + CompactFrequencyText(Freq);
}

std::string DisplayedHeadline(const TReadingRecord& Record, TDisplayChoice Choice) {
    // Must come first: the spot exists only inside Component, which is dereferenced below.
    if (!Record.Component) return Record.Result;
    const std::optional<TDisplayPair> Pair = DisplayPair(*Record.Component, Choice);
    return Pair ? DisplayPairText(*Pair, Record.Component->Spot.Freq) : Record.Result;
}
