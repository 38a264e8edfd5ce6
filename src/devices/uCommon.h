// What the device components share: the callback types, the log convention,
// the block-processor list, the PCM format routines and the sample routines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uDataTypes.h"
#include "uMMSystem.h"

// The owner's log sink: (Text, Ok); Ok false marks an error line. Bound when
// the function is set.
using TMessageCallback = std::function<void(const std::string& Text, bool Ok)>;

// A block processor: 0 lets the capture go on, non-zero asks it to stop. The
// block is passed by reference, so each processor sees the changes of those
// before it.
using TProcessorCallback = std::function<std::int32_t(TDataMatrix& Block)>;

// A notify event (start, stop, invalidate, mixer change); Sender is the object
// that fires it.
using TNotifyEvent = std::function<void(void* Sender)>;

// A level callback: non-zero drops the block.
using TLevelCallback = std::function<std::int32_t(std::int32_t Channel)>;

// The log convention every component follows: LogName and ": " in front of the
// text, Ok false for errors. Unbound OnMessage drops the text.
class TLogSource {
public:
    TMessageCallback OnMessage;
    std::string LogName;

    void LogError(const std::string& Text) const;
    void LogInfo(const std::string& Text) const;
};
