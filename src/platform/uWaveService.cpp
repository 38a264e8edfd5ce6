// The front end of the waveOut* / waveIn* calls: argument and state checks,
// handles, header flags and notifications, shared by every backend
// (uWaveDriver.h is the contract).
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "uMMErrorText.h"
#include "uMMSystem.h"
#include "uWaveDriver.h"

namespace platform {
namespace {

// Turns C-style wave calls with a handle number into calls on a backend stream, one set of
// internal functions serving both directions through a TWaveDirection argument. Open builds a
// THandle, has the driver fill its stream and enters it in a process-wide table; later calls look
// it up there by number and direction. From then on a header goes through Prepare, Queue,
// BufferDone and Unprepare, with its state kept in its own dwFlags under the handle's lock. That
// lock is released before a stream is called, since the stream may answer through BufferDone on
// the same thread. Close needs the queued count back at 0.
constexpr DWORD CALLBACK_TYPEMASK = 0x70000;
// The option bits Open lets through beside the callback type; a bit outside both masks is answered
// with MMSYSERR_INVALFLAG.
constexpr DWORD OpenOptionFlags = WAVE_FORMAT_QUERY | WAVE_ALLOWSYNC | WAVE_FORMAT_DIRECT;

// One open device: the backend's stream, the notification target, the count
// of queued headers and the notices not yet taken, under one lock that the
// backend's calls share.
class THandle final : public TWaveBufferSink {
  public:
    // Nothing is opened here: Open sets Driver and lets the backend fill Stream afterwards,
    // because the backend needs the finished handle as its sink.
    THandle(TWaveDirection ADirection, std::uint32_t AId, HWND ATarget, const WAVEFORMATEX& AFormat)
        : Direction(ADirection), Id(AId), Target(ATarget), Format(AFormat) {}

