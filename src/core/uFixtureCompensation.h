// Open, short and load compensation of the test fixture, per read bin.
//
// Model of the fixture: the part Zx, scaled by the reference's error, lies in
// parallel with the stray admittance Yo across the terminals and in series
// with the residual impedance Zs of the leads and contacts. Inverting it:
//   Zx = a·K·X(Zm),  X(Z) = (Z − Zs) / (1 − (Z − Zs)·Yo)
// with Zs the impedance measured with the clips shorted, Yo = 1/(Zo − Zs)
// from the impedance Zo measured with the clips open, and K the per-bin
// factor that makes a known load read its value.
//
// a is the junction input's loading: an input of impedance Zin lies across
// the reference resistor R, so the current through the part is V/(R ∥ Zin),
// not V/R, and every measured impedance, the open and short ones included,
// is R/(R ∥ Zin) times too small. Since X is homogeneous in that scale, the
// factor a = (R ∥ Zin)/R may be applied after X. A load step measures the
// whole scale itself, a included: K = Rload/(a·X(Zload)), so an entered input
// impedance then changes nothing.
//
// Each step is kept as measured (the raw averaged impedances), so a step can
// be cleared or redone on its own and the others stay right. A step that has
// nothing usable for a bin leaves that bin's term neutral (Zs = 0, Yo = 0,
// K = 1).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uDataTypes.h"

enum class TCompensationStep { Open, Short, Load };

// The junction input's impedance as the user entered it ("10kohm||100pF"),
// with the function that gives its value at a frequency.
struct TInputImpedance {
    std::string Text;
    std::function<TComplex(long double Hz)> Z;
};

class TFixtureCompensation : public TImpedanceCorrection {
  public:
    // Measured is the averaged raw impedance of each read bin (see
    // TBinAverager).
    void SetOpen(std::vector<TBinImpedance> Measured);
    void SetShort(std::vector<TBinImpedance> Measured);
    // LoadOhms is the true value of the load resistor.
    void SetLoad(std::vector<TBinImpedance> Measured, long double LoadOhms);
    void Clear(TCompensationStep Step);
    bool Has(TCompensationStep Step) const;
    // The raw impedances of a step; empty when it is not set.
    const std::vector<TBinImpedance>& Measured(TCompensationStep Step) const;
    long double LoadOhms() const { return FLoadOhms; }

    // Used in place of a load step (and ignored beside one): the reference
    // resistor in use, and the input impedance that lies across it.
    void SetRefResistor(long double Ohms) { FRefResistor = Ohms; }
    long double RefResistor() const { return FRefResistor; }
    void SetInputImpedance(TInputImpedance Input) { FInput = std::move(Input); }
    void ClearInputImpedance() { FInput = {}; }
    bool HasInputImpedance() const { return static_cast<bool>(FInput.Z); }
    const std::string& InputImpedanceText() const { return FInput.Text; }

    // No step and no input impedance: Correct returns Zm unchanged.
    bool IsEmpty() const;

    // Zm corrected by every step that has a usable value for the bin; Zm
    // itself where the corrected value would not be finite (a reading on the
    // open impedance itself).

    TComplex Correct(std::size_t Bin, long double Freq, TComplex Zm) const override;

    // The per-bin terms as they are applied; for the step summaries.
    TComplex ShortImpedance(std::size_t Bin, long double Freq) const;  // Zs, 0 when not set
    TComplex OpenAdmittance(std::size_t Bin, long double Freq) const;  // Yo, 0 when not set
    TComplex Scale(std::size_t Bin, long double Freq) const;           // a·K, 1 when not set

  private:
    // The step's impedance at Bin when it was measured at the same frequency
    // and is usable.
    static const TBinImpedance* Usable(const std::vector<TBinImpedance>& Step, std::size_t Bin,
                                       long double Freq);
    TComplex Unloaded(std::size_t Bin, long double Freq, TComplex Z) const;  // X(Z)
    TComplex InputScale(long double Freq) const;                             // a

    std::vector<TBinImpedance> FOpen, FShort, FLoad;
    long double FLoadOhms = 0;
    long double FRefResistor = 10;
    TInputImpedance FInput;
};
