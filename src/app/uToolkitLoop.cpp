/*
 * Forwards the toolkit's descriptor, delivery and wait hook to the platform's message loop.
 */
#include "uToolkitLoop.h"

#include "uMessageLoop.h"

int PendingMessagesFd() { return platform::WakeFd(); }

void DeliverPendingMessages() { platform::ProcessMessages(); }

void SetWaitHook(std::function<void()> Hook) { platform::SetProcessMessagesHook(std::move(Hook)); }
