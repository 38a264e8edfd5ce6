#include "uCliChains.h"

#include "uCommands.h"

bool MakeChains(TCliLog& Log, std::unique_ptr<TSignalOut>& SignalOut, std::unique_ptr<TSignalIn>& SignalIn) {
    bool Ok = false;
    SignalOut = std::make_unique<TSignalOut>(nullptr, Log.Sink(), Ok);
    if (!Ok) {
        ReportError("no usable output device (run with --log for details)");
        return false;
    }
    SignalIn = std::make_unique<TSignalIn>(nullptr, Log.Sink(), Ok);
    if (!Ok) {
        ReportError("no usable input device (run with --log for details)");
        return false;
    }
    return true;
}
