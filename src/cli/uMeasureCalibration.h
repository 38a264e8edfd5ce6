// The kept calibration in tarvik-cli measure: the entry for the set-up in
// use put into the chain and the estimator instead of calibrating, and a new
// calibration or compensation kept for the next run (of either program).
// State lines ("Calibration of ... (2 h old).") go to stderr; a calibration
// file that is not understood is reported there and ignored.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "uCalibrationStore.h"

class TSignalIn;
class TSignalOut;
class TImpedanceEstimator;
class TFixtureCompensation;

// The set-up of the chains as the calibration file tells entries apart; the
// bench's imperfections only when both devices are the bench.
TCalibrationKey MeasureSetUp(const TSignalOut& Out, const TSignalIn& In, double Resistor, bool OnBench,
                             bool Ideal, bool Fixture);

// Applies the entry for Key from the file at Path and returns when it was
// made; nullopt (nothing applied) when there is none or it does not fit the
// chain.
std::optional<std::time_t> UseKeptCalibration(const std::string& Path, const TCalibrationKey& Key,
                                              TSignalIn& In, TImpedanceEstimator& Estimator,
                                              TFixtureCompensation& Compensation);

// Keeps the chain's calibration, made at Made, with the compensation for Key
// in the file at Path; a file that cannot be written is reported and the run
// goes on.
void KeepCalibration(const std::string& Path, const TCalibrationKey& Key, std::time_t Made,
                     const TSignalIn& In, const TImpedanceEstimator& Estimator,
                     const TFixtureCompensation& Compensation);
