#include "uMessageLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

class TLoop {
  public:
    TLoop() : FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    HWND Allocate(TMessageHandler Handler) {
        std::lock_guard Guard(FLock);
        // Handles are never reused while the program runs, so a late message
        // for a released target can never reach a new one.
        while (FNextHandle == 0 || FTargets.contains(FNextHandle)) ++FNextHandle;
        const HWND Target = FNextHandle++;
        FTargets.emplace(Target, std::make_shared<TMessageHandler>(std::move(Handler)));
        return Target;
    }

    void Deallocate(HWND Target) {
        std::shared_ptr<TMessageHandler> Released;
        {
            std::lock_guard Guard(FLock);
            auto Found = FTargets.find(Target);
            if (Found == FTargets.end()) return;
            Released = std::move(Found->second);
            FTargets.erase(Found);
        }
        // Released goes out of scope here, outside the lock: the handler may
        // own objects whose destructors post messages.
    }

    bool IsTarget(HWND Target) {
        std::lock_guard Guard(FLock);
        return FTargets.contains(Target);
    }

    bool Post(const TMessage& Message) {
        std::lock_guard Guard(FLock);
        if (!FTargets.contains(Message.Target)) return false;
        FQueue.push_back(Message);
        if (!FSignalled) {
            const std::uint64_t One = 1;
            FSignalled = write(FWakeFd, &One, sizeof One) == sizeof One;
        }
        return true;
    }

    // Takes the next message with the handler of its target; messages of
    // released targets are skipped. False when the queue is empty.
    bool Next(TMessage& Message, std::shared_ptr<TMessageHandler>& Handler) {
        std::lock_guard Guard(FLock);
        while (!FQueue.empty()) {
            Message = FQueue.front();
            FQueue.pop_front();
            auto Found = FTargets.find(Message.Target);
            if (Found != FTargets.end()) {
                Handler = Found->second;
                return true;
            }
        }
        if (FSignalled) {
            std::uint64_t Count = 0;
            FSignalled = read(FWakeFd, &Count, sizeof Count) != sizeof Count;
        }
        return false;
    }

    bool Pending() {
        std::lock_guard Guard(FLock);
        return !FQueue.empty();
    }

    void SetProcessHook(std::function<void()> Hook) {
        std::lock_guard Guard(FLock);
        FProcessHook = std::move(Hook);
    }
    std::function<void()> ProcessHook() {
        std::lock_guard Guard(FLock);
        return FProcessHook;
    }
    void SetIdleHook(std::function<bool()> Hook) {
        std::lock_guard Guard(FLock);
        FIdleHook = std::move(Hook);
    }
    std::function<bool()> IdleHook() {
        std::lock_guard Guard(FLock);
        return FIdleHook;
    }

    int WakeFd() const { return FWakeFd; }

    // Set while the process hook runs, so a ProcessMessages called from
    // inside it does not run it again.
    bool InProcessHook = false;

  private:
    std::mutex FLock;
    const int FWakeFd;
    bool FSignalled = false;
    HWND FNextHandle = 1;
    std::unordered_map<HWND, std::shared_ptr<TMessageHandler>> FTargets;
    std::deque<TMessage> FQueue;
    std::function<void()> FProcessHook;
    std::function<bool()> FIdleHook;
};

// Never destroyed: backend threads may still post while static objects are
// torn down at exit.
TLoop& Loop() {
    static TLoop* const Instance = new TLoop;
    return *Instance;
}

}  // namespace

HWND AllocateHWnd(TMessageHandler Handler) { return Loop().Allocate(std::move(Handler)); }

void DeallocateHWnd(HWND Target) { Loop().Deallocate(Target); }

bool IsWindow(HWND Target) { return Target != 0 && Loop().IsTarget(Target); }

bool PostMessage(HWND Target, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return Loop().Post({Target, Msg, WParam, LParam});
}

void ProcessMessages() {
    TLoop& L = Loop();
    TMessage Message{};
    std::shared_ptr<TMessageHandler> Handler;
    while (L.Next(Message, Handler)) {
        (*Handler)(Message);
        Handler.reset();
    }
    if (L.InProcessHook) return;
    if (auto Hook = L.ProcessHook()) {
        L.InProcessHook = true;
        Hook();
        L.InProcessHook = false;
    }
}

void SetProcessMessagesHook(std::function<void()> Hook) { Loop().SetProcessHook(std::move(Hook)); }

void SetIdleHook(std::function<bool()> Hook) { Loop().SetIdleHook(std::move(Hook)); }

bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    using Clock = std::chrono::steady_clock;
    // A cap on each sleep, for predicates that change without a message.
    constexpr std::chrono::milliseconds MaxNap{10};
    TLoop& L = Loop();
    const auto Deadline = Clock::now() + Timeout;
    for (;;) {
        ProcessMessages();
        if (Done()) return true;
        const auto Now = Clock::now();
        if (Now >= Deadline) return false;
        if (L.Pending()) continue;
        if (auto Idle = L.IdleHook(); Idle && Idle()) continue;
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now);
        pollfd Wake{L.WakeFd(), POLLIN, 0};
        poll(&Wake, 1, static_cast<int>(std::min(Left, MaxNap).count()) + 1);
    }
}

int WakeFd() { return Loop().WakeFd(); }

}  // namespace platform
