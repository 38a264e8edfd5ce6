// The whole reading of the precise estimator for one averaging window: the
// equivalent circuit chosen, its values, Q and D, the impedance at the spot
// frequency and the uncertainty of the main value. A plain record; the
// window, the command-line program and analyze each format it their own way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "uDataTypes.h"

// The equivalent circuits the fit chooses from.
enum class TCircuitModel {
    R,          // a resistance alone
    SeriesL,    // Rs + Ls
    SeriesC,    // Rs + Cs
    ParallelC,  // Rp || Cp
    ParallelL,  // Rp || Lp
};

// What the user lets the fit choose: every model, or only the series or the
// parallel ones (R alone is always a candidate).
enum class TModelChoice { Auto, Series, Parallel };

// The estimator's reading: the described one (packed transform, gain-only
// calibration, series L/C headline) or the precise one.
enum class TEstimatorMode { Precise, Described };

struct TSpotImpedance {
    long double Freq = 0;      // Hz: the read bin nearest the chosen spot frequency
    long double ZAbs = 0;      // ohms
    long double PhaseDeg = 0;  // degrees, positive for an inductive part
    long double Re = 0;        // ohms
    long double Im = 0;        // ohms
    // Variance of Z there (both parts together), ohms²; 0 when unknown.
    long double Variance = 0;
};

struct TComponentReading {
    TCircuitModel Model = TCircuitModel::R;
    // Ohms: R, Rs (series models) or Rp (parallel models); never negative in
    // a reactive model (a loss too small to see is Rs = 0 or Rp infinite).
    long double R = 0;
    // Standard uncertainty of R in ohms (infinite for an infinite Rp; 0 when
    // unknown), and for the parallel models that of the conductance 1/Rp in
    // siemens, which stays finite when Rp does not.
    long double UR = 0;
    long double UG = 0;
    long double L = 0;  // henries; meaningful for SeriesL and ParallelL only
    long double C = 0;  // farads; meaningful for SeriesC and ParallelC only
    // Quality and dissipation factors of the fitted model at the spot
    // frequency; Q = 0 (D infinite) for a resistor.
    long double Q = 0;
    long double D = 0;
    // Relative standard uncertainty of the main value (L, C or R) from the
    // window's own block-to-block scatter.
    long double URel = 0;
    TSpotImpedance Spot;
    // The headline text: "Ls= 1.0001 mH", "Cp= 100.02 nF", "Rx= 47.000 Ω".
    std::string Headline;
};

// The averaged impedance of one read bin in one window, before any fixture
// compensation: what the compensation steps measure and correct.
struct TBinImpedance {
    long double Freq = 0;  // Hz
    TComplex Z;            // ohms
    bool Usable = false;   // the bin had signal and a finite value
};

// The tone calibration: per read bin, the complex ratio of the junction
// channel to the driven channel with both on the same signal. Precise
// measurements divide the junction channel's value by it.
struct TToneRatios {
    std::vector<long double> Freq;  // Hz, one per read bin
    std::vector<TComplex> Ratio;    // same length as Freq
    // The variance of each ratio from the calibration's own scatter (both
    // parts together); empty when not known, e.g. for an older record.
    std::vector<long double> Variance;
};

// Corrects the impedance measured at a read bin for the fixture (open,
// short and load compensation). Returns Zm itself where it has nothing for
// that bin.
class TImpedanceCorrection {
  public:
    virtual ~TImpedanceCorrection() = default;
    virtual TComplex Correct(std::size_t Bin, long double Freq, TComplex Zm) const = 0;
};
