// A reading compared with the part's nominal value: the deviation in
// percent and the verdict. A plain record; the kernel that makes it is
// uCompareVerdict, the front ends show and write it.
#pragma once

#include <cstddef>
#include <optional>

// What a nominal value is of, by its unit: ohm, H or F.
enum class TQuantityKind { Resistance, Inductance, Capacitance };

struct TNominal {
    TQuantityKind Kind = TQuantityKind::Capacitance;
    long double Value = 0;  // ohms, henries or farads, > 0
};

// Pass: the reading with its uncertainty lies inside the band; fail: it lies
// outside even with its uncertainty, or the part is not of the nominal's
// kind; uncertain: the band cuts the uncertainty, or there is no reading.
enum class TVerdict { Pass, Fail, Uncertain };

struct TCompareResult {
    TNominal Nominal;
    long double TolerancePct = 0;  // the band ±TolerancePct
    bool Sorted = false;           // sorting bands were given
    // (value − nominal)/nominal in percent; none when the reading has no
    // value of the nominal's kind.
    std::optional<long double> DeviationPct;
    // The expanded uncertainty (two standard uncertainties) of the deviation
    // in percent; 0 when the reading states none (the described mode).
    long double UncertaintyPct = 0;
    TVerdict Verdict = TVerdict::Uncertain;
    // With sorting bands: the first band (1-based) the reading passes in;
    // none when it passes in none.
    std::optional<std::size_t> Bin;
    // Why there is no deviation: "no reading", "reads as an inductor", …
    const char* Reason = "";
};
