// The private sound server the ALSA tests run on, and the other programs
// they run beside it (amixer, the probe).
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

namespace alsatest {

// Points alsa-lib and the pulse client at the test server (before the first
// ALSA call of the process) and returns an empty text when the server
// answers, else why not.
std::string ServerProblem();

// Stops and starts the server again (for the device that disappears).
void StopServer();
bool StartServer();

// While one lives, the server is stopped (SIGSTOP), as a server that stops
// answering with its sockets still open; Resume, or the end, continues it.
class TStoppedServer {
  public:
    TStoppedServer();
    ~TStoppedServer() { Resume(); }
    TStoppedServer(const TStoppedServer&) = delete;
    TStoppedServer& operator=(const TStoppedServer&) = delete;
    void Resume();

  private:
    int FPid = -1;
};

// While one lives, the test card's control plugin ("tarvik_card") does not
// answer, as a sound server's plugin whose server stopped answering.
class THungCard {
  public:
    THungCard();
    ~THungCard();
    THungCard(const THungCard&) = delete;
    THungCard& operator=(const THungCard&) = delete;
};

// The global number of the wave output or input device of that name; -1
// when there is none.
int OutputNamed(const std::string& Name);
int InputNamed(const std::string& Name);

// Runs a shell command (bounded by timeout(1)); its exit status, and in
// Output what it printed.
int Run(const std::string& Command, std::string* Output = nullptr);

// One amixer command on a control device, e.g. Amixer("tarvik_card", "sget Master").
std::string Amixer(const std::string& Ctl, const std::string& Arguments);
// The raw values of a simple element's playback or capture volume ("Playback"
// or "Capture" as Direction), one per channel.
std::string RawVolumes(const std::string& Ctl, const std::string& Element, const std::string& Direction);
// Sets a simple element's volume to raw values as RawVolumes gives them.
void SetRawVolumes(const std::string& Ctl, const std::string& Element, std::string Raw);

// The server's playback and capture volumes (raw, per channel), as the
// loopback's two control devices show them: both see both.
struct TLevels {
    std::string Playback, Capture;
    bool operator==(const TLevels&) const = default;
};
TLevels Levels();
std::ostream& operator<<(std::ostream& Out, const TLevels& Levels);
// Sets both as Levels gave them.
void SetLevels(const TLevels& Levels);

// The journals of originals in the state folder State (as XDG_STATE_HOME).
std::size_t JournalsIn(const std::filesystem::path& State);

}  // namespace alsatest

#define SKIP_WITHOUT_TEST_SERVER()                                                   \
    do {                                                                             \
        if (const std::string Problem = alsatest::ServerProblem(); !Problem.empty()) \
            GTEST_SKIP() << "test sound server unavailable: " << Problem;            \
    } while (false)
