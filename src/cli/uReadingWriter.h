// Prints readings as text, CSV or JSON lines.
//
// text: one line per reading with the time, the result text (or the display
//       pair chosen) and the level ("0.300 V, 12.4 mA", when the output's
//       volts are known), a second line with the secondary values in the
//       precise mode, a third with the value at the spot beside the model's
//       when they differ, a line with the quality's warnings when one is
//       raised, and at the end
//       the points of the last reading as a small table;
// csv:  a header (also when no reading comes), then one row per point:
//       t,f_hz,re_ohm,im_ohm,model,value, then the whole reading's columns
//       estimator,circuit,r_ohm,l_h,c_f,q,d,u_rel,spot_f_hz,spot_z_ohm,
//       spot_phase_deg,spot_re_ohm,spot_im_ohm (empty in the described mode),
//       then calibration,compensation, then the level v_rms,i_rms (empty
//       without the output's volts);
// json: one object per reading and line:
//       {"t","result","model","value","points":[{"f","re","im"}],"fit":[{"f","x"}],
//        "estimator","reading":{"model","r","l","c","q","d","u_rel","spot":{...},
//        "at_spot":{...}, "quality":{...} (the precise table's readings, see
//        uQualityOutput.h)}, with a display pair "display":{...},
//        "level":{"v_rms","i_rms"} (null without the output's volts),
//        "calibration","compensation":[...]}.
// A reading compared with a nominal adds its verdict: a text line, the CSV
// columns of uCompareWriting (once WriteComparisons is called) and "compare".
// The calibration is named by the UTC time it was made
// ("2026-12-25T19:40:00Z"), "none" without; the compensation by its steps,
// in CSV joined ("open+short", "none"), in JSON a list (["open","short"], []).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uCheckedOutput.h"
#include "uComponentReading.h"
#include "uDisplayPair.h"
#include "uReadingRecord.h"

enum class TOutputFormat { Text, Csv, Json };

// "text", "csv", "json".
std::optional<TOutputFormat> ParseOutputFormat(const std::string& Name);

class TReadingWriter {
  public:
    TReadingWriter(TOutputFormat Format, TCheckedOutput& Out,
                   TEstimatorMode Mode = TEstimatorMode::Described);

    // What corrects the readings written from now on (none at first): the
    // calibration's name and the compensation's steps (CompensationSteps).
    void SetCorrection(std::string Calibration, std::vector<std::string> CompensationSteps);
    // The CSV rows carry the comparison's columns (call before the first row).
    void WriteComparisons() { FComparing = true; }
    // The pair each reading shows (Auto at first: the record's own headline).
    void SetDisplay(TDisplayChoice Choice) { FDisplay = Choice; }
    // Each reading is flushed as it is written; false once the output has
    // failed (see TCheckedOutput).
    bool Write(const TReadingRecord& Reading);
    // The closing table of the text format; the CSV header if no reading came.
    bool Finish();
    bool HasWritten() const { return FLast.has_value(); }

  private:
    void WriteCsvHeader();

    TOutputFormat FFormat;
    TEstimatorMode FMode;
    TCheckedOutput& FOutput;
    std::ostream& FOut;
    bool FHeaderWritten = false;
    bool FComparing = false;
    std::string FCalibration = "none";
    std::vector<std::string> FCompensation;
    std::optional<TReadingRecord> FLast;
    TDisplayChoice FDisplay = TDisplayChoice::Auto;
};