    // Runs on whichever thread the backend finishes a buffer, possibly inside Queue or Reset on
    // the GUI thread. Lock is a plain std::mutex, so a caller on this thread that still held it
    // would deadlock.
    void BufferDone(WAVEHDR* Header, DWORD BytesRecorded) override {
        // Posting under the lock keeps every done notification ahead of the
        // close notification, which is posted only once Queued is 0.
        std::lock_guard Guard(Lock);
        Header->dwBytesRecorded = Direction == TWaveDirection::Input ? BytesRecorded : 0;
        // Both bits change in one assignment under the lock, so code that reads the flags under it
        // sees a header either queued or done. WHDR_PREPARED and the loop flags stay, which lets
        // the component queue the header again without preparing it.
        Header->dwFlags = (Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        // Pairs with the increment in Queue. A header returned twice would take the unsigned count
        // below 0 to a huge value, and Close would keep answering WAVERR_STILLPLAYING.
        --Queued;
        if (Target != 0)
            PostMessage(Target, Direction == TWaveDirection::Output ? MM_WOM_DONE : MM_WIM_DATA, Id,
                        reinterpret_cast<LPARAM>(Header));
    }

    // The text waits here, not in the message, so a message dropped on its
    // way (the target gone) takes nothing with it; the handle frees what is
    // left when it is closed. One message stands for every notice that comes
    // before the component takes them.
    void DeviceNotice(const std::string& Text, bool Ok) override { Keep({Text, Ok}); }
    void DeviceLost(const std::string& Text) override { Keep({Text, false, true}); }

    // Stores a notice and posts a message only when the list was empty before: of three notices
    // arriving in a row, the first posts and the other two just join it. With no target the
    // notices still collect, for GetNotices to fetch.
    void Keep(TWaveNotice Notice) {
        std::lock_guard Guard(Lock);
        // The oldest notice gives way at the limit, so a device that keeps reporting cannot grow
        // the list without bound while nobody takes it.
        if (Notices.size() == WaveNoticeLimit) Notices.pop_front();
        Notices.push_back(std::move(Notice));
        if (Notices.size() == 1 && Target != 0)
            PostMessage(Target, Direction == TWaveDirection::Output ? MM_WOM_NOTICE : MM_WIM_NOTICE, Id, 0);
    }

    // Moves the texts out and empties the list under one lock. A notice that arrives later
    // therefore finds the list empty and posts a new message, so none is left waiting unannounced.
    std::vector<TWaveNotice> TakeNotices() {
        std::lock_guard Guard(Lock);
        std::vector<TWaveNotice> Taken(std::make_move_iterator(Notices.begin()),
                                       std::make_move_iterator(Notices.end()));
        Notices.clear();
        return Taken;
    }

    // Fixed for the handle's life, like the three fields below, so these can be read without the
    // lock.
    const TWaveDirection Direction;
    const std::uint32_t Id;
    // 0 when the component asked for no callback; nothing is posted then.
    const HWND Target;
    // A copy, so the caller's record may go after Open; Queue needs its block size and
    // waveInGetPosition its block size and rate.
    const WAVEFORMATEX Format;
    std::shared_ptr<TWaveDriver> Driver;  // kept while the stream lives
    // Declared after Driver on purpose: members are destroyed in reverse order, so the stream goes
    // while its driver still exists.
    std::unique_ptr<TWaveStream> Stream;
    std::mutex Lock;
    // Headers handed to the stream and not yet returned, guarded by Lock.
    std::size_t Queued = 0;
    std::deque<TWaveNotice> Notices;
};

// The table of open handles. Its lock covers only the table; what is inside a handle has the
// handle's own lock.
class THandles {
  public:
    void Add(std::shared_ptr<THandle> Handle) {
        std::lock_guard Guard(FLock);
        // std::move is only a cast here, and the key is read through a reference to an object that
        // stays alive, so using Handle twice in the call does no harm.
        FHandles.emplace(Handle->Id, std::move(Handle));
    }
    // Numbers count upwards and skip 0 and those still open, so a closed handle's number does not
    // come back until the 32-bit counter has wrapped round. A query or a failed open uses up a
    // number too.
    std::uint32_t NewId() {
        std::lock_guard Guard(FLock);
        while (FNext == 0 || FHandles.contains(FNext)) ++FNext;
        return FNext++;
    }
    // The shared pointer returned keeps the handle alive for the caller's whole call, even if it
    // is removed from the table meanwhile. An input handle given to an output call counts as not
    // found.
    std::shared_ptr<THandle> Find(std::uint32_t Id, TWaveDirection Direction) {
        std::lock_guard Guard(FLock);
        auto Found = FHandles.find(Id);
        if (Found == FHandles.end() || Found->second->Direction != Direction) return nullptr;
        return Found->second;
    }
    void Remove(std::uint32_t Id) {
        std::lock_guard Guard(FLock);
        FHandles.erase(Id);
    }

