// The contract between the wave service (uWaveService.cpp, the front end of
// the waveOut* / waveIn* calls) and its backends (the simulated sound card,
// ALSA). A backend implements TWaveDriver and TWaveStream and registers the
// driver in WaveDrivers().
//
// What the front end has already done when it calls a backend:
// - the device number is mapped to the driver and its local device number,
//   which is below the driver's GetNumDevs() of that moment;
// - handles are the front end's: it allocates them, checks every handle a
//   component passes, and a backend only ever sees its own TWaveStream;
// - Caps, Format and header pointers are non-null and their Size arguments
//   are at least the record's size;
// - the format is PCM with 1 or 2 channels of 8 or 16 bits, nBlockAlign and
//   nAvgBytesPerSec consistent, nSamplesPerSec not 0 (else WAVERR_BADFORMAT);
// - Flags hold only CALLBACK_WINDOW (with a live target) or no callback, plus
//   WAVE_FORMAT_QUERY, WAVE_ALLOWSYNC, WAVE_FORMAT_DIRECT (else
//   MMSYSERR_INVALFLAG / MMSYSERR_INVALPARAM); WAVE_FORMAT_QUERY is done by
//   the front end as an Open followed by a Close, without notifications;
// - header state: Prepare is not called for a prepared header and Unprepare
//   only for a prepared one that is not queued (the front end answers
//   WAVERR_STILLPLAYING); Queue only gets prepared headers not in a queue
//   (else WAVERR_UNPREPARED / WAVERR_STILLPLAYING), with dwBufferLength a
//   whole number of frames and not 0 (else MMSYSERR_INVALPARAM); the front
//   end sets WHDR_PREPARED and WHDR_INQUEUE, clears WHDR_DONE;
// - Close is called only when no buffer of the stream is queued (the front
//   end answers WAVERR_STILLPLAYING);
// - MM_WOM_OPEN / MM_WIM_OPEN are posted by the front end after Open
//   succeeded, MM_WOM_CLOSE / MM_WIM_CLOSE after Close succeeded.
//
// What a backend must do:
// - check whether its device accepts the format, the sampling rate and the
//   flags (WAVERR_BADFORMAT, WAVERR_SYNC for a synchronous output device
//   opened without WAVE_ALLOWSYNC), and report what it refuses as a code;
// - play the output headers in queue order, honouring WHDR_BEGINLOOP /
//   WHDR_ENDLOOP and dwLoops (uWaveQueues.h does this), starting at the first
//   Queue; record into the input headers in queue order from Start on;
// - hand every buffer back exactly once through TWaveBufferSink::BufferDone,
//   in queue order: output headers when played (those of a loop when the loop
//   ends), input headers when full; Reset returns every queued header
//   (input ones with what they hold) before it returns, and stops the stream;
//   an input stream stays stopped until the next Start;
// - count the input position in frames (GetPosition): 0 at Open; while
//   started, every frame the device takes in counts, also those it drops
//   because no buffer is queued (so a caller sees lost data); Reset counts
//   the unfilled rest of every header it returns as passed and keeps the
//   count (a caller that adds up the frames it queued stays in step with it
//   across restarts); nothing counts while stopped;
// - after Close returned 0, never call the sink again.
//
// Threads: every TWaveDriver and TWaveStream function is called on the GUI
// thread. A backend's own threads touch only its state and call BufferDone
// and DeviceNotice. Both may be called from any thread, also from inside
// Reset or Queue; the front end never holds a lock of its own while it calls
// a backend, so a backend may call them while holding its stream lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "uDriverRegistry.h"
#include "uMMSystem.h"

namespace platform {

enum class TWaveDirection { Output, Input };

// What a backend tells of one device; the front end fills WAVEOUTCAPSA /
// WAVEINCAPSA from it (the name cut to 31 characters).
struct TWaveDeviceCaps {
    std::string Name;
    DWORD Formats = 0;  // the 4-bits-per-rate mask of dwFormats
    WORD Channels = 2;
    DWORD Support = 0;  // WAVECAPS_*; output devices only
    WORD Mid = 0;
    WORD Pid = 0;
    DWORD DriverVersion = 0;
};

// The way back to the component; one per open handle, owned by the front end.
class TWaveBufferSink {
  public:
    // Hands Header back: clears WHDR_INQUEUE, sets WHDR_DONE, stores
    // BytesRecorded (input; 0 for output) and posts MM_WOM_DONE / MM_WIM_DATA
    // (WParam = handle, LParam = Header) to the target. Any thread.
    virtual void BufferDone(WAVEHDR* Header, DWORD BytesRecorded) = 0;

