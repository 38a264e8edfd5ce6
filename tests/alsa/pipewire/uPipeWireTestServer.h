// The private PipeWire server the PipeWire tests run on
// (scripts/pipewire-test-server.sh): its loopback through the ALSA
// "pipewire" plugin, "Tarvik PipeWire output" into a null sink and
// "Tarvik PipeWire monitor" from it, each with the plugin's mixer.
#pragma once

#include <string>

namespace pipewiretest {

constexpr const char* Output = "Tarvik PipeWire output";
constexpr const char* Input = "Tarvik PipeWire monitor";

// Points alsa-lib and the PipeWire client of this process and its children
// at the test server and returns an empty text when the server answers, else
// why not.
std::string ServerProblem();

// Kills pipewire (SIGKILL, by its PID), as a server that crashes; and starts
// the whole server again.
void KillServer();
bool StartServer();

}  // namespace pipewiretest

#define SKIP_WITHOUT_PIPEWIRE()                                                          \
    do {                                                                                 \
        if (const std::string Problem = pipewiretest::ServerProblem(); !Problem.empty()) \
            GTEST_SKIP() << "private PipeWire server unavailable: " << Problem;          \
    } while (false)
