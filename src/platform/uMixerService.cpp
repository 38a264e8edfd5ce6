// The front end of the mixer calls: numbering across backends, handles, the
// checks every backend relies on, record filling and change notifications.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "uMMSystem.h"
#include "uMixerDriver.h"

namespace platform {
namespace {

// The flag word of a call is read in separate fields: the top four bits say how the mixer is
// addressed, the bottom four which query is wanted, and bits 16 to 18 of mixerOpen's flags the
// kind of callback. Bits outside the fields a call knows are refused, so a caller never has a flag
// silently ignored.
constexpr DWORD ObjectTypeMask = 0xF0000000;
constexpr DWORD QueryMask = 0x0000000F;
constexpr DWORD CallbackTypeMask = 0x00070000;

// Fills a fixed character field, cutting by bytes and zeroing the whole rest. The N - 1 leaves
// room for at least one terminating zero, and nothing from the field's earlier content survives.
// In a 16-byte field a 20-byte name keeps 15 bytes and one zero; a 3-byte name is followed by 13
// zeros.
template <std::size_t N>
void CopyName(char (&Field)[N], const std::string& Name) {
    const std::size_t Length = std::min(Name.size(), N - 1);
    std::memcpy(Field, Name.data(), Length);
    std::memset(Field + Length, 0, N - Length);
}

// A backend together with the mixer number local to it. A null Driver means that no mixer was
// found, so test it before use. The shared pointer keeps the backend alive for as long as a call
// or an open handle refers to it.
struct TMixerRef {
    std::shared_ptr<TMixerDriver> Driver;
    UINT Mixer = 0;
};

// One open handle; the sink of its backend.
class TOpenMixer final : public TMixerChangeSink {
  public:
    TOpenMixer(TMixerRef ARef, HWND ATarget) : Ref(std::move(ARef)), Target(ATarget) {}

    // May run on any thread without a lock because it reads only members that no longer change
    // once the backend knows the sink. A handle opened without a window callback has Target 0, and
    // its notifications are dropped here.
    void ControlChanged(DWORD ControlID) override {
        if (Target != 0) PostMessage(Target, MM_MIXM_CONTROL_CHANGE, Handle, ControlID);
    }

    const TMixerRef Ref;
    const HWND Target;
    HMIXER Handle = 0;  // set once, before the backend sees the sink
};

// The lock protects the map and the counter only, and each method releases it before returning.
// Entries are handed out as shared pointers, so callers can go on to call a backend without
// holding the lock.
class THandleTable {
  public:
    // Handles are never reused while the program runs, so a late notification
    // for a closed handle can never be taken for a new one's.
    HMIXER Add(const std::shared_ptr<TOpenMixer>& Open) {
        // Choosing the number and inserting the entry happen under one lock, so two threads cannot
        // get the same handle. The loop skips 0, which mixerOpen stores for "no handle", and any
        // number that is still open.
        std::lock_guard Guard(FLock);
        while (FNext == 0 || FOpen.contains(FNext)) ++FNext;
        Open->Handle = FNext++;
        FOpen.emplace(Open->Handle, Open);
        return Open->Handle;
    }

    // Drops the table's reference only: a caller that still holds the pointer from Find or OnMixer
    // keeps the object alive. Removing an unknown handle does nothing.
    void Remove(HMIXER Handle) {
        std::lock_guard Guard(FLock);
        FOpen.erase(Handle);
    }

    std::shared_ptr<TOpenMixer> Find(HMIXER Handle) const {
        std::lock_guard Guard(FLock);
        auto Found = FOpen.find(Handle);
        return Found == FOpen.end() ? nullptr : Found->second;
    }

