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
#include <string>
#include <vector>

#include "uCommon.h"
#include "uDataTypes.h"
#include "uMMSystem.h"
#include "uMMWinControl.h"

class TWaveIn : public TMMWinControl {
  public:
    // Finds the first usable device and chooses its format; Ok tells whether
    // both succeeded.
    TWaveIn(void* Owner, TMessageCallback OnMessage, bool& Ok);
    // Closes the device, pumping messages for at most CloseWaitBound.
    ~TWaveIn() override;

    using TSampleReader = long double (*)(const char* Sample);

    platform::WAVEINCAPSA Caps{};
    platform::WAVEFORMATEX Format{};
    platform::MMTIME Position{};
    std::int32_t FalseLength = 0;
    platform::WAVEHDR FalseBuffer{};
    std::int32_t BufferLength = 1024;
    std::vector<platform::WAVEHDR> Buffers;
    std::int32_t BufferCount = 2;
    std::uint32_t QueuedCount = 0;
    std::uint32_t ExpectedPosition = 0;
    TProcessorCallback Processor;
    bool Invalidated = false;
    bool Stopping = false;
    bool Probing = false;
    TNotifyEvent OnStart;
    TNotifyEvent OnStop;
    TNotifyEvent OnInvalidate;
    TLevelCallback OnSaturation;
    TLevelCallback OnLowLevel;
    TSampleReader ReadSample = nullptr;
    TDataMatrix Block;
    platform::DWORD OpenFlags = 0;

    std::int32_t GetDeviceCount() const;
    std::string GetDeviceName(std::int32_t Index);
    void SetDeviceIndex(std::int32_t Index);
    std::uint16_t GetChannels() const { return Format.nChannels; }
    std::uint32_t GetSampling() const { return Format.nSamplesPerSec; }
    std::uint16_t GetBits() const { return Format.wBitsPerSample; }
    void SetSampling(std::uint32_t Rate);
    void SetBits(std::uint16_t Bits);
    void SetBufferLength(std::uint32_t Frames);
    std::string GetFormatText() const;

    // Starts an asynchronous open; capture starts in the open notification
    // ("Start: ..."). Does nothing while the device is open.
    void Open();
    // Stops capture and closes the device ("Stop." once it has closed).
    void Close();
    // Discards the buffers in flight and restarts behind a new false buffer.
    // Sender is not used.
    void Invalidate(void* Sender);

  protected:
    void WndProc(const platform::TMessage& Message) override;

  private:
    bool IsDeviceValid(std::int32_t Index);
    bool ChooseFormat();
    bool TryFormat();
    bool AllocateBuffers();
    bool AddBuffers();
    bool Start();
    // Unprepares and frees the capture buffers and the false buffer; false
    // (logged) at the first refusal.
    bool ReleaseBuffers();
    // Counts the frames lost before a restart as expected, so the position
    // check judges the restarted stream by itself.
    void ResyncExpectedPosition();
    bool PositionOverrun();
    std::int32_t CheckLevels();
    std::string GetErrorText() const;

    void MMWimOpen();
    void MMWimData(const platform::TMessage& Message);
    void MMWimClose();

    // The open call succeeded and the close call has not yet.
    bool FDeviceOpen = false;
};
