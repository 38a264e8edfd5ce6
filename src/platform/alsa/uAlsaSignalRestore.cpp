#include "uAlsaSignalRestore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace platform::alsa {

namespace {

// The signals that end the program by default and are sent to end it: by
// the user (Ctrl+C, Ctrl+Backslash), by a closed terminal, or by another
// program.
constexpr int Restored[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int SignalPipe[2] = {-1, -1};
volatile sig_atomic_t Pending = 0;

void OnSignal(int Signal) {
    if (Pending) {
        signal(Signal, SIG_DFL);
        raise(Signal);
        return;
    }
    Pending = Signal;
    // The handler can interrupt code between a failed call and its look at errno, and write may
    // change it.
    const int SavedErrno = errno;
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    if (write(SignalPipe[1], &Byte, 1) < 0) {
        // Nothing safe is left to do here; the restorer never wakes.
    }
    errno = SavedErrno;
}

void RestoreThenRaise(const std::function<void()>& Restore) {
    sigset_t Unblocked;
    sigemptyset(&Unblocked);
    for (const int Signal : Restored) sigaddset(&Unblocked, Signal);
    pthread_sigmask(SIG_UNBLOCK, &Unblocked, nullptr);
    unsigned char Byte = 0;
    ssize_t Got;
    while ((Got = read(SignalPipe[0], &Byte, 1)) < 0 && errno == EINTR) {
    }
    // Only a signal's byte restores; a broken pipe leaves the mixers alone.
    if (Got != 1) return;
    Restore();
    signal(Byte, SIG_DFL);
    kill(getpid(), Byte);
}

}  // namespace

void RestoreOnSignals(std::function<void()> Restore) {
    static std::once_flag Installed;
    std::call_once(Installed, [&Restore] {
        if (pipe2(SignalPipe, O_CLOEXEC) < 0) return;
        std::thread(RestoreThenRaise, std::move(Restore)).detach();
        for (const int Signal : Restored) {
            struct sigaction Current {};
            if (sigaction(Signal, nullptr, &Current) < 0 || Current.sa_handler != SIG_DFL) continue;
            struct sigaction Action {};
            Action.sa_handler = OnSignal;
            sigemptyset(&Action.sa_mask);
            Action.sa_flags = SA_RESTART;
            sigaction(Signal, &Action, nullptr);
        }
    });
}

}  // namespace platform::alsa
