/*
 * Runs the command-line program as a child whose stderr comes back through a pipe, and gathers
 * that text for the tests to search. The constructor forks and execs; WaitForLine and Wait both
 * pull output through ReadSome, so they share one growing buffer. Wait reaps the child and records
 * its status, and from then on Signal and the destructor leave the process id alone. The last
 * helper uses such a child to check that a new start restores mixer levels.
 */
#include "uAlsaTestProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <thread>

namespace alsatest {

TProgram::TProgram(const std::vector<std::string>& Given, const std::vector<std::string>& Environment) {
    std::vector<std::string> Arguments = Given;
    if (!Arguments.empty() && Arguments[0] == "measure") {
        // The process id and the counter together keep the names apart, both between test
        // processes and between runs within one.
        static int Count = 0;
        FCalibrationFile =
            (std::filesystem::temp_directory_path() /
             ("tarvik-alsatest-" + std::to_string(getpid()) + "-" + std::to_string(++Count) + ".ini"))
                .string();
        // The option goes in at index 1, so "measure" stays the first argument.
        Arguments.insert(Arguments.begin() + 1, {"--calibration-file", FCalibrationFile});
    }
    int Err[2];
    if (pipe2(Err, O_CLOEXEC) != 0) return;
    FPid = fork();
    if (FPid == 0) {
        // A program ended by SIGQUIT leaves no core file.
        const rlimit NoCore{0, 0};
        setrlimit(RLIMIT_CORE, &NoCore);
        dup2(Err[1], STDERR_FILENO);
        const int Null = open("/dev/null", O_RDWR);
        dup2(Null, STDOUT_FILENO);
        dup2(Null, STDIN_FILENO);
        for (const std::string& Variable : Environment) putenv(const_cast<char*>(Variable.c_str()));
        std::vector<char*> Argv{const_cast<char*>(TARVIK_CLI)};
        for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
        Argv.push_back(nullptr);
        execv(TARVIK_CLI, Argv.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never report the end of stderr
    // after the child exits.
    close(Err[1]);
    FErr = Err[0];
}

TProgram::~TProgram() {
    if (FPid > 0 && FStatus < 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (!FCalibrationFile.empty()) {
        std::error_code Ignored;  // a run that ended before calibrating wrote none
        std::filesystem::remove(FCalibrationFile, Ignored);
    }
    if (FErr >= 0) close(FErr);
}

bool TProgram::ReadSome(std::chrono::milliseconds Bound) {
    if (FErr < 0) return false;
    pollfd Ready{FErr, POLLIN, 0};
    // A timeout returns true, as silence is not the end of the stream; callers keep their own
    // deadline.
    if (poll(&Ready, 1, static_cast<int>(Bound.count())) <= 0) return true;
    char Buffer[4096];
    const ssize_t Got = read(FErr, Buffer, sizeof Buffer);
    if (Got <= 0) return false;
    FErrors.append(Buffer, static_cast<std::size_t>(Got));
    return true;
}

bool TProgram::WaitForLine(const std::string& Text, std::chrono::milliseconds Bound) {
    const auto End = std::chrono::steady_clock::now() + Bound;
    for (;;) {
        // The search starts behind the previous match, so waiting twice for the same text needs
        // two occurrences of it.
        if (FErrors.find(Text, FScanned) != std::string::npos) {
            FScanned = FErrors.find(Text, FScanned) + Text.size();
            return true;
        }
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
        if (Left.count() <= 0 || !ReadSome(Left)) return false;
    }
}

bool TProgram::Reach(const TStage& Stage) {
    if (!WaitForLine(Stage.After, std::chrono::seconds(20))) return false;
    std::this_thread::sleep_for(Stage.Delay);
    return true;
}

void TProgram::Signal(int Number) {
    if (FPid > 0 && FStatus < 0) kill(FPid, Number);
}

bool TProgram::Wait(std::chrono::milliseconds Bound) {
    if (FPid <= 0) return false;
    const auto End = std::chrono::steady_clock::now() + Bound;
    while (FStatus < 0) {
        int Raw = 0;
        if (waitpid(FPid, &Raw, WNOHANG) == FPid) {
            // An exit with 3 gives 3; death by SIGTERM (15) gives 143, as does a program that
            // exits with 143 itself.
            FStatus = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= End) return false;
        // Reading here keeps the child from blocking on a full pipe. Once stderr has ended
        // ReadSome returns at once, and the sleep stops the loop from spinning.
        if (!ReadSome(std::chrono::milliseconds(10))) usleep(10000);
    }
    // The rest of stderr: its end comes at once, since the program is gone.
    for (int Round = 0; Round < 50 && ReadSome(std::chrono::milliseconds(100)); ++Round) {
    }
    return true;
}

std::size_t MessageLines(const std::string& Errors) {
    std::size_t Lines = 0;
    for (std::size_t At = Errors.find("tarvik-cli: "); At != std::string::npos;
         At = Errors.find("tarvik-cli: ", At + 1))
        ++Lines;
    return Lines;
}

void ExpectTheNextStartRestores(const std::vector<std::string>& Measure,
                                const std::vector<std::string>& Environment,
                                const std::filesystem::path& State, const TLevels& Before) {
    TProgram Next(Measure, Environment);
    EXPECT_TRUE(Next.WaitForLine("Mixer levels of an earlier run that ended abnormally restored.",
                                 std::chrono::seconds(20)))
        << Next.Errors();
    // This search continues after the restore message if that was found, so calibration has to be
    // announced later than the restoring.
    ASSERT_TRUE(Next.WaitForLine("Calibration:", std::chrono::seconds(20))) << Next.Errors();
    // The levels are compared only after the child is gone, because it may change them while it
    // runs.
    Next.Signal(SIGTERM);
    ASSERT_TRUE(Next.Wait(std::chrono::seconds(10))) << Next.Errors();
    // The next run took the restored levels as its originals.
    EXPECT_EQ(Levels(), Before) << Next.Errors();
    EXPECT_EQ(JournalsIn(State), 0u);
}

}  // namespace alsatest
