/*
 * Backs a simulated mixer: the settings live in FState, and each accepted change recomputes the
 * levels and pushes them into the card's bench through Couple. Calls from mixer handles and
 * changes made as another program enter separately, but both end in ScheduleDefence, which posts a
 * message when a held control has moved; the message loop then writes the held value back.
 * TSimMixer registers the driver when created, forwards the tests' requests to it, and unregisters
 * and detaches it when destroyed.
 */
#include "uSimMixer.h"

#include <algorithm>

#include "uMessageLoop.h"
#include "uMixerDriver.h"
#include "uSimMixerState.h"

namespace platform::sim {

// The backend of one simulated mixer. It may outlive its TSimMixer while a
// handle is still open on it; it then no longer drives the bench.
class TSimMixerDriver final : public TMixerDriver {
  public:
    TSimMixerDriver(TSimCard& Card, const TSimMixerLayout& Layout)
        : FState(Layout), FBench(&Card.Bench()), FCardWave(Card.WaveDriver().get()) {
        Couple();
    }

    // The defender's message handler captures this, so its window has to go before the driver
    // does. After Detach there is nothing left to stop.
    ~TSimMixerDriver() override { StopDefender(); }

    // Hands the bench the default levels back (output 1, both inputs 1, signal on). The null
    // pointers then make Couple return early and GetMixerOfWave match no driver, while a handle
    // still open can go on reading and setting the values in FState.
    void Detach() {
        StopDefender();
        if (FBench != nullptr) {
            const TSimMixerLevels Neutral;
            FBench->SetOutputLevel(Neutral.Output);
            for (unsigned Channel = 0; Channel < 2; ++Channel)
                FBench->SetInputLevel(Channel, Neutral.Input[Channel]);
            FBench->SetInputSignal(Neutral.Signal);
        }
        FBench = nullptr;
        FCardWave = nullptr;
    }

    TFaultTable<TMixerCall>& Faults() { return FFaults; }
    const TSimMixerState& State() const { return FState; }

    // Does not consult the fault table, which applies to the mixer calls only. Rejected values
    // return before anything is coupled or announced.
    MMRESULT ChangeFromOutside(DWORD ControlID, const std::vector<DWORD>& Values) {
        if (const MMRESULT Result = FState.SetValues(ControlID, Values)) return Result;
        Couple();
        // Loops over a copy of the list: a sink may open or close a handle while it is being told,
        // which would invalidate iterators into FSinks.
        for (TMixerChangeSink* Sink : std::vector(FSinks)) Sink->ControlChanged(ControlID);
        ScheduleDefence(ControlID);
        return MMSYSERR_NOERROR;
    }

    // If the control was already held at another value, the change itself queues a write-back; its
    // handler runs from the message loop, finds the new held value in place and has nothing to
    // undo. A rejected change leaves an earlier hold as it was.
    MMRESULT Defend(DWORD ControlID, const std::vector<DWORD>& Values) {
        if (const MMRESULT Result = ChangeFromOutside(ControlID, Values)) return Result;
        // Holds the values as read back, not as passed in. A fader with Step 4096 stores 65535 as
        // 61440; holding 65535 would leave Disturbed true after every write-back, and the defence
        // would never settle.
        FState.GetValues(ControlID, FDefended[ControlID]);
        return MMSYSERR_NOERROR;
    }

    void StopDefending(DWORD ControlID) { FDefended.erase(ControlID); }

    UINT GetNumDevs() override { return 1; }

    MMRESULT GetDevCaps(UINT, TMixerCaps& Caps) override {
        if (const MMRESULT Code = FFaults[TMixerCall::GetDevCaps].Check()) return Code;
        Caps = FState.Caps();
        return MMSYSERR_NOERROR;
    }

    // Matches by address, so the wave devices of another driver get MMSYSERR_NODRIVER before the
    // fault is checked. The number is local to this driver, 0 for its single mixer; MixerId gives
    // the global one.
    MMRESULT GetMixerOfWave(const TWaveDriver& WaveDriver, TWaveDirection, UINT, UINT& Mixer) override {
        if (&WaveDriver != FCardWave) return MMSYSERR_NODRIVER;
        if (const MMRESULT Code = FFaults[TMixerCall::GetID].Check()) return Code;
        Mixer = 0;
        return MMSYSERR_NOERROR;
    }

