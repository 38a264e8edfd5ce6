// The kept calibration with the run control, for both programs: the entry
// for the chains' set-up put in use instead of calibrating, and the
// calibration in use (with its compensation) kept for the next run (of
// either program). Every line goes to Say: the state of the one applied
// ("Calibration of ... (2 h old). Compensation: open.") with Ok true, a file
// not understood or not written with Ok false.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "uCalibration.h"

class TSignalIn;
class TSignalOut;
class TRunControl;

using TCalibrationMessage = std::function<void(const std::string& Text, bool Ok)>;

// The set-up of the chains as the calibration file tells entries apart;
// Bench is the virtual bench's imperfections (BenchImperfections) when both
// devices are the bench, else empty.
TCalibrationKey ChainSetUp(const TSignalOut& Out, const TSignalIn& In, double Resistor,
                           const std::string& Bench);

// Puts the entry for Key from the file at Path in use in Run and returns
// when it was made; nullopt (nothing applied) when there is none or it does
// not fit the chain.
std::optional<std::time_t> UseKeptCalibration(const std::string& Path, const TCalibrationKey& Key,
                                              TRunControl& Run, const TCalibrationMessage& Say);

// The set-up changed to Key where the chains stay as they are (the
// reference resistor, the bench's fixture or imperfections): the calibration
// in use is kept under its own set-up with the compensation steps made in
// it, and the compensation of Key's entry in the file takes over, or none
// ("No compensation for this set-up."); the input calibration stays in use
// either way. Steps are never filed under a set-up they were not made in.
void SwitchSetUp(const std::string& Path, const TCalibrationKey& Key, TRunControl& Run,
                 const TCalibrationMessage& Say);

// Keeps Entry in the file at Path; a file that cannot be written is said and
// nothing else happens.
void KeepCalibration(const std::string& Path, const TCalibration& Entry, const TCalibrationMessage& Say);
