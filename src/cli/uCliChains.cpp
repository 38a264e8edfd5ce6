/*
 * Makes the output chain first and the input chain only once that has succeeded. A failure ends in
 * one reported line, the chain's own held reason if it gives one.
 */
#include "uCliChains.h"

#include "uCommands.h"

bool MakeChains(TCliLog& Log, std::unique_ptr<TSignalOut>& SignalOut, std::unique_ptr<TSignalIn>& SignalIn) {
    bool Ok = false;
    SignalOut = std::make_unique<TSignalOut>(nullptr, Log.Sink(), Ok);
    if (!Ok) {
        const std::string Held = SignalOut->HeldReason();
        ReportError(Held.empty() ? "no usable output device (run with --log for details)" : Held);
        return false;
    }
    // When this one fails, SignalOut stays set, so only the return value tells success.
    SignalIn = std::make_unique<TSignalIn>(nullptr, Log.Sink(), Ok);
    if (!Ok) {
        const std::string Held = SignalIn->HeldReason();
        ReportError(Held.empty() ? "no usable input device (run with --log for details)" : Held);
        return false;
    }
    return true;
}
