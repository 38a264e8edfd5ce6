#include "uSweepWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "uCurveFiles.h"
#include "uFloatToEng.h"
#include "uPrintfText.h"
#include "uSpeakerText.h"

namespace {

nlohmann::ordered_json Number(double X) {
    return std::isfinite(X) ? nlohmann::ordered_json(X) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::optional<TCurveFormat> ParseCurveFormat(const std::string& Name) {
    if (Name == "text") return TCurveFormat::Text;
    if (Name == "csv") return TCurveFormat::Csv;
    if (Name == "json") return TCurveFormat::Json;
    if (Name == "zma") return TCurveFormat::Zma;
    return std::nullopt;
}

void WriteCurve(std::ostream& Out, TCurveFormat Format, const TSweepSummary& Summary,
                const std::vector<TSweepPoint>& Curve) {
    const TSweepPlan& Plan = Summary.Plan;
    switch (Format) {
        case TCurveFormat::Csv:
            Out << CurveCsv(Curve);
            return;
        case TCurveFormat::Zma:
            Out << ZmaText(Curve);
            return;
        case TCurveFormat::Json: {
            nlohmann::ordered_json Points = nlohmann::ordered_json::array();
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
            Object["points"] = std::move(Points);
            Out << Object.dump() << '\n';
            return;
        }
        case TCurveFormat::Text:
            Out << "Sweep: " << Plan.Bins.size() << " tones, "
                << (Plan.Bins.empty() ? std::string("-")
                                      : FloatToEng(Plan.Frequency(0)) + "Hz \u2026 " +
                                            FloatToEng(Plan.Frequency(Plan.Bins.size() - 1)) + "Hz")
                << PrintfText(", 1/%g octave, crest factor %.2f, %zu period%s of %zu samples at %u Hz\n",
                              Summary.Density, static_cast<double>(Plan.CrestFactor), Summary.Periods,
                              Summary.Periods == 1 ? "" : "s", Plan.Length, Plan.Sampling);
            Out << "      f_hz     |z|_ohm   phase_deg      re_ohm      im_ohm       u_ohm\n";
            for (const TSweepPoint& P : Curve)
                Out << PrintfText("%10.3f %11.6g %11.4f %11.6g %11.6g %11.3g\n", static_cast<double>(P.Freq),
                                  Magnitude(P), PhaseDegrees(P), static_cast<double>(P.Z.Re),
                                  static_cast<double>(P.Z.Im), static_cast<double>(P.U));
            return;
    }
}

void WriteSpeakerParameters(std::ostream& Out, bool Json, const TSpeakerParameters& P,
                            const std::optional<TSpeakerVolume>& Volume) {
    if (Json) {
        nlohmann::ordered_json Object;
        const auto Put = [&Object](const char* Key, const std::optional<TFigure>& Figure) {
            Object[Key] = Figure ? Number(Figure->Value) : nlohmann::ordered_json(nullptr);
            Object[std::string("u_") + Key] = Figure ? Number(Figure->U) : nlohmann::ordered_json(nullptr);
        };
        Put("re", P.Re);
        Put("fs", P.Fs);
        Put("qms", P.Qms);
        Put("qes", P.Qes);
        Put("qts", P.Qts);
        Put("le", P.Le);
        Put("res", P.Res);
        Put("l2", P.SemiInductance ? std::optional(P.L2) : std::nullopt);
        Put("r2", P.SemiInductance ? std::optional(P.R2) : std::nullopt);
        Object["model"] = P.SemiInductance ? "Le+L2||R2" : "Le";
        Object["points"] = P.Points;
        Object["residual"] = P.Residual;
        Put("vas", Volume ? std::optional(Volume->Vas) : std::nullopt);
        Put("bl", Volume ? Volume->Bl : std::nullopt);
        Put("mms", Volume ? Volume->Mms : std::nullopt);
        Put("cms", Volume ? Volume->Cms : std::nullopt);
        Object["sd"] =
            Volume && Volume->Sd > 0 ? nlohmann::ordered_json(Volume->Sd) : nlohmann::ordered_json(nullptr);
        Out << Object.dump() << '\n';
        return;
    }
    Out << SpeakerParametersText(P, Volume);
}
