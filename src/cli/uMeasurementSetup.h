// What a measurement measures, told before it begins: the devices, the part
// on the virtual bench, the reference resistor, the format, the estimator
// and the stages. A record of the conditions belongs with the readings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uReadingSpeed.h"
#include "uReadingWriter.h"

struct TMeasurementSetup {
    std::int32_t OutputIndex = -1;
    std::string OutputName;
    std::int32_t InputIndex = -1;
    std::string InputName;
    // The part on the virtual bench and whether the bench is ideal; empty on
    // a real card (the part is whatever the user wired).
    std::optional<std::string> BenchPart;
    bool IdealBench = false;
    double Resistor = 10;
    bool Swap = false;
    std::uint32_t Sampling = 0;
    std::uint16_t Bits = 0;
    bool Calibrate = true;
    // The kept calibration used instead of calibrating: the UTC time it was
    // made; empty when the run calibrates (or does not).
    std::string KeptCalibration;
    double Seconds = 0;
    TEstimatorMode Mode = TEstimatorMode::Described;
    TModelChoice Model = TModelChoice::Auto;
    double Spot = 1000;                         // Hz
    TReadingSpeed Speed = TReadingSpeed::Slow;  // precise mode only
    std::uint32_t Average = 1;                  // readings of the speed pooled into one
    // The one compensation step that takes the place of measuring ("open"),
    // or empty.
    std::string OnlyStep;
};

// One "Name: value" line per item, the values aligned; without a
// calibration also the line that says what the readings then include.
std::vector<std::string> MeasurementSetupLines(const TMeasurementSetup& Setup);

// Writes conditions lines where they belong with readings of Format: with
// text readings on stdout before them, followed by a blank line; CSV and
// JSON keep stdout for data, so there the lines go to stderr.
void TellConditions(const std::vector<std::string>& Lines, TOutputFormat Format);
