// The test level: the voltage across the part and the current through it,
// from the impedance the reading found at its tones, the reference resistor
// and the drive the output plays.
//
// The output is a voltage source: a full-scale sine gives the card's
// full-scale volts (rms) at the driven end, scaled by the output's volume.
// The part and the resistor divide the drive, so at each line of the drive
// the part sees V·Z/(Z + R) and carries V/(Z + R); the level sums the lines'
// powers, each line read with the impedance of the tone nearest it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uDataTypes.h"
#include "uReadingRecord.h"

// One line of the played drive: its frequency and rms volts at the driven end.
struct TDriveLine {
    double Freq = 0;   // Hz
    double Volts = 0;  // rms
};

// The lines of one period Table (full-scale units, played in a loop at
// Sampling) that carry more than a millionth of its strongest, at
// FullScaleVolts rms for a full-scale sine; the mean (DC) is left out.
std::vector<TDriveLine> DriveLines(const TDataVector& Table, std::uint32_t Sampling, double FullScaleVolts);

// The level of Drive over Points with the reference resistor of RefOhms;
// none without points, lines or a resistor, or when it is not finite.
std::optional<TPartLevel> PartLevel(const std::vector<TImpedancePoint>& Points,
                                    const std::vector<TDriveLine>& Drive, double RefOhms);

// Volts with three decimals from 0.1 V up ("0.300 V"), below in three
// significant digits ("12.3 mV").
std::string LevelVolts(double Volts);
// "0.300 V, 12.4 mA": the volts, then the current in three significant digits.
std::string PartLevelText(const TPartLevel& Level);
