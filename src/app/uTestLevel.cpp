#include "uTestLevel.h"

#include <algorithm>
#include <cmath>

#include "uPartLevel.h"
#include "uSignalOut.h"
#include "uSimBench.h"

namespace {

// A volume within this fraction of the one wanted is left alone: each change
// makes the capture drop blocks.
constexpr double VolumeTolerance = 0.002;
// The power the voltage across the part grows with the volume is taken
// within these bounds, for a reading between two levels.
constexpr double MinPower = 0.2;
constexpr double MaxPower = 5;

}  // namespace

double BenchOutputVolts() { return static_cast<double>(platform::sim::TSimBench::FullScaleVolts); }

std::string OutOfReachText(double Target, double Reachable) {
    return "Level " + LevelVolts(Target) + " out of reach: at most " + LevelVolts(Reachable) +
           " across this part.";
}

std::string NoVolumeText(double Volts) {
    return "Level: the output has no volume control to set; the part sees " + LevelVolts(Volts) + ".";
}

void TTestLevel::Begin(TSignalOut& Out) {
    FOutOfReach.clear();
    FPrevious.reset();
    if (Target && FLast) Out.SetVolume(std::min(1.0, FLast->Volume * *Target / FLast->Volts));
}

bool TTestLevel::AtTarget(const TReadingRecord& Reading) const {
    if (!Target) return true;
    return Reading.Level && std::fabs(Reading.Level->VRms / *Target - 1) <= LevelTolerance;
}

std::string TTestLevel::TakeReading(TReadingRecord& Reading, TSignalOut& Out, double RefOhms) {
    Reading.Level.reset();
    if (!OutputVolts) return "";
    const double Volume = Out.GetVolume(0);
    Reading.Level = PartLevel(
        Reading.Points, DriveLines(Out.PlayedTable(), Out.GetSampling(), *OutputVolts * Volume), RefOhms);
    if (!Target || !Reading.Level || !(Reading.Level->VRms > 0) || !(Volume > 0)) return "";
    if (Out.GetChannelCount() == 0) {
        // No volume control to set: the level stays where the card plays.
        if (!FOutOfReach.empty()) return "";
        FOutOfReach = NoVolumeText(Reading.Level->VRms);
        return FOutOfReach;
    }
    const TPoint Now{Volume, Reading.Level->VRms};
    double Power = 1;
    const double Span = FPrevious ? std::fabs(std::log(Now.Volume / FPrevious->Volume)) : 0;
    if (Span > 1e-3 && Span < std::log(2.0))
        Power = std::clamp(std::log(Now.Volts / FPrevious->Volts) / std::log(Now.Volume / FPrevious->Volume),
                           MinPower, MaxPower);
    FPrevious = FLast = Now;
    const double Wanted = Volume * std::pow(*Target / Now.Volts, 1 / Power);
    if (Wanted > 1) {
        if (Volume < 1) Out.SetVolume(1);
        if (!FOutOfReach.empty()) return "";
        FOutOfReach = OutOfReachText(*Target, Now.Volts / Volume);
        return FOutOfReach;
    }
    FOutOfReach.clear();
    if (std::fabs(Wanted - Volume) > VolumeTolerance * Volume) Out.SetVolume(Wanted);
    return "";
}
