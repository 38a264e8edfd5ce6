// The test level's options of measure and compensate: --output-volts VRMS
// (the card's full-scale output, a full-scale sine's volts rms; the virtual
// bench knows its own), --level VRMS (the voltage across the part) and
// --levels V1,V2,… (a measurement at each, with the change of the main value);
// the sweep's --output-volts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

struct TLevelOptions {
    std::optional<double> OutputVolts;
    std::optional<double> Level;
    std::vector<double> Levels;  // in the order given; empty: one measurement
};

// Options read into Options, checked after parsing by CheckLevelOptions.
void AddLevelOptions(CLI::App* Command, TLevelOptions& Options);
// --output-volts alone: a command that tells the level but does not set it
// (the sweep).
void AddOutputVoltsOption(CLI::App* Command, TLevelOptions& Options);
// False with the error line in Error for options out of range or in conflict
// (--levels with a --count of parts in a row).
bool CheckLevelOptions(const TLevelOptions& Options, std::size_t Count, std::string& Error);

// The full-scale volts a measurement uses: those given, else the virtual
// bench's own when both devices are the bench's; none otherwise.
std::optional<double> OutputVoltsInUse(const TLevelOptions& Options, bool OnBench);
