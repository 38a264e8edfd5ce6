/*
 * Connects a measuring run with the file of kept calibrations. MeasureSetUp builds the key from
 * the chains, UseKeptCalibration looks it up and applies the entry to the input chain, the
 * estimator and the compensation, and KeepCalibration stores the state of those same three.
 * Problems with the file are reported but do not end the run here.
 */
#include "uMeasureCalibration.h"

#include <ctime>
#include <iostream>

#include "uCalibrIn.h"
#include "uCalibrationText.h"
#include "uCommands.h"
#include "uCompensationSummary.h"
#include "uImpedanceEstimator.h"
#include "uKeptCalibration.h"
#include "uSignalIn.h"
#include "uSignalOut.h"

TCalibrationKey MeasureSetUp(const TSignalOut& Out, const TSignalIn& In, double Resistor, bool OnBench,
                             bool Ideal, bool Fixture) {
    // Rate and bits are read from the input chain, so the key must be built after the format is
    // settled.
    return {Out.GetDeviceName(Out.GetDeviceIndex()),
            In.GetDeviceName(In.GetDeviceIndex()),
            In.GetSampling(),
            In.GetBits(),
            Resistor,
            OnBench ? BenchImperfections(Ideal, Fixture) : std::string()};
}

// Gives the time the applied calibration was made, or nothing when none was applied and the caller
// has to do without.
std::optional<std::time_t> UseKeptCalibration(const std::string& Path, const TCalibrationKey& Key,
                                              TSignalIn& In, TImpedanceEstimator& Estimator,
                                              TFixtureCompensation& Compensation) {
    TCalibrationStore Store(Path);
    Store.Load();
    // Not final: the lookup still goes ahead with whatever was loaded.
    if (!Store.Problem().empty()) ReportError(Store.Problem());
    const TCalibration* Entry = Store.Find(Key);
    if (Entry == nullptr || In.Calibration() == nullptr) return std::nullopt;
    std::string Error;
    if (!ApplyCalibration(*Entry, *In.Calibration(), Estimator.ToneRatios, Compensation, Error)) {
        ReportError(Error);
        return std::nullopt;
    }
    // Text left in Error after a success is a notice; the calibration is in use all the same.
    if (!Error.empty()) ReportError(Error);
    // Goes to stderr, which keeps standard output for the results.
    std::cerr << CalibrationStateText(Entry, std::time(nullptr))
              << " Compensation: " << CompensationName(Compensation) << "." << std::endl;
    return Entry->Made;
}

void KeepCalibration(const std::string& Path, const TCalibrationKey& Key, std::time_t Made,
                     const TSignalIn& In, const TImpedanceEstimator& Estimator,
                     const TFixtureCompensation& Compensation) {
    if (In.Calibration() == nullptr) return;
    TCalibrationStore Store(Path);
    std::string Error;
    // Made comes from the caller rather than the clock, so storing again can keep an earlier time.
    if (!Store.Store(MakeCalibration(Key, Made, *In.Calibration(), Estimator.ToneRatios, Compensation),
                     Error)) {
        ReportError("the calibration is not kept: " + Error);
        return;
    }
    if (!Store.KeptPath().empty())
        ReportError("the calibration file not understood was kept as " + Store.KeptPath());
}
