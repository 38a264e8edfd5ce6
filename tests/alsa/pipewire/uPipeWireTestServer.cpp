/*
 * Prepares the environment and judges the state of one server directory from the files in it,
 * while a script does the actual starting and killing. Checking for a problem sets the environment
 * first, and starting ends with that same check.
 */
#include "uPipeWireTestServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "uAlsaTestServer.h"

namespace pipewiretest {

namespace {

const std::string Dir = TARVIK_PIPEWIRE_DIR;

void PointAtServer() {
    // The static initialiser runs once per process, however often the server is checked.
    static const bool Done = [] {
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + Dir + "/asoundrc").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (Dir + "/run").c_str(), 1);
        setenv("PIPEWIRE_RUNTIME_DIR", (Dir + "/run").c_str(), 1);
        // The mixer journals of the programs under test stay out of the
        // user's state folder.
        setenv("XDG_STATE_HOME", (Dir + "/state").c_str(), 1);
        return true;
    }();
    (void)Done;
}

}  // namespace

std::string ServerProblem() {
    PointAtServer();
    std::ifstream Unavailable(Dir + "/unavailable");
    std::string Why;
    // An empty file makes getline fail, so the socket check below decides.
    if (Unavailable && std::getline(Unavailable, Why)) return Why;
    if (!std::filesystem::exists(Dir + "/run/pipewire-0"))
        return "no server at " + Dir + " (run " TARVIK_PIPEWIRE_SCRIPT " start " + Dir + ")";
    return {};
}

void KillServer() { alsatest::Run(std::string(TARVIK_PIPEWIRE_SCRIPT) + " kill " + Dir); }

bool StartServer() {
    // A zero exit status alone is not enough: the socket must exist too.
    return alsatest::Run(std::string(TARVIK_PIPEWIRE_SCRIPT) + " start " + Dir) == 0 &&
           ServerProblem().empty();
}

}  // namespace pipewiretest
