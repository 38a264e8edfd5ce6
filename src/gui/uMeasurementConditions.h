// The conditions a reading was taken under, written at the head of every
// exported or recorded file and drawn into the saved chart: when, with which
// devices and format, which resistor and bench part, which estimator and
// calibration.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TMeasurementConditions {
    QDateTime When;
    QString Output;  // device names
    QString Input;
    std::uint32_t Sampling = 0;  // Hz
    std::uint16_t Bits = 0;
    double Resistor = 0;   // ohms
    QString BenchPart;     // the virtual bench's component; empty off the bench
    QString Estimator;     // "described" or "precise"
    QString Calibration;   // "Not calibrated", "Calibration of 44100 Hz, 16 bits (5 min)", ...
    QString Compensation;  // the steps in use: "open+short", "none"
};

// "Date: 2026-12-25 20:41:23", "Output: ...", "Input: ...", "Sampling: 44100 Hz",
// "Bits: 16", "Resistor: 10 ohm", "Bench part: 1mH" (on the bench only),
// "Estimator: described", "Calibration: ...".
QStringList ConditionLines(const TMeasurementConditions& Conditions);
// The lines as a CSV header block: each prefixed with "# ".
QString ConditionHeader(const TMeasurementConditions& Conditions);
