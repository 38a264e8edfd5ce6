#include "uChainCalibration.h"

#include "uCalibrIn.h"
#include "uCalibrationText.h"
#include "uCompensationSummary.h"
#include "uImpedanceEstimator.h"
#include "uKeptCalibration.h"
#include "uSignalIn.h"
#include "uSignalOut.h"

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
                                              TSignalIn& In, TImpedanceEstimator& Estimator,
                                              TFixtureCompensation& Compensation,
                                              std::optional<TSweepCalibration>& Sweep,
                                              const TCalibrationMessage& Say) {
    TCalibrationStore Store(Path);
    Store.Load();
    if (!Store.Problem().empty()) Say(Store.Problem(), false);
    if (const TDamagedEntry* Damaged = Store.FindDamaged(Key))
        Say("The kept calibration for " + CalibrationSetUpText(Key) + " is damaged (" + Damaged->Why +
                "); calibrating.",
            false);
    const TCalibration* Entry = Store.Find(Key);
    if (Entry == nullptr || In.Calibration() == nullptr) return std::nullopt;
    std::string Error;
    if (!ApplyCalibration(*Entry, *In.Calibration(), Estimator.ToneRatios, Compensation, Sweep, Error)) {
        Say(Error, false);
        return std::nullopt;
    }
    if (!Error.empty()) Say(Error, false);
    Say(CalibrationStateText(Entry, std::time(nullptr)) + " Compensation: " + CompensationName(Compensation) +
            ".",
        true);
    return Entry->Made;
}

void KeepCalibration(const std::string& Path, const TCalibrationKey& Key, std::time_t Made,
                     const TSignalIn& In, const TImpedanceEstimator& Estimator,
                     const TFixtureCompensation& Compensation, const std::optional<TSweepCalibration>& Sweep,
                     const TCalibrationMessage& Say) {
    if (In.Calibration() == nullptr) return;
    TCalibrationStore Store(Path);
    std::string Error;
    if (!Store.Store(MakeCalibration(Key, Made, *In.Calibration(), Estimator.ToneRatios, Compensation, Sweep),
                     Error)) {
        Say("the calibration is not kept: " + Error, false);
        return;
    }
    if (!Store.KeptPath().empty())
        Say("the calibration file not understood was kept as " + Store.KeptPath(), false);
}
