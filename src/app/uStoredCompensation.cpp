/*
 * Moves a fixture compensation into a plain record and back. The input impedance travels as the
 * text it was entered in, so restoring it parses that text again through ParseInputImpedance.
 */
#include "uStoredCompensation.h"

#include "uSimComponent.h"

std::optional<TInputImpedance> ParseInputImpedance(const std::string& Text, std::string& Error) {
    platform::sim::TSimComponent Component;
    if (!platform::sim::TSimComponent::Parse(Text, Component, Error)) return std::nullopt;
    // The function holds its own copy of Component, so it stays valid after this call returns.
    return TInputImpedance{Text, [Component](long double Hz) {
                               const auto Z = Component.Impedance(Hz);
                               return TComplex{Z.real(), Z.imag()};
                           }};
}

TStoredCompensation StoreCompensation(const TFixtureCompensation& Compensation) {
    return {Compensation.Measured(TCompensationStep::Open), Compensation.Measured(TCompensationStep::Short),
            Compensation.Measured(TCompensationStep::Load), Compensation.LoadOhms(),
            Compensation.InputImpedanceText()};
}

bool RestoreCompensation(const TStoredCompensation& Stored, TFixtureCompensation& Compensation,
                         std::string& Error) {
    Compensation.SetOpen(Stored.Open);
    Compensation.SetShort(Stored.Short);
    // An empty Load means the step was not measured, so it is cleared and LoadOhms is not applied.
    if (Stored.Load.empty())
        Compensation.Clear(TCompensationStep::Load);
    else
        Compensation.SetLoad(Stored.Load, Stored.LoadOhms);
    // Cleared before parsing, so a text that fails leaves no impedance rather than the previous
    // one.
    Compensation.ClearInputImpedance();
    if (Stored.InputImpedance.empty()) return true;
    auto Input = ParseInputImpedance(Stored.InputImpedance, Error);
    if (!Input) return false;
    Compensation.SetInputImpedance(std::move(*Input));
    return true;
}
