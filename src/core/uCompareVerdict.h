// Compares a reading with a nominal value and a tolerance: the deviation in
// percent, PASS, FAIL or uncertain, and the sorting band it falls in. A pass
// needs the reading and its expanded uncertainty inside the band, a fail the
// reading outside by more than its uncertainty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uCompareResult.h"
#include "uReadingRecord.h"

struct TCompareSettings {
    TNominal Nominal;
    long double TolerancePct = 0;  // the band ±TolerancePct, > 0
    // Sorting bands in percent, ascending; empty for none.
    std::vector<long double> BinsPct;
};

// A tolerance or sorting band in percent: above 0 and at most 100 (wider is
// no comparison: a part may be half or double its nominal value).
inline constexpr long double MaxTolerancePct = 100;
inline bool IsTolerancePct(long double Pct) { return Pct > 0 && Pct <= MaxTolerancePct; }

// The coverage factor of the uncertainty a verdict allows for: about 95 %
// of the readings of a part lie within two standard uncertainties.
inline constexpr long double CoverageFactor = 2;

// The verdict of one band: pass when |Deviation| + Uncertainty ≤ Band, fail
// when |Deviation| − Uncertainty > Band, else uncertain.
TVerdict BandVerdict(long double DeviationPct, long double UncertaintyPct, long double BandPct);

// The comparison of Reading with Settings. A resistance nominal compares the
// reading's resistance (R, Rs or Rp); an inductance or capacitance nominal the
// main value of a model of its kind, and fails a part of another kind.
TCompareResult CompareReading(const TReadingRecord& Reading, const TCompareSettings& Settings);

// "pass", "fail", "uncertain".
const char* VerdictName(TVerdict Verdict);
// "PASS", "FAIL", "UNCERTAIN".
std::string VerdictCaption(TVerdict Verdict);

// The comparison as a line: "PASS  -0.012 % ± 0.004 % of 4.7000 µF ± 1 %, bin 1";
// "FAIL  reads as an inductor, nominal 4.7000 µF".
std::string CompareText(const TCompareResult& Result);

// The nominal with its unit: "4.7000 µF", "47.000 Ω".
std::string NominalText(const TNominal& Nominal);
