#include "uCliView.h"

TCliView::TCliView(TCliLog& Log, std::function<void(TRunMode)> Rewire, std::optional<std::uint16_t> Bits,
                   std::optional<std::uint32_t> Sampling)
    : FLog(Log), FRewire(std::move(Rewire)), FBits(Bits), FSampling(Sampling) {}

void TCliView::AddMessage(const std::string& Text, bool Ok) { FLog.Add(Text, Ok); }

void TCliView::SetRunIndicator(bool Running) { FRunning = Running; }

void TCliView::ShowWiring(TRunMode Mode) {
    if (FRewire) FRewire(Mode);
}
