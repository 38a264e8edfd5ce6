// Giving the mixers back when the program is ended by SIGINT, SIGTERM, SIGHUP
// or SIGQUIT, where no destructor runs.
//
// The handler only writes the signal number into a pipe (async-signal-safe);
// a thread of its own reads it, calls Restore outside signal context, puts
// back the signal's default action and raises it again, so the program ends
// as it would have without us. A second signal while Restore runs ends the
// program at once. Only signals whose action is still the default are
// taken: a program that handles them itself keeps its handler.
#pragma once

#include <functional>

namespace platform::alsa {

// Installs the handlers once; later calls do nothing.
void RestoreOnSignals(std::function<void()> Restore);

}  // namespace platform::alsa
