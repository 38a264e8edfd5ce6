/*
 * Removes the fixture's stray and series impedance and its scale error from a measured impedance,
 * bin by bin. Correct passes the raw value through Unloaded, which takes out the short and open
 * terms, then multiplies by Scale, which comes from the load step or else from the input
 * impedance. The terms are derived from the stored raw steps at each call, so steps can be set,
 * redone or cleared in any order.
 */
#include "uFixtureCompensation.h"

#include <cmath>
#include <utility>

#include "uComplex.h"

namespace {

// Read bins of the same block layout have bit-identical frequencies; the
// tolerance only absorbs a frequency recomputed in another precision.
constexpr long double FreqTolerance = 1e-9L;

}  // namespace

void TFixtureCompensation::SetOpen(std::vector<TBinImpedance> Measured) { FOpen = std::move(Measured); }

void TFixtureCompensation::SetShort(std::vector<TBinImpedance> Measured) { FShort = std::move(Measured); }

void TFixtureCompensation::SetLoad(std::vector<TBinImpedance> Measured, long double LoadOhms) {
    FLoad = std::move(Measured);
    FLoadOhms = LoadOhms;
}

void TFixtureCompensation::Clear(TCompensationStep Step) {
    switch (Step) {
        case TCompensationStep::Open:
            FOpen.clear();
            break;
        case TCompensationStep::Short:
            FShort.clear();
            break;
        case TCompensationStep::Load:
            FLoad.clear();
            FLoadOhms = 0;
            break;
    }
}

bool TFixtureCompensation::Has(TCompensationStep Step) const { return !Measured(Step).empty(); }

const std::vector<TBinImpedance>& TFixtureCompensation::Measured(TCompensationStep Step) const {
    switch (Step) {
        case TCompensationStep::Open:
            return FOpen;
        case TCompensationStep::Short:
            return FShort;
        case TCompensationStep::Load:
            break;
    }
    return FLoad;
}

// The reference resistor does not count, as it has no effect without an input impedance.
bool TFixtureCompensation::IsEmpty() const {
    return FOpen.empty() && FShort.empty() && FLoad.empty() && !HasInputImpedance();
}

// Bin and frequency must both agree, so a step measured with another block layout is ignored
// instead of applied to the wrong bins. The pointer refers into Step and is good only until that
// step is set or cleared.
const TBinImpedance* TFixtureCompensation::Usable(const std::vector<TBinImpedance>& Step, std::size_t Bin,
                                                  long double Freq) {
    if (Bin >= Step.size()) return nullptr;
    const TBinImpedance& B = Step[Bin];
    if (!B.Usable || !CIsFinite(B.Z)) return nullptr;
    // Relative tolerance: at 1 kHz it allows 1 µHz.
    if (std::fabs(B.Freq - Freq) > FreqTolerance * std::fabs(Freq)) return nullptr;
    return &B;
}

TComplex TFixtureCompensation::ShortImpedance(std::size_t Bin, long double Freq) const {
    const TBinImpedance* S = Usable(FShort, Bin, Freq);
    return S != nullptr ? S->Z : TComplex{};
}

TComplex TFixtureCompensation::OpenAdmittance(std::size_t Bin, long double Freq) const {
    const TBinImpedance* O = Usable(FOpen, Bin, Freq);
    if (O == nullptr) return {};
    return CInv(CSub(O->Z, ShortImpedance(Bin, Freq)));
}

// With Zs = 1 Ω and Zo = 1001 Ω, Yo is 1/1000 S; a reading of 501 Ω gives D = 500, Den = 0.5 and
// so 1000 Ω.
TComplex TFixtureCompensation::Unloaded(std::size_t Bin, long double Freq, TComplex Z) const {
    const TComplex D = CSub(Z, ShortImpedance(Bin, Freq));
    const TComplex Den = CSub({1, 0}, CMul(D, OpenAdmittance(Bin, Freq)));
    // Exactly the open impedance: the part is an open circuit.
    if (CSqrAbs(Den) == 0) return {HUGE_VALL, 0};
    return CDiv(D, Den);
}

TComplex TFixtureCompensation::InputScale(long double Freq) const {
    if (!FInput.Z) return {1, 0};
    // (R ∥ Zin)/R = Zin/(R + Zin); an infinite Zin (an open input) is 1.
    const TComplex Zin = FInput.Z(Freq);
    if (!CIsFinite(Zin)) return {1, 0};
    // For R = 10 Ω and Zin = 10 kΩ this is 10000/10010, about 0.999.
    const TComplex A = CDiv(Zin, CAdd(Zin, {FRefResistor, 0}));
    return CIsFinite(A) && CSqrAbs(A) > 0 ? A : TComplex{1, 0};
}

TComplex TFixtureCompensation::Scale(std::size_t Bin, long double Freq) const {
    if (const TBinImpedance* L = Usable(FLoad, Bin, Freq); L != nullptr && FLoadOhms > 0) {
        // The load goes through the same Unloaded as the part, so redoing the open or short also
        // changes K. A 100 Ω load that comes out as 98 Ω gives K = 1.0204.
        const TComplex X = Unloaded(Bin, Freq, L->Z);
        const TComplex K = CDiv({FLoadOhms, 0}, X);
        if (CIsFinite(K) && CSqrAbs(K) > 0) return K;
    }
    // Decided per bin: a bin whose load value is not usable still gets the input's loading.
    return InputScale(Freq);
}

TComplex TFixtureCompensation::Correct(std::size_t Bin, long double Freq, TComplex Zm) const {
    if (IsEmpty()) return Zm;
    // Unloaded needs the raw Zm, because the short and open values were stored in that same
    // unscaled form; scaling first would mix the two.
    const TComplex Zx = CMul(Scale(Bin, Freq), Unloaded(Bin, Freq, Zm));
    return CIsFinite(Zx) ? Zx : Zm;
}