    // A report of the backend on the running device (an underrun it
    // recovered, the device lost) for the component's log; Ok false marks an
    // error. The front end keeps the text in the handle and posts
    // MM_WOM_NOTICE / MM_WIM_NOTICE, so the component logs it on the GUI
    // thread. Any thread.
    virtual void DeviceNotice(const std::string& Text, bool Ok) {
        (void)Text;
        (void)Ok;
    }

    // The device is gone (unplugged, its sound server ended, or it keeps
    // failing): a notice, an error, that also marks the device lost for the
    // component. Any thread.
    virtual void DeviceLost(const std::string& Text) { DeviceNotice(Text, false); }

  protected:
    ~TWaveBufferSink() = default;
};

// One open device. The front end destroys it after Close returned 0, or when
// it dropped a handle (a test unregistering a driver with a stream open does
// not do that; the stream then lives until closed).
class TWaveStream {
  public:
    virtual ~TWaveStream() = default;
    virtual MMRESULT Prepare(WAVEHDR* Header) = 0;
    virtual MMRESULT Unprepare(WAVEHDR* Header) = 0;
    // waveOutWrite / waveInAddBuffer.
    virtual MMRESULT Queue(WAVEHDR* Header) = 0;
    // waveInStart; output streams are never started.
    virtual MMRESULT Start() = 0;
    virtual MMRESULT Reset() = 0;
    // Input frames since Start (modulo 2^32).
    virtual MMRESULT GetPosition(DWORD& Samples) = 0;
    // Input streams: the frames after a Start before what they record holds
    // what the card plays, the playback's latency included; a backend that
    // cannot tell answers MMSYSERR_NOTSUPPORTED.
    virtual MMRESULT GetLead(DWORD& Frames) {
        (void)Frames;
        return MMSYSERR_NOTSUPPORTED;
    }
    // Input streams: whether what they record from the lead on is the steady
    // state of the loop the card plays (a simulated circuit); a real card's
    // circuit and converters answer an output's start with a transient.
    virtual bool SteadyFromLead() const { return false; }
    virtual MMRESULT Close() = 0;
};

class TWaveDriver {
  public:
    virtual ~TWaveDriver() = default;
    virtual UINT GetNumDevs(TWaveDirection Direction) = 0;
    virtual MMRESULT GetDevCaps(TWaveDirection Direction, UINT Device, TWaveDeviceCaps& Caps) = 0;
    // Opens Device with Format; on success Stream holds the new stream, which
    // hands its buffers back through Sink (valid until Close returned 0).
    virtual MMRESULT Open(TWaveDirection Direction, UINT Device, const WAVEFORMATEX& Format, DWORD Flags,
                          TWaveBufferSink& Sink, std::unique_ptr<TWaveStream>& Stream) = 0;
    // The text of a result code the backend defines for errors of its own
    // (an ALSA error, say); false for a code it does not define. The texts of
    // the MMSYSERR_* / WAVERR_* codes are the front end's; for any other code
    // waveOutGetErrorTextA / waveInGetErrorTextA ask the registered backends
    // in numbering order and take the first text, so a backend keeps its
    // codes in a range of its own, above every multimedia code (ALSA's begin
    // at 0x01000000).
    virtual bool GetResultText(MMRESULT Code, std::string& Text) {
        (void)Code;
        (void)Text;
        return false;
    }
};

// The registered wave backends.
TDriverRegistry<TWaveDriver>& WaveDrivers();

// A global device number resolved to its backend and the backend's own
// number; Driver is empty when the number is out of range. The mixer service
// uses it to find the mixer that serves a wave device.
struct TWaveDeviceRef {
    std::shared_ptr<TWaveDriver> Driver;
    UINT Device = 0;
};
TWaveDeviceRef ResolveWaveDevice(TWaveDirection Direction, UINT DeviceId);

}  // namespace platform
