/*
 * Fits the vented-box model to an impedance curve. FitVentedBox finds the two peaks, derives
 * starting values from them or from the free-air fit, and leaves the least squares to
 * ChooseVoiceCoil, which gets the model as the functions Motional and BoxFigures. Both read the
 * same vector t, laid out by the enum, with the coil's figures from PCoil on. Result is written
 * only after the fit has succeeded.
 */
#include "uVentedBox.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "uCoilModelChoice.h"
#include "uComplex.h"
#include "uResonanceSearch.h"

namespace {

using TZ = std::complex<long double>;
using TVector = std::vector<long double>;

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;
constexpr long double StartQl = 7;

// θ: ln Re, ln fs, ln Qms, ln Res, ln α, ln fb, ln QL, then the coil's.
enum : std::size_t { PRe, PFs, PQms, PRes, PAlpha, PFb, PQl, PCoil };

// Hz must be above 0, since the reactances divide by w. The exponentials keep each figure positive
// whatever step the fit takes in t.
TZ Motional(const TVector& t, long double Hz) {
    const long double w = TwoPi * Hz, ws = TwoPi * std::exp(t[PFs]), wb = TwoPi * std::exp(t[PFb]);
    const long double Res = std::exp(t[PRes]), Qms = std::exp(t[PQms]);
    const long double Lces = Res / (ws * Qms), Cmes = Qms / (ws * Res);
    const long double Lceb = Lces / std::exp(t[PAlpha]), Cmep = 1 / (wb * wb * Lceb);
    // At fb the two reactances cancel and only the loss resistance remains. This small shunt
    // across the driver's branch makes the dip between the peaks.
    const TZ Zb = TZ(wb * Lceb / std::exp(t[PQl]), w * Lceb - 1 / (w * Cmep));
    return 1.0L / (1 / Res + TZ(0, w * Cmes - 1 / (w * Lces)) + 1.0L / Zb);
}

// fb, α, QL.
TVector BoxFigures(const TVector& t) { return {std::exp(t[PFb]), std::exp(t[PAlpha]), std::exp(t[PQl])}; }

TFigure Times(const TFigure& a, double b) { return {a.Value * b, a.U * b}; }

}  // namespace

bool FitVentedBox(const std::vector<TSweepPoint>& Curve, const TVentedBoxKnown& Known, TVentedBox& Result,
                  std::string& Error) {
    std::vector<TSweepPoint> Taken;
    if (!CurveForFit(Curve, Taken, Error)) return false;
    std::vector<TResonancePeak> Peaks;
    if (!FindResonances(Taken, 2, Peaks, Error)) {
        Error = "not a vented box's curve: " + Error;
        return false;
    }
    const long double Re = SmallestRealPart(Taken);
    if (!(Re > 0)) {
        Error = "the curve's real part is not positive everywhere; it is not a loudspeaker's";
        return false;
    }
    const long double Fl = Peaks[0].Hz, Fh = Peaks[1].Hz;
    // The search runs from peak to peak, so a lower |Z| outside them cannot be taken for the
    // port's tuning.
    std::size_t Dip = Peaks[0].Index;
    for (std::size_t i = Peaks[0].Index; i <= Peaks[1].Index; ++i)
        if (CSqrAbs(Taken[i].Z) < CSqrAbs(Taken[Dip].Z)) Dip = i;
    // Kept off both peaks, because at Fl or Fh one factor of Alpha below would be 0.
    const long double Fb = std::clamp<long double>(Taken[Dip].Freq, 1.001L * Fl, 0.999L * Fh);
    // Peaks at 20 and 60 Hz with the dip at 40 Hz give α = 2000·1200/1440000 = 1.67 and fs = 30
    // Hz. The floor of 0.05 keeps the logarithm finite.
    const long double Alpha =
        std::max<long double>((Fh * Fh - Fb * Fb) * (Fb * Fb - Fl * Fl) / (Fh * Fh * Fl * Fl), 0.05L);
    const long double Res = std::max(Taken[Peaks[0].Index].Z.Re, Taken[Peaks[1].Index].Z.Re) - Re;
    // The entries must follow the enum's order and end just before PCoil.
    TVector t = {std::log(Re),    std::log(Fl * Fh / Fb), std::log(3.0L),   std::log(Res),
                 std::log(Alpha), std::log(Fb),           std::log(StartQl)};
    std::vector<TVoiceCoil> Coils(VoiceCoils.begin(), VoiceCoils.end());
    if (const TSpeakerParameters* Free = Known.FreeAir) {
        // The free-air figures replace the curve's estimates and must be positive for their
        // logarithms; fb and QL keep the start set above.
        t[PRe] = std::log(Free->Re.Value);
        t[PFs] = std::log(Free->Fs.Value);
        t[PQms] = std::log(Free->Qms.Value);
        t[PRes] = std::log(Free->Res.Value);
        // α from the free-air fs: fb² + (1 + α)·fs² = Fl² + Fh².
        t[PAlpha] = std::log(std::max<long double>(
            (Fl * Fl + Fh * Fh - Fb * Fb) / (Free->Fs.Value * Free->Fs.Value) - 1, 0.05L));
        // The coil model is settled by the free-air fit, so only that one is tried.
        Coils = {Free->Coil};
    }
    const TCoilModelFamily Family{PCoil, Motional, BoxFigures};
    TCoilChoice Choice;
    if (!ChooseVoiceCoil(Taken, Curve.size(), Family, t, Coils, Choice)) {
        Error = "the fit of the vented box did not converge";
        return false;
    }
    // Clears volumes left from an earlier call, which would otherwise remain when no volume is
    // known now.
    Result = {};
    Result.Fl = static_cast<double>(Fl);
    Result.Fh = static_cast<double>(Fh);
    // Own follows the order of BoxFigures: fb, α, QL.
    Result.Fb = Choice.Own[0];
    Result.Alpha = Choice.Own[1];
    Result.Ql = Choice.Own[2];
    // QL counts as found while its uncertainty is under half its value: 7 ± 3 does, 7 ± 4 does
    // not.
    Result.QlFound = Result.Ql.U < Result.Ql.Value / 2;
    Result.Driver = Choice.Driver;
    Result.FreeAir = Known.FreeAir != nullptr;
    // Vb and Vas from the one volume known; α = Vas/Vb.
    if (Known.BoxVolume > 0) {
        // An uncertainty of 0 marks a volume as given, which the text relies on. The box's volume
        // wins when both are known.
        Result.Vb = TFigure{Known.BoxVolume, 0};
        Result.Vas = Times(Result.Alpha, Known.BoxVolume);
    } else if (Known.Vas > 0) {
        Result.Vas = TFigure{Known.Vas, 0};
        const double Vb = Known.Vas / Result.Alpha.Value;
        // A quotient keeps α's relative uncertainty: Vas 0.06 m³ with α 1.5 ± 0.15 gives Vb 0.04 ±
        // 0.004 m³.
        Result.Vb = TFigure{Vb, Vb * Result.Alpha.U / Result.Alpha.Value};
    }
    return true;
}
