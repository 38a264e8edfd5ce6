// One mixer of the ALSA backend: a card's simple mixer elements laid out as
// the meter's lines and controls (uAlsaMixerLayout.h), the values mapped
// (uAlsaControlValues.h), and a thread that watches the control device while
// handles are open and reports every change made outside this process.
//
// Threads: the calls come from the GUI thread; the watch thread and the
// signal restorer take the same lock. Every alsa-lib call on the control
// device runs on the mixer's worker (uAlsaBoundedCalls.h) with a deadline: a
// plugin that stops answering makes the mixer lost, as an unplugged card,
// instead of stalling its caller. Change sinks are called with the lock held
// (the mixer contract allows that), never from the worker, so a sink never
// hears of the mixer after its Close returned.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "uAlsaBoundedCalls.h"
#include "uAlsaControlValues.h"
#include "uAlsaDeviceTable.h"
#include "uAlsaMixerJournal.h"
#include "uAlsaMixerLayout.h"
#include "uAlsaMixerLock.h"
#include "uMixerDriver.h"

namespace platform::alsa {

class TAlsaMixer {
  public:
    // Journal (may be null) keeps the originals of the controls this mixer
    // changes until they are given back; the mixer's lock (uAlsaMixerLock.h)
    // is in LockFolder. A write while another process holds the lock is
    // refused with MMSYSERR_ALLOCATED.
    TAlsaMixer(TMixerEntry Entry, TMixerJournal* Journal, const std::filesystem::path& LockFolder);
    ~TAlsaMixer();
    TAlsaMixer(const TAlsaMixer&) = delete;
    TAlsaMixer& operator=(const TAlsaMixer&) = delete;

    const std::string& Name() const { return FEntry.Name; }

    MMRESULT Open(TMixerChangeSink& Sink);
    MMRESULT Close(TMixerChangeSink& Sink);
    MMRESULT GetDestination(DWORD Destination, TMixerLineInfo& Line);
    MMRESULT GetSource(DWORD Destination, DWORD Source, TMixerLineInfo& Line);
    MMRESULT GetLineControls(DWORD LineID, std::vector<TMixerControlInfo>& Controls);
    MMRESULT GetControl(DWORD ControlID, TMixerControlInfo& Control);
    MMRESULT GetControlValues(DWORD ControlID, std::vector<DWORD>& Values);
    MMRESULT SetControlValues(DWORD ControlID, const std::vector<DWORD>& Values);
    MMRESULT GetControlItems(DWORD ControlID, std::vector<TMixerListItem>& Items);

    // For the end of the program by a signal, from any thread: Seal refuses
    // every later write (a defence of a control, the volume step of a chain
    // still running), so that nothing the meter does after the restore
    // reaches the card; RestoreChanged then writes back what every control
    // had before this process first changed it, unless it has been given
    // back since, waiting at most Bound for the lock. An original that does
    // not read back stays in the journal.
    void Seal() { FSealed = true; }
    void RestoreChanged(std::chrono::milliseconds Bound);

    // Writes back the originals a journal kept for the control device Ctl,
    // each to the control of that identifier if it still has that name (a
    // control gone or renamed has nothing to restore); bounded as every call
    // on a control device. Returns "" when every original reads back, else
    // why not (the mixer cannot be opened, does not answer, or a control
    // does not take its value).
    static std::string RestoreOriginals(const std::string& Ctl, const TJournalEntries& Entries);

  private:
    using TLock = std::unique_lock<std::timed_mutex>;

    // What alsa-lib holds of one loaded mixer. Shared with the calls on the
    // worker, so a call given up on keeps it alive; the layout is written by
    // the load call only and read from then on.
    struct TState {
        TState() = default;
        TState(const TState&) = delete;
        TState& operator=(const TState&) = delete;
        ~TState();
        snd_mixer_t* Mixer = nullptr;
        TAlsaLayout Layout;
        std::atomic<bool> Removed{false};  // an element was removed: the card is gone
    };
    using TKnown = std::map<DWORD, TRawValues>;

    // The calls below run with FLock held.
    void Load();
    void Unload();
    // Runs Call on the worker with the loaded state; false when nothing is
    // loaded or the call went past its deadline (the mixer is then lost and
    // the worker replaced). Call must own whatever it writes to.
    bool OnMixer(std::function<void(TState&)> Call);
    void GiveUp();
    bool Lost() const { return FLost || FState->Removed; }
    const TAlsaControl* Find(DWORD ControlID) const;
    // Takes the pending events of the control device and reports each
    // control whose state they changed.
    void DispatchEvents();
    // The state of every control now; false (the mixer failed) when it
    // could not be read.
    bool ReadAll(TKnown& Known);
    bool ReadOne(const TAlsaControl& Control, TRawValues& Raw, int& Error);
    int WriteOne(const TAlsaControl& Control, const TRawValues& Raw);
    MMRESULT Failed(int Error);
    // Has the journal keep what FOriginals holds now.
    void KeepJournal();
    // Gives back each original still kept whose control holds a value this
    // process wrote to it, and forgets it once it reads back; forgets
    // those whose control holds the original, or a value somebody else set
    // since, or is gone. What the mixer cannot read or write stays kept.
    void GiveBack();
    void Forget(DWORD ControlID);
    // The control an original was kept for: the one of its identifier, if it
    // still has its name.
    const TAlsaControl* ControlOf(DWORD ControlID, const TJournalEntry& Original) const;
    // Has every element report its removal (ElementEvent): the layout holds
    // the elements, which alsa-lib frees once they are removed.
    static void WatchRemovals(TState& State);
    static int ElementEvent(snd_mixer_elem_t* Element, unsigned int Mask);

    void Watch();
    void StopWatch(TLock& Lock);

    const TMixerEntry FEntry;
    TMixerJournal* const FJournal;
    TMixerLock FWriteLock;  // held from the first write until the last handle closes
    std::timed_mutex FLock;
    std::unique_ptr<TBoundedCalls> FCalls;
    bool FLoaded = false;
    std::chrono::steady_clock::time_point FRetryAt;
    std::shared_ptr<TState> FState;
    bool FLost = false;
    std::atomic<bool> FSealed{false};
    TKnown FKnown;                          // the state each control was last seen in
    std::map<DWORD, TLevelMemory> FMemory;  // per volume control
    // Before this process changed the control, until given back: kept
    // through a lost mixer and its reloads, so a stall never loses them.
    TJournalEntries FOriginals;
    // What this process wrote (or tried to) to each control since its
    // original was kept: a value among them is still the meter's.
    std::map<DWORD, std::set<TRawValues>> FWritten;
    // The controls whose last write this process wanted has not gone
    // through and read back (it failed, went past the deadline, or found
    // the mixer lost).
    std::set<DWORD> FUnsure;
    std::vector<TMixerChangeSink*> FSinks;

    int FWakeFd = -1;
    bool FStopWatch = false;
    std::thread FWatch;
};

}  // namespace platform::alsa
