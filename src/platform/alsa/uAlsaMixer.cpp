#include "uAlsaMixer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "uAlsaResult.h"

namespace platform::alsa {

namespace {

// How long a mixer that could not be opened waits before it is tried again.
constexpr std::chrono::seconds RetryDelay{1};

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

TAlsaMixer::TAlsaMixer(TMixerEntry Entry) : FEntry(std::move(Entry)) {}

TAlsaMixer::~TAlsaMixer() {
    TLock Lock(FLock);
    StopWatch(Lock);
    Unload();
}

void TAlsaMixer::Load() {
    const auto Now = std::chrono::steady_clock::now();
    if (FLoaded && !(FSinks.empty() && (FLost || (!FMixer && Now >= FRetryAt)))) return;
    Unload();
    FLoaded = true;
    TVolumeLaw Law = TVolumeLaw::Linear;
    if (!FEntry.Ctl.empty() && OpenSimpleMixer(FEntry.Ctl, FMixer) >= 0) {
        Law = UnscaledLawOf(FMixer, FEntry.Ctl);
        WatchRemovals();
    } else
        FRetryAt = Now + RetryDelay;
    FLayout = BuildLayout(FMixer, Law, FEntry.Name);
    ReadKnown();
}

void TAlsaMixer::Unload() {
    FLayout = {};
    FKnown.clear();
    FMemory.clear();
    FOriginals.clear();
    if (FMixer) snd_mixer_close(FMixer);
    FMixer = nullptr;
    FLost = false;
    FLoaded = false;
}

void TAlsaMixer::ReadKnown() {
    for (const auto& [Id, Control] : FLayout.Controls) ReadRaw(Control, FKnown[Id]);
}

const TAlsaControl* TAlsaMixer::Find(DWORD ControlID) const {
    const auto Found = FLayout.Controls.find(ControlID);
    return Found == FLayout.Controls.end() ? nullptr : &Found->second;
}

void TAlsaMixer::WatchRemovals() {
    for (snd_mixer_elem_t* Element = snd_mixer_first_elem(FMixer); Element;
         Element = snd_mixer_elem_next(Element)) {
        snd_mixer_elem_set_callback_private(Element, this);
        snd_mixer_elem_set_callback(Element, ElementEvent);
    }
}

// Called from snd_mixer_handle_events (and snd_mixer_close), with FLock held
// by the thread that called it. A removed element makes the whole mixer lost:
// no element of the layout is used again until the mixer is loaded anew.
int TAlsaMixer::ElementEvent(snd_mixer_elem_t* Element, unsigned int Mask) {
    if (Mask == SND_CTL_EVENT_MASK_REMOVE)
        static_cast<TAlsaMixer*>(snd_mixer_elem_get_callback_private(Element))->FLost = true;
    return 0;
}

MMRESULT TAlsaMixer::Failed(int Error) {
    if (DeviceLost(Error)) FLost = true;
    return FLost ? MMSYSERR_NODRIVER : MMSYSERR_ERROR;
}

void TAlsaMixer::DispatchEvents() {
    if (!FMixer || FLost) return;
    const int Error = snd_mixer_handle_events(FMixer);
    if (Error < 0) {
        Failed(Error);
        return;
    }
    if (FLost) return;
    for (const auto& [Id, Control] : FLayout.Controls) {
        TRawValues Raw;
        if (ReadRaw(Control, Raw) < 0 || Raw == FKnown[Id]) continue;
        FKnown[Id] = Raw;
        for (TMixerChangeSink* Sink : FSinks) Sink->ControlChanged(Id);
    }
}

MMRESULT TAlsaMixer::Open(TMixerChangeSink& Sink) {
    TLock Lock(FLock);
    Load();
    FSinks.push_back(&Sink);
    if (FSinks.size() == 1 && FMixer && !FLost) {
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
    // The meter has let go of the mixer: what it changed and did not give
    // back is no longer its to restore.
    FOriginals.clear();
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
    std::vector<pollfd> Descriptors;
    TLock Lock(FLock);
    while (!FStopWatch && FMixer && !FLost) {
        const int Count = snd_mixer_poll_descriptors_count(FMixer);
        Descriptors.assign(std::max(Count, 0) + 1, pollfd{});
        if (Count > 0) snd_mixer_poll_descriptors(FMixer, Descriptors.data(), Count);
        Descriptors[Count > 0 ? Count : 0] = {FWakeFd, POLLIN, 0};
        Lock.unlock();
        const int Ready = poll(Descriptors.data(), Descriptors.size(), PollTimeoutMs);
        Lock.lock();
        if (FStopWatch || !FMixer || FLost) break;
        if (Ready <= 0 || Count <= 0) continue;
        unsigned short Events = 0;
        snd_mixer_poll_descriptors_revents(FMixer, Descriptors.data(), Count, &Events);
        if (Events & (POLLERR | POLLHUP | POLLNVAL))
            FLost = true;
        else if (Events & POLLIN)
            DispatchEvents();
    }
}

MMRESULT TAlsaMixer::GetDestination(DWORD Destination, TMixerLineInfo& Line) {
    TLock Lock(FLock);
    Load();
    if (Destination >= DestinationCount) return MIXERR_INVALLINE;
    Line = FLayout.Destinations[Destination];
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetSource(DWORD Destination, DWORD Source, TMixerLineInfo& Line) {
    TLock Lock(FLock);
    Load();
    if (Destination >= DestinationCount || Source >= FLayout.Sources[Destination].size())
        return MIXERR_INVALLINE;
    Line = FLayout.Sources[Destination][Source];
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::GetLineControls(DWORD LineID, std::vector<TMixerControlInfo>& Controls) {
    TLock Lock(FLock);
    Load();
    const auto Found = FLayout.LineControls.find(LineID);
    if (Found == FLayout.LineControls.end()) return MIXERR_INVALLINE;
    Controls.clear();
    for (DWORD Id : Found->second) Controls.push_back(FLayout.Controls.at(Id).Info);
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
    if (FLost) return MMSYSERR_NODRIVER;
    TRawValues Raw;
    if (const int Error = ReadRaw(*Found, Raw); Error < 0) return Failed(Error);
    Values = ToLevels(*Found, Raw, FMemory[ControlID]);
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixer::SetControlValues(DWORD ControlID, const std::vector<DWORD>& Values) {
    TLock Lock(FLock);
    Load();
    const TAlsaControl* Found = Find(ControlID);
    if (!Found) return MIXERR_INVALCONTROL;
    DispatchEvents();
    if (FLost) return MMSYSERR_NODRIVER;
    TRawValues Current;
    if (const int Error = ReadRaw(*Found, Current); Error < 0) return Failed(Error);
    TRawValues Wanted = Current;
    if (!ToRaw(*Found, Values, FMemory[ControlID], Wanted)) return MIXERR_INVALVALUE;
    FOriginals.try_emplace(ControlID, Current);
    if (const int Error = WriteRaw(*Found, Wanted); Error < 0) return Failed(Error);
    // What this write changed is no news to anybody: take it as known.
    ReadKnown();
    if (FKnown[ControlID] == FOriginals[ControlID]) FOriginals.erase(ControlID);
    return MMSYSERR_NOERROR;
}

void TAlsaMixer::RestoreChanged(std::chrono::milliseconds Bound) {
    TLock Lock(FLock, Bound);
    if (!Lock.owns_lock() || !FMixer || FLost) return;
    for (const auto& [Id, Raw] : FOriginals)
        if (const TAlsaControl* Found = Find(Id)) WriteRaw(*Found, Raw);
    FOriginals.clear();
}

}  // namespace platform::alsa
