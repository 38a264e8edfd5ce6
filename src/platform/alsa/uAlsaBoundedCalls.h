// Calls into alsa-lib that may never return (a sound server's control plugin
// waits on its server without a bound when the server stops answering), run
// on a worker thread of their own while the caller waits at most a deadline.
//
// A call past its deadline gives the worker up: its thread is left to itself
// with what the call holds, and every later Run fails at once. So a call
// must own (or share) everything it touches; it must never refer to the
// caller's stack or to an object the caller may free.
//
// A server that stops answering stalls every device and mixer it serves, and
// the calls that end a run would each wait their full deadline. So for
// StallMemory after a call anywhere in the process went past its deadline
// (or a stream stalled, NoteStall), every call waits at most AfterStall.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace platform::alsa {

class TBoundedCalls {
  public:
    explicit TBoundedCalls(std::chrono::milliseconds Deadline);
    ~TBoundedCalls();
    TBoundedCalls(const TBoundedCalls&) = delete;
    TBoundedCalls& operator=(const TBoundedCalls&) = delete;

    // Runs Call on the worker and waits for it; false when it did not return
    // within the deadline (the worker is then given up) or the worker was
    // given up before. One caller at a time. A call refused because the
    // worker was given up is destroyed by the caller.
    bool Run(std::function<void()> Call);
    bool GivenUp() const { return FGivenUp; }

    static constexpr std::chrono::milliseconds AfterStall{50};
    static constexpr std::chrono::seconds StallMemory{5};
    // Something in the process stopped answering: shortens the waits as above.
    static void NoteStall();
    // A stall was noted within StallMemory.
    static bool StalledLately();

  private:
    struct TShared;
    const std::chrono::milliseconds FDeadline;
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
    bool FGivenUp = false;
};

}  // namespace platform::alsa
