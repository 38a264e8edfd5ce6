// The capture device: finds a usable wave input device, chooses its PCM
// format, records into a ring of about one second of buffers and hands each
// filled buffer, converted to a block, through the level checks to the
// processor.
//
// Every call and every notification runs on the GUI thread. Each start and
// each restart queues a false buffer first, whose data are discarded. A
// restart happens when the device position shows that processing fell so far
// behind that data would be lost, when the queue ran dry, and on Invalidate
// (a mixer control changed); no block that spans lost data or a change
// reaches the processor.
#pragma once

#include <cstdint>
#include <vector>

#include "uCommon.h"
#include "uDataTypes.h"
#include "uMMSystem.h"
#include "uWaveDevice.h"

class TWaveIn : public TWaveDevice<platform::WAVEINCAPSA, WaveInCalls> {
    // The false buffer's header, in an array of its own so that, like the
    // buffers, it outlives the component if the driver still holds it then.
    std::vector<platform::WAVEHDR> FFalseHeader = std::vector<platform::WAVEHDR>(1);

  public:
    // Finds the first usable device and chooses its format; Ok tells whether
    // both succeeded.
    TWaveIn(void* Owner, TMessageCallback OnMessage, bool& Ok);
    // Closes the device, pumping messages for at most CloseWaitBound.
    ~TWaveIn() override;

    using TSampleReader = long double (*)(const char* Sample);

    platform::MMTIME Position{.wType = platform::TIME_SAMPLES, .u = {}};
    std::int32_t FalseLength = 0;
    // The false buffer as long as the stream's lead (waveInGetLead, at least
    // one frame) instead of Sampling div 10 + 100 frames; a backend that
    // cannot tell its lead gets the latter. Taken at the next open.
    bool FalseLengthFromLead = false;
    // The last open's false buffer was the stream's lead: its first block
    // holds what the output plays from the output's start on.
    bool FalseLengthIsLead = false;
    // And the stream holds the played loop's steady state from its lead on
    // (waveInIsSteadyFromLead): its first block holds no output's start.
    bool StartsSteady = false;
    platform::WAVEHDR& FalseBuffer = FFalseHeader.front();
    std::int32_t BufferCount = 2;
    std::uint32_t ExpectedPosition = 0;
    TProcessorCallback Processor;
    bool Invalidated = false;
    TNotifyEvent OnInvalidate;
    TLevelCallback OnSaturation;
    TLevelCallback OnLowLevel;
    TSampleReader ReadSample = nullptr;
    TDataMatrix Block;

    void SetBufferLength(std::uint32_t Frames);

    // Starts an asynchronous open; capture starts in the open notification
    // ("Start: ..."). Does nothing while the device is open.
    using TWaveDevice::Open;
    // Stops capture and closes the device ("Stop." once it has closed); does
    // nothing while a close is under way. From inside the processor, once
    // its block has ended.
    void Close() override;
    // Discards the buffers in flight and restarts behind a new false buffer.
    // Sender is not used.
    void Invalidate(void* Sender);
    // Discards the capture in flight and captures on in buffers of Frames
    // behind a new false buffer, chosen anew as at an open, the device open
    // throughout (no "Stop." nor "Start: ..."); on a closed device the
    // length of the next open.
    void Restart(std::uint32_t Frames);

  private:
    // Rate and bits are kept as they are while no usable device is selected.
    bool CanSetFormat() override;
    std::int32_t ChooseFalseLength();
    bool AllocateBuffers();
    bool AllocateFalseBuffer();
    bool AllocateBlockBuffers();
    // A restart's false buffer (the stream's lead anew) and the buffers of
    // its new length, once the driver has handed the old ones back; true
    // when there is none to make or they are ready.
    bool ApplyRestartLength();
    bool AddBuffers();
    bool Start();
    // Also the false buffer.
    bool ReleaseBuffers() override;
    // Counts the frames lost before a restart as expected, so the position
    // check judges the restarted stream by itself.
    void ResyncExpectedPosition();
    bool PositionOverrun();
    std::int32_t CheckLevels();

    // The buffer length a restart asked for (0: none), and whether a block is
    // being processed (a restart asked for from inside waits for its end).
    std::uint32_t FRestartLength = 0;
    bool FInBlock = false;
    bool FCloseAfterBlock = false;  // Close was called from inside the block

    void DeviceOpened() override;
    void BufferReturned(const platform::TMessage& Message) override;
    void DeviceClosed() override;
};
