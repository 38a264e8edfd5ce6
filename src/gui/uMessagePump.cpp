#include "uMessagePump.h"

#include <QCoreApplication>

#include "uMessageLoop.h"

namespace {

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
    : QObject(Parent), FWake(platform::WakeFd(), QSocketNotifier::Read, this) {
    platform::SetProcessMessagesHook(RunQtEventsInsideWait);
    connect(&FWake, &QSocketNotifier::activated, this, [] { platform::ProcessMessages(); });
}

TMessagePump::~TMessagePump() { platform::SetProcessMessagesHook({}); }

bool TMessagePump::IsWaiting() { return WaitDepth > 0; }
