// The impedance estimator: turns calibrated two-channel blocks into the
// impedance of the component under test at ten octave-spaced frequencies and
// fits a series inductance or capacitance to them.
//
// Circuit: the output drives Zx in series with RefResistor to ground. Channel
// A sees the driven end (U), channel B the junction (V); without Swap A is
// channel 0 and B channel 1. Zx = R·(U − V)/V.
//
// Everything runs on the main thread; ProcessBlock is the input chain's block
// processor and makes its View calls from inside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uDataTypes.h"
#include "uPreciseEstimation.h"

// Receiver of the estimator's output (the main window's chart and result
// text). Only finite values are ever passed.
class TImpedanceView {
  public:
    virtual ~TImpedanceView() = default;

    // Remove every point of the Re(Z), Im(Z) and fit curves.
    virtual void ClearCurves() = 0;
    // Add (Freq, Re) to the Re(Z) curve and (Freq, Im) to the Im(Z) curve.
    virtual void AddImpedancePoint(double Freq, double Re, double Im) = 0;
    // Show Caption as the result text and name the fit curve FitTitle.
    virtual void SetFitResult(const std::string& Caption, const std::string& FitTitle) = 0;
    // Add (Freq, X) to the fit curve.
    virtual void AddFitPoint(double Freq, double X) = 0;
    // The whole reading of the precise mode, after the curves of the same
    // output. Views that show only the described result ignore it.
    virtual void ShowReading(const TComponentReading& Reading) { (void)Reading; }
};

// Time of day as a fraction of a day (0 = midnight).
using TTimeOfDaySource = std::function<double()>;

class TImpedanceEstimator {
  public:
    static constexpr int BinCount = 10;

    // TimeOfDay decides when an averaging window of one second is over;
    // production passes platform::TimeOfDay, tests a settable clock.
    explicit TImpedanceEstimator(TTimeOfDaySource TimeOfDay);

    // The block processor. Transforms Block[0] and Block[1] in place,
    // accumulates the ten bins and, once a second has passed since the last
    // output, sends points and the result text to View. Always returns 0.
    // Each channel must hold 2·2^p samples with 2^p ≥ 1024; a block of another
    // shape is ignored.
    std::int32_t ProcessBlock(TDataMatrix& Block);

    // The next block starts a new averaging window. The time of the last
    // output is kept.
    void Reset();

    long double RefResistor = 10;    // ohms
    bool Swap = false;               // channel roles exchanged
    std::uint32_t Sampling = 44100;  // Hz
    std::uint32_t BlockSize = 2048;  // samples per channel
    TImpedanceView* View = nullptr;  // not owned; nullptr discards the output

    // The reading made. The described one reads the packed transform at
    // points 2^k and fits a series L or C; the precise one is
    // TPreciseEstimation's. The programs choose Precise.
    TEstimatorMode Mode = TEstimatorMode::Described;
    // Precise mode: the models the fit may choose, the spot frequency, the
    // tone calibration (applied when made for the block length and rate in
    // use) and the fixture correction (not owned; nullptr for none).
    TModelChoice Model = TModelChoice::Auto;
    long double SpotFrequency = 1000;
    std::optional<TToneRatios> ToneRatios;
    const TImpedanceCorrection* Correction = nullptr;

    // Precise mode, after an output: whether the window's blocks were tone
    // corrected, each read bin's uncorrected impedance, and the reading
    // (none when no model could be fitted).
    bool ToneCorrected() const { return FPrecise.ToneCorrected(); }
    const std::vector<TBinImpedance>& RawImpedances() const { return FPrecise.RawImpedances(); }
    const std::optional<TComponentReading>& LastReading() const { return FPrecise.LastReading(); }
    // How many windows have been output since construction, so a caller can
    // tell that the block just processed ended one.
    std::uint64_t OutputCount() const { return FOutputCount; }

  private:
    struct TBinAccumulator {
        TComplex Sum;  // weighted sum of V/(U − V); the admittance after normalisation
        long double Weight = 0;
    };

    void Accumulate(const TDataVector& A, const TDataVector& B);
    void Output();
    TPreciseSettings PreciseSettings() const;

    TTimeOfDaySource FTimeOfDay;
    std::array<TBinAccumulator, BinCount> FBins{};
    TPreciseEstimation FPrecise;
    std::int32_t FBlockCount = 0;
    double FLastOutput = 0;
    std::uint64_t FOutputCount = 0;
};
