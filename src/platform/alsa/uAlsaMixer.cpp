#include "uAlsaMixer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "uAlsaResult.h"

namespace platform::alsa {

namespace {

// How long a mixer that could not be opened waits before it is tried again.
constexpr std::chrono::seconds RetryDelay{1};
// The longest an alsa-lib call on a control device may take; a sound
// server's plugin answers in a few milliseconds, a card's driver at once.
constexpr std::chrono::milliseconds CallDeadline{1000};

std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return std::tolower(C); });
    return Text;
}

// The sound servers' control plugins hold the server's cubic volume and
// publish no dB scale.
TVolumeLaw UnscaledLawOf(snd_mixer_t* Mixer, const std::string& Ctl) {
    snd_hctl_t* Hctl = nullptr;
    if (snd_mixer_get_hctl(Mixer, Ctl.c_str(), &Hctl) < 0) return TVolumeLaw::Linear;
    snd_ctl_card_info_t* Info = nullptr;
    snd_ctl_card_info_alloca(&Info);
    if (snd_ctl_card_info(snd_hctl_ctl(Hctl), Info) < 0) return TVolumeLaw::Linear;
    const std::string Id =
        Lower(snd_ctl_card_info_get_id(Info)) + " " + Lower(snd_ctl_card_info_get_driver(Info));
    return Id.find("pulse") != std::string::npos || Id.find("pipewire") != std::string::npos
               ? TVolumeLaw::Cubic
               : TVolumeLaw::Linear;
}

int OpenSimpleMixer(const std::string& Ctl, snd_mixer_t*& Mixer) {
    int Error = snd_mixer_open(&Mixer, 0);
    if (Error < 0) return Error;
    if ((Error = snd_mixer_attach(Mixer, Ctl.c_str())) >= 0 &&
        (Error = snd_mixer_selem_register(Mixer, nullptr, nullptr)) >= 0 &&
        (Error = snd_mixer_load(Mixer)) >= 0)
        return 0;
    snd_mixer_close(Mixer);
    Mixer = nullptr;
    return Error;
}

}  // namespace

TAlsaMixer::TState::~TState() {
    if (Mixer) snd_mixer_close(Mixer);
}

TAlsaMixer::TAlsaMixer(TMixerEntry Entry, TMixerJournal* Journal, const std::filesystem::path& LockFolder)
    : FEntry(std::move(Entry)),
      FJournal(Journal),
      FWriteLock(LockFolder, FEntry.Ctl),
      FCalls(std::make_unique<TBoundedCalls>(CallDeadline)),
      FState(std::make_shared<TState>()) {}

TAlsaMixer::~TAlsaMixer() {
    TLock Lock(FLock);
    StopWatch(Lock);
    Unload();
}

bool TAlsaMixer::OnMixer(std::function<void(TState&)> Call) {
    if (!FState->Mixer) return false;
    if (FCalls->Run([State = FState, Call = std::move(Call)] { Call(*State); })) return true;
    GiveUp();
    return false;
}

// The worker is left inside the call with the state it holds; the mixer
// counts as lost (loaded again once no handle is open) and gets a new worker.
void TAlsaMixer::GiveUp() {
    FLost = true;
    // The call given up on may still use the mixer: it closes it when it
    // ends. Only the layout stays, to describe the lines.
    auto Described = std::make_shared<TState>();
    Described->Layout = FState->Layout;
    FState = std::move(Described);
    FCalls = std::make_unique<TBoundedCalls>(CallDeadline);
}

