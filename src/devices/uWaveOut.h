// The playback device: finds a usable wave output device, chooses its PCM
// format, and plays the signal table from two buffers looping without end.
//
// Every call and every notification runs on the GUI thread. Open is
// asynchronous: playback starts in the MM_WOM_OPEN handler, which logs
// "Start: ..."; Close resets the device, waits for both buffers to come back
// (MM_WOM_DONE) and then closes it, which logs "Stop.".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uCommon.h"
#include "uDataTypes.h"
#include "uMMSystem.h"
#include "uMMWinControl.h"
#include "uStimulus.h"

class TWaveOut : public TMMWinControl {
  public:
    // Finds the first usable device and chooses its format; Ok tells whether
    // both succeeded.
    TWaveOut(void* Owner, TMessageCallback OnMessage, bool& Ok);
    // Closes the device, pumping messages for at most CloseWaitBound.
    ~TWaveOut() override;

    platform::WAVEOUTCAPSA Caps{};
    platform::WAVEFORMATEX Format{};
    std::int32_t BufferLength = 1024;
    std::vector<platform::WAVEHDR> Buffers;
    TDataMatrix Signal;
    TNotifyEvent OnStart;
    TNotifyEvent OnStop;
    std::uint32_t QueuedCount = 0;
    bool Stopping = false;
    bool Probing = false;
    platform::DWORD OpenFlags = 0;

    std::int32_t GetDeviceCount() const;
    std::string GetDeviceName(std::int32_t Index);
    void SetDeviceIndex(std::int32_t Index);
    std::uint16_t GetChannels() const { return Format.nChannels; }
    std::uint32_t GetSampling() const { return Format.nSamplesPerSec; }
    std::uint16_t GetBits() const { return Format.wBitsPerSample; }
    void SetSampling(std::uint32_t Rate);
    void SetBits(std::uint16_t Bits);
    std::string GetFormatText() const;

    // Build the table, set BufferLength and open the device; ignored while
    // Active.
    void MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength);
    void Trapezium(long double Ramp, long double Plateau);

    // Stops playback and closes the device. Also closes a device left open by
    // a failed start.
    void Close();

  protected:
    void WndProc(const platform::TMessage& Message) override;

  private:
    bool IsDeviceValid(std::int32_t Index);
    bool ChooseFormat();
    bool TryFormat();
    void Open();
    bool AllocateBuffers();
    // Unprepares and frees every buffer; false (logged) at the first refusal.
    bool ReleaseBuffers();
    std::string GetErrorText() const;
    TStimulusTarget StimulusTarget();

    void MMWomOpen();
    void MMWomDone(const platform::TMessage& Message);
    void MMWomClose();

    // The open call succeeded and the close call has not yet, whether or not
    // the start succeeded.
    bool FDeviceOpen = false;
};
