#include "uMMWinControl.h"

#include "uMessageLoop.h"
#include "uSystem.h"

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

void TMMWinControl::ReleaseHeaders(std::vector<platform::WAVEHDR>&& Headers) {
    bool Held = false;
    for (platform::WAVEHDR& Header : Headers) {
        if (Header.dwFlags & platform::WHDR_INQUEUE)
            Held = true;
        else
            Header.lpData = static_cast<char*>(platform::GlobalFree(Header.lpData));
    }
    if (!Held) return;
    // Never destroyed: the driver may use these headers until the program ends.
    static auto* const Kept = new std::vector<std::vector<platform::WAVEHDR>>;
    Kept->push_back(std::move(Headers));
}
