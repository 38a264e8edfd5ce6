/*
 * Hooks Qt's event processing into the platform's wait calls, and the platform's messages into
 * Qt's loop, for as long as the object lives.
 */
#include "uMessagePump.h"

#include <QCoreApplication>

#include "uToolkitLoop.h"

namespace {

// A count, not a flag: when a nested wait ends, the outer one still counts as waiting.
int WaitDepth = 0;

void RunQtEventsInsideWait() {
    struct TDepth {
        TDepth() { ++WaitDepth; }
        ~TDepth() { --WaitDepth; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
    } Inside;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TMessagePump::TMessagePump(QObject* Parent)
    : QObject(Parent), FWake(PendingMessagesFd(), QSocketNotifier::Read, this) {
    SetWaitHook(RunQtEventsInsideWait);
    connect(&FWake, &QSocketNotifier::activated, this, [] { DeliverPendingMessages(); });
}

TMessagePump::~TMessagePump() { SetWaitHook({}); }

bool TMessagePump::IsWaiting() { return WaitDepth > 0; }
