/*
 * Turns a reading into a percentage deviation from a nominal value, a verdict and a sorting bin,
 * and words the result as one line. CompareReading lets ComparedValue pick the number that can be
 * set against the nominal's kind, converts it and its uncertainty to percent of the nominal, and
 * hands both to BandVerdict, for the tolerance and then for the bins until one passes. CompareText
 * works from the finished result alone.
 */
#include "uCompareVerdict.h"

#include <cmath>

#include "uEngineeringText.h"
#include "uReadingFormat.h"
#include "uReadingText.h"

namespace {

// The reading's value of the nominal's kind and its relative standard
// uncertainty; none, with the reason, when it has none.
struct TComparedValue {
    std::optional<long double> Value;
    long double URel = 0;
    const char* Reason = "";
    bool OtherKind = false;  // a model of another kind than the nominal's
};

// A resistance leaves the switch for the last return, so the function returns a kind on every
// path.
TQuantityKind KindOf(TCircuitModel Model) {
    switch (Model) {
        case TCircuitModel::SeriesL:
        case TCircuitModel::ParallelL:
            return TQuantityKind::Inductance;
        case TCircuitModel::SeriesC:
        case TCircuitModel::ParallelC:
            return TQuantityKind::Capacitance;
        case TCircuitModel::R:
            break;
    }
    return TQuantityKind::Resistance;
}

const char* ReadsAs(TQuantityKind Kind) {
    switch (Kind) {
        case TQuantityKind::Inductance:
            return "reads as an inductor";
        case TQuantityKind::Capacitance:
            return "reads as a capacitor";
        case TQuantityKind::Resistance:
            break;
    }
    return "reads as a resistor";
}

// A fitted component takes precedence over the described model and value. OtherKind separates a
// wrong part from an absent reading, which get different verdicts.
TComparedValue ComparedValue(const TReadingRecord& Reading, TQuantityKind Kind) {
    TComparedValue Compared;
    if (const auto& Component = Reading.Component) {
        const TQuantityKind ReadKind = KindOf(Component->Model);
        if (Kind == TQuantityKind::Resistance) {
            // R, Rs or Rp: a resistor's own resistance whatever reactance it shows.
            Compared.Value = Component->R;
            // A parallel fit with no visible loss has an infinite R and UR. The relative
            // uncertainty then stays 0 instead of becoming NaN, and CompareReading turns the
            // infinite value away.
            Compared.URel =
                Component->R > 0 && std::isfinite(Component->UR) ? Component->UR / Component->R : 0;
        } else if (ReadKind == Kind) {
            Compared.Value = MainValue(*Component);
            Compared.URel = Component->URel;
        } else {
            Compared.Reason = ReadsAs(ReadKind);
            Compared.OtherKind = true;
        }
        return Compared;
    }
    // The described reading: a series L or C without an uncertainty.
    if (Reading.Model && Reading.Value) {
        // Any letter other than L counts as a capacitance. URel keeps its 0 on this path, so the
        // verdict rests on the deviation alone.
        const TQuantityKind ReadKind =
            *Reading.Model == 'L' ? TQuantityKind::Inductance : TQuantityKind::Capacitance;
        Compared.OtherKind = ReadKind != Kind;
        if (Compared.OtherKind)
            Compared.Reason = ReadsAs(ReadKind);
        else
            Compared.Value = *Reading.Value;
        return Compared;
    }
    Compared.Reason = "no reading";
    return Compared;
}

const char* UnitOf(TQuantityKind Kind) {
    switch (Kind) {
        case TQuantityKind::Inductance:
            return "H";
        case TQuantityKind::Capacitance:
            return "F";
        case TQuantityKind::Resistance:
            break;
    }
    return "\u03a9";
}

std::string Percent(long double X) { return FormatFixed(X, 3) + " %"; }

}  // namespace

