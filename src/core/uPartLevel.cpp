/*
 * Splits one period of the drive into spectral lines, then divides each line between part and
 * resistor using the measured impedance nearest in frequency. The lines' squares are summed, so
 * PartLevel needs the rms volts that DriveLines produces, and its result is what the text
 * functions format.
 */
#include "uPartLevel.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "uReadingFormat.h"
#include "uRealTransform.h"

std::vector<TDriveLine> DriveLines(const TDataVector& Table, std::uint32_t Sampling, double FullScaleVolts) {
    std::vector<TDriveLine> Lines;
    const std::size_t N = Table.size();
    if (N < 2 || Sampling == 0) return Lines;
    TRealTransform Transform(N);
    Transform.Forward(Table);
    // Point k of the unscaled transform is N/2 times the line's peak; a
    // full-scale sine (peak 1) is FullScaleVolts rms.
    const double VoltsPerPoint = 2 * FullScaleVolts / static_cast<double>(N);
    double Strongest = 0;
    for (std::size_t k = 1; k < Transform.Points(); ++k)
        Strongest = std::max(Strongest, std::abs(Transform.Spectrum()[k]));
    for (std::size_t k = 1; k < Transform.Points(); ++k) {
        const double Magnitude = std::abs(Transform.Spectrum()[k]);
        // With a silent table Strongest stays 0, and the strict comparison then keeps no line; a
        // NaN magnitude is dropped as well.
        if (!(Magnitude > 1e-6 * Strongest)) continue;
        // The Nyquist point holds the whole line, not half of it.
        const double Scale = 2 * k == N ? VoltsPerPoint / std::sqrt(2.0) : VoltsPerPoint;
        // With N = 4800 at 48000 Hz, point 10 lies at 100 Hz, and a magnitude of 1200 there gives
        // half of FullScaleVolts.
        Lines.push_back({static_cast<double>(k) * Sampling / static_cast<double>(N), Magnitude * Scale});
    }
    return Lines;
}

namespace {

// The point nearest Hz on a log scale (Points ascending and not empty).
const TImpedancePoint& NearestPoint(const std::vector<TImpedancePoint>& Points, double Hz) {
    const auto Above =
        std::lower_bound(Points.begin(), Points.end(), Hz,
                         [](const TImpedancePoint& Point, double F) { return Point.Freq < F; });
    if (Above == Points.begin()) return *Above;
    if (Above == Points.end()) return Points.back();
    const auto Below = std::prev(Above);
    // Distances are frequency ratios, a tie going to the lower point: between 100 and 1000 Hz, 400
    // Hz takes 1000 (2.5 times away against 4).
    return std::log(Hz / Below->Freq) <= std::log(Above->Freq / Hz) ? *Below : *Above;
}

}  // namespace

std::optional<TPartLevel> PartLevel(const std::vector<TImpedancePoint>& Points,
                                    const std::vector<TDriveLine>& Drive, double RefOhms) {
    if (Points.empty() || Drive.empty() || !(RefOhms > 0)) return std::nullopt;
    double VoltSquares = 0, AmpereSquares = 0;
    for (const TDriveLine& Line : Drive) {
        const TImpedancePoint& Point = NearestPoint(Points, Line.Freq);
        const std::complex<double> Z(Point.Re, Point.Im);
        // Z and the resistor add as complex numbers before the magnitude is taken: 1 V over Z =
        // 100j and 100 ohms gives 7.07 mA, not 5.
        const double Amperes = Line.Volts / std::abs(Z + RefOhms);
        AmpereSquares += Amperes * Amperes;
        VoltSquares += Amperes * Amperes * std::norm(Z);
    }
    const TPartLevel Level{std::sqrt(VoltSquares), std::sqrt(AmpereSquares)};
    // Catches a NaN point, and a Z that cancels RefOhms and makes the current infinite.
    if (!std::isfinite(Level.VRms) || !std::isfinite(Level.IRms)) return std::nullopt;
    return Level;
}

std::string LevelVolts(double Volts) {
    return Volts >= 0.1 ? FormatFixed(Volts, 3) + " V" : FormatReadingValue(Volts, "V", 3);
}

std::string PartLevelText(const TPartLevel& Level) {
    return LevelVolts(Level.VRms) + ", " + FormatReadingValue(Level.IRms, "A", 3);
}
