/*
 * Runs the life of a wave device as a state machine driven by window notifications. Open calls
 * only start an operation; WndProc receives the outcome and uses Probing to tell a format test
 * from a real open, which it hands on to the derived class. FDeviceOpen follows the open and close
 * calls, while QueuedCount decides whether Close must first reset the driver. DeviceHandle is
 * shared by tests and real opens, so neither may start while the device is in use.
 */
#include "uWaveDevice.h"

#include <algorithm>
#include <cstring>

using namespace platform;

template <class TCaps, const TWaveCalls<TCaps>& Calls>
TWaveDevice<TCaps, Calls>::TWaveDevice(void* AOwner, TMessageCallback AOnMessage, const char* Name)
    : TMMWinControl(AOwner, std::move(AOnMessage)) {
    // Set before the first log line, which is prefixed with it.
    LogName = Name;
    LogInfo("Creating ...");
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::ChooseFirstDevice() {
    const std::int32_t Count = GetDeviceCount();
    for (std::int32_t Index = 0; Index < Count; ++Index)
        if (IsDeviceValid(Index)) {
            DeviceIndex = Index;
            break;
        }
    if (DeviceIndex == -1) {
        LogError("Devices not found.");
        return false;
    }
    // DeviceIndex stays on the device found even when its format is refused; the search does not
    // go on to the next one.
    return ChooseFormat();
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::CloseAndRelease() {
    // With buffers queued this only starts the reset; the rest of the close happens in handlers
    // that run inside PumpWhile. The buffers are released after the wait even when it timed out,
    // and ReleaseHeaders then sorts out those still queued.
    Close();
    CloseAbandonedTests();
    if (!PumpWhile([this] { return Active || FDeviceOpen; }, CloseWaitBound))
        LogError("Destroy: Can not close device.");
    ReleaseHeaders(std::move(Buffers));
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
std::int32_t TWaveDevice<TCaps, Calls>::GetDeviceCount() const {
    return static_cast<std::int32_t>(Calls.GetNumDevs());
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
std::string TWaveDevice<TCaps, Calls>::GetDeviceName(std::int32_t Index) {
    // Overwrites Caps with the record of the device asked about. Cleared first, so that a failed
    // query cannot return the name of the device queried before.
    Caps = {};
    Calls.GetDevCaps(static_cast<UINT>(Index), &Caps, sizeof Caps);
    // The record holds only the first 31 bytes of the name.
    if (std::string Name; Calls.GetDevName(static_cast<UINT>(Index), Name) == MMSYSERR_NOERROR) return Name;
    // Bounded by the field size in case the name fills it without a terminating zero.
    return std::string(Caps.szPname, strnlen(Caps.szPname, sizeof Caps.szPname));
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::IsDeviceValid(std::int32_t Index) {
    // Cast to UINT, -1 would be WAVE_MAPPER, which stands for the default device rather than a
    // numbered one.
    if (Index < 0) return false;
    Caps = {};
    return Calls.GetDevCaps(static_cast<UINT>(Index), &Caps, sizeof Caps) == MMSYSERR_NOERROR &&
           Caps.dwFormats != 0;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::SetDeviceIndex(std::int32_t Index) {
    // InUse() is asked first because IsDeviceValid overwrites Caps.
    if (InUse() || !IsDeviceValid(Index)) return;
    DeviceIndex = Index;
    ChooseFormat();
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::SetSampling(std::uint32_t Rate) {
    if (CanSetFormat()) Format.nSamplesPerSec = Rate;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::SetBits(std::uint16_t Bits) {
    if (CanSetFormat()) Format.wBitsPerSample = Bits;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
std::string TWaveDevice<TCaps, Calls>::GetFormatText() const {
    return "Channels=" + std::to_string(GetChannels()) + ", Sampling=" + std::to_string(GetSampling()) +
           ", Bits=" + std::to_string(GetBits());
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
std::string TWaveDevice<TCaps, Calls>::GetErrorText() const {
    if (LastResult == MMSYSERR_NOERROR) return {};
    char Text[128] = {};
    Calls.GetErrorText(LastResult, Text, sizeof Text);
    return std::string(Text, strnlen(Text, sizeof Text));
}

// Starts from the best format the capability mask promises, then tries higher rates by really
// opening the device. Each TryFormat pumps messages, so other handlers can run before this
// returns.
template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::ChooseFormat() {
    // A format test on a device in use would take over its handle.
    if (InUse() || !IsDeviceValid(DeviceIndex)) return false;
    Caps = {};
    Calls.GetDevCaps(static_cast<UINT>(DeviceIndex), &Caps, sizeof Caps);
    // A mask of 0xFFF is shifted twice to 0xF, giving 44100 Hz; 0xF >> 2 = 3 is not zero, giving
    // 16 bits, and the remaining 3 gives stereo.
    FormatFromCaps(Caps.dwFormats, Format);
    OpenFlags = CALLBACK_WINDOW | Calls.SyncFlag(Caps);
    if (!TryFormat()) {
        LogError("\"" + GetDeviceName(DeviceIndex) + "\": Invalid wave format: " + GetFormatText() + ".");
        return false;
    }
    // Kept for the case that 48000 Hz works only without WAVE_FORMAT_DIRECT, the flag that forbids
    // the system to convert the format. With it set, the rates tried below must be supported by
    // the device itself.
    const DWORD SavedFlags = OpenFlags;
    if (Format.nSamplesPerSec == 44100) {
        Format.nSamplesPerSec = 48000;
        if (!TryFormat()) {
            Format.nSamplesPerSec = 44100;
        } else {
            OpenFlags |= WAVE_FORMAT_DIRECT;
            if (!TryFormat()) OpenFlags = SavedFlags;
            // Doubling stops at the first refused rate; past 200000 Hz the
            // rate goes back to 48000.
            DWORD Last;
            // If 96000 is accepted and 192000 refused, Last is 96000. If both are accepted, the
            // next step, 384000, exceeds the limit and Last becomes 48000.
            for (;;) {
                Last = Format.nSamplesPerSec;
                Format.nSamplesPerSec = 2 * Last;
                if (Format.nSamplesPerSec > 200000) {
                    Last = 48000;
                    break;
                }
                if (!TryFormat()) break;
            }
            // nAvgBytesPerSec still belongs to the last rate tried; Open brings it in line through
            // CompleteFormat.
            Format.nSamplesPerSec = Last;
        }
    }
    LogInfo("\"" + GetDeviceName(DeviceIndex) + "\": Set format: " + GetFormatText() + ".");
    return true;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::TryFormat() {
    CompleteFormat(Format);
    // Set before the open call, so that WndProc takes the coming open notification for a test and
    // closes the device at once.
    Probing = true;
    CloseAbandonedTests();
    LostNotice.clear();
    LastResult = Calls.Open(&DeviceHandle, static_cast<UINT>(DeviceIndex), &Format, Handle(), 0, OpenFlags);
    if (LastResult != MMSYSERR_NOERROR) return false;
    // The open notification closes the test device and the close
    // notification clears Probing. A device that cannot be closed must not
    // hang the caller.
    if (!PumpWhile([this] { return Probing; }, CloseWaitBound)) {
        // Remembered by handle, because DeviceHandle is overwritten by the next open.
        FAbandonedTests.push_back({DeviceHandle, false});
        LogError("Format test: Can not close device.");
        return false;
    }
    return true;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::Open() {
    if (DeviceIndex == -1 || InUse()) return;
    CompleteFormat(Format);
    // A refused or timed-out test leaves Probing true, and WndProc would then close this device as
    // soon as it opened.
    Probing = false;
    CloseAbandonedTests();
    LostNotice.clear();
    LastResult = Calls.Open(&DeviceHandle, static_cast<UINT>(DeviceIndex), &Format, Handle(), 0, OpenFlags);
    if (LastResult == MMSYSERR_NOERROR) {
        // WndProc passes the open notification on to DeviceOpened only while this is true.
        FDeviceOpen = true;
        return;
    }
    LogError("Open: " + GetErrorText());
    // A run that needs the device cannot go on without it.
    LostNotice = "\"" + GetDeviceName(DeviceIndex) + "\": Open: " + GetErrorText();
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::PrepareBuffer(WAVEHDR& Header, const std::string& Name) {
    LastResult = Calls.PrepareHeader(DeviceHandle, &Header, HeaderSize);
    if (LastResult == MMSYSERR_NOERROR) return true;
    LogError("Prepare " + Name + ": " + GetErrorText());
    return false;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::ReleaseBuffer(WAVEHDR& Header, const std::string& HeaderName,
                                              const std::string& HandleName) {
    // Unprepared before the block is freed, since the driver may refer to the block until then.
    LastResult = Calls.UnprepareHeader(DeviceHandle, &Header, HeaderSize);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Unprepare " + HeaderName + ": " + GetErrorText());
        return false;
    }
    // GlobalFree returns null on success and the handle itself on failure, so lpData ends up null
    // exactly when the block is gone.
    Header.lpData = static_cast<char*>(GlobalFree(Header.lpData));
    if (Header.lpData != nullptr) {
        LogError("Can not free " + HandleName + ".");
        return false;
    }
    return true;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::ReleaseBuffers() {
    // Stops at the first refusal, which makes Close return with the device still open, so a later
    // Close can try again.
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        const std::string Number = "#" + std::to_string(N);
        if (!ReleaseBuffer(Buffers[N], "header " + Number, "handle " + Number)) return false;
    }
    return true;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
bool TWaveDevice<TCaps, Calls>::IsQueued(const WAVEHDR& Header) const {
    // Stays false when the query does not set it, and the header then counts as not held.
    bool Queued = false;
    Calls.IsHeaderQueued(DeviceHandle, &Header, Queued);
    return Queued;
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::ReleaseHeaders(std::vector<WAVEHDR>&& Headers) const {
    bool Held = false;
    for (WAVEHDR& Header : Headers) {
        if (IsQueued(Header))
            Held = true;
        else
            Header.lpData = static_cast<char*>(GlobalFree(Header.lpData));
    }
    if (!Held) return;
    // Never destroyed: the driver may use these headers until the program ends.
    static auto* const Kept = new std::vector<std::vector<WAVEHDR>>;
    // Moving a vector keeps its elements where they are, so the header addresses the driver holds
    // stay valid. Only here is the caller's vector emptied; otherwise it keeps its headers with
    // their blocks freed.
    Kept->push_back(std::move(Headers));
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::Close() {
    // First stage: only the reset. Stopping stays true until a later call finds QueuedCount at 0
    // and takes the second stage. With nothing queued and no open device, the call does nothing.
    if (QueuedCount > 0) {
        Stopping = true;
        LastResult = Calls.Reset(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR) LogError("Close: Reset: " + GetErrorText());
    } else if (FDeviceOpen) {
        // The buffers go before the close call, because unpreparing needs the open handle.
        if (!ReleaseBuffers()) return;
        Stopping = false;
        LastResult = Calls.Close(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR)
            LogError("Close: " + GetErrorText());
        else
            FDeviceOpen = false;
    }
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::WndProc(const TMessage& Message) {
    if (Message.Msg == Calls.OpenMessage) {
        // A format test ends at once.
        if (Probing)
            Calls.Close(DeviceHandle);
        else if (FDeviceOpen)
            DeviceOpened();
    } else if (Message.Msg == Calls.DoneMessage) {
        BufferReturned(Message);
    } else if (Message.Msg == Calls.CloseMessage) {
        // Compared by handle before Probing is looked at; otherwise the late close of an abandoned
        // test would end the test now running or be reported as the close of the real device.
        const auto Abandoned =
            std::find_if(FAbandonedTests.begin(), FAbandonedTests.end(),
                         [&Message](const TAbandonedTest& Test) { return Test.Handle == Message.WParam; });
        if (Abandoned != FAbandonedTests.end())
            FAbandonedTests.erase(Abandoned);
        else if (Probing)
            Probing = false;
        else
            DeviceClosed();
    } else if (Message.Msg == Calls.NoticeMessage) {
        LogNotices(static_cast<std::uint32_t>(Message.WParam));
    }
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::LogNotices(std::uint32_t Device) {
    std::vector<TWaveNotice> Notices;
    Calls.GetNotices(Device, Notices);
    bool Lost = false;
    for (const TWaveNotice& Notice : Notices) {
        if (Notice.Ok)
            LogInfo(Notice.Text);
        else
            LogError(Notice.Text);
        // Only the first loss since the last open is kept, so repeated notices neither replace the
        // reason nor fire OnLost again.
        if (Notice.Lost && LostNotice.empty()) {
            LostNotice = Notice.Text;
            Lost = true;
        }
    }
    // Fired after the loop, so that every notice is logged before the owner reacts.
    if (Lost && OnLost) OnLost(this);
}

template <class TCaps, const TWaveCalls<TCaps>& Calls>
void TWaveDevice<TCaps, Calls>::CloseAbandonedTests() {
    // A test whose close call succeeded stays listed but is not closed twice; WndProc removes it
    // when its notification arrives.
    for (TAbandonedTest& Test : FAbandonedTests)
        if (!Test.Closed) Test.Closed = Calls.Close(Test.Handle) == MMSYSERR_NOERROR;
}

// The header declares both instantiations extern, so the member definitions are compiled here; a
// further calls table would need its own line in both places.
template class TWaveDevice<WAVEOUTCAPSA, WaveOutCalls>;
template class TWaveDevice<WAVEINCAPSA, WaveInCalls>;
