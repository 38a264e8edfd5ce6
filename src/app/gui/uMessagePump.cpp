/*
 * The constructor ties the wake descriptor and the waiting hook to the two loops; the destructor
 * empties the hook so no later wait calls it.
 */
#include "uMessagePump.h"

#include <QCoreApplication>

#include "uMessageLoop.h"

TMessagePump::TMessagePump(QObject* Parent)
    : QObject(Parent), FWake(platform::WakeFd(), QSocketNotifier::Read, this) {
    platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    connect(&FWake, &QSocketNotifier::activated, this, [] { platform::ProcessMessages(); });
}

TMessagePump::~TMessagePump() { platform::SetProcessMessagesHook({}); }
