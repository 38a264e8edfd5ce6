// The command-line program run as a child process of a test, its stderr read
// line by line: every wait bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "uAlsaTestServer.h"

namespace alsatest {

// A moment in a run: Delay after the first stderr line that holds After.
struct TStage {
    const char* Name;
    const char* After;
    std::chrono::milliseconds Delay;
};

class TProgram {
  public:
    // Starts tarvik-cli with Arguments (after the program name) and the
    // variables of Environment ("NAME=value") added; stdout is dropped. A
    // measurement keeps its calibration in a file of its own, removed with
    // the object, so every run calibrates as a first run does.
    explicit TProgram(const std::vector<std::string>& Arguments,
                      const std::vector<std::string>& Environment = {});
    // Kills a child still running.
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Reads stderr until a line holds Text; false when the bound passed or
    // the program closed its stderr first.
    bool WaitForLine(const std::string& Text, std::chrono::milliseconds Bound);
    // WaitForLine(Stage.After) within 20 s, then the stage's delay.
    bool Reach(const TStage& Stage);
    void Signal(int Number);
    // Waits at most Bound for the end; true when it ended. Reads the rest of
    // stderr meanwhile.
    bool Wait(std::chrono::milliseconds Bound);
    // After Wait: the exit status, or 128 + the signal that ended it.
    int Status() const { return FStatus; }
    const std::string& Errors() const { return FErrors; }
    pid_t Pid() const { return FPid; }

  private:
    // Reads what stderr has within Bound; false at its end.
    bool ReadSome(std::chrono::milliseconds Bound);

    pid_t FPid = -1;
    int FErr = -1;
    std::string FErrors;
    std::size_t FScanned = 0;
    int FStatus = -1;
    std::string FCalibrationFile;  // "" when the program does not measure
};

// How many of the program's own lines ("tarvik-cli: ...") Errors holds.
std::size_t MessageLines(const std::string& Errors);

// Starts Measure with Environment (its XDG_STATE_HOME is State) after a run
// that left its journal there: the start says it restored the levels, and
// once it calibrates, ended by SIGTERM, the levels are Before and no
// journal is left.
void ExpectTheNextStartRestores(const std::vector<std::string>& Measure,
                                const std::vector<std::string>& Environment,
                                const std::filesystem::path& State, const TLevels& Before);

}  // namespace alsatest
