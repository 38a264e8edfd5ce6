/*
 * Points this process at a private sound server and drives that server, its test card and amixer
 * from the tests. ServerProblem sets the environment before it looks for the server, so it has to
 * run before the first ALSA call. Starting, stopping and every mixer access go through Run as
 * shell commands, while the two guard types act on the server's process and on a marker file in
 * its folder. Levels and SetLevels are a pair: the text one reads through amixer is what the other
 * writes back.
 */
#include "uAlsaTestServer.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "uMMSystem.h"

namespace alsatest {

namespace {

const std::string Dir = TARVIK_PULSE_DIR;

// The static's initialiser runs once per process, so repeated calls cost nothing. The last
// argument 1 makes setenv replace values the user already has, which would otherwise lead to the
// user's own server.
void PointAtServer() {
    static const bool Done = [] {
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + Dir + "/asoundrc").c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + Dir + "/run/native").c_str(), 1);
        setenv("PULSE_COOKIE", (Dir + "/cookie").c_str(), 1);
        // The journals of originals of the test programs stay out of the
        // user's state folder.
        setenv("XDG_STATE_HOME", (Dir + "/state").c_str(), 1);
        return true;
    }();
    (void)Done;
}

bool Answers(const std::string& Socket) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // The array must also hold the terminating zero that strcpy writes, so a path exactly as long
    // as sun_path is refused too.
    if (Socket.size() >= sizeof Address.sun_path) return false;
    std::strcpy(Address.sun_path, Socket.c_str());
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return false;
    const bool Connected = connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Fd);
    return Connected;
}

}  // namespace

std::string ServerProblem() {
    PointAtServer();
    std::ifstream Unavailable(Dir + "/unavailable");
    std::string Why;
    // A reason left in this file wins over the connection attempt. Without the file, or with an
    // empty one, the socket decides.
    if (Unavailable && std::getline(Unavailable, Why)) return Why;
    if (!Answers(Dir + "/run/native"))
        return "no server at " + Dir + " (run " TARVIK_PULSE_SCRIPT " start " + Dir + " " TARVIK_TEST_CTL ")";
    return {};
}

void StopServer() { Run(std::string(TARVIK_PULSE_SCRIPT) + " stop " + Dir); }

bool StartServer() {
    return Run(std::string(TARVIK_PULSE_SCRIPT) + " start " + Dir + " " TARVIK_TEST_CTL) == 0 &&
           ServerProblem().empty();
}

TStoppedServer::TStoppedServer() {
    std::ifstream In(Dir + "/pid");
    // Only a positive number may reach kill: 0 and negative values address whole process groups,
    // and -1 nearly every process.
    if (In >> FPid && FPid > 0) kill(FPid, SIGSTOP);
}

void TStoppedServer::Resume() {
    if (FPid > 0) kill(FPid, SIGCONT);
    // Forgetting the number makes the destructor's call after an explicit Resume do nothing.
    FPid = -1;
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// constructor returns.
THungCard::THungCard() { std::ofstream(Dir + "/card.hang") << "hung\n"; }

THungCard::~THungCard() { std::remove((Dir + "/card.hang").c_str()); }

int OutputNamed(const std::string& Name) {
    for (platform::UINT Device = 0; Device < platform::waveOutGetNumDevs(); ++Device) {
        platform::WAVEOUTCAPSA Caps{};
        platform::waveOutGetDevCapsA(Device, &Caps, sizeof Caps);
        if (Name == Caps.szPname) return static_cast<int>(Device);
    }
    return -1;
}

int InputNamed(const std::string& Name) {
    for (platform::UINT Device = 0; Device < platform::waveInGetNumDevs(); ++Device) {
        platform::WAVEINCAPSA Caps{};
        platform::waveInGetDevCapsA(Device, &Caps, sizeof Caps);
        if (Name == Caps.szPname) return static_cast<int>(Device);
    }
    return -1;
}

int Run(const std::string& Command, std::string* Output) {
    // The prefix bounds only the first command of a pipeline or list, so Command should be a
    // single one. When the time runs out, timeout exits with 124, and that becomes the result.
    FILE* Pipe = popen(("timeout 20 " + Command + " 2>&1").c_str(), "r");
    if (!Pipe) return -1;
    std::string Text;
    char Buffer[4096];
    while (const std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) Text.append(Buffer, Got);
    const int Status = pclose(Pipe);
    if (Output) *Output = Text;
    // A shell ended by a signal gives -1, the same as a pipe that could not be opened.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::string Amixer(const std::string& Ctl, const std::string& Arguments) {
    std::string Output;
    Run("amixer -D " + Ctl + " " + Arguments, &Output);
    return Output;
}

std::string RawVolumes(const std::string& Ctl, const std::string& Element, const std::string& Direction) {
    // Each channel line holds "<Direction> <raw> [<percent>] ...".
    const std::string Text = Amixer(Ctl, "sget '" + Element + "'");
    const std::string Key = Direction + " ";
    std::string Result;
    // For "Playback 52016 [79%]" on two channel lines this collects "52016 52016".
    for (std::size_t At = Text.find(Key); At != std::string::npos; At = Text.find(Key, At + 1)) {
        std::size_t End = At + Key.size();
        while (End < Text.size() && std::isdigit(static_cast<unsigned char>(Text[End]))) ++End;
        // Skips other places where the word occurs, such as "Playback channels:", which has no
        // digits, or "Playback 0 - 65536", which has no bracket after the number.
        if (End == At + Key.size() || Text.compare(End, 2, " [") != 0) continue;
        Result += (Result.empty() ? "" : " ") + Text.substr(At + Key.size(), End - At - Key.size());
    }
    return Result;
}

void SetRawVolumes(const std::string& Ctl, const std::string& Element, std::string Raw) {
    // amixer takes per-channel values separated by commas: "52016 41285" becomes "52016,41285".
    std::replace(Raw.begin(), Raw.end(), ' ', ',');
    Amixer(Ctl, "sset '" + Element + "' " + Raw);
}

TLevels Levels() {
    return {RawVolumes("tarvik_loop", "Master", "Playback"),
            RawVolumes("tarvik_monitor", "Capture", "Capture")};
}

std::ostream& operator<<(std::ostream& Out, const TLevels& Levels) {
    return Out << "playback " << Levels.Playback << ", capture " << Levels.Capture;
}

void SetLevels(const TLevels& Levels) {
    SetRawVolumes("tarvik_loop", "Master", Levels.Playback);
    SetRawVolumes("tarvik_monitor", "Capture", Levels.Capture);
}

std::size_t JournalsIn(const std::filesystem::path& State) {
    std::size_t Count = 0;
    std::error_code Ignored;
    // With the error code a folder that does not exist yields an empty iteration, hence 0, instead
    // of an exception.
    for (const auto& Entry : std::filesystem::directory_iterator(State / "tarvik", Ignored))
        Count += Entry.path().filename().string().rfind("mixer-journal.", 0) == 0;
    return Count;
}

}  // namespace alsatest
