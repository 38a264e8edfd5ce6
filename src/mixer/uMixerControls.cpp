/*
 * Borrows mixer controls and gives them back: it saves a control's value, finds out whether
 * somebody else defends it, writes and defends its own values, and finally restores the saved one.
 * AddControl comes first and returns the index the other methods take; the device must already be
 * open. TestCaptures gives the verdict, CaptureTested acts on it, and SetValue changes the value
 * in Current. From the capture on, change messages reach OnChange, which writes Current back over
 * foreign values. Init leaves all controls and closes the device, so indices do not outlive it.
 */
#include "uMixerControls.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "uMixerInfo.h"
#include "uSystem.h"

using namespace platform;

namespace {

// Puts one 32-bit value at a byte offset; a buffer too short for it is an
// error of the caller's shape (a selector with a single value).
void PutValue(TCtrlDataArray& Buffer, std::size_t Offset, std::uint32_t Value) {
    // Checked before the copy, which would otherwise write past the buffer. A selector with one
    // item on one channel has 4 bytes, so its second pattern at offset 4 needs 8 and throws;
    // AddControl catches that and returns -1.
    if (Offset + sizeof Value > Buffer.size()) throw std::out_of_range("control details too short");
    std::memcpy(Buffer.data() + Offset, &Value, sizeof Value);
}

}  // namespace

TMixerControls::TMixerControls(void* AOwner, TMessageCallback AOnMessage)
    : TMMWinControl(AOwner, std::move(AOnMessage)) {
    // Init reads Active to decide whether there is a mixer to close, so both fields need their
    // values before the call.
    DeviceHandle = 0;
    Active = false;
    TMixerControls::Init();
}

TMixerControls::~TMixerControls() {
    try {
        TMixerControls::Init();
    } catch (...) {
    }
}

// Controls are left before the mixer is closed, because restoring them writes through
// DeviceHandle. The index is signed so that the downward loop ends at -1, which also covers an
// empty list.
void TMixerControls::Init() {
    for (auto Index = static_cast<std::int32_t>(FEntries.size()) - 1; Index >= 0; --Index)
        LeaveControl(Index);
    FEntries.clear();
    HeldControl.clear();
    if (Active) {
        LastResult = mixerClose(DeviceHandle);
        if (LastResult == MMSYSERR_NOERROR) {
            Active = false;
            DeviceHandle = 0;
        } else {
            LogError("Init: Can not Close: " + GetErrorText() + ".");
        }
    }
    DeviceIndex = -1;
}

