/*
 * Prints measurement records in the format fixed at construction. Write formats a record, keeps a
 * copy and flushes; Finish adds what can be settled only at the end, the table of the last
 * record's points or a CSV header not yet written. The helpers turn missing or non-finite
 * quantities into null for JSON and into empty fields for CSV, so that the CSV columns keep their
 * places. The correction, display and comparison settings are read at each Write, so they must be
 * set before the records they concern.
 */
#include "uReadingWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <ostream>

#include "uCompareVerdict.h"
#include "uCompareWriting.h"
#include "uCompensationSummary.h"
#include "uDisplayJson.h"
#include "uPartLevel.h"
#include "uPrintfText.h"
#include "uQualityOutput.h"
#include "uReadingFormat.h"
#include "uSpotParameters.h"

namespace {

std::string ModelText(const TReadingRecord& Reading) {
    return Reading.Model ? std::string(1, *Reading.Model) : "";
}

// A finite value, or null (an infinite Rp, the D of a resistor).
nlohmann::ordered_json Number(long double X) {
    return std::isfinite(X) ? nlohmann::ordered_json(static_cast<double>(X))
                            : nlohmann::ordered_json(nullptr);
}

// These two tests decide which of l and c is written; the other becomes null or an empty field,
// and a model that passes neither test gets neither.
bool HasInductance(TCircuitModel M) { return M == TCircuitModel::SeriesL || M == TCircuitModel::ParallelL; }
bool HasCapacitance(TCircuitModel M) { return M == TCircuitModel::SeriesC || M == TCircuitModel::ParallelC; }

nlohmann::ordered_json ToJson(const TComponentReading& R) {
    nlohmann::ordered_json Object;
    Object["model"] = CircuitModelName(R.Model);
    Object["r"] = Number(R.R);
    // A UR of zero or less is written as null, not as the number.
    Object["u_r"] = R.UR > 0 ? Number(R.UR) : nlohmann::ordered_json(nullptr);
    Object["l"] = HasInductance(R.Model) ? Number(R.L) : nlohmann::ordered_json(nullptr);
    Object["c"] = HasCapacitance(R.Model) ? Number(R.C) : nlohmann::ordered_json(nullptr);
    Object["q"] = Number(R.Q);
    Object["d"] = Number(R.D);
    Object["u_rel"] = Number(R.URel);
    Object["spot"] = {{"f", Number(R.Spot.Freq)},
                      {"z_abs", Number(R.Spot.ZAbs)},
                      {"phase_deg", Number(R.Spot.PhaseDeg)},
                      {"re", Number(R.Spot.Re)},
                      {"im", Number(R.Spot.Im)}};
    Object["at_spot"] = SpotParametersJson(R);
    return Object;
}

std::string EstimatorName(TEstimatorMode Mode) {
    return Mode == TEstimatorMode::Precise ? "precise" : "described";
}

// A CSV field of the whole reading: the number in full precision, empty
// when not finite or not part of the model.
std::string CsvNumber(long double X, bool Present = true) {
    return Present && std::isfinite(X) ? PrintfText("%.10Lg", X) : "";
}

// Joins the columns from estimator to spot_im_ohm; their order must match the header in
// WriteCsvHeader.
std::string CsvReading(TEstimatorMode Mode, const std::optional<TComponentReading>& Component) {
    std::string Row = EstimatorName(Mode);
    // Without a component the commas alone hold the places of the columns from circuit to
    // spot_im_ohm, so that the calibration still lands in its own column.
    if (!Component) return Row + ",,,,,,,,,,,,";
    const TComponentReading& R = *Component;
    Row += "," + CircuitModelName(R.Model) + "," + CsvNumber(R.R) + "," +
           CsvNumber(R.L, HasInductance(R.Model)) + "," + CsvNumber(R.C, HasCapacitance(R.Model)) + "," +
           CsvNumber(R.Q) + "," + CsvNumber(R.D) + "," + CsvNumber(R.URel) + "," + CsvNumber(R.Spot.Freq) +
           "," + CsvNumber(R.Spot.ZAbs) + "," + CsvNumber(R.Spot.PhaseDeg) + "," + CsvNumber(R.Spot.Re) +
           "," + CsvNumber(R.Spot.Im);
    return Row;
}

// The level's columns, volts and amperes; empty without the output's volts.
std::string CsvLevel(const std::optional<TPartLevel>& Level) {
    // The lone comma separates two empty fields, v_rms and i_rms.
    return Level ? CsvNumber(Level->VRms) + "," + CsvNumber(Level->IRms) : ",";
}

nlohmann::ordered_json ToJson(const TReadingRecord& Reading, TEstimatorMode Mode) {
    // Starting from array() makes a reading without points print [] where a default-constructed
    // value would print null.
    nlohmann::ordered_json Points = nlohmann::ordered_json::array();
    for (const TImpedancePoint& P : Reading.Points)
        Points.push_back({{"f", P.Freq}, {"re", P.Re}, {"im", P.Im}});
    nlohmann::ordered_json Fit = nlohmann::ordered_json::array();
    for (const TFitPoint& P : Reading.Fit) Fit.push_back({{"f", P.Freq}, {"x", P.X}});
    nlohmann::ordered_json Object;
    Object["t"] = Reading.Time;
    Object["result"] = Reading.Result;
    Object["model"] =
        Reading.Model ? nlohmann::ordered_json(ModelText(Reading)) : nlohmann::ordered_json(nullptr);
    Object["value"] =
        Reading.Value ? nlohmann::ordered_json(*Reading.Value) : nlohmann::ordered_json(nullptr);
    Object["points"] = std::move(Points);
    Object["fit"] = std::move(Fit);
    Object["estimator"] = EstimatorName(Mode);
    Object["reading"] = Reading.Component ? ToJson(*Reading.Component) : nlohmann::ordered_json(nullptr);
    // The component is tested too: indexing the null written for a missing one would turn it into
    // an object that holds the quality alone.
    if (Reading.Component && Reading.Quality) Object["reading"]["quality"] = QualityJson(*Reading.Quality);
    Object["level"] =
        Reading.Level ? nlohmann::ordered_json{{"v_rms", Reading.Level->VRms}, {"i_rms", Reading.Level->IRms}}
                      : nlohmann::ordered_json(nullptr);
    return Object;
}

}  // namespace