void TAlsaMixer::Load() {
    const auto Now = std::chrono::steady_clock::now();
    if (FLoaded && !(FSinks.empty() && (Lost() || (!FState->Mixer && Now >= FRetryAt)))) return;
    Unload();
    FLoaded = true;
    auto State = std::make_shared<TState>();
    auto Known = std::make_shared<TKnown>();
    const bool InTime = FCalls->Run([State, Known, Ctl = FEntry.Ctl, Name = FEntry.Name] {
        TVolumeLaw Law = TVolumeLaw::Linear;
        if (!Ctl.empty() && OpenSimpleMixer(Ctl, State->Mixer) >= 0) {
            Law = UnscaledLawOf(State->Mixer, Ctl);
            WatchRemovals(*State);
        }
        State->Layout = BuildLayout(State->Mixer, Law, Name);
        for (const auto& [Id, Control] : State->Layout.Controls) ReadRaw(Control, (*Known)[Id]);
    });
    if (!InTime) {
        // The load call still owns the state it fills: start from none.
        GiveUp();
        State = std::make_shared<TState>();
        State->Layout = BuildLayout(nullptr, TVolumeLaw::Linear, FEntry.Name);
        Known->clear();
    }
    if (!State->Mixer) FRetryAt = Now + RetryDelay;
    FState = std::move(State);
    FKnown = std::move(*Known);
    // Originals a lost mixer kept, now that it answers again and no run
    // holds it.
    if (FSinks.empty() && !FOriginals.empty() && FState->Mixer && !Lost()) GiveBack();
}

void TAlsaMixer::Unload() {
    // Closed on the worker: a plugin may wait on its server there too.
    if (FState->Mixer && !FCalls->Run([State = std::exchange(FState, nullptr)]() mutable { State.reset(); }))
        FCalls = std::make_unique<TBoundedCalls>(CallDeadline);
    FState = std::make_shared<TState>();
    FKnown.clear();
    FMemory.clear();
    FLost = false;
    FLoaded = false;
}

bool TAlsaMixer::ReadAll(TKnown& Known) {
    auto Read = std::make_shared<TKnown>();
    auto Error = std::make_shared<int>(0);
    if (!OnMixer([Read, Error](TState& State) {
            for (const auto& [Id, Control] : State.Layout.Controls)
                if (const int Failed = ReadRaw(Control, (*Read)[Id]); Failed < 0) *Error = Failed;
        }))
        return false;
    if (*Error < 0) {
        Failed(*Error);
        return false;
    }
    Known = std::move(*Read);
    return true;
}

bool TAlsaMixer::ReadOne(const TAlsaControl& Control, TRawValues& Raw, int& Error) {
    auto Read = std::make_shared<TRawValues>();
    auto Result = std::make_shared<int>(0);
    if (!OnMixer([Read, Result, Control](TState&) { *Result = ReadRaw(Control, *Read); })) {
        Error = -ENODEV;
        return false;
    }
    Raw = std::move(*Read);
    Error = *Result;
    return Error >= 0;
}

int TAlsaMixer::WriteOne(const TAlsaControl& Control, const TRawValues& Raw) {
    auto Result = std::make_shared<int>(0);
    if (!OnMixer([Result, Control, Raw](TState&) { *Result = WriteRaw(Control, Raw); })) return -ENODEV;
    return *Result;
}

const TAlsaControl* TAlsaMixer::Find(DWORD ControlID) const {
    const auto Found = FState->Layout.Controls.find(ControlID);
    return Found == FState->Layout.Controls.end() ? nullptr : &Found->second;
}

void TAlsaMixer::WatchRemovals(TState& State) {
    for (snd_mixer_elem_t* Element = snd_mixer_first_elem(State.Mixer); Element;
         Element = snd_mixer_elem_next(Element)) {
        snd_mixer_elem_set_callback_private(Element, &State);
        snd_mixer_elem_set_callback(Element, ElementEvent);
    }
}

// Called from snd_mixer_handle_events (and snd_mixer_close) on the worker. A
// removed element makes the whole mixer lost: no element of the layout is
// used again until the mixer is loaded anew.
int TAlsaMixer::ElementEvent(snd_mixer_elem_t* Element, unsigned int Mask) {
    if (Mask == SND_CTL_EVENT_MASK_REMOVE)
        static_cast<TState*>(snd_mixer_elem_get_callback_private(Element))->Removed = true;
    return 0;
}

