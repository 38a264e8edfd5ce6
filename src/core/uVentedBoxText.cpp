/*
 * Writes a fitted TVentedBox as lines of text, computing nothing but the change from m³ to litres.
 * It depends on how FitVentedBox fills the result: empty volumes are left out, and one with
 * uncertainty 0 is shown as given.
 */
#include "uVentedBoxText.h"

#include <sstream>

#include "uFloatToEng.h"
#include "uSpeakerText.h"

namespace {

// In litres; a volume given (no uncertainty) as "30 l (given)".
std::string VolumeText(const TFigure& Cubic) {
    // The exact comparison works because FitVentedBox stores a literal 0 for the known volume;
    // 0.03 m³ becomes 30.
    if (Cubic.U == 0) return FloatToEng(Cubic.Value * 1000) + "l (given)";
    return FigureText({Cubic.Value * 1000, Cubic.U * 1000}, "l");
}

}  // namespace

std::string VentedBoxText(const TVentedBox& B) {
    std::ostringstream Out;
    Out << "Peaks: Fl = " << FloatToEng(B.Fl) << "Hz, Fh = " << FloatToEng(B.Fh) << "Hz\n"
        << "fb  = " << FigureText(B.Fb, "Hz") << '\n'
        << "Vas/Vb = " << FigureText(B.Alpha, "") << '\n';
    if (B.QlFound)
        Out << "QL  = " << FigureText(B.Ql, "") << '\n';
    else
        Out << "QL: not determined by the curve (" << FigureText(B.Ql, "") << ")\n";
    // Both volumes are empty when neither was known, and then neither line appears.
    if (B.Vb) Out << "Vb  = " << VolumeText(*B.Vb) << '\n';
    if (B.Vas) Out << "Vas = " << VolumeText(*B.Vas) << '\n';
    Out << "Driver in the box:\n"
        << DriverFiguresText(B.Driver) << "Model: Re + " << VoiceCoilName(B.Driver.Coil)
        << " + motional RLC + box and port (leakage QL)" << (B.FreeAir ? ", from the free-air fit" : "")
        << ", " << FitQualityText(B.Driver.Quality);
    return Out.str();
}