std::optional<TOutputFormat> ParseOutputFormat(const std::string& Name) {
    // The match is exact and case-sensitive: "CSV" gives nullopt, which leaves the response to the
    // caller.
    if (Name == "text") return TOutputFormat::Text;
    if (Name == "csv") return TOutputFormat::Csv;
    if (Name == "json") return TOutputFormat::Json;
    return std::nullopt;
}

// The output and its stream are held by reference, so Out must outlive the writer.
TReadingWriter::TReadingWriter(TOutputFormat Format, TCheckedOutput& Out, TEstimatorMode Mode)
    : FFormat(Format), FMode(Mode), FOutput(Out), FOut(Out.Stream()) {}

void TReadingWriter::SetCorrection(std::string Calibration, std::vector<std::string> Compensation) {
    FCalibration = std::move(Calibration);
    FCompensation = std::move(Compensation);
}

bool TReadingWriter::Write(const TReadingRecord& Reading) {
    switch (FFormat) {
        case TOutputFormat::Text:
            // The time takes 7 characters and its unit with the spaces 4, which makes the 11
            // spaces that indent the lines below.
            FOut << PrintfText("%7.2f s  ", Reading.Time) << DisplayedHeadline(Reading, FDisplay)
                 << (Reading.Level ? "  " + PartLevelText(*Reading.Level) : std::string()) << '\n';
            if (Reading.Component) FOut << "           " << ReadingDetails(*Reading.Component) << '\n';
            if (const auto SpotAndModel = SpotAndModelText(Reading))
                FOut << "           " << *SpotAndModel << '\n';
            if (Reading.Quality)
                if (const std::string Line = QualityWarningLine(*Reading.Quality); !Line.empty())
                    FOut << Line << '\n';
            if (Reading.Compare) FOut << "           " << CompareText(*Reading.Compare) << '\n';
            break;
        case TOutputFormat::Csv:
            WriteCsvHeader();
            // The reading-wide columns repeat on each point's row; a reading without points adds
            // no row.
            for (const TImpedancePoint& P : Reading.Points) {
                FOut << PrintfText("%.6f,%.9g,%.9g,%.9g,", Reading.Time, P.Freq, P.Re, P.Im)
                     << ModelText(Reading) << ',' << (Reading.Value ? PrintfText("%.9g", *Reading.Value) : "")
                     << ',' << CsvReading(FMode, Reading.Component) << ',' << FCalibration << ','
                     << CompensationName(FCompensation) << ',' << CsvLevel(Reading.Level)
                     << (FComparing ? CompareCsvFields(Reading.Compare) : "") << '\n';
            }
            break;
        case TOutputFormat::Json: {
            nlohmann::ordered_json Object = ToJson(Reading, FMode);
            // The display key appears only for a chosen pair and a reading with a component; with
            // Auto the object has no such key.
            if (Reading.Component && FDisplay != TDisplayChoice::Auto)
                Object["display"] = DisplayJson(*Reading.Component, FDisplay);
            Object["calibration"] = FCalibration;
            Object["compensation"] = FCompensation;
            if (Reading.Compare) Object["compare"] = CompareJson(*Reading.Compare);
            FOut << Object.dump() << '\n';
        } break;
    }
    // Kept in every format because HasWritten relies on it; for text, Finish also takes its table
    // from here.
    FLast = Reading;
    return FOutput.Flush();
}

void TReadingWriter::WriteCsvHeader() {
    // FComparing is read for the header once and again for each row, so the two agree only if it
    // is set before the first Write.
    if (FHeaderWritten) return;
    FOut << "t,f_hz,re_ohm,im_ohm,model,value,estimator,circuit,r_ohm,l_h,c_f,q,d,u_rel,spot_f_hz,spot_z_ohm,"
            "spot_phase_deg,spot_re_ohm,spot_im_ohm,calibration,compensation,v_rms,i_rms"
         << (FComparing ? CompareCsvColumns : "") << '\n';
    FHeaderWritten = true;
}

bool TReadingWriter::Finish() {
    if (FFormat == TOutputFormat::Csv) WriteCsvHeader();
    // CSV, JSON and a text run without readings get no table, just the final flush and its result.
    if (FFormat != TOutputFormat::Text || !FLast) return FOutput.Flush();
    FOut << '\n'
         << PrintfText("%12s %14s %14s %14s %10s", "f/Hz", "Re/ohm", "Im/ohm", "|Z|/ohm", "phase/deg")
         << '\n';
    for (const TImpedancePoint& P : FLast->Points) {
        const double Magnitude = std::hypot(P.Re, P.Im);
        // atan2 keeps the reactance's sign and copes with Re = 0: Re 3 and Im -4 give |Z| 5 and
        // -53.130 degrees, Re 0 and Im 5 give 90 degrees.
        const double Phase = std::atan2(P.Im, P.Re) * 180 / std::numbers::pi;
        FOut << PrintfText("%12.6g %14.6g %14.6g %14.6g %10.3f", P.Freq, P.Re, P.Im, Magnitude, Phase)
             << '\n';
    }
    return FOutput.Flush();
}
