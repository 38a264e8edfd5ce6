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

// The base of block processors: an ordered list of processor callbacks that a
// captured block is run through.
class TSignalProcessing {
  public:
    virtual ~TSignalProcessing() = default;

    // Appends Processor; no duplicate check, no removal.
    virtual void AddProcessor(TProcessorCallback Processor);
    // Runs the processors in registration order on the same Block and returns
    // the first non-zero result, or 0. An unbound processor counts as 0. An
    // exception of a processor passes through to the caller.
    virtual std::int32_t Process(TDataMatrix& Block);

    TMessageCallback OnMessage;

  protected:
    std::vector<TProcessorCallback> FProcessors;
};

// Rate, bits and channels from a device capability mask (dwFormats): the
// highest 11025/22050/44100 Hz group present, 16 bits and stereo when the
// remaining mask has those bits.
void FormatFromCaps(std::uint32_t Formats, platform::WAVEFORMATEX& Format);
// The fields that follow from rate, bits and channels: block alignment, bytes
// per second, PCM tag, no extra bytes.
void CompleteFormat(platform::WAVEFORMATEX& Format);

// Sample conversion between full-scale values and PCM. The stores round to
// nearest, halves to even (8 bits: v*127.5 + 127.5, 16 bits: v*32767.5); a
// value whose rounded result does not fit the sample type, or NaN, leaves
// Dest unchanged and returns false.
bool StoreSample8(std::uint8_t& Dest, long double Value);
bool StoreSample16(std::int16_t& Dest, long double Value);
long double ReadSample8(const std::uint8_t* Source);
long double ReadSample16(const std::int16_t* Source);
