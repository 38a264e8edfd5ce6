// The virtual bench's signal flaws as measure's options give them
// (--bench-hum DBFS[@HZ], --bench-clock-ppm PPM, --bench-distortion DBC) and
// the window's bench settings keep them. Off unless given, on the ideal and
// the realistic bench alike.
#pragma once

#include <optional>
#include <string>

#include "uSimBench.h"

struct TBenchFlaws {
    std::optional<double> HumDbfs;  // the hum's level, a sine's dBFS
    double HumHz = 50;
    std::optional<double> ClockPpm;       // the capture's clock against the playback's
    std::optional<double> DistortionDbc;  // both converters' 2nd and 3rd harmonics at full scale

    bool operator==(const TBenchFlaws& Other) const = default;
};

// Reads --bench-hum's "DBFS" or "DBFS@HZ" into Flaws; false with the
// option's error line in Error.
bool ParseBenchHum(const std::string& Text, TBenchFlaws& Flaws, std::string& Error);
// Checks the clock offset and the distortion; false with the error line.
bool CheckBenchFlaws(const TBenchFlaws& Flaws, std::string& Error);

// Puts the flaws into the bench's imperfections; a flaw not given is off.
void ApplyBenchFlaws(const TBenchFlaws& Flaws, platform::sim::TImperfections& Imperfections);
// The same on a running bench, its other imperfections kept.
void PutBenchFlaws(const TBenchFlaws& Flaws, platform::sim::TSimBench& Bench);

// The flaws for the calibration key's bench description: "" for none, else
// ", hum -35 dBFS at 50 Hz", ", clock +100 ppm", ", distortion -70 dBc" in
// that order (a calibration made with one flaw does not serve another).
std::string BenchFlawsText(const TBenchFlaws& Flaws);