    MMRESULT Open(UINT, TMixerChangeSink& Sink) override {
        if (const MMRESULT Code = FFaults[TMixerCall::Open].Check()) return Code;
        FSinks.push_back(&Sink);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Close(UINT, TMixerChangeSink& Sink) override {
        if (const MMRESULT Code = FFaults[TMixerCall::Close].Check()) return Code;
        const auto Found = std::find(FSinks.begin(), FSinks.end(), &Sink);
        if (Found == FSinks.end()) return MMSYSERR_INVALHANDLE;
        FSinks.erase(Found);
        return MMSYSERR_NOERROR;
    }

    MMRESULT GetDestination(UINT, DWORD Destination, TMixerLineInfo& Line) override {
        if (const MMRESULT Code = FFaults[TMixerCall::GetLineInfo].Check()) return Code;
        return FState.GetDestination(Destination, Line);
    }

    MMRESULT GetSource(UINT, DWORD Destination, DWORD Source, TMixerLineInfo& Line) override {
        if (const MMRESULT Code = FFaults[TMixerCall::GetLineInfo].Check()) return Code;
        return FState.GetSource(Destination, Source, Line);
    }

    MMRESULT GetLineControls(UINT, DWORD LineID, std::vector<TMixerControlInfo>& Controls) override {
        if (const MMRESULT Code = FFaults[TMixerCall::GetLineControls].Check()) return Code;
        return FState.GetLineControls(LineID, Controls);
    }

    MMRESULT GetControl(UINT, DWORD ControlID, TMixerControlInfo& Control) override {
        return FState.GetControl(ControlID, Control);
    }

    MMRESULT GetControlValues(UINT, DWORD ControlID, std::vector<DWORD>& Values) override {
        if (const MMRESULT Code = FFaults[TMixerCall::GetControlDetails].Check()) return Code;
        return FState.GetValues(ControlID, Values);
    }

    MMRESULT SetControlValues(UINT, DWORD ControlID, const std::vector<DWORD>& Values) override {
        if (const MMRESULT Code = FFaults[TMixerCall::SetControlDetails].Check()) return Code;
        if (const MMRESULT Result = FState.SetValues(ControlID, Values)) return Result;
        Couple();
        ScheduleDefence(ControlID);
        return MMSYSERR_NOERROR;
    }

    MMRESULT GetControlItems(UINT, DWORD ControlID, std::vector<TMixerListItem>& Items) override {
        if (const MMRESULT Code = FFaults[TMixerCall::GetControlDetails].Check()) return Code;
        return FState.GetItems(ControlID, Items);
    }

    // Its defender answers through a message posted to this process's loop,
    // which a capture test pumps before it reads back: nothing to wait for.
    DWORD GetAnswerTime(UINT) override { return 0; }

  private:
    static constexpr UINT DefendMessage = 0x8001;

    void Couple() {
        if (FBench == nullptr) return;
        const TSimMixerLevels Levels = FState.Levels();
        FBench->SetOutputLevel(Levels.Output);
        for (unsigned Channel = 0; Channel < 2; ++Channel)
            FBench->SetInputLevel(Channel, Levels.Input[Channel]);
        FBench->SetInputSignal(Levels.Signal);
    }

    bool Disturbed(DWORD ControlID) const {
        const auto Held = FDefended.find(ControlID);
        if (Held == FDefended.end()) return false;
        std::vector<DWORD> Values;
        FState.GetValues(ControlID, Values);
        return Values != Held->second;
    }

    // The other program learns of the change from the message loop, like the
    // components do, and writes its value back there.
    void ScheduleDefence(DWORD ControlID) {
        if (!Disturbed(ControlID)) return;
        if (FDefender == 0)
            FDefender = AllocateHWnd([this](const TMessage& Message) {
                const auto ControlID = static_cast<DWORD>(Message.LParam);
                // Checked again on arrival, because the hold may have ended or an earlier message
                // may have restored the value. It also ensures that at() finds an entry.
                if (Disturbed(ControlID)) ChangeFromOutside(ControlID, FDefended.at(ControlID));
            });
        PostMessage(FDefender, DefendMessage, 0, ControlID);
    }

    void StopDefender() {
        FDefended.clear();
        if (FDefender != 0) DeallocateHWnd(FDefender);
        FDefender = 0;
    }

    TSimMixerState FState;
    TSimBench* FBench;
    // Only compared by address, never dereferenced.
    const TWaveDriver* FCardWave;
    TFaultTable<TMixerCall> FFaults;
    // Not owned. There is one entry per open, so a sink opened twice is notified twice and needs
    // two closes.
    std::vector<TMixerChangeSink*> FSinks;
    std::map<DWORD, std::vector<DWORD>> FDefended;
    HWND FDefender = 0;
};

TSimMixer::TSimMixer(TSimCard& Card, const TSimMixerLayout& Layout)
    : FDriver(std::make_shared<TSimMixerDriver>(Card, Layout)) {
    MixerDrivers().Register(FDriver, TDriverKind::Simulated);
}

TSimMixer::~TSimMixer() {
    // Leaves the registry first, so that new lookups no longer reach the driver; Detach is still
    // needed because an open handle can keep it alive.
    MixerDrivers().Unregister(FDriver.get());
    FDriver->Detach();
}

// Adds up the device counts of the drivers listed ahead of this one: after a single driver with
// two mixers the result is 2.
int TSimMixer::MixerId() const {
    int First = 0;
    for (const auto& Driver : MixerDrivers().Drivers()) {
        if (Driver == FDriver) return First;
        First += static_cast<int>(Driver->GetNumDevs());
    }
    return -1;
}

TFaultTable<TMixerCall>& TSimMixer::Faults() { return FDriver->Faults(); }

DWORD TSimMixer::ControlID(DWORD DestinationType, DWORD SourceType, DWORD ControlType) const {
    return FDriver->State().FindControl(DestinationType, SourceType, ControlType);
}

std::vector<DWORD> TSimMixer::Values(DWORD ControlID) const {
    std::vector<DWORD> Result;
    FDriver->State().GetValues(ControlID, Result);
    return Result;
}

std::map<DWORD, std::vector<DWORD>> TSimMixer::AllValues() const { return FDriver->State().AllValues(); }

MMRESULT TSimMixer::ChangeFromOutside(DWORD ControlID, const std::vector<DWORD>& Values) {
    return FDriver->ChangeFromOutside(ControlID, Values);
}

MMRESULT TSimMixer::Defend(DWORD ControlID, const std::vector<DWORD>& Values) {
    return FDriver->Defend(ControlID, Values);
}

void TSimMixer::StopDefending(DWORD ControlID) { FDriver->StopDefending(ControlID); }

}  // namespace platform::sim
