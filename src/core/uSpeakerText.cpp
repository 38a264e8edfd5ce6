/*
 * Writes fitted driver figures as lines of text. SpeakerParametersText puts the report together
 * from the driver's lines, the model's line with the fit's quality, and the figures of a second
 * sweep if there was one. Values with an uncertainty go through FigureText, which takes value and
 * unit as given, so any change of unit has to happen before the call.
 */
#include "uSpeakerText.h"

#include <cmath>
#include <sstream>

#include "uFloatToEng.h"
#include "uPrintfText.h"

std::string FigureText(const TFigure& Figure, const std::string& Unit) {
    std::string Text = Unit.empty()
                           ? PrintfText("%.5g \u00b1 %.2g", Figure.Value, Figure.U)
                           : FloatToEng(Figure.Value) + Unit + " \u00b1 " + FloatToEng(Figure.U) + Unit;
    // The percentage is left out for a value of 0, which would divide by zero; the absolute value
    // keeps it positive for negative figures. 8 with an uncertainty of 0.04 shows 0.5 %.
    if (Figure.Value != 0) Text += PrintfText(" (%.2g %%)", 100 * Figure.U / std::fabs(Figure.Value));
    return Text;
}

std::string FitQualityText(const TFitQuality& Q) {
    std::string Text = std::to_string(Q.Points);
    if (Q.CurvePoints > Q.Points)
        Text += " of " + std::to_string(Q.CurvePoints) + " points (decimated to at most " +
                std::to_string(MaxFitPoints) + " at even log spacing)";
    else
        Text += " points";
    Text += PrintfText(", rms relative residual %.3g", Q.Residual);
    if (Q.Noise > 0) Text += PrintfText(" (the curve's noise %.2g)", Q.Noise);
    Text += '\n';
    // The text ends in a newline with or without warnings, and SpeakerParametersText relies on
    // that to start the Vas line.
    for (const std::string& Warning : Q.Warnings) Text += "Warning: " + Warning + '\n';
    return Text;
}

std::string DriverFiguresText(const TSpeakerParameters& P) {
    std::ostringstream Out;
    Out << "Re  = " << FigureText(P.Re, "\u03a9") << '\n'
        << "fs  = " << FigureText(P.Fs, "Hz") << '\n'
        << "Qms = " << FigureText(P.Qms, "") << '\n'
        << "Qes = " << FigureText(P.Qes, "") << '\n'
        << "Qts = " << FigureText(P.Qts, "") << '\n';
    if (P.Coil != TVoiceCoil::Semi) Out << "Le  = " << FigureText(P.Le, "H") << '\n';
    if (P.Coil == TVoiceCoil::LeL2R2)
        Out << "L2  = " << FigureText(P.L2, "H") << '\n' << "R2  = " << FigureText(P.R2, "\u03a9") << '\n';
    // The unit of K contains the exponent n, so an engineering prefix would not suit it: K is
    // formatted as a bare number and its unit follows the percentage.
    if (P.Coil == TVoiceCoil::Semi || P.Coil == TVoiceCoil::LeSemi)
        Out << "K   = " << FigureText(P.K, "") << " \u03a9\u00b7s^n\n"
            << "n   = " << FigureText(P.N, "") << '\n';
    Out << "Res = " << FigureText(P.Res, "\u03a9") << '\n';
    return Out.str();
}

std::string SpeakerParametersText(const TSpeakerParameters& P, const std::optional<TSpeakerVolume>& Volume) {
    std::ostringstream Out;
    Out << DriverFiguresText(P) << "Model: Re + " << VoiceCoilName(P.Coil)
        << " + motional RLC (the voice coil of the lowest BIC among Le, Le+L2||R2, K(jw)^n, Le+K(jw)^n), "
        << FitQualityText(P.Quality);
    if (!Volume) return Out.str();
    // Value and uncertainty are scaled alike, which leaves the percentage unchanged: 0.028 m³
    // becomes 28 l.
    Out << "Vas = " << FigureText({Volume->Vas.Value * 1000, Volume->Vas.U * 1000}, "l") << '\n';
    if (Volume->Bl) Out << "BL  = " << FigureText(*Volume->Bl, "T\u00b7m") << '\n';
    if (Volume->Mms)
        Out << "Mms = " << FigureText({Volume->Mms->Value * 1000, Volume->Mms->U * 1000}, "g") << '\n';
    if (Volume->Cms) Out << "Cms = " << FigureText(*Volume->Cms, "m/N") << '\n';
    // Sd is a plain number without an uncertainty, hence no FigureText; 0.0133 m² prints as 133
    // cm².
    if (Volume->Sd > 0) Out << "Sd  = " << PrintfText("%.4g", Volume->Sd * 1e4) << " cm\u00b2\n";
    return Out.str();
}