  private:
    std::mutex FLock;
    std::uint32_t FNext = 1;
    std::unordered_map<std::uint32_t, std::shared_ptr<THandle>> FHandles;
};

THandles& Handles() {
    // Never deleted, so handles still open at program exit are not torn down among the other
    // static objects.
    static THandles* const Instance = new THandles;
    return *Instance;
}

// Asks the drivers afresh at each call, so the count follows devices that come and go.
UINT GetNumDevs(TWaveDirection Direction) {
    UINT Count = 0;
    for (const auto& Driver : WaveDrivers().Drivers()) Count += Driver->GetNumDevs(Direction);
    return Count;
}

// Gives the full name, which the fixed field of the caps records may have to cut; Name is left
// alone on failure.
MMRESULT GetDevName(TWaveDirection Direction, UINT DeviceId, std::string& Name) {
    const TWaveDeviceRef Device = ResolveWaveDevice(Direction, DeviceId);
    if (!Device.Driver) return MMSYSERR_BADDEVICEID;
    TWaveDeviceCaps Found;
    const MMRESULT Result = Device.Driver->GetDevCaps(Direction, Device.Device, Found);
    if (Result == MMSYSERR_NOERROR) Name = Found.Name;
    return Result;
}

// WAVEOUTCAPSA or WAVEINCAPSA; only the output record has dwSupport.
template <class TCaps>
MMRESULT GetDevCaps(TWaveDirection Direction, UINT DeviceId, TCaps* Caps, UINT Size) {
    // The record is written only after the checks and the backend have succeeded; on an error the
    // caller's contents stay as they were.
    if (Caps == nullptr || Size < sizeof(TCaps)) return MMSYSERR_INVALPARAM;
    const TWaveDeviceRef Device = ResolveWaveDevice(Direction, DeviceId);
    if (!Device.Driver) return MMSYSERR_BADDEVICEID;
    TWaveDeviceCaps Found;
    const MMRESULT Result = Device.Driver->GetDevCaps(Direction, Device.Device, Found);
    if (Result != MMSYSERR_NOERROR) return Result;
    *Caps = TCaps{};
    Caps->wMid = Found.Mid;
    Caps->wPid = Found.Pid;
    Caps->vDriverVersion = Found.DriverVersion;
    // The record was just zeroed and at most one byte less than the field is copied, so the name
    // always ends in a 0: of a 40-character name, a 32-byte field takes 31.
    const std::size_t Length = std::min(Found.Name.size(), sizeof Caps->szPname - 1);
    std::memcpy(Caps->szPname, Found.Name.data(), Length);
    Caps->dwFormats = Found.Formats;
    Caps->wChannels = Found.Channels;
    // The condition is settled at compile time for each record type, so the assignment is dropped
    // for the input record, where it would not compile.
    if constexpr (requires { Caps->dwSupport; }) Caps->dwSupport = Found.Support;
    return MMSYSERR_NOERROR;
}

// The two derived fields must agree with the others: 16-bit stereo at 44100 Hz needs nBlockAlign 2
// * 16 / 8 = 4 and nAvgBytesPerSec 44100 * 4 = 176400.
bool IsValidFormat(const WAVEFORMATEX& Format) {
    return Format.wFormatTag == WAVE_FORMAT_PCM && (Format.nChannels == 1 || Format.nChannels == 2) &&
           (Format.wBitsPerSample == 8 || Format.wBitsPerSample == 16) && Format.nSamplesPerSec != 0 &&
           Format.nBlockAlign == Format.nChannels * Format.wBitsPerSample / 8 &&
           Format.nAvgBytesPerSec == Format.nSamplesPerSec * Format.nBlockAlign;
}

// Checks run from flags through pointers and target to device number and format, and the first
// failure decides the code. *Id is written only when a real open has succeeded.
MMRESULT Open(TWaveDirection Direction, std::uint32_t* Id, UINT DeviceId, const WAVEFORMATEX* Format,
              HWND Target, DWORD Flags) {
    const bool Query = Flags & WAVE_FORMAT_QUERY;
    // The callback type is a value within the mask rather than a set of independent bits, so it is
    // compared as a whole.
    const DWORD Callback = Flags & CALLBACK_TYPEMASK;
    if ((Flags & ~(CALLBACK_TYPEMASK | OpenOptionFlags)) != 0 ||
        (Callback != 0 && Callback != CALLBACK_WINDOW))
        return MMSYSERR_INVALFLAG;
    // A query yields no handle, so Id may be null for it, and its target window is not checked
    // either.
    if (Format == nullptr || (!Query && Id == nullptr)) return MMSYSERR_INVALPARAM;
    if (!Query && Callback == CALLBACK_WINDOW && !IsWindow(Target)) return MMSYSERR_INVALPARAM;
    const TWaveDeviceRef Device = ResolveWaveDevice(Direction, DeviceId);
    if (!Device.Driver) return MMSYSERR_BADDEVICEID;
    if (!IsValidFormat(*Format)) return WAVERR_BADFORMAT;

    const HWND Notified = !Query && Callback == CALLBACK_WINDOW ? Target : 0;
    auto Handle = std::make_shared<THandle>(Direction, Handles().NewId(), Notified, *Format);
    Handle->Driver = Device.Driver;
    // The query bit is taken out, so a query puts the device through the same open as a real one.
    // On failure the handle was never in the table and goes with the local pointer.
    const MMRESULT Result = Device.Driver->Open(Direction, Device.Device, *Format, Flags & ~WAVE_FORMAT_QUERY,
                                                *Handle, Handle->Stream);
    if (Result != MMSYSERR_NOERROR) return Result;
    if (Query) return Handle->Stream->Close();
    *Id = Handle->Id;
    // Entered before the open message is posted, so a component that reacts to the message finds
    // the handle valid.
    Handles().Add(Handle);
    if (Notified != 0)
        PostMessage(Notified, Direction == TWaveDirection::Output ? MM_WOM_OPEN : MM_WIM_OPEN, Handle->Id, 0);
    return MMSYSERR_NOERROR;
}

// Preparing a prepared header succeeds without reaching the backend, so a backend need not count
// repeated calls.
MMRESULT Prepare(TWaveDirection Direction, std::uint32_t Id, WAVEHDR* Header, UINT Size) {
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    if (Header == nullptr || Size < sizeof(WAVEHDR) || Header->lpData == nullptr) return MMSYSERR_INVALPARAM;
    {
        // The lock ends with this block, before the stream is called: a backend thread may hold
        // the stream's lock while it waits for this one in BufferDone, and holding both here in
        // the opposite order could deadlock.
        std::lock_guard Guard(Handle->Lock);
        if (Header->dwFlags & WHDR_PREPARED) return MMSYSERR_NOERROR;
    }
    const MMRESULT Result = Handle->Stream->Prepare(Header);
    if (Result == MMSYSERR_NOERROR) {
        // Set only once the backend has accepted the header; after a failure it still counts as
        // unprepared and Queue refuses it.
        std::lock_guard Guard(Handle->Lock);
        Header->dwFlags |= WHDR_PREPARED;
    }
    return Result;
}

MMRESULT Unprepare(TWaveDirection Direction, std::uint32_t Id, WAVEHDR* Header, UINT Size) {
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    if (Header == nullptr || Size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    {
        std::lock_guard Guard(Handle->Lock);
        // Tested before the prepared flag, because a queued header is prepared too and its memory
        // is still in use by the stream.
        if (Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        // A header that was never prepared unprepares as a no-op.
        if (!(Header->dwFlags & WHDR_PREPARED)) return MMSYSERR_NOERROR;
    }
    const MMRESULT Result = Handle->Stream->Unprepare(Header);
    if (Result == MMSYSERR_NOERROR) {
        std::lock_guard Guard(Handle->Lock);
        Header->dwFlags &= ~WHDR_PREPARED;
    }
    return Result;
}

MMRESULT Queue(TWaveDirection Direction, std::uint32_t Id, WAVEHDR* Header, UINT Size) {
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    if (Header == nullptr || Size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    {
        std::lock_guard Guard(Handle->Lock);
        if (!(Header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        // A partial frame is refused: with 4 bytes per frame, 4096 bytes pass, while 4098 leave a
        // remainder of 2.
        if (Header->dwBufferLength == 0 || Header->dwBufferLength % Handle->Format.nBlockAlign != 0)
            return MMSYSERR_INVALPARAM;
        // Flags and count must be set before the stream gets the header, since it can come back
        // before Stream->Queue returns. Set afterwards, they would mark a finished header as
        // queued again, and BufferDone would have lowered a count not yet raised.
        Header->dwFlags = (Header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        Header->dwBytesRecorded = 0;
        ++Handle->Queued;
    }
    const MMRESULT Result = Handle->Stream->Queue(Header);
    // Takes the header back out of the count. This relies on a stream that refuses a header not
    // also returning it through BufferDone, which would count it down twice.
    if (Result != MMSYSERR_NOERROR) {
        std::lock_guard Guard(Handle->Lock);
        Header->dwFlags &= ~WHDR_INQUEUE;
        --Handle->Queued;
    }
    return Result;
}

MMRESULT Start(TWaveDirection Direction, std::uint32_t Id) {
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    return Handle->Stream->Start();
}

// The queued headers return through BufferDone during this call, each taking the handle's lock, so
// it must not be held here. Once it has succeeded, Close finds the count at 0.
MMRESULT Reset(TWaveDirection Direction, std::uint32_t Id) {
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    return Handle->Stream->Reset();
}

// Cleared first, so a bad handle leaves the caller an empty list rather than old notices.
MMRESULT GetNotices(TWaveDirection Direction, std::uint32_t Id, std::vector<TWaveNotice>& Notices) {
    Notices.clear();
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    Notices = Handle->TakeNotices();
    return MMSYSERR_NOERROR;
}

MMRESULT IsHeaderQueued(TWaveDirection Direction, std::uint32_t Id, const WAVEHDR* Header, bool& Queued) {
    Queued = false;
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    if (Header == nullptr) return MMSYSERR_INVALPARAM;
    // BufferDone changes the flags on backend threads, so even this single read needs the lock.
    std::lock_guard Guard(Handle->Lock);
    Queued = (Header->dwFlags & WHDR_INQUEUE) != 0;
    return MMSYSERR_NOERROR;
}

// The front end's own texts first: a backend's code never shadows them.
MMRESULT GetErrorText(MMRESULT Code, char* Text, UINT Size) {
    if (const char* Known = WaveResultText(Code)) return CopyResultText(Known, Text, Size);
    std::string Defined;
    // Drivers are asked in registry order and the first that knows the code ends the search.
    for (const auto& Driver : WaveDrivers().Drivers())
        if (Driver->GetResultText(Code, Defined)) return CopyResultText(Defined.c_str(), Text, Size);
    return CopyResultText(nullptr, Text, Size);
}

// A component with buffers still queued must reset first. If the backend's own close fails, the
// handle stays in the table and can be used or closed again.
MMRESULT Close(TWaveDirection Direction, std::uint32_t Id) {
    auto Handle = Handles().Find(Id, Direction);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard Guard(Handle->Lock);
        if (Handle->Queued != 0) return WAVERR_STILLPLAYING;
    }
    const MMRESULT Result = Handle->Stream->Close();
    if (Result != MMSYSERR_NOERROR) return Result;
    // The number is invalid before the close message is posted. The local pointer keeps the object
    // alive for reading Target below, and stream and driver reference are released with it when
    // the last holder lets go.
    Handles().Remove(Id);
    if (Handle->Target != 0)
        PostMessage(Handle->Target, Direction == TWaveDirection::Output ? MM_WOM_CLOSE : MM_WIM_CLOSE, Id, 0);
    return MMSYSERR_NOERROR;
}

}  // namespace

UINT waveOutGetNumDevs() { return GetNumDevs(TWaveDirection::Output); }

MMRESULT waveOutGetDevCapsA(UINT DeviceId, WAVEOUTCAPSA* Caps, UINT Size) {
    return GetDevCaps(TWaveDirection::Output, DeviceId, Caps, Size);
}

MMRESULT waveOutGetDevName(UINT DeviceId, std::string& Name) {
    return GetDevName(TWaveDirection::Output, DeviceId, Name);
}

// The handle the component receives is the table number itself, not a pointer, so a stale one is
// looked up and refused rather than dereferenced. Instance is ignored.
MMRESULT waveOutOpen(HWAVEOUT* Handle, UINT DeviceId, const WAVEFORMATEX* Format, HWND Target,
                     std::uintptr_t /*Instance*/, DWORD Flags) {
    return Open(TWaveDirection::Output, Handle, DeviceId, Format, Target, Flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT Handle, WAVEHDR* Header, UINT Size) {
    return Prepare(TWaveDirection::Output, Handle, Header, Size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT Handle, WAVEHDR* Header, UINT Size) {
    return Unprepare(TWaveDirection::Output, Handle, Header, Size);
}

MMRESULT waveOutWrite(HWAVEOUT Handle, WAVEHDR* Header, UINT Size) {
    return Queue(TWaveDirection::Output, Handle, Header, Size);
}

MMRESULT waveOutReset(HWAVEOUT Handle) { return Reset(TWaveDirection::Output, Handle); }

MMRESULT waveOutClose(HWAVEOUT Handle) { return Close(TWaveDirection::Output, Handle); }

MMRESULT waveOutGetErrorTextA(MMRESULT Code, char* Text, UINT Size) { return GetErrorText(Code, Text, Size); }

MMRESULT waveOutGetNotices(HWAVEOUT Handle, std::vector<TWaveNotice>& Notices) {
    return GetNotices(TWaveDirection::Output, Handle, Notices);
}

MMRESULT waveOutIsHeaderQueued(HWAVEOUT Handle, const WAVEHDR* Header, bool& Queued) {
    return IsHeaderQueued(TWaveDirection::Output, Handle, Header, Queued);
}

UINT waveInGetNumDevs() { return GetNumDevs(TWaveDirection::Input); }

MMRESULT waveInGetDevCapsA(UINT DeviceId, WAVEINCAPSA* Caps, UINT Size) {
    return GetDevCaps(TWaveDirection::Input, DeviceId, Caps, Size);
}

MMRESULT waveInGetDevName(UINT DeviceId, std::string& Name) {
    return GetDevName(TWaveDirection::Input, DeviceId, Name);
}

MMRESULT waveInOpen(HWAVEIN* Handle, UINT DeviceId, const WAVEFORMATEX* Format, HWND Target,
                    std::uintptr_t /*Instance*/, DWORD Flags) {
    return Open(TWaveDirection::Input, Handle, DeviceId, Format, Target, Flags);
}

MMRESULT waveInPrepareHeader(HWAVEIN Handle, WAVEHDR* Header, UINT Size) {
    return Prepare(TWaveDirection::Input, Handle, Header, Size);
}

MMRESULT waveInUnprepareHeader(HWAVEIN Handle, WAVEHDR* Header, UINT Size) {
    return Unprepare(TWaveDirection::Input, Handle, Header, Size);
}

// Input buffers pass the same checks as output ones, and may be queued before waveInStart.
MMRESULT waveInAddBuffer(HWAVEIN Handle, WAVEHDR* Header, UINT Size) {
    return Queue(TWaveDirection::Input, Handle, Header, Size);
}

MMRESULT waveInStart(HWAVEIN Handle) { return Start(TWaveDirection::Input, Handle); }

MMRESULT waveInReset(HWAVEIN Handle) { return Reset(TWaveDirection::Input, Handle); }

MMRESULT waveInGetLead(HWAVEIN Id, DWORD* Frames) {
    auto Handle = Handles().Find(Id, TWaveDirection::Input);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    if (Frames == nullptr) return MMSYSERR_INVALPARAM;
    return Handle->Stream->GetLead(*Frames);
}

// Steady is left untouched when the handle is bad, so callers must look at the result first.
MMRESULT waveInIsSteadyFromLead(HWAVEIN Id, bool& Steady) {
    auto Handle = Handles().Find(Id, TWaveDirection::Input);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    Steady = Handle->Stream->SteadyFromLead();
    return MMSYSERR_NOERROR;
}

// The caller chooses the unit through wType before the call and must read it again afterwards, as
// it may have changed.
MMRESULT waveInGetPosition(HWAVEIN Id, MMTIME* Time, UINT Size) {
    auto Handle = Handles().Find(Id, TWaveDirection::Input);
    if (!Handle) return MMSYSERR_INVALHANDLE;
    if (Time == nullptr || Size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    DWORD Samples = 0;
    const MMRESULT Result = Handle->Stream->GetPosition(Samples);
    if (Result != MMSYSERR_NOERROR) return Result;
    switch (Time->wType) {
        case TIME_BYTES:
            // 1000 frames of 16-bit stereo give 4000 bytes.
            Time->u.cb = Samples * Handle->Format.nBlockAlign;
            break;
        case TIME_MS:
            // Widened to 64 bits before multiplying: in 32 bits the product would overflow from
            // 4294968 frames on, about 97 s at 44100 Hz. 441000 frames at that rate give 10000 ms;
            // fractions are cut off.
            Time->u.ms = static_cast<DWORD>(std::uint64_t{Samples} * 1000 / Handle->Format.nSamplesPerSec);
            break;
        default:
            // Other time formats fall back to samples, and say so in wType.
            Time->wType = TIME_SAMPLES;
            Time->u.sample = Samples;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN Handle) { return Close(TWaveDirection::Input, Handle); }

MMRESULT waveInGetErrorTextA(MMRESULT Code, char* Text, UINT Size) { return GetErrorText(Code, Text, Size); }

MMRESULT waveInGetNotices(HWAVEIN Handle, std::vector<TWaveNotice>& Notices) {
    return GetNotices(TWaveDirection::Input, Handle, Notices);
}

MMRESULT waveInIsHeaderQueued(HWAVEIN Handle, const WAVEHDR* Header, bool& Queued) {
    return IsHeaderQueued(TWaveDirection::Input, Handle, Header, Queued);
}

}  // namespace platform
