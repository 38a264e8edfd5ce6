// The playback side as the main window sees it: the wave output device and
// the mixer of that device, created together, freed together, and driven
// through one object.
//
// An output channel's attenuation step s stands for a mixer volume of 2^-s;
// a volume of exactly 0 reads as step 255. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "uCommon.h"
#include "uDataTypes.h"

class TWaveOut;
class TMixer;

class TSignalOut {
  public:
    // Creates the wave output (the first usable device and its format), then
    // the mixer of that device. Ok is true only when both are ready; a chain
    // whose Ok is false is only freed later. OnMessage receives every message
    // of the chain and of its parts.
    TSignalOut(void* Owner, TMessageCallback OnMessage, bool& Ok);
    // Frees the wave output (closing its device) before the mixer, so the
    // mixer's borrowed controls are given back with the device closed. The
    // mixer-change handler is dropped first and never fires from here.
    ~TSignalOut();
    TSignalOut(const TSignalOut&) = delete;
    TSignalOut& operator=(const TSignalOut&) = delete;

    std::int32_t GetDeviceCount() const;
    std::string GetDeviceName(std::int32_t Index) const;
    // Chooses a device (an invalid one leaves the old device) and binds the
    // mixer to whichever device the wave output then holds.
    bool SetDeviceIndex(std::int32_t Index);
    std::int32_t GetDeviceIndex() const;

    std::int32_t GetSourceCount() const;
    std::string GetSourceName(std::int32_t Index) const;
    std::int32_t GetSource() const;
    void SetSource(std::int32_t Index);

    std::int32_t GetChannelCount() const;
    std::int32_t GetVolumeStep(std::int32_t Channel) const;
    void SetVolumeStep(std::int32_t Channel, std::int32_t Step);

    // The output's volume as a factor of full level (1 without a mixer), and
    // that volume set on every channel: the test level's fine setting.
    double GetVolume(std::int32_t Channel) const;
    void SetVolume(double Factor);

    std::uint32_t GetSampling() const;
    void SetSampling(std::uint32_t Rate);
    std::uint16_t GetBits() const;
    void SetBits(std::uint16_t Bits);

    // Build the test signal and start playing it (ignored while playing).
    void Trapezium(long double Ramp, long double Plateau);
    void MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength);
    // Plays a one-period table (the sweep) on every channel.
    void LoopTable(const TDataVector& Table);
    // While On, a table built while the output plays replaces the one
    // playing on the open device instead of being ignored; Handler fires
    // each time a table starts playing, at the open and at every replacement.
    void SetReplacesWhilePlaying(bool On);
    void SetOnPlaying(TNotifyEvent Handler);
    void Stop();
    // One period of the table the output plays (channel 0, full-scale
    // units); empty before the first table.
    const TDataVector& PlayedTable() const;
    // One period of the table being played, in samples.
    std::uint32_t GetBufferLength() const;
    // The device is open: from its open notification until it has closed.
    bool IsActive() const;
    // Why the device cannot serve the run (gone, or its open refused); ""
    // while it is there. Handler fires when the backend said it is gone.
    std::string LostNotice() const;
    void SetOnLost(TNotifyEvent Handler);
    // Why the last device chosen cannot be used when another program holds
    // it or its mixer ("the output device is in use by another program", "the
    // mixer control "NAME" is held by another process"); "" for other
    // failures, which the log tells.
    std::string HeldReason() const;

    void SetOnMixerChange(TNotifyEvent Handler);

  private:
    void Send(const std::string& Text, bool Ok) const;

    std::unique_ptr<TWaveOut> WaveOut;
    std::unique_ptr<TMixer> MixerOut;  // absent when the wave output failed
    TMessageCallback OnMessage;
};
