// The kept calibration with the running chains, for both programs: the entry
// for the chains' set-up put into the input chain, the estimator and the
// compensation instead of calibrating, and a new calibration or compensation
// kept for the next run (of either program). Every line goes to Say: the
// state of the one applied ("Calibration of ... (2 h old). Compensation:
// open.") with Ok true, a file not understood or not written with Ok false.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "uCalibrationStore.h"
#include "uSweepEstimator.h"

class TSignalIn;
class TSignalOut;
class TImpedanceEstimator;
class TFixtureCompensation;

using TCalibrationMessage = std::function<void(const std::string& Text, bool Ok)>;

// The set-up of the chains as the calibration file tells entries apart;
// Bench is the virtual bench's imperfections (BenchImperfections) when both
// devices are the bench, else empty.
TCalibrationKey ChainSetUp(const TSignalOut& Out, const TSignalIn& In, double Resistor,
                           const std::string& Bench);

// Applies the entry for Key from the file at Path (the sweep calibration into
// Sweep) and returns when it was
// made; nullopt (nothing applied) when there is none or it does not fit the
// chain.
std::optional<std::time_t> UseKeptCalibration(const std::string& Path, const TCalibrationKey& Key,
                                              TSignalIn& In, TImpedanceEstimator& Estimator,
                                              TFixtureCompensation& Compensation,
                                              std::optional<TSweepCalibration>& Sweep,
                                              const TCalibrationMessage& Say);

// Keeps the chain's calibration, made at Made, with the compensation for Key
// in the file at Path; a file that cannot be written is said and nothing
// else happens.
void KeepCalibration(const std::string& Path, const TCalibrationKey& Key, std::time_t Made,
                     const TSignalIn& In, const TImpedanceEstimator& Estimator,
                     const TFixtureCompensation& Compensation, const std::optional<TSweepCalibration>& Sweep,
                     const TCalibrationMessage& Say);
