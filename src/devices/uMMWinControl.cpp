/*
 * Makes the notification target on demand and ties its life to the component: FHandle is 0 until
 * the first Handle() call, and the destructor frees only a target that exists.
 */
#include "uMMWinControl.h"

#include "uMessageLoop.h"

TMMWinControl::TMMWinControl(void* AOwner, TMessageCallback AOnMessage) : Owner(AOwner) {
    OnMessage = std::move(AOnMessage);
}

TMMWinControl::~TMMWinControl() {
    if (FHandle != 0) platform::DeallocateHWnd(FHandle);
}

platform::HWND TMMWinControl::Handle() {
    if (FHandle == 0)
        FHandle = platform::AllocateHWnd([this](const platform::TMessage& Message) { WndProc(Message); });
    return FHandle;
}

bool TMMWinControl::PumpWhile(const std::function<bool()>& Busy, std::chrono::milliseconds Bound) {
    return platform::RunUntil([&Busy] { return !Busy(); }, Bound);
}
