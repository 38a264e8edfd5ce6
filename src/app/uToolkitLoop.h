// How a toolkit's own event loop and the program's message loop (the chains',
// the devices' and the run control's messages) share the GUI thread: the
// toolkit watches a descriptor that is readable while messages are pending
// and delivers them, and the program's waits run the toolkit's events.
#pragma once

#include <functional>

// Readable while messages are pending (for a socket notifier).
int PendingMessagesFd();
// Delivers every message pending now and those posted while delivering.
void DeliverPendingMessages();
// Run inside every wait of the program's message loop (the toolkit's
// events); an empty hook for none.
void SetWaitHook(std::function<void()> Hook);
