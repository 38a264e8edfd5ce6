// The playback device: finds a usable wave output device, chooses its PCM
// format, and plays the signal table from two buffers looping without end.
//
// Every call and every notification runs on the GUI thread. Open is
// asynchronous: playback starts in the MM_WOM_OPEN handler, which logs
// "Start: ..."; Close resets the device, waits for both buffers to come back
// (MM_WOM_DONE) and then closes it, which logs "Stop.".
#pragma once

#include <cstdint>

#include "uDataTypes.h"
#include "uMMSystem.h"
#include "uStimulus.h"
#include "uWaveDevice.h"

class TWaveOut : public TWaveDevice<platform::WAVEOUTCAPSA, WaveOutCalls> {
  public:
    // Finds the first usable device and chooses its format; Ok tells whether
    // both succeeded.
    TWaveOut(void* Owner, TMessageCallback OnMessage, bool& Ok);
    // Closes the device, pumping messages for at most CloseWaitBound.
    ~TWaveOut() override;

    TDataMatrix Signal;
    // While Active a new table replaces the one playing on the open device
    // (see Replay) instead of being ignored.
    bool ReplacesWhilePlaying = false;

    // Build the table, set BufferLength and open the device; ignored while
    // Active unless ReplacesWhilePlaying.
    void MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength);
    void Trapezium(long double Ramp, long double Plateau);
    void LoopTable(const TDataVector& Table);

    // Plays Signal anew on the open device: the buffers queued come back,
    // then those of the new table are written and OnStart fires again (no
    // "Stop." nor "Start: ..."). Ignored while the device is not Active or
    // is closing.
    void Replay();

  private:
    bool AllocateBuffers();
    // Fills the buffers from Signal and queues them; false (logged) at a
    // failure.
    bool QueueTable();
    bool FReplaying = false;  // the old table's buffers are coming back
    TStimulusTarget StimulusTarget();

    void DeviceOpened() override;
    void BufferReturned(const platform::TMessage& Message) override;
    void DeviceClosed() override;
};