    // Every handle open on the mixer of Ref, oldest first.
    std::vector<std::shared_ptr<TOpenMixer>> OnMixer(const TMixerRef& Ref) const {
        // The result is a snapshot, so handles may be opened or closed while the caller walks it.
        // Both driver and local number are compared, since mixer 0 of one backend is not mixer 0
        // of another. The order comes from the map, which sorts by handle number.
        std::lock_guard Guard(FLock);
        std::vector<std::shared_ptr<TOpenMixer>> Result;
        for (const auto& [Handle, Open] : FOpen)
            if (Open->Ref.Driver == Ref.Driver && Open->Ref.Mixer == Ref.Mixer) Result.push_back(Open);
        return Result;
    }

  private:
    mutable std::mutex FLock;
    std::map<HMIXER, std::shared_ptr<TOpenMixer>> FOpen;
    HMIXER FNext = 1;
};

// The table is created on first use and deliberately never deleted, so it is not destroyed at
// program exit while other code may still use it.
THandleTable& Handles() {
    static THandleTable* const Instance = new THandleTable;
    return *Instance;
}

// Maps a global mixer number to a backend by walking the backends in registry order, each taking
// as many numbers as it has mixers. With backends of 2 and 3 mixers, identifier 3 fails the first
// test (3 < 2), First becomes 2, and 3 - 2 = 1 selects local mixer 1 of the second. The unsigned
// subtraction cannot wrap: a failed test means MixerId is at least First + Count.
TMixerRef ResolveMixerId(UINT MixerId) {
    UINT First = 0;
    for (auto& Driver : MixerDrivers().Drivers()) {
        const UINT Count = Driver->GetNumDevs();
        if (MixerId - First < Count) return {std::move(Driver), MixerId - First};
        First += Count;
    }
    return {};
}

// A mixer addressed by identifier (MIXER_OBJECTF_MIXER) or open handle
// (MIXER_OBJECTF_HMIXER).
MMRESULT ResolveMixer(std::uintptr_t Mixer, DWORD Flags, TMixerRef& Ref) {
    switch (Flags & ObjectTypeMask) {
        case MIXER_OBJECTF_MIXER:
            // The range is checked before the cast because uintptr_t can be wider than UINT:
            // 0x100000001 would otherwise be cut to 1 and address a real mixer. The handle branch
            // guards its cast the same way.
            if (Mixer > UINT_MAX) return MMSYSERR_BADDEVICEID;
            Ref = ResolveMixerId(static_cast<UINT>(Mixer));
            return Ref.Driver ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
        case MIXER_OBJECTF_HMIXER: {
            const auto Open = Mixer > UINT_MAX ? nullptr : Handles().Find(static_cast<HMIXER>(Mixer));
            if (!Open) return MMSYSERR_INVALHANDLE;
            // Copying the reference keeps the backend alive for the rest of the call, even if the
            // handle is closed meanwhile.
            Ref = Open->Ref;
            return MMSYSERR_NOERROR;
        }
        default:
            return MMSYSERR_INVALFLAG;
    }
}

// Runs a call; what a backend or an allocation throws becomes a code.
template <class TCall>
MMRESULT Guarded(TCall&& Call) {
    // Every caller passes its whole body as a lambda, so an early return inside that body ends the
    // call with this code. The bad_alloc handler has to stand before the catch-all, which would
    // otherwise take it.
    try {
        return Call();
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

// Writes the answer into the caller's record. The record size and the destination and source
// numbers are left as the caller passed them.
void FillLine(const TMixerLineInfo& Info, MIXERLINEA& Line) {
    Line.dwLineID = Info.LineID;
    Line.fdwLine = Info.Line;
    Line.dwUser = 0;
    Line.dwComponentType = Info.ComponentType;
    Line.cChannels = Info.Channels;
    Line.cConnections = Info.Connections;
    Line.cControls = Info.Controls;
    CopyName(Line.szShortName, Info.ShortName);
    CopyName(Line.szName, Info.Name);
    // Cleared as a whole first, so the target fields that a backend has no value for read as zero.
    Line.Target = {};
    Line.Target.dwType = Info.TargetType;
    Line.Target.dwDeviceID = Info.TargetDeviceID;
    CopyName(Line.Target.szPname, Info.TargetName);
}

void FillControl(const TMixerControlInfo& Info, MIXERCONTROLA& Control) {
    // This wipes the record size too, so it is written again on the next line.
    Control = {};
    Control.cbStruct = sizeof(MIXERCONTROLA);
    Control.dwControlID = Info.ControlID;
    Control.dwControlType = Info.ControlType;
    Control.fdwControl = Info.Control;
    Control.cMultipleItems = Info.MultipleItems;
    CopyName(Control.szShortName, Info.ShortName);
    CopyName(Control.szName, Info.Name);
    Control.Bounds.s.lMinimum = Info.Minimum;
    Control.Bounds.s.lMaximum = Info.Maximum;
    Control.Metrics.cSteps = Info.Steps;
}

// The checks shared by reading and writing control details: the header
// against the control's shape.
MMRESULT CheckDetails(const TMixerRef& Ref, const MIXERCONTROLDETAILS* Details, DWORD DetailSize,
                      TMixerControlInfo& Control) {
    // These checks come before the backend is asked, and they include the null check that
    // mixerSetControlDetails relies on. The element size must match exactly because the callers
    // then treat paDetails as a plain array of that element.
    if (Details == nullptr || Details->cbStruct < sizeof(MIXERCONTROLDETAILS) ||
        Details->paDetails == nullptr || Details->cbDetails != DetailSize || Details->cChannels == 0)
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT Result = Ref.Driver->GetControl(Ref.Mixer, Details->dwControlID, Control))
        return Result;
    // For a stereo control that is not uniform, 1 and 2 channels pass and 3 is refused; for a
    // uniform control only 1 passes.
    if (Details->cChannels != 1 && Details->cChannels != Control.ValueChannels()) return MMSYSERR_INVALPARAM;
    // A control without multiple items expects 0 here, although ValueItems() counts it as one
    // value.
    const DWORD Items = (Control.Control & MIXERCONTROL_CONTROLF_MULTIPLE) ? Control.MultipleItems : 0;
    if (Details->cMultipleItems != Items) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

MMRESULT ReadValues(const TMixerRef& Ref, MIXERCONTROLDETAILS& Details) {
    TMixerControlInfo Control;
    if (const MMRESULT Result = CheckDetails(Ref, &Details, sizeof(DWORD), Control)) return Result;
    std::vector<DWORD> Values;
    if (const MMRESULT Result = Ref.Driver->GetControlValues(Ref.Mixer, Details.dwControlID, Values))
        return Result;
    // Values are stored channel by channel, so copying the first Count of them serves a
    // one-channel request with channel 0. With 2 channels of 3 items the backend returns 6 values,
    // and cChannels 1 copies the first 3. The caller's buffer must have room for Count values.
    const std::size_t Count = std::size_t{Details.cChannels} * Control.ValueItems();
    // A backend answer of the wrong size is refused before the copy, which would otherwise read
    // past the end of the vector.
    if (Values.size() != std::size_t{Control.ValueChannels()} * Control.ValueItems()) return MMSYSERR_ERROR;
    std::memcpy(Details.paDetails, Values.data(), Count * sizeof(DWORD));
    return MMSYSERR_NOERROR;
}

MMRESULT ReadItems(const TMixerRef& Ref, MIXERCONTROLDETAILS& Details) {
    TMixerControlInfo Control;
    if (const MMRESULT Result = CheckDetails(Ref, &Details, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), Control))
        return Result;
    // CheckDetails lets a single-value control through when cMultipleItems is 0, so controls
    // without item names have to be turned away here.
    if (!(Control.Control & MIXERCONTROL_CONTROLF_MULTIPLE)) return MMSYSERR_INVALPARAM;
    std::vector<TMixerListItem> Items;
    if (const MMRESULT Result = Ref.Driver->GetControlItems(Ref.Mixer, Details.dwControlID, Items))
        return Result;
    if (Items.size() != Control.MultipleItems) return MMSYSERR_ERROR;
    auto* Texts = static_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(Details.paDetails);
    // The item list does not depend on the channel, so it is written once per requested channel: 2
    // channels of 4 items fill 8 records, with records 4 to 7 repeating 0 to 3.
    for (DWORD Channel = 0; Channel < Details.cChannels; ++Channel)
        for (const TMixerListItem& Item : Items) {
            *Texts = {};
            Texts->dwParam1 = Item.Param1;
            Texts->dwParam2 = Item.Param2;
            CopyName(Texts->szName, Item.Name);
            ++Texts;
        }
    return MMSYSERR_NOERROR;
}

}  // namespace

// Never deleted, for the same reason as the handle table.
TDriverRegistry<TMixerDriver>& MixerDrivers() {
    static TDriverRegistry<TMixerDriver>* const Instance = new TDriverRegistry<TMixerDriver>;
    return *Instance;
}

UINT mixerGetNumDevs() {
    try {
        UINT Count = 0;
        for (const auto& Driver : MixerDrivers().Drivers()) Count += Driver->GetNumDevs();
        return Count;
    } catch (...) {
        // The return value is a count with no room for an error code, so a backend that throws
        // makes the whole count 0.
        return 0;
    }
}

// Returns the backend's name at full length, not cut to the field of MIXERCAPSA. Name is unchanged
// on failure.
MMRESULT mixerGetDevName(UINT MixerId, std::string& Name) {
    return Guarded([&] {
        const TMixerRef Ref = ResolveMixerId(MixerId);
        if (!Ref.Driver) return MMSYSERR_BADDEVICEID;
        TMixerCaps Info;
        if (const MMRESULT Result = Ref.Driver->GetDevCaps(Ref.Mixer, Info)) return Result;
        Name = Info.Name;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetDevCapsA(UINT MixerId, MIXERCAPSA* Caps, UINT Size) {
    return Guarded([&] {
        // A larger Size is accepted, but only sizeof(MIXERCAPSA) bytes are written, and none
        // before the backend has answered successfully.
        if (Caps == nullptr || Size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
        const TMixerRef Ref = ResolveMixerId(MixerId);
        if (!Ref.Driver) return MMSYSERR_BADDEVICEID;
        TMixerCaps Info;
        if (const MMRESULT Result = Ref.Driver->GetDevCaps(Ref.Mixer, Info)) return Result;
        *Caps = {};
        Caps->wMid = Info.Mid;
        Caps->wPid = Info.Pid;
        Caps->vDriverVersion = Info.DriverVersion;
        CopyName(Caps->szPname, Info.Name);
        Caps->cDestinations = Info.Destinations;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetID(UINT WaveDeviceId, UINT* MixerId, DWORD Flags) {
    return Guarded([&] {
        if (MixerId == nullptr) return MMSYSERR_INVALPARAM;
        *MixerId = UINT_MAX;
        TWaveDirection Direction;
        switch (Flags) {
            case MIXER_OBJECTF_WAVEOUT:
                Direction = TWaveDirection::Output;
                break;
            case MIXER_OBJECTF_WAVEIN:
                Direction = TWaveDirection::Input;
                break;
            default:
                return MMSYSERR_INVALFLAG;
        }
        const TWaveDeviceRef Wave = ResolveWaveDevice(Direction, WaveDeviceId);
        if (!Wave.Driver) return MMSYSERR_BADDEVICEID;
        // First counts the mixers of the backends that declined, which gives the same numbering as
        // ResolveMixerId. If the first backend has 2 mixers and declines, and the second answers
        // local mixer 0, the result is 2.
        UINT First = 0;
        for (const auto& Driver : MixerDrivers().Drivers()) {
            UINT Local = 0;
            const MMRESULT Result = Driver->GetMixerOfWave(*Wave.Driver, Direction, Wave.Device, Local);
            if (Result == MMSYSERR_NOERROR) {
                *MixerId = First + Local;
                return MMSYSERR_NOERROR;
            }
            // Only MMSYSERR_NODRIVER passes the question on to the next backend; any other error
            // ends the search.
            if (Result != MMSYSERR_NODRIVER) return Result;
            First += Driver->GetNumDevs();
        }
        return MMSYSERR_NODRIVER;
    });
}

// The unnamed parameter is accepted and ignored. On failure *Handle stays 0.
MMRESULT mixerOpen(HMIXER* Handle, UINT MixerId, HWND Target, std::uintptr_t, DWORD Flags) {
    return Guarded([&] {
        if (Handle == nullptr) return MMSYSERR_INVALPARAM;
        *Handle = 0;
        // Everything outside the callback bits must equal MIXER_OBJECTF_MIXER, so a mixer cannot
        // be opened by way of another handle.
        if ((Flags & ~CallbackTypeMask) != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALFLAG;
        const DWORD Callback = Flags & CallbackTypeMask;
        if (Callback != 0 && Callback != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
        if (Callback == CALLBACK_WINDOW && Target == 0) return MMSYSERR_INVALPARAM;
        TMixerRef Ref = ResolveMixerId(MixerId);
        if (!Ref.Driver) return MMSYSERR_BADDEVICEID;
        // A window passed without CALLBACK_WINDOW is not kept, so such a handle gets no messages.
        auto Open = std::make_shared<TOpenMixer>(Ref, Callback == CALLBACK_WINDOW ? Target : 0);
        // The handle is numbered before the backend gets the sink, so a change reported while Open
        // is still running already carries the right handle. A refused Open takes the entry out
        // again.
        const HMIXER NewHandle = Handles().Add(Open);
        if (const MMRESULT Result = Ref.Driver->Open(Ref.Mixer, *Open)) {
            Handles().Remove(NewHandle);
            return Result;
        }
        *Handle = NewHandle;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerClose(HMIXER Handle) {
    return Guarded([&] {
        const auto Open = Handles().Find(Handle);
        if (!Open) return MMSYSERR_INVALHANDLE;
        // The backend lets go of the sink first, and Open keeps the sink alive meanwhile. If the
        // backend refuses, the handle stays in the table and can still be used or closed again.
        if (const MMRESULT Result = Open->Ref.Driver->Close(Open->Ref.Mixer, *Open)) return Result;
        Handles().Remove(Handle);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetAnswerTime(HMIXER Handle, DWORD* Milliseconds) {
    return Guarded([&] {
        const auto Open = Handles().Find(Handle);
        if (!Open) return MMSYSERR_INVALHANDLE;
        if (Milliseconds == nullptr) return MMSYSERR_INVALPARAM;
        *Milliseconds = Open->Ref.Driver->GetAnswerTime(Open->Ref.Mixer);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetLineInfoA(std::uintptr_t Mixer, MIXERLINEA* Line, DWORD Flags) {
    return Guarded([&] {
        if (Flags & ~(ObjectTypeMask | QueryMask)) return MMSYSERR_INVALFLAG;
        TMixerRef Ref;
        if (const MMRESULT Result = ResolveMixer(Mixer, Flags, Ref)) return Result;
        if (Line == nullptr || Line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
        TMixerLineInfo Info;
        MMRESULT Result;
        switch (Flags & QueryMask) {
            case MIXER_GETLINEINFOF_DESTINATION:
                Result = Ref.Driver->GetDestination(Ref.Mixer, Line->dwDestination, Info);
                break;
            case MIXER_GETLINEINFOF_SOURCE:
                Result = Ref.Driver->GetSource(Ref.Mixer, Line->dwDestination, Line->dwSource, Info);
                break;
            default:
                return MMSYSERR_INVALFLAG;
        }
        // The caller's record is changed only on success.
        if (Result == MMSYSERR_NOERROR) FillLine(Info, *Line);
        return Result;
    });
}

MMRESULT mixerGetLineControlsA(std::uintptr_t Mixer, MIXERLINECONTROLSA* Controls, DWORD Flags) {
    return Guarded([&] {
        if ((Flags & ~ObjectTypeMask) != MIXER_GETLINECONTROLSF_ALL) return MMSYSERR_INVALFLAG;
        TMixerRef Ref;
        if (const MMRESULT Result = ResolveMixer(Mixer, Flags, Ref)) return Result;
        if (Controls == nullptr || Controls->cbStruct < sizeof(MIXERLINECONTROLSA) ||
            Controls->cbmxctrl != sizeof(MIXERCONTROLA) || Controls->pamxctrl == nullptr ||
            Controls->cControls == 0)
            return MMSYSERR_INVALPARAM;
        std::vector<TMixerControlInfo> Infos;
        if (const MMRESULT Result = Ref.Driver->GetLineControls(Ref.Mixer, Controls->dwLineID, Infos))
            return Result;
        // The array must have exactly as many entries as the line has controls, the count
        // mixerGetLineInfoA reports in cControls. Checking before the first write means a wrong
        // count leaves the array untouched.
        if (Infos.size() != Controls->cControls) return MMSYSERR_INVALPARAM;
        for (std::size_t Index = 0; Index < Infos.size(); ++Index)
            FillControl(Infos[Index], Controls->pamxctrl[Index]);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetControlDetailsA(std::uintptr_t Mixer, MIXERCONTROLDETAILS* Details, DWORD Flags) {
    return Guarded([&] {
        if (Flags & ~(ObjectTypeMask | QueryMask)) return MMSYSERR_INVALFLAG;
        TMixerRef Ref;
        if (const MMRESULT Result = ResolveMixer(Mixer, Flags, Ref)) return Result;
        // The readers take the record by reference, so null has to be caught before it is
        // dereferenced.
        if (Details == nullptr) return MMSYSERR_INVALPARAM;
        switch (Flags & QueryMask) {
            case MIXER_GETCONTROLDETAILSF_VALUE:
                return ReadValues(Ref, *Details);
            case MIXER_GETCONTROLDETAILSF_LISTTEXT:
                return ReadItems(Ref, *Details);
            default:
                return MMSYSERR_INVALFLAG;
        }
    });
}

MMRESULT mixerSetControlDetails(std::uintptr_t Mixer, MIXERCONTROLDETAILS* Details, DWORD Flags) {
    return Guarded([&] {
        if ((Flags & ~ObjectTypeMask) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
        TMixerRef Ref;
        if (const MMRESULT Result = ResolveMixer(Mixer, Flags, Ref)) return Result;
        TMixerControlInfo Control;
        if (const MMRESULT Result = CheckDetails(Ref, Details, sizeof(DWORD), Control)) return Result;
        const DWORD Items = Control.ValueItems();
        const auto* Given = static_cast<const DWORD*>(Details->paDetails);
        // One channel given for a multi-channel control sets every channel alike.
        std::vector<DWORD> Values(std::size_t{Control.ValueChannels()} * Items);
        // With 2 channels of 3 items and one channel given, indexes 0 to 5 read Given at 0, 1, 2,
        // 0, 1, 2; with both channels given they read 0 to 5. With no items Values is empty, so
        // the remainder by Items is never computed.
        for (std::size_t Index = 0; Index < Values.size(); ++Index)
            Values[Index] = Given[Details->cChannels == 1 ? Index % Items : Index];
        if (const MMRESULT Result = Ref.Driver->SetControlValues(Ref.Mixer, Details->dwControlID, Values))
            return Result;
        // Reached only after a successful write. OnMixer has released the table's lock by now, so
        // posting the messages does not hold up other users of the table.
        for (const auto& Open : Handles().OnMixer(Ref)) Open->ControlChanged(Details->dwControlID);
        return MMSYSERR_NOERROR;
    });
}

}  // namespace platform
