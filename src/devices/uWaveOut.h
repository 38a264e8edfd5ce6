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

    // Build the table, set BufferLength and open the device; ignored while
    // Active.
    void MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength);
    void Trapezium(long double Ramp, long double Plateau);
    void LoopTable(const TDataVector& Table);

  private:
    bool AllocateBuffers();
    TStimulusTarget StimulusTarget();

    void DeviceOpened() override;
    void BufferReturned(const platform::TMessage& Message) override;
    void DeviceClosed() override;
};
