// What the playback and the capture device share: finding a usable device,
// choosing and testing its PCM format, opening it asynchronously, the
// two-stage close and the buffer headers. The waveOut* or waveIn* calls and
// notifications come from a calls table, so each algorithm is written once.
//
// Every call and every notification runs on the GUI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "uCommon.h"
#include "uMMSystem.h"
#include "uMMWinControl.h"
#include "uSystem.h"

// The service calls and notifications of one direction; TCaps is its
// capability record.
template <class TCaps>
struct TWaveCalls {
    platform::UINT (*GetNumDevs)();
    platform::MMRESULT (*GetDevCaps)(platform::UINT DeviceId, TCaps* Caps, platform::UINT Size);
    platform::MMRESULT (*GetDevName)(platform::UINT DeviceId, std::string& Name);
    platform::MMRESULT (*Open)(std::uint32_t* Handle, platform::UINT DeviceId,
                               const platform::WAVEFORMATEX* Format, platform::HWND Target,
                               std::uintptr_t Instance, platform::DWORD Flags);
    platform::MMRESULT (*PrepareHeader)(std::uint32_t Handle, platform::WAVEHDR* Header, platform::UINT Size);
    platform::MMRESULT (*UnprepareHeader)(std::uint32_t Handle, platform::WAVEHDR* Header,
                                          platform::UINT Size);
    platform::MMRESULT (*Reset)(std::uint32_t Handle);
    platform::MMRESULT (*Close)(std::uint32_t Handle);
    platform::MMRESULT (*GetErrorText)(platform::MMRESULT Code, char* Text, platform::UINT Size);
    platform::MMRESULT (*GetNotices)(std::uint32_t Handle, std::vector<platform::TWaveNotice>& Notices);
    platform::MMRESULT (*IsHeaderQueued)(std::uint32_t Handle, const platform::WAVEHDR* Header, bool& Queued);
    // WAVE_ALLOWSYNC when the capabilities mark a synchronous device, else 0.
    platform::DWORD (*SyncFlag)(const TCaps& Caps);
    platform::UINT OpenMessage;
    platform::UINT DoneMessage;  // a buffer handed back
    platform::UINT CloseMessage;
    platform::UINT NoticeMessage;  // the backend reported on the device
};

inline constexpr TWaveCalls<platform::WAVEOUTCAPSA> WaveOutCalls{
    .GetNumDevs = platform::waveOutGetNumDevs,
    .GetDevCaps = platform::waveOutGetDevCapsA,
    .GetDevName = platform::waveOutGetDevName,
    .Open = platform::waveOutOpen,
    .PrepareHeader = platform::waveOutPrepareHeader,
    .UnprepareHeader = platform::waveOutUnprepareHeader,
    .Reset = platform::waveOutReset,
    .Close = platform::waveOutClose,
    .GetErrorText = platform::waveOutGetErrorTextA,
    .GetNotices = platform::waveOutGetNotices,
    .IsHeaderQueued = platform::waveOutIsHeaderQueued,
    .SyncFlag = [](const platform::WAVEOUTCAPSA& Caps) -> platform::DWORD {
        return (Caps.dwSupport & platform::WAVECAPS_SYNC) == platform::WAVECAPS_SYNC
                   ? platform::WAVE_ALLOWSYNC
                   : 0;
    },
    .OpenMessage = platform::MM_WOM_OPEN,
    .DoneMessage = platform::MM_WOM_DONE,
    .CloseMessage = platform::MM_WOM_CLOSE,
    .NoticeMessage = platform::MM_WOM_NOTICE};

// Input devices have no synchronous-device flag.
inline constexpr TWaveCalls<platform::WAVEINCAPSA> WaveInCalls{
    .GetNumDevs = platform::waveInGetNumDevs,
    .GetDevCaps = platform::waveInGetDevCapsA,
    .GetDevName = platform::waveInGetDevName,
    .Open = platform::waveInOpen,
    .PrepareHeader = platform::waveInPrepareHeader,
    .UnprepareHeader = platform::waveInUnprepareHeader,
    .Reset = platform::waveInReset,
    .Close = platform::waveInClose,
    .GetErrorText = platform::waveInGetErrorTextA,
    .GetNotices = platform::waveInGetNotices,
    .IsHeaderQueued = platform::waveInIsHeaderQueued,
    .SyncFlag = [](const platform::WAVEINCAPSA&) -> platform::DWORD { return 0; },
    .OpenMessage = platform::MM_WIM_OPEN,
    .DoneMessage = platform::MM_WIM_DATA,
    .CloseMessage = platform::MM_WIM_CLOSE,
    .NoticeMessage = platform::MM_WIM_NOTICE};

// The base of TWaveOut and TWaveIn, over the calls of their direction. The
// derived device allocates its buffers and handles the notifications of a
// real open; the format tests' notifications are handled here, and so are
// the backend's notices on an open device (an underrun it recovered, the
// device lost), each logged as one line, an error line unless the backend
// marked it Ok.
template <class TCaps, const TWaveCalls<TCaps>& Calls>
class TWaveDevice : public TMMWinControl {
  public:
    TCaps Caps{};  // capability record of the last device queried
    platform::WAVEFORMATEX Format{};
    std::int32_t BufferLength = 1024;  // frames per buffer
    std::vector<platform::WAVEHDR> Buffers;
    TNotifyEvent OnStart;
    TNotifyEvent OnStop;
    // Why the device cannot serve the run: the backend's notice that the
    // open device is gone, or the refusal of the last open ("" while it is
    // there; cleared by the next open). OnLost fires when the notice came
    // (a refused open is told by the open itself).
    std::string LostNotice;
    TNotifyEvent OnLost;
    std::uint32_t QueuedCount = 0;  // buffers handed to the driver and not yet back
    bool Stopping = false;          // a reset for closing is under way
    bool Probing = false;           // the open in progress is a format test
    platform::DWORD OpenFlags = 0;

