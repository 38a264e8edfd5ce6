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
