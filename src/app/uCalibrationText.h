// The calibration's state as the window and the command-line program show it.
#pragma once

#include <ctime>
#include <string>

#include "uCalibrationStore.h"

// What readings without a calibration are: the channels' gains, offsets and
// delays are not taken out.
inline constexpr const char* NotCalibrated = "Not calibrated: the readings include the inputs' mismatch.";

// "Calibration of 2026-12-25 19:40 (2 h old)." with the local time the entry
// was made and its age at Now (minutes below an hour, hours below two days,
// days after that; a time ahead of Now, from a clock set back, is 0 min old);
// NotCalibrated without an entry.
std::string CalibrationStateText(const TCalibration* Entry, std::time_t Now);

// The calibration in use as the readings' files name it: the UTC time it was
// made ("2026-12-25T19:40:00Z"), or "none".
std::string CalibrationName(const TCalibration* Entry);

// The set-up an entry is for: "Virtual bench -> Virtual bench, 44100 Hz, 16
// bits, 10 Ω, bench realistic".
std::string CalibrationSetUpText(const TCalibrationKey& Key);