MMRESULT TAlsaMixer::Failed(int Error) {
    if (DeviceLost(Error)) FLost = true;
    return Lost() ? MMSYSERR_NODRIVER : MMSYSERR_ERROR;
}

void TAlsaMixer::DispatchEvents() {
    if (!FState->Mixer || Lost()) return;
    auto Error = std::make_shared<int>(0);
    if (!OnMixer([Error](TState& State) { *Error = snd_mixer_handle_events(State.Mixer); })) return;
    if (*Error < 0) {
        Failed(*Error);
        return;
    }
    TKnown Now;
    if (Lost() || !ReadAll(Now)) return;
    for (auto& [Id, Raw] : Now) {
        if (Raw == FKnown[Id]) continue;
        FKnown[Id] = std::move(Raw);
        for (TMixerChangeSink* Sink : FSinks) Sink->ControlChanged(Id);
    }
}

MMRESULT TAlsaMixer::Open(TMixerChangeSink& Sink) {
    TLock Lock(FLock);
    // The first handle loads the mixer afresh: a handle kept while nobody
    // watched may be one of a sound server that has been restarted since.
    if (FSinks.empty()) Unload();
    Load();
    FSinks.push_back(&Sink);
    if (FSinks.size() == 1 && FState->Mixer && !Lost()) {
        FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        FStopWatch = false;
        FWatch = std::thread([this] { Watch(); });
    }
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::Close(TMixerChangeSink& Sink) {
    TLock Lock(FLock);
    const auto Found = std::find(FSinks.begin(), FSinks.end(), &Sink);
    if (Found == FSinks.end()) return MMSYSERR_INVALHANDLE;
    FSinks.erase(Found);
    if (!FSinks.empty()) return MMSYSERR_NOERROR;
    StopWatch(Lock);
    // The meter has let go of the mixer. A control whose last write went
    // through holds what the meter left it with: its original is no longer
    // the meter's to restore. One whose last write did not is given back
    // now, by a mixer loaded afresh if this one is lost (unless something
    // stalled just now: it would not answer yet), or stays in the journal.
    for (auto Next = FOriginals.begin(); Next != FOriginals.end();) {
        const DWORD Id = (Next++)->first;
        if (!FUnsure.contains(Id)) Forget(Id);
    }
    KeepJournal();
    if (!FOriginals.empty()) {
        if (Lost() || !FState->Mixer) {
            if (!TBoundedCalls::StalledLately()) {
                Unload();
                Load();
            }
        } else {
            GiveBack();
        }
    }
    FWriteLock.Release();
    return MMSYSERR_NOERROR;
}

void TAlsaMixer::StopWatch(TLock& Lock) {
    if (!FWatch.joinable()) return;
    FStopWatch = true;
    const std::uint64_t One = 1;
    if (write(FWakeFd, &One, sizeof One) < 0) {
        // The eventfd cannot be full here; the watch also wakes by its timeout.
    }
    std::thread Watch = std::move(FWatch);
    Lock.unlock();
    Watch.join();
    Lock.lock();
    close(FWakeFd);
    FWakeFd = -1;
}

// Sleeps on the control device's descriptors and the wake descriptor; the
// lock is held only to look at the events.
void TAlsaMixer::Watch() {
    constexpr int PollTimeoutMs = 500;
    TLock Lock(FLock);
    while (!FStopWatch && FState->Mixer && !Lost()) {
        auto Descriptors = std::make_shared<std::vector<pollfd>>();
        if (!OnMixer([Descriptors](TState& State) {
                const int Count = snd_mixer_poll_descriptors_count(State.Mixer);
                Descriptors->assign(std::max(Count, 0), pollfd{});
                if (Count > 0) snd_mixer_poll_descriptors(State.Mixer, Descriptors->data(), Count);
            }))
            break;
        std::vector<pollfd> Polled = *Descriptors;
        const std::size_t Count = Polled.size();
        Polled.push_back({FWakeFd, POLLIN, 0});
        Lock.unlock();
        const int Ready = poll(Polled.data(), Polled.size(), PollTimeoutMs);
        Lock.lock();
        if (FStopWatch || !FState->Mixer || Lost()) break;
        if (Ready <= 0 || Count == 0) continue;
        Polled.pop_back();
        auto Events = std::make_shared<unsigned short>(0);
        if (!OnMixer([Polled, Events](TState& State) mutable {
                snd_mixer_poll_descriptors_revents(State.Mixer, Polled.data(), Polled.size(), Events.get());
            }))
            break;
        if (*Events & (POLLERR | POLLHUP | POLLNVAL))
            FLost = true;
        else if (*Events & POLLIN)
            DispatchEvents();
    }
}

MMRESULT TAlsaMixer::GetDestination(DWORD Destination, TMixerLineInfo& Line) {
    TLock Lock(FLock);
    Load();
    if (Destination >= DestinationCount) return MIXERR_INVALLINE;
    Line = FState->Layout.Destinations[Destination];
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetSource(DWORD Destination, DWORD Source, TMixerLineInfo& Line) {
    TLock Lock(FLock);
    Load();
    if (Destination >= DestinationCount || Source >= FState->Layout.Sources[Destination].size())
        return MIXERR_INVALLINE;
    Line = FState->Layout.Sources[Destination][Source];
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetLineControls(DWORD LineID, std::vector<TMixerControlInfo>& Controls) {
    TLock Lock(FLock);
    Load();
    const auto Found = FState->Layout.LineControls.find(LineID);
    if (Found == FState->Layout.LineControls.end()) return MIXERR_INVALLINE;
    Controls.clear();
    for (DWORD Id : Found->second) Controls.push_back(FState->Layout.Controls.at(Id).Info);
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetControl(DWORD ControlID, TMixerControlInfo& Control) {
    TLock Lock(FLock);
    Load();
    const TAlsaControl* Found = Find(ControlID);
    if (!Found) return MIXERR_INVALCONTROL;
    Control = Found->Info;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetControlItems(DWORD ControlID, std::vector<TMixerListItem>& Items) {
    TLock Lock(FLock);
    Load();
    const TAlsaControl* Found = Find(ControlID);
    if (!Found || Found->Items.empty()) return MIXERR_INVALCONTROL;
    Items = Found->Items;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetControlValues(DWORD ControlID, std::vector<DWORD>& Values) {
    TLock Lock(FLock);
    Load();
    const TAlsaControl* Found = Find(ControlID);
    if (!Found) return MIXERR_INVALCONTROL;
    DispatchEvents();
    if (Lost()) return MMSYSERR_NODRIVER;
    TRawValues Raw;
    if (int Error = 0; !ReadOne(*Found, Raw, Error)) return Failed(Error);
    Values = ToLevels(*Found, Raw, FMemory[ControlID]);
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::SetControlValues(DWORD ControlID, const std::vector<DWORD>& Values) {
    TLock Lock(FLock);
    Load();
    const TAlsaControl* Found = Find(ControlID);
    if (!Found) return MIXERR_INVALCONTROL;
    if (FSealed) return MMSYSERR_NOTENABLED;
    if (!FWriteLock.Hold()) return MMSYSERR_ALLOCATED;
    // Until this write has gone through and read back.
    FUnsure.insert(ControlID);
    DispatchEvents();
    if (Lost()) return MMSYSERR_NODRIVER;
    TRawValues Current;
    if (int Error = 0; !ReadOne(*Found, Current, Error)) return Failed(Error);
    TRawValues Wanted = Current;
    if (!ToRaw(*Found, Values, FMemory[ControlID], Wanted)) return MIXERR_INVALVALUE;
    // The original is in the journal before the control changes.
    if (FOriginals.try_emplace(ControlID, TJournalEntry{Found->Info.Name, Current}).second) KeepJournal();
    // A write past the deadline may still reach the control.
    FWritten[ControlID].insert(Wanted);
    if (const int Error = WriteOne(*Found, Wanted); Error < 0) return Failed(Error);
    // What this write changed is no news to anybody: take it as known. The
    // original is given back once it reads back.
    if (!ReadAll(FKnown)) return MMSYSERR_NOERROR;
    FUnsure.erase(ControlID);
    if (FKnown[ControlID] == FOriginals[ControlID].Raw) {
        Forget(ControlID);
        KeepJournal();
    }
    return MMSYSERR_NOERROR;
}

void TAlsaMixer::Forget(DWORD ControlID) {
    FOriginals.erase(ControlID);
    FWritten.erase(ControlID);
    FUnsure.erase(ControlID);
}

void TAlsaMixer::GiveBack() {
    for (auto Next = FOriginals.begin(); Next != FOriginals.end();) {
        const auto [Id, Original] = *Next++;
        const TAlsaControl* Found = ControlOf(Id, Original);
        if (!Found) {
            Forget(Id);
            continue;
        }
        TRawValues Now;
        int Error = 0;
        if (!ReadOne(*Found, Now, Error)) break;
        if (Now != Original.Raw && FWritten[Id].contains(Now)) {
            if (WriteOne(*Found, Original.Raw) < 0 || !ReadOne(*Found, Now, Error)) break;
            if (Now != Original.Raw) continue;
        }
        Forget(Id);
    }
    KeepJournal();
    // The give-back is no outside change.
    ReadAll(FKnown);
}

void TAlsaMixer::RestoreChanged(std::chrono::milliseconds Bound) {
    TLock Lock(FLock, Bound);
    if (!Lock.owns_lock() || !FState->Mixer || Lost()) return;
    for (const auto& [Id, Original] : FOriginals)
        if (const TAlsaControl* Found = ControlOf(Id, Original)) WriteOne(*Found, Original.Raw);
    // The restore is no outside change: its events must not reach the
    // sinks, whose defence would write the meter's values again.
    if (ReadAll(FKnown))
        for (auto Next = FOriginals.begin(); Next != FOriginals.end();) {
            const auto [Id, Original] = *Next++;
            if (!ControlOf(Id, Original) || FKnown[Id] == Original.Raw) Forget(Id);
        }
    KeepJournal();
}

const TAlsaControl* TAlsaMixer::ControlOf(DWORD ControlID, const TJournalEntry& Original) const {
    const TAlsaControl* Found = Find(ControlID);
    return Found && Found->Info.Name == Original.Name ? Found : nullptr;
}

void TAlsaMixer::KeepJournal() {
    if (FJournal) FJournal->Keep(FEntry.Ctl, FOriginals);
}

std::string TAlsaMixer::RestoreOriginals(const std::string& Ctl, const TJournalEntries& Entries) {
    auto Problem = std::make_shared<std::string>();
    TBoundedCalls Calls(CallDeadline);
    if (!Calls.Run([Ctl, Entries, Problem] {
            snd_mixer_t* Mixer = nullptr;
            if (const int Error = OpenSimpleMixer(Ctl, Mixer); Error < 0) {
                *Problem = "the mixer \"" + Ctl + "\" cannot be opened (" + snd_strerror(Error) + ")";
                return;
            }
            const TAlsaLayout Layout = BuildLayout(Mixer, UnscaledLawOf(Mixer, Ctl), Ctl);
            for (const auto& [Id, Entry] : Entries) {
                const auto Found = Layout.Controls.find(Id);
                if (Found == Layout.Controls.end() || Found->second.Info.Name != Entry.Name) continue;
                TRawValues Now;
                if (WriteRaw(Found->second, Entry.Raw) < 0 || ReadRaw(Found->second, Now) < 0 ||
                    Now != Entry.Raw)
                    *Problem = "\"" + Entry.Name + "\" of the mixer \"" + Ctl + "\" does not take its level";
            }
            snd_mixer_close(Mixer);
        }))
        return "the mixer \"" + Ctl + "\" does not answer";
    return *Problem;
}

}  // namespace platform::alsa
