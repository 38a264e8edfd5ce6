// The run control's own log lines in one table. They are for people: no
// decision of either front end depends on their wording, and a test proves
// it by running with other texts (see DefaultRunTexts).
#pragma once

#include <string>

struct TRunTexts {
    std::string OffsetStage = "Offset calibration...";
    std::string AmplitudeStage = "Amplitude calibration...";
    std::string ToneStage = "Tone calibration...";
    std::string SweepStage = "Sweep calibration...";
    std::string CalibrationDone = "Calibration done.";
    std::string CalibrationAborted = "Calibration aborted.";
    std::string ToneIncomplete = "Calibration incomplete: readings are not tone corrected.";
    std::string SweepNotCorrected = "Sweeps are not tone corrected; the measurement is.";
    std::string StartMeasurement = "Start measurement...";
    std::string StopMeasurement = "Stop measurement.";
    std::string StopSweep = "Stop sweep.";
    std::string CompensationAborted = "Compensation step aborted.";
    std::string DeviceGone = "Run stopped: a device is gone. Start again once it is back.";
    std::string StillClosing = "Can not start: a device is still closing.";
};

// The table every new run control copies; the program never changes it.
TRunTexts& DefaultRunTexts();