// Fills Buffer with the control's present values. Details carries the channel and item counts, so
// Buffer must have the size AddControl worked out from them.
bool TMixerControls::ReadDetails(TControlEntry& Entry, TCtrlDataArray& Buffer) {
    Entry.Details.paDetails = Buffer.data();
    LastResult = mixerGetControlDetailsA(DeviceHandle, &Entry.Details,
                                         MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
    return LastResult == MMSYSERR_NOERROR;
}

bool TMixerControls::WriteDetails(TControlEntry& Entry, TCtrlDataArray& Buffer) {
    Entry.Details.paDetails = Buffer.data();
    LastResult = mixerSetControlDetails(DeviceHandle, &Entry.Details,
                                        MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
    // Remembers which control the mixer refused because it is allocated elsewhere.
    if (LastResult == MMSYSERR_ALLOCATED) HeldControl = Entry.Name;
    if (LastResult != MMSYSERR_NOERROR) return false;
    // Set by every successful write, test patterns included. LeaveControl uses it to see that the
    // saved value has to be restored even if the control was never captured.
    Entry.Written = true;
    return true;
}

void TMixerControls::FireMixerChange() {
    if (OnMixerChange) OnMixerChange(this);
}

// Returns the index of the new entry or -1. A failed entry may stay in the list until Init; as it
// was neither captured nor written, LeaveControl does not touch the mixer for it.
std::int32_t TMixerControls::AddControl(const MIXERCONTROLA& Control, std::int32_t ChannelCount) {
    try {
        TControlEntry& Entry = FEntries.emplace_back();
        Entry.Name = Control.szName;
        Entry.ControlType = Control.dwControlType;
        // A uniform control has one value for all its channels, so it is handled as a single
        // channel whatever the line has.
        Entry.Channels = (Control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : ChannelCount;
        if (Control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) {
            Entry.Details.cMultipleItems = Control.cMultipleItems;
            Entry.Items = static_cast<std::int32_t>(Control.cMultipleItems);
        } else {
            Entry.Items = 1;
        }
        Entry.Details.cbStruct = sizeof(MIXERCONTROLDETAILS);
        Entry.Details.cbDetails = sizeof(DWORD);
        Entry.Details.dwControlID = Control.dwControlID;
        Entry.Details.cChannels = static_cast<DWORD>(Entry.Channels);
        // Checked before the multiplication below, where a negative count would turn into a huge
        // unsigned size.
        if (Entry.Channels < 0 || Entry.Items < 0) throw std::out_of_range("negative control shape");

        // One 32-bit value per item and channel: a selector with three items on one channel takes
        // 12 bytes, a stereo volume 8.
        const std::size_t Size = std::size_t(Entry.Items) * sizeof(DWORD) * std::size_t(Entry.Channels);
        for (TCtrlDataArray* Buffer :
             {&Entry.Saved, &Entry.Current, &Entry.Query, &Entry.Check[0], &Entry.Check[1]})
            Buffer->assign(Size, 0);
        // The two test patterns must differ, because a defended control may happen to hold the
        // first one. A mute defended at 0 passes the pattern 0, but the pattern 1 is set back to 0
        // and gives the defender away.
        switch (Entry.ControlType) {
            case MIXERCONTROL_CONTROLTYPE_MUTE:
                PutValue(Entry.Check[1], 0, 1);
                break;
            case MIXERCONTROL_CONTROLTYPE_VOLUME:
                PutValue(Entry.Check[1], 0, 0xFFFF);
                break;
            case MIXERCONTROL_CONTROLTYPE_MUX:
            case MIXERCONTROL_CONTROLTYPE_MIXER:
                PutValue(Entry.Check[0], 0, 1);
                PutValue(Entry.Check[1], sizeof(DWORD), 1);
                break;
        }

        if (!ReadDetails(Entry, Entry.Saved)) {
            LogError("AddControl: Get Saved Details: " + GetErrorText() +
                     ", Control info: " + ControlInfoText(Control));
            return -1;
        }
        // Current starts as the saved value, so a capture without any test before it changes
        // nothing.
        Entry.Current = Entry.Saved;
        return static_cast<std::int32_t>(FEntries.size()) - 1;
    } catch (...) {
        LogError("AddControl: Exception.");
        return -1;
    }
}

DWORD TMixerControls::AnswerTime() const {
    // A real card's answer time when the mixer cannot tell its own.
    constexpr DWORD RealCardAnswer = 10;
    DWORD Milliseconds = 0;
    return mixerGetAnswerTime(DeviceHandle, &Milliseconds) == MMSYSERR_NOERROR ? Milliseconds
                                                                               : RealCardAnswer;
}

void TMixerControls::WaitForAnswers() {
    // Whoever defends a control gets its notification and writes back in
    // here: another process within the mixer's answer time, a defender in
    // this process inside the message pump.
    Sleep(AnswerTime());
    ProcessMessages();
}

// Writes a pattern to all controls under test, waits once, and reads them back; whatever kept its
// pattern goes on to the second. A control that passes both is left holding the second pattern,
// with its earlier value in Current for CaptureTested to write back. A bad index or a control that
// can not be read is logged and stays false.
std::vector<bool> TMixerControls::TestCaptures(const std::vector<std::int32_t>& Indices) {
    std::vector<bool> Held(Indices.size(), false);
    try {
        // Positions in Indices of the entries whose test goes on, and whether
        // each was written before its test.
        std::vector<std::size_t> Testing;
        std::vector<bool> WrittenBefore(Indices.size(), false);
        for (std::size_t Position = 0; Position < Indices.size(); ++Position) {
            if (!CheckIndex(Indices[Position], "IsCaptured")) continue;
            TControlEntry& Entry = FEntries[Indices[Position]];
            // A control this object defends counts as held and is not tested, since the patterns
            // would overwrite its value.
            if (Entry.Captured) {
                Held[Position] = true;
                continue;
            }
            if (!ReadDetails(Entry, Entry.Current)) {
                LogError("IsCaptured: Get Current Details: " + GetErrorText());
                continue;
            }
            // The patterns will set Written, so its earlier state is kept for controls that turn
            // out to be held.
            WrittenBefore[Position] = Entry.Written;
            Testing.push_back(Position);
        }
        // A mixer that refuses a write as allocated is another process's: the
        // entries whose test it cut short count as held.
        bool Refused = false;
        std::vector<std::size_t> CutShort;
        for (int K = 0; K < 2 && !Testing.empty() && !Refused; ++K) {
            std::vector<std::size_t> Written;
            for (std::size_t N = 0; N < Testing.size(); ++N) {
                TControlEntry& Entry = FEntries.at(Indices[Testing[N]]);
                if (!WriteDetails(Entry, Entry.Check[K])) {
                    Refused = LastResult == MMSYSERR_ALLOCATED;
                    LogError("IsCaptured: Set Check Details " + std::to_string(K) + ": " + GetErrorText());
                    if (!Refused) continue;
                    CutShort.assign(Testing.begin() + static_cast<std::ptrdiff_t>(N) + 1, Testing.end());
                    break;
                }
                Written.push_back(Testing[N]);
            }
            if (Written.empty()) break;
            WaitForAnswers();
            // Rebuilt from the controls that kept this pattern, so the second round skips those
            // already found held.
            Testing.clear();
            for (const std::size_t Position : Written) {
                // The handlers that ran may have added entries: look it up again.
                TControlEntry& Entry = FEntries.at(Indices[Position]);
                if (!ReadDetails(Entry, Entry.Query)) {
                    LogError("IsCaptured: Get Query Details: " + GetErrorText());
                    continue;
                }
                if (Entry.Query == Entry.Check[K]) {
                    Testing.push_back(Position);
                    continue;
                }
                // Somebody else holds the control, or the mixer keeps another
                // value than the one written: put back what it held, so that
                // neither leaving it later nor the pattern changes it.
                Held[Position] = true;
                if (!WriteDetails(Entry, Entry.Current)) {
                    LogError("IsCaptured: Set Current Details: " + GetErrorText());
                    continue;
                }
                // Reset only after the value is back. If that write failed, Written stays set and
                // LeaveControl still restores the saved value later.
                Entry.Written = WrittenBefore[Position];
            }
            // Those the refused first pattern left standing had no second one.
            if (Refused && K == 0) CutShort.insert(CutShort.end(), Testing.begin(), Testing.end());
        }
        for (const std::size_t Position : CutShort) Held[Position] = true;
    } catch (...) {
        LogError("IsCaptured: Exception.");
    }
    return Held;
}

bool TMixerControls::IsCaptured(std::int32_t Index) { return TestCaptures({Index}).front(); }

bool TMixerControls::CaptureControl(std::int32_t Index) {
    if (!CheckIndex(Index, "CaptureControl")) return false;
    // A control already captured here is reported as held by the test, but CaptureTested looks at
    // its Captured flag first and returns true.
    return CaptureTested(Index, IsCaptured(Index));
}

bool TMixerControls::CaptureTested(std::int32_t Index, bool HeldElsewhere) {
    try {
        // Checked again although the callers did so before: the test pumps messages, and a handler
        // may have emptied the list.
        if (!CheckIndex(Index, "CaptureControl")) return false;
        TControlEntry& Entry = FEntries.at(Index);
        if (Entry.Captured) return true;
        if (HeldElsewhere) {
            HeldControl = Entry.Name;
            LogError("CaptureControl: Captured by another process.");
            return false;
        }
        // From here on OnChange defends Current. Writing it replaces the test pattern with the
        // value read before the test, or with what ReadCurrent fetched since.
        Entry.Captured = true;
        if (!WriteDetails(Entry, Entry.Current)) {
            LogError("CaptureControl: Set Current Details: " + GetErrorText());
            return false;
        }
        return true;
    } catch (...) {
        LogError("CaptureControl: Exception.");
        return false;
    }
}

// Makes what the mixer holds now the value to defend. Called between test and capture, it keeps
// the capture from going back to the value before the test.
bool TMixerControls::ReadCurrent(std::int32_t Index) {
    if (!CheckIndex(Index, "ReadCurrent")) return false;
    if (ReadDetails(FEntries[Index], FEntries[Index].Current)) return true;
    LogError("ReadCurrent: Get Current Details: " + GetErrorText());
    return false;
}

// Gives a control its saved value back. One that was neither captured nor written needs nothing
// and counts as left, so Init may call this for every entry.
bool TMixerControls::LeaveControl(std::int32_t Index) {
    try {
        if (!CheckIndex(Index, "LeaveControl")) return false;
        TControlEntry& Entry = FEntries[Index];
        if (!Entry.Captured && !Entry.Written) return true;
        // Cleared before the write, because the notification of that write would otherwise make
        // OnChange put Current back over the restored value.
        Entry.Captured = false;
        if (!WriteDetails(Entry, Entry.Saved)) {
            LogError("LeaveControl: Set Saved Details: " + GetErrorText());
            return false;
        }
        Entry.Written = false;
        return true;
    } catch (...) {
        LogError("LeaveControl: Exception.");
        return false;
    }
}

// Changes one value in Current and sends the whole buffer, so the other channels keep what was
// last set. The control need not be captured; Written makes sure it is restored later.
bool TMixerControls::SetValue(std::int32_t Index, std::int32_t Channel, std::int32_t Item,
                              std::uint32_t Value) {
    try {
        if (!CheckIndex(Index, "SetValue")) return false;
        TControlEntry& Entry = FEntries[Index];
        if (Channel < 0 || Channel >= Entry.Channels) {
            LogError("SetValue: Channel index is out of range.");
            return false;
        }
        if (Item < 0 || Item >= Entry.Items) {
            LogError("SetValue: Item index is out of range.");
            return false;
        }
        // A single-select selector has exactly one item on.
        if (Entry.ControlType == MIXERCONTROL_CONTROLTYPE_MUX)
            std::fill(Entry.Current.begin(), Entry.Current.end(), 0);
        // Values lie channel by channel with the items inside. For channel 1 and item 2 of three
        // items the offset is (1 * 3 + 2) * 4 = 20 bytes.
        PutValue(Entry.Current, (std::size_t(Channel) * Entry.Items + Item) * sizeof(DWORD), Value);
        if (!WriteDetails(Entry, Entry.Current)) {
            LogError("SetValue: Set Current Details: " + GetErrorText());
            return false;
        }
        FireMixerChange();
        return true;
    } catch (...) {
        LogError("SetValue: Exception.");
        return false;
    }
}

bool TMixerControls::CheckIndex(std::int32_t Index, const std::string& Caller) const {
    if (Index >= 0 && Index < static_cast<std::int32_t>(FEntries.size())) return true;
    LogError(Caller + ": Control index " + std::to_string(Index) + " is out of range.");
    return false;
}

// Describes LastResult, so it has to be called before another mixer call replaces the code. Codes
// not listed, MMSYSERR_ALLOCATED among them, get the general text.
std::string TMixerControls::GetErrorText() const {
    switch (LastResult) {
        case MMSYSERR_NOERROR:
            return "";
        case MMSYSERR_BADDEVICEID:
            return "MMSYSERR_BADDEVICEID";
        case MMSYSERR_INVALHANDLE:
            return "MMSYSERR_INVALHANDLE";
        case MMSYSERR_NODRIVER:
            return "MMSYSERR_NODRIVER";
        case MMSYSERR_INVALFLAG:
            return "MMSYSERR_INVALFLAG";
        case MMSYSERR_INVALPARAM:
            return "MMSYSERR_INVALPARAM";
        case MIXERR_INVALLINE:
            return "MIXERR_INVALLINE";
        case MIXERR_INVALCONTROL:
            return "MIXERR_INVALCONTROL";
        case MIXERR_INVALVALUE:
            return "MIXERR_INVALVALUE";
        default:
            return "Unknown mixer error";
    }
}

void TMixerControls::WndProc(const TMessage& Message) {
    if (Message.Msg == MM_MIXM_CONTROL_CHANGE) OnChange(Message);
}

// Defends captured controls: when a value differs from Current, Current is written back. If a mono
// volume is defended at 32768 and another program sets 0, 32768 is written again; the notification
// of that write then finds equal values and ends the exchange.
void TMixerControls::OnChange(const TMessage& Message) {
    try {
        // The message carries the mixer handle in WParam and the control ID in LParam. Messages of
        // another mixer, such as one closed before, are dropped.
        if (Message.WParam != DeviceHandle) return;
        for (TControlEntry& Entry : FEntries) {
            // Uncaptured controls are passed over, so the patterns written by a capture test are
            // not fought by this object itself.
            if (!Entry.Captured || Entry.Details.dwControlID != static_cast<DWORD>(Message.LParam)) continue;
            if (!ReadDetails(Entry, Entry.Query)) {
                LogError("OnChange: Get Query Details: " + GetErrorText());
                return;
            }
            // The notification of this component's own write finds its value.
            if (Entry.Query == Entry.Current) return;
            if (!WriteDetails(Entry, Entry.Current)) {
                LogError("OnChange: Set Current Details: " + GetErrorText());
                return;
            }
            FireMixerChange();
            return;
        }
    } catch (...) {
        LogError("OnChange: Exception.");
    }
}
