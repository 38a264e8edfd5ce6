/*
 * Writes a sweep's curve, a driver's fitted figures or a vented box's to the caller's stream. The
 * curve's text and .zma forms share the lines built by SweepHeading and LevelLines, while its JSON
 * is assembled point by point. The two parameter writers pass text to other units and build JSON
 * in a TFigureObject, whose keys come out in the order they are put. PutDriver adds the driver's
 * block for both, and Finish has to come last because it appends the fit's quality and the
 * collected uncertainties. A figure that is not known is written as null, not left out.
 */
#include "uSweepWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "uCurveFiles.h"
#include "uFloatToEng.h"
#include "uPartLevel.h"
#include "uPrintfText.h"
#include "uSpeakerText.h"
#include "uVentedBoxText.h"

namespace {

// JSON has no form for NaN or infinity, so either becomes null here.
nlohmann::ordered_json Number(double X) {
    return std::isfinite(X) ? nlohmann::ordered_json(X) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// The match is exact and case-sensitive: "csv" is accepted, while "CSV" or an empty name gives
// nullopt, which the caller has to handle.
std::optional<TCurveFormat> ParseCurveFormat(const std::string& Name) {
    if (Name == "text") return TCurveFormat::Text;
    if (Name == "csv") return TCurveFormat::Csv;
    if (Name == "json") return TCurveFormat::Json;
    if (Name == "zma") return TCurveFormat::Zma;
    return std::nullopt;
}

namespace {

// "Sweep: 252 tones, 10.3 Hz … 19.9 kHz, 1/24 octave, crest factor 3.37, 3 periods of 65536 samples at 48000
// Hz"
std::string SweepHeading(const TSweepSummary& Summary) {
    const TSweepPlan& Plan = Summary.Plan;
    // A plan without bins shows "-" for its band. Without that test Bins.size() - 1 would wrap
    // round to the largest index.
    return "Sweep: " + std::to_string(Plan.Bins.size()) + " tones, " +
           (Plan.Bins.empty() ? std::string("-")
                              : FloatToEng(Plan.Frequency(0)) + "Hz \u2026 " +
                                    FloatToEng(Plan.Frequency(Plan.Bins.size() - 1)) + "Hz") +
           PrintfText(", 1/%g octave, crest factor %.2f, %zu period%s of %zu samples at %u Hz",
                      Summary.Density, static_cast<double>(Plan.CrestFactor), Summary.Periods,
                      Summary.Periods == 1 ? "" : "s", Plan.Length, Plan.Sampling);
}

// "Level 0.240 V, 18.8 mA over all tones": the sweep's whole drive across
// the part; none without the output's volts.
std::vector<std::string> LevelLines(const TSweepSummary& Summary) {
    // Returns a list of no or one line, so both callers can loop over it without testing for the
    // level themselves.
    if (!Summary.Level) return {};
    return {"Level " + PartLevelText(*Summary.Level) + " over all tones"};
}

}  // namespace

void WriteCurve(std::ostream& Out, TCurveFormat Format, const TSweepSummary& Summary,
                const std::vector<TSweepPoint>& Curve) {
    const TSweepPlan& Plan = Summary.Plan;
    switch (Format) {
        case TCurveFormat::Csv:
            Out << CurveCsv(Curve);
            return;
        // The heading as a comment, which the format's readers skip.
        case TCurveFormat::Zma: {
            // The heading comes first and the level after it, the same order as in the text form.
            std::vector<std::string> Comments{SweepHeading(Summary)};
            for (const std::string& Line : LevelLines(Summary)) Comments.push_back(Line);
            Out << ZmaText(Curve, Comments);
            return;
        }
        case TCurveFormat::Json: {
            nlohmann::ordered_json Points = nlohmann::ordered_json::array();
            // Each point is a list of pairs that start with a string, which the JSON library turns
            // into an object, not an array. Only "u" goes through Number, as it may be unknown
            // while the impedance itself is measured.
            for (const TSweepPoint& P : Curve)
                Points.push_back({{"f", static_cast<double>(P.Freq)},
                                  {"re", static_cast<double>(P.Z.Re)},
                                  {"im", static_cast<double>(P.Z.Im)},
                                  {"z_abs", Magnitude(P)},
                                  {"phase_deg", PhaseDegrees(P)},
                                  {"u", Number(static_cast<double>(P.U))}});
            nlohmann::ordered_json Object;
            Object["sampling"] = Plan.Sampling;
            Object["length"] = Plan.Length;
            Object["density"] = Summary.Density;
            Object["crest_factor"] = static_cast<double>(Plan.CrestFactor);
            Object["periods"] = Summary.Periods;
            // The key is written even without a level, so a reader tests for null and not for a
            // missing key. Both branches are spelled out as ordered_json to give the conditional
            // one type.
            Object["level"] = Summary.Level ? nlohmann::ordered_json{{"v_rms", Summary.Level->VRms},
                                                                     {"i_rms", Summary.Level->IRms}}
                                            : nlohmann::ordered_json(nullptr);
            Object["points"] = std::move(Points);
            Out << Object.dump() << '\n';
            return;
        }
        case TCurveFormat::Text:
            Out << SweepHeading(Summary) << '\n';
            for (const std::string& Line : LevelLines(Summary)) Out << Line << '\n';
            // The names are right-aligned to the row format below: 10 characters for the
            // frequency, then a space and 11 characters for each further column. A changed width
            // has to be changed in both places.
            Out << "      f_hz     |z|_ohm   phase_deg      re_ohm      im_ohm       u_ohm\n";
            for (const TSweepPoint& P : Curve)
                Out << PrintfText("%10.3f %11.6g %11.4f %11.6g %11.6g %11.3g\n", static_cast<double>(P.Freq),
                                  Magnitude(P), PhaseDegrees(P), static_cast<double>(P.Z.Re),
                                  static_cast<double>(P.Z.Im), static_cast<double>(P.U));
            return;
    }
}

namespace {

// A JSON object of figures: each as "key" and "u_key", and its uncertainty
// again in the "u" object that Finish puts last, with the fit's quality.
class TFigureObject {
  public:
    // Writes the value and its uncertainty, and keeps the uncertainty under the bare key for
    // later. For example, "fs" with 31.5 and 0.2 gives "fs":31.5 and "u_fs":0.2 now, and "fs":0.2
    // inside "u" at the end. A missing figure puts null in all three places.
    void Put(const char* Key, const std::optional<TFigure>& Figure) {
        FObject[Key] = Figure ? Number(Figure->Value) : nlohmann::ordered_json(nullptr);
        FObject[std::string("u_") + Key] = Figure ? Number(Figure->U) : nlohmann::ordered_json(nullptr);
        FU[Key] = FObject[std::string("u_") + Key];
    }
    // For entries that carry no uncertainty, such as "model": nothing is added to "u". A new key
    // goes to the end of the object.
    nlohmann::ordered_json& operator[](const char* Key) { return FObject[Key]; }
    // "points" (taken), "curve_points", "residual", "noise" (null while
    // unknown), "u", "warnings".
    nlohmann::ordered_json Finish(const TFitQuality& Q) {
        FObject["points"] = Q.Points;
        FObject["curve_points"] = Q.CurvePoints;
        FObject["residual"] = Q.Residual;
        // Zero, a negative value and NaN all fail this comparison and give null.
        FObject["noise"] = Q.Noise > 0 ? nlohmann::ordered_json(Q.Noise) : nlohmann::ordered_json(nullptr);
        FObject["u"] = FU;
        FObject["warnings"] = Q.Warnings;
        return FObject;
    }

  private:
    // FU starts as an empty object, so "u" is {} and not null when no figure was put.
    nlohmann::ordered_json FObject, FU = nlohmann::ordered_json::object();
};

// Figure is read whatever Has says, so it must refer to an existing member even when the model
// does not use it.
std::optional<TFigure> If(bool Has, const TFigure& Figure) {
    return Has ? std::optional(Figure) : std::nullopt;
}

// The driver's figures, those of its coil model, null where the model has
// none, and "model".
void PutDriver(TFigureObject& Object, const TSpeakerParameters& P) {
    // Decides "k" and "n" only. LeSemi has "le" as well as these two, while Semi has them in place
    // of "le"; both leave "l2" and "r2" null.
    const bool Semi = P.Coil == TVoiceCoil::Semi || P.Coil == TVoiceCoil::LeSemi;
    Object.Put("re", P.Re);
    Object.Put("fs", P.Fs);
    Object.Put("qms", P.Qms);
    Object.Put("qes", P.Qes);
    Object.Put("qts", P.Qts);
    Object.Put("le", If(P.Coil != TVoiceCoil::Semi, P.Le));
    Object.Put("res", P.Res);
    Object.Put("l2", If(P.Coil == TVoiceCoil::LeL2R2, P.L2));
    Object.Put("r2", If(P.Coil == TVoiceCoil::LeL2R2, P.R2));
    Object.Put("k", If(Semi, P.K));
    Object.Put("n", If(Semi, P.N));
    Object["model"] = VoiceCoilName(P.Coil);
}

}  // namespace

void WriteSpeakerParameters(std::ostream& Out, bool Json, const TSpeakerParameters& P,
                            const std::optional<TSpeakerVolume>& Volume) {
    if (!Json) {
        Out << SpeakerParametersText(P, Volume);
        return;
    }
    TFigureObject Object;
    PutDriver(Object, P);
    // Vas is a plain figure and is there whenever Volume is, so it is wrapped here. Bl, Mms and
    // Cms are optional themselves and can be null even with a volume.
    Object.Put("vas", Volume ? std::optional(Volume->Vas) : std::nullopt);
    Object.Put("bl", Volume ? Volume->Bl : std::nullopt);
    Object.Put("mms", Volume ? Volume->Mms : std::nullopt);
    Object.Put("cms", Volume ? Volume->Cms : std::nullopt);
    // An area of zero counts as not given and becomes null. It has no uncertainty, so there is no
    // "u_sd".
    Object["sd"] =
        Volume && Volume->Sd > 0 ? nlohmann::ordered_json(Volume->Sd) : nlohmann::ordered_json(nullptr);
    Out << Object.Finish(P.Quality).dump() << '\n';
}

void WriteVentedBox(std::ostream& Out, bool Json, const TVentedBox& B) {
    if (!Json) {
        Out << VentedBoxText(B);
        return;
    }
    TFigureObject Object;
    // The two peaks are set directly, so they get no "u_" keys and do not appear in "u".
    Object["fl"] = B.Fl;
    Object["fh"] = B.Fh;
    Object.Put("fb", B.Fb);
    Object.Put("alpha", B.Alpha);
    // Without QlFound the value in Ql is not reported, and both "ql" and "u_ql" are null.
    Object.Put("ql", If(B.QlFound, B.Ql));
    Object.Put("vb", B.Vb);
    Object.Put("vas", B.Vas);
    PutDriver(Object, B.Driver);
    Object["free_air"] = B.FreeAir;
    Out << Object.Finish(B.Driver.Quality).dump() << '\n';
}
