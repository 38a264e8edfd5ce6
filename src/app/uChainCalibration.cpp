/*
 * Builds the key that tells set-ups apart and moves calibrations by it between the file and the
 * run control. A lookup loads the file, finds the entry and hands it to the run control; a change
 * of set-up first saves the calibration in use under its old key, then applies what the new key
 * has. No store outlives a call, so the file and the run control are the only state the calls
 * share.
 */
#include "uChainCalibration.h"

#include "uCalibrationStore.h"
#include "uCalibrationText.h"
#include "uCompensationSummary.h"
#include "uMeasurementStimulus.h"
#include "uRunControl.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uToneCalibrator.h"

// Devices go in by name, not by index, so the key does not depend on their order in the list. Rate
// and bits are the input's.
TCalibrationKey ChainSetUp(const TSignalOut& Out, const TSignalIn& In, double Resistor,
                           const std::string& Bench) {
    return {Out.GetDeviceName(Out.GetDeviceIndex()),
            In.GetDeviceName(In.GetDeviceIndex()),
            In.GetSampling(),
            In.GetBits(),
            Resistor,
            Bench};
}

std::optional<std::time_t> UseKeptCalibration(const std::string& Path, const TCalibrationKey& Key,
                                              TRunControl& Run, const TCalibrationMessage& Say) {
    TCalibrationStore Store(Path);
    Store.Load();
    if (!Store.Problem().empty()) Say(Store.Problem(), false);
    // A damaged entry is only reported; the lookup below still decides what is returned.
    if (const TDamagedEntry* Damaged = Store.FindDamaged(Key))
        Say("The kept calibration for " + CalibrationSetUpText(Key) + " is damaged (" + Damaged->Why +
                "); calibrating.",
            false);
    const TCalibration* Entry = Store.Find(Key);
    if (Entry == nullptr) return std::nullopt;
    // An entry of the octave table's tones is of no use where the precise
    // reading plays the precise table.
    if (!Entry->Tones.Freq.empty() &&
        !ToneRatiosMatch(Entry->Tones, Key.Sampling,
                         MeasurementBlockLength(TEstimatorMode::Precise, Key.Sampling))) {
        Say("The kept calibration for " + CalibrationSetUpText(Key) +
                " was made on the octave table, not on the precise one; calibrating.",
            true);
        return std::nullopt;
    }
    std::string Error;
    if (!Run.UseCalibration(*Entry, Error)) {
        Say(Error, false);
        return std::nullopt;
    }
    // Text in Error after a true result is a notice: the entry is in use all the same, and its
    // state line follows.
    if (!Error.empty()) Say(Error, false);
    Say(CalibrationStateText(Entry, std::time(nullptr)) +
            " Compensation: " + CompensationName(Run.Compensation()) + ".",
        true);
    return Entry->Made;
}

void KeepCalibration(const std::string& Path, const TCalibration& Entry, const TCalibrationMessage& Say) {
    TCalibrationStore Store(Path);
    std::string Error;
    if (!Store.Store(Entry, Error)) {
        Say("the calibration is not kept: " + Error, false);
        return;
    }
    if (!Store.KeptPath().empty())
        Say("the calibration file not understood was kept as " + Store.KeptPath(), false);
}

void SwitchSetUp(const std::string& Path, const TCalibrationKey& Key, TRunControl& Run,
                 const TCalibrationMessage& Say) {
    // A copy, because UseCalibration below replaces what the run holds.
    const std::optional<TCalibration> InUse = Run.Calibration();
    TFixtureCompensation& Compensation = Run.Compensation();
    if (!InUse) {
        // Steps made without a calibration belong to no kept set-up: they do
        // not follow a change of it.
        if (Compensation.IsEmpty()) return;
        for (const TCompensationStep Step :
             {TCompensationStep::Open, TCompensationStep::Short, TCompensationStep::Load})
            Compensation.Clear(Step);
        Compensation.ClearInputImpedance();
        Say("No compensation for this set-up.", true);
        return;
    }
    if (InUse->Key == Key) return;
    // Saved before the new entry is applied, which replaces the steps made under the old key. A
    // failed write is said but does not stop the switch.
    KeepCalibration(Path, *InUse, Say);
    TCalibrationStore Store(Path);
    Store.Load();
    const TCalibration* Entry = Store.Find(Key);
    // The set-up's own entry whole; without one the input calibration in
    // use, which these changes leave valid, with no compensation.
    TCalibration Switched = Entry ? *Entry : *InUse;
    // From 10 Ω to 100 Ω with no entry for 100 Ω, the gains and offsets carry over, the key
    // becomes the 100 Ω one and the compensation is emptied. With the old key left in, steps made
    // at 100 Ω would be filed under 10 Ω.
    if (!Entry) {
        Switched.Key = Key;
        Switched.Compensation = {};
    }
    std::string Error;
    if (!Run.UseCalibration(Switched, Error)) {
        Say(Error, false);
        return;
    }
    if (!Error.empty()) Say(Error, false);
    Say(Compensation.IsEmpty() ? std::string("No compensation for this set-up.")
                               : "Compensation for this set-up: " + CompensationName(Compensation) + ".",
        true);
}
