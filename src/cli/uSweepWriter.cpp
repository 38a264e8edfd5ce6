#include "uSweepWriter.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "uCurveFiles.h"
#include "uFloatToEng.h"

namespace {

std::string Printf(const char* Format, auto... Args) {
    char Text[200];
    std::snprintf(Text, sizeof Text, Format, Args...);
    return Text;
}

nlohmann::ordered_json Number(double X) {
    return std::isfinite(X) ? nlohmann::ordered_json(X) : nlohmann::ordered_json(nullptr);
}

// "6.2 Ω ± 0.31 mΩ (0.005 %)": the value and its uncertainty, each in
// engineering notation, and the relative uncertainty.
// A figure without a unit: "3.1 ± 0.0012 (0.04 %)".
std::string WithUncertainty(const TFigure& Figure, const std::string& Unit) {
    std::string Text = Unit.empty() ? Printf("%.5g \u00b1 %.2g", Figure.Value, Figure.U)
                                    : FloatToEng(Figure.Value) + Unit + " \u00b1 " + FloatToEng(Figure.U) + Unit;
    if (Figure.Value != 0) Text += Printf(" (%.2g %%)", 100 * Figure.U / std::fabs(Figure.Value));
    return Text;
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
                << Printf(", 1/%g octave, crest factor %.2f, %zu period%s of %zu samples at %u Hz\n", Summary.Density,
                          static_cast<double>(Plan.CrestFactor), Summary.Periods, Summary.Periods == 1 ? "" : "s",
                          Plan.Length, Plan.Sampling);
            Out << "      f_hz     |z|_ohm   phase_deg      re_ohm      im_ohm       u_ohm\n";
            for (const TSweepPoint& P : Curve)
                Out << Printf("%10.3f %11.6g %11.4f %11.6g %11.6g %11.3g\n", static_cast<double>(P.Freq), Magnitude(P),
                              PhaseDegrees(P), static_cast<double>(P.Z.Re), static_cast<double>(P.Z.Im),
                              static_cast<double>(P.U));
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
        Object["sd"] = Volume && Volume->Sd > 0 ? nlohmann::ordered_json(Volume->Sd) : nlohmann::ordered_json(nullptr);
        Out << Object.dump() << '\n';
        return;
    }
    Out << "Re  = " << WithUncertainty(P.Re, "\u03a9") << '\n'
        << "fs  = " << WithUncertainty(P.Fs, "Hz") << '\n'
        << "Qms = " << WithUncertainty(P.Qms, "") << '\n'
        << "Qes = " << WithUncertainty(P.Qes, "") << '\n'
        << "Qts = " << WithUncertainty(P.Qts, "") << '\n'
        << "Le  = " << WithUncertainty(P.Le, "H") << '\n';
    if (P.SemiInductance)
        Out << "L2  = " << WithUncertainty(P.L2, "H") << '\n' << "R2  = " << WithUncertainty(P.R2, "\u03a9") << '\n';
    Out << "Res = " << WithUncertainty(P.Res, "\u03a9") << '\n'
        << "Model: " << (P.SemiInductance ? "Re + Le + L2||R2" : "Re + Le") << " + motional RLC, " << P.Points
        << " points, rms relative residual " << Printf("%.3g", P.Residual) << '\n';
    if (!Volume) return;
    Out << "Vas = " << WithUncertainty({Volume->Vas.Value * 1000, Volume->Vas.U * 1000}, "l") << '\n';
    if (Volume->Bl) Out << "BL  = " << WithUncertainty(*Volume->Bl, "T\u00b7m") << '\n';
    if (Volume->Mms) Out << "Mms = " << WithUncertainty({Volume->Mms->Value * 1000, Volume->Mms->U * 1000}, "g") << '\n';
    if (Volume->Cms) Out << "Cms = " << WithUncertainty(*Volume->Cms, "m/N") << '\n';
    if (Volume->Sd > 0) Out << "Sd  = " << Printf("%.4g", Volume->Sd * 1e4) << " cm\u00b2\n";
}
