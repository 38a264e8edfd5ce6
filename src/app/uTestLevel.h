// The test level of a measurement: with the card's full-scale output volts
// known, every reading gets the voltage across the part and the current
// through it; with a level asked for, the output's volume is set after each
// reading so that the part sees about that voltage.
//
// The drive is the table the output plays at the output's volume (the
// card's output is taken as a voltage source); the part's share of it comes
// from the reading's impedances and the reference resistor (uPartLevel).
#pragma once

#include <optional>
#include <string>

#include "uReadingRecord.h"

class TSignalOut;

class TTestLevel {
  public:
    // The card's full-scale output: volts rms of a full-scale sine at full
    // volume; none: not known, and readings carry no level.
    std::optional<double> OutputVolts;
    // The voltage across the part to keep (rms); none: the output stays
    // where the level control puts it.
    std::optional<double> Target;

    // Before a measurement, the output at full volume: nothing found out of
    // reach yet; with a target and an earlier measurement's reading, the
    // volume that gave it scaled to the target.
    void Begin(TSignalOut& Out);
    // Fills Reading.Level from the drive Out plays; with a target, sets Out's
    // volume for the next reading: the ratio of the target to the voltage
    // read, taken to the power that the last two readings' volumes and
    // voltages show when they lie within a factor of 2 (a part whose
    // impedance changes with the level), else to the power 1. Returns the
    // line to log once when the target is beyond the full volume for this
    // part (the output then stays at full volume) or the output has no
    // volume control, "" otherwise.
    std::string TakeReading(TReadingRecord& Reading, TSignalOut& Out, double RefOhms);
    // The reading is at the target, within LevelTolerance (true without a
    // target; false for a reading without a level when there is one).
    bool AtTarget(const TReadingRecord& Reading) const;
    static constexpr double LevelTolerance = 0.02;

    // The line saying the target is beyond reach (or that the output has no
    // volume to set), from the reading that found it on; "" while it is not.
    const std::string& OutOfReach() const { return FOutOfReach; }

  private:
    // A volume and the voltage across the part it gave.
    struct TPoint {
        double Volume = 0;
        double Volts = 0;
    };
    std::string FOutOfReach;
    std::optional<TPoint> FLast;      // the last reading's, kept across measurements
    std::optional<TPoint> FPrevious;  // the one before it in this measurement
};

// The virtual bench's full-scale output volts (its own, known to it).
double BenchOutputVolts();

// "Level 2.000 V out of reach: at most 0.583 V across this part." (the volts
// as the reading shows them).
std::string OutOfReachText(double Target, double Reachable);
// "Level: the output has no volume control to set; the part sees 0.254 V."
std::string NoVolumeText(double Volts);
