#include "uSpeakerText.h"

#include <cmath>
#include <sstream>

#include "uFloatToEng.h"
#include "uPrintfText.h"

namespace {

// "6.2 Ω ± 0.31 mΩ (0.005 %)": the value and its uncertainty, each in
// engineering notation, and the relative uncertainty.
// A figure without a unit: "3.1 ± 0.0012 (0.04 %)".
std::string WithUncertainty(const TFigure& Figure, const std::string& Unit) {
    std::string Text = Unit.empty()
                           ? PrintfText("%.5g \u00b1 %.2g", Figure.Value, Figure.U)
                           : FloatToEng(Figure.Value) + Unit + " \u00b1 " + FloatToEng(Figure.U) + Unit;
    if (Figure.Value != 0) Text += PrintfText(" (%.2g %%)", 100 * Figure.U / std::fabs(Figure.Value));
    return Text;
}

}  // namespace

std::string SpeakerParametersText(const TSpeakerParameters& P, const std::optional<TSpeakerVolume>& Volume) {
    std::ostringstream Out;
    Out << "Re  = " << WithUncertainty(P.Re, "\u03a9") << '\n'
        << "fs  = " << WithUncertainty(P.Fs, "Hz") << '\n'
        << "Qms = " << WithUncertainty(P.Qms, "") << '\n'
        << "Qes = " << WithUncertainty(P.Qes, "") << '\n'
        << "Qts = " << WithUncertainty(P.Qts, "") << '\n'
        << "Le  = " << WithUncertainty(P.Le, "H") << '\n';
    if (P.SemiInductance)
        Out << "L2  = " << WithUncertainty(P.L2, "H") << '\n'
            << "R2  = " << WithUncertainty(P.R2, "\u03a9") << '\n';
    Out << "Res = " << WithUncertainty(P.Res, "\u03a9") << '\n'
        << "Model: " << (P.SemiInductance ? "Re + Le + L2||R2" : "Re + Le") << " + motional RLC, " << P.Points
        << " points, rms relative residual " << PrintfText("%.3g", P.Residual) << '\n';
    if (!Volume) return Out.str();
    Out << "Vas = " << WithUncertainty({Volume->Vas.Value * 1000, Volume->Vas.U * 1000}, "l") << '\n';
    if (Volume->Bl) Out << "BL  = " << WithUncertainty(*Volume->Bl, "T\u00b7m") << '\n';
    if (Volume->Mms)
        Out << "Mms = " << WithUncertainty({Volume->Mms->Value * 1000, Volume->Mms->U * 1000}, "g") << '\n';
    if (Volume->Cms) Out << "Cms = " << WithUncertainty(*Volume->Cms, "m/N") << '\n';
    if (Volume->Sd > 0) Out << "Sd  = " << PrintfText("%.4g", Volume->Sd * 1e4) << " cm\u00b2\n";
    return Out.str();
}