    std::int32_t GetDeviceCount() const;
    std::string GetDeviceName(std::int32_t Index);
    // Ignored while the device is in use (see InUse) or for a device that is
    // not usable; the result of the format choice is not passed on.
    void SetDeviceIndex(std::int32_t Index);
    std::uint16_t GetChannels() const { return Format.nChannels; }
    std::uint32_t GetSampling() const { return Format.nSamplesPerSec; }
    std::uint16_t GetBits() const { return Format.wBitsPerSample; }
    // Unchecked; a value the device refuses makes the next open fail.
    // Ignored when CanSetFormat() is false (by default: while in use).
    void SetSampling(std::uint32_t Rate);
    void SetBits(std::uint16_t Bits);
    std::string GetFormatText() const;

    // In two stages: while buffers are queued, a reset makes the driver hand
    // them back, and the last one calls Close again; then the buffers are
    // released and the device closed ("Stop." once it has closed), also a
    // device left open by a failed start.
    virtual void Close();

  protected:
    TWaveDevice(void* Owner, TMessageCallback OnMessage, const char* Name);

    // Memory blocks of the buffers: fixed, not zeroed.
    static constexpr std::uint32_t BlockFlags =
        platform::GMEM_FIXED | platform::GMEM_DDESHARE | platform::GMEM_NODISCARD | platform::GMEM_NOCOMPACT;
    static constexpr platform::UINT HeaderSize = sizeof(platform::WAVEHDR);
    // How long a wait for the device's own notification pumps (the format
    // test's close, the destructor's close) before it gives up.
    static constexpr std::chrono::milliseconds CloseWaitBound{2000};

    // Makes the first usable device current and chooses its format; false
    // (logged) when there is none or its first format is refused. Called by
    // the constructors of the derived devices, whose notifications the format
    // tests wait for.
    bool ChooseFirstDevice();
    // Closes the device, pumping messages for at most CloseWaitBound, and
    // releases the buffers (those the driver still holds are kept for the
    // rest of the program, so it never touches freed memory). For the
    // destructors of the derived devices, since Close is virtual.
    void CloseAndRelease();

    // Active, or the open call succeeded and the close call has not: also
    // while the open notification is pending and, on the output, after a
    // failure inside the open handler. The device, its format and the
    // handle stay as they are meanwhile.
    bool InUse() const { return Active || FDeviceOpen; }
    bool IsDeviceValid(std::int32_t Index);
    virtual bool CanSetFormat() { return !InUse(); }
    bool ChooseFormat();
    bool TryFormat();
    // Starts an asynchronous open; the open notification starts the device.
    // Does nothing without a device or while it is open.
    void Open();
    std::string GetErrorText() const;

    // Prepares Header; false, logged as "Prepare <Name>: <error text>", when
    // the driver refuses.
    bool PrepareBuffer(platform::WAVEHDR& Header, const std::string& Name);
    // Unprepares Header and frees its data block; false, logged with
    // HeaderName or HandleName, at a refusal.
    bool ReleaseBuffer(platform::WAVEHDR& Header, const std::string& HeaderName,
                       const std::string& HandleName);
    // Unprepares and frees every buffer; false (logged) at the first refusal.
    // Buffers never allocated or prepared release as no-ops.
    virtual bool ReleaseBuffers();
    // Frees the data blocks of the headers the driver does not hold. When it
    // still has some queued (its device could not be closed), the headers and
    // those blocks are kept for the rest of the program instead.
    void ReleaseHeaders(std::vector<platform::WAVEHDR>&& Headers) const;

    // The notifications of a real open, not of a format test: the device
    // opened (and was not closed again before the notification came), a
    // buffer came back, the device closed.
    virtual void DeviceOpened() = 0;
    virtual void BufferReturned(const platform::TMessage& Message) = 0;
    virtual void DeviceClosed() = 0;

  private:
    void WndProc(const platform::TMessage& Message) final;
    // The notices waiting in Device; none once it is closed.
    void LogNotices(std::uint32_t Device);
    // Whether the driver still holds Header. Its thread hands headers back
    // while the device runs, so the flag is asked of the wave service rather
    // than read here.
    bool IsQueued(const platform::WAVEHDR& Header) const;
    // Tries again to close the abandoned format-test devices that are still
    // open, so that they free the device for the next open.
    void CloseAbandonedTests();

    // The open call succeeded and the close call has not yet, whether or not
    // the start succeeded.
    bool FDeviceOpen = false;

    // A format-test device whose close did not come within the bound. Its
    // close notification, whenever it comes, is told apart by the handle it
    // carries and dropped: it is not the close of the device opened since.
    struct TAbandonedTest {
        std::uint32_t Handle;
        bool Closed;  // the close call succeeded; its notification is on the way
    };
    std::vector<TAbandonedTest> FAbandonedTests;
};

extern template class TWaveDevice<platform::WAVEOUTCAPSA, WaveOutCalls>;
extern template class TWaveDevice<platform::WAVEINCAPSA, WaveInCalls>;
