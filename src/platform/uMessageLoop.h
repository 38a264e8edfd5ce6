// The message loop of the GUI thread and its notification targets.
//
// A notification target stands in for a hidden window: a component allocates a
// handle, passes it to a wave or mixer open call, and the backend posts
// (handle, message, WParam, LParam) from any thread. The loop delivers the
// messages on the GUI thread, one at a time, in posting order; a message to a
// handle that was deallocated is dropped.
//
// Thread rules: PostMessage and WakeFd may be called from any thread; every
// other function only from the GUI thread (the thread that runs the loop).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using HWND = std::uint32_t;  // 0 is no target

struct TMessage {
    HWND Target;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

using TMessageHandler = std::function<void(const TMessage&)>;

// Allocates a new target whose messages go to Handler. Never returns 0.
HWND AllocateHWnd(TMessageHandler Handler);
// Releases a target; messages still queued for it are dropped.
void DeallocateHWnd(HWND Target);

// True while Target is allocated.
bool IsWindow(HWND Target);

// Queues a message; false when Target is not (or no longer) allocated.
bool PostMessage(HWND Target, UINT Msg, WPARAM WParam, LPARAM LParam);

// Delivers every message pending now and those posted while delivering, until
// the queue is empty (the stand-in for Application.ProcessMessages). Also runs
// the hook set by SetProcessMessagesHook (the GUI runs Qt's events there).
void ProcessMessages();

// A hook run by ProcessMessages, e.g. QCoreApplication::processEvents.
void SetProcessMessagesHook(std::function<void()> Hook);

// An idle hook runs when RunUntil finds the queue empty: a virtual-time backend
// advances its clock there. It returns false when it had nothing to do.
void SetIdleHook(std::function<bool()> Hook);

// Pumps messages until Done() holds or Timeout passes (wall time); between
// empty rounds it runs the idle hook, else sleeps on the wake descriptor.
// Returns Done().
bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout);

// An eventfd that is readable while messages are pending (for QSocketNotifier).
int WakeFd();

}  // namespace platform