TVerdict BandVerdict(long double DeviationPct, long double UncertaintyPct, long double BandPct) {
    // With a band of 1 % and an uncertainty of 0.3 %, a deviation of 0.6 % passes (0.9), 0.8 % is
    // uncertain (1.1 and 0.5) and 1.4 % fails (1.1). A sum exactly on the band passes, and a NaN
    // fails both tests and so ends as uncertain.
    const long double Off = std::fabs(DeviationPct);
    if (Off + UncertaintyPct <= BandPct) return TVerdict::Pass;
    if (Off - UncertaintyPct > BandPct) return TVerdict::Fail;
    return TVerdict::Uncertain;
}

TCompareResult CompareReading(const TReadingRecord& Reading, const TCompareSettings& Settings) {
    TCompareResult Result;
    Result.Nominal = Settings.Nominal;
    Result.TolerancePct = Settings.TolerancePct;
    // Set before the early return, so that a result without a deviation still tells that bins were
    // given.
    Result.Sorted = !Settings.BinsPct.empty();
    const TComparedValue Compared = ComparedValue(Reading, Settings.Nominal.Kind);
    if (!Compared.Value || !std::isfinite(*Compared.Value)) {
        Result.Reason = Compared.Value ? "no finite reading" : Compared.Reason;
        // A part of another kind is not the part; no reading says nothing.
        Result.Verdict = Compared.OtherKind ? TVerdict::Fail : TVerdict::Uncertain;
        return Result;
    }
    // The nominal value is the divisor and must not be zero.
    const long double Ratio = *Compared.Value / Settings.Nominal.Value;
    Result.DeviationPct = (Ratio - 1) * 100;
    // URel is relative to the reading, and the factor Ratio makes it relative to the nominal. A
    // reading of 102 against 100 with URel 0.001 deviates by +2 % with an uncertainty of 2 · 0.001
    // · 1.02 · 100 = 0.204 %.
    Result.UncertaintyPct =
        std::isfinite(Compared.URel) ? CoverageFactor * Compared.URel * std::fabs(Ratio) * 100 : 0;
    Result.Verdict = BandVerdict(*Result.DeviationPct, Result.UncertaintyPct, Settings.TolerancePct);
    // Bands ascend, so the first pass is the tightest. For bands 1, 2 and 5 %, a deviation of 1.5
    // % ± 0.2 % fails the first and passes the second, giving bin 2. The bins do not depend on the
    // verdict for the tolerance.
    for (std::size_t i = 0; i < Settings.BinsPct.size(); ++i)
        if (BandVerdict(*Result.DeviationPct, Result.UncertaintyPct, Settings.BinsPct[i]) == TVerdict::Pass) {
            Result.Bin = i + 1;
            break;
        }
    return Result;
}

const char* VerdictName(TVerdict Verdict) {
    switch (Verdict) {
        case TVerdict::Pass:
            return "pass";
        case TVerdict::Fail:
            return "fail";
        case TVerdict::Uncertain:
            break;
    }
    return "uncertain";
}

std::string VerdictCaption(TVerdict Verdict) {
    switch (Verdict) {
        case TVerdict::Pass:
            return "PASS";
        case TVerdict::Fail:
            return "FAIL";
        case TVerdict::Uncertain:
            break;
    }
    return "UNCERTAIN";
}

std::string NominalText(const TNominal& Nominal) {
    return EngineeringText(Nominal.Value, 5, UnitOf(Nominal.Kind));
}

std::string CompareText(const TCompareResult& Result) {
    std::string Text = VerdictCaption(Result.Verdict) + "  ";
    const std::string Band =
        NominalText(Result.Nominal) + " \u00b1 " + EngineeringText(Result.TolerancePct, 5, "%");
    // Ends the line here, so no bin is mentioned when nothing was compared.
    if (!Result.DeviationPct) return Text + Result.Reason + ", nominal " + Band;
    // Only the plus is added by hand, since a negative number brings its own sign.
    Text += (*Result.DeviationPct >= 0 ? "+" : "") + Percent(*Result.DeviationPct);
    // Zero stands for no stated uncertainty and is left out rather than shown as exact.
    if (Result.UncertaintyPct > 0) Text += " \u00b1 " + Percent(Result.UncertaintyPct);
    Text += " of " + Band;
    if (Result.Sorted)
        Text += Result.Bin ? ", bin " + std::to_string(*Result.Bin) : std::string(", in no bin");
    return Text;
}
