#include "uAlsaBoundedCalls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform::alsa {

namespace {

using TClock = std::chrono::steady_clock;

// When the last stall was noted, in ticks of TClock; 0 for none yet.
std::atomic<TClock::rep> LastStall{0};

}  // namespace

void TBoundedCalls::NoteStall() { LastStall = TClock::now().time_since_epoch().count(); }

bool TBoundedCalls::StalledLately() {
    const TClock::rep Last = LastStall;
    return Last != 0 && TClock::now() - TClock::time_point{TClock::duration{Last}} < StallMemory;
}

// What the worker thread shares with the caller; the thread keeps it alive
// after the caller has given it up.
struct TBoundedCalls::TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    std::function<void()> Call;
    bool Pending = false;
    bool Done = false;
    bool Stop = false;
};

TBoundedCalls::TBoundedCalls(std::chrono::milliseconds Deadline)
    : FDeadline(Deadline), FShared(std::make_shared<TShared>()) {
    FThread = std::thread([Shared = FShared] {
        std::unique_lock Lock(Shared->Lock);
        for (;;) {
            Shared->Changed.wait(Lock, [&] { return Shared->Pending || Shared->Stop; });
            if (Shared->Stop) return;
            std::function<void()> Call = std::move(Shared->Call);
            Shared->Pending = false;
            Lock.unlock();
            Call();
            // Whatever the call held goes with it, on this thread.
            Call = nullptr;
            Lock.lock();
            Shared->Done = true;
            Shared->Changed.notify_all();
        }
    });
}

TBoundedCalls::~TBoundedCalls() {
    {
        std::lock_guard Guard(FShared->Lock);
        FShared->Stop = true;
    }
    FShared->Changed.notify_all();
    if (FGivenUp)
        FThread.detach();
    else
        FThread.join();
}

bool TBoundedCalls::Run(std::function<void()> Call) {
    if (FGivenUp) return false;
    std::unique_lock Lock(FShared->Lock);
    FShared->Call = std::move(Call);
    FShared->Pending = true;
    FShared->Done = false;
    FShared->Changed.notify_all();
    const auto Wait = StalledLately() ? std::min(FDeadline, AfterStall) : FDeadline;
    if (FShared->Changed.wait_for(Lock, Wait, [this] { return FShared->Done; })) return true;
    // The thread is still inside the call: it ends after it, if ever.
    FShared->Stop = true;
    FGivenUp = true;
    NoteStall();
    return false;
}

}  // namespace platform::alsa
