// The waveform-audio and mixer services of the platform layer.
//
// The calls, records and codes mirror the multimedia services the device
// components were designed on, so each component's algorithm reads as
// written. Notifications go to a notification target (uMessageLoop.h); every
// call is made on the GUI thread and returns an MMRESULT, 0 for success.
// Device numbers are global across backends: real sound cards first, the
// simulated sound card last (uWaveDriver.h, uMixerDriver.h say how backends
// plug in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "uMessageLoop.h"

namespace platform {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using MMRESULT = std::uint32_t;
using HWAVEOUT = std::uint32_t;  // 0 is no device
using HWAVEIN = std::uint32_t;
using HMIXER = std::uint32_t;

// Result codes.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

// Notifications.
constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x3D1;
// A backend's report on a running device is waiting in the handle named by
// WParam (waveOutGetNotices / waveInGetNotices take it); LParam is 0. These
// two are this platform layer's own, in the private range from 0x8000, clear
// of every code of the multimedia services.
constexpr UINT MM_WOM_NOTICE = 0x8001;
constexpr UINT MM_WIM_NOTICE = 0x8002;

// Open flags and capability bits.
constexpr DWORD CALLBACK_WINDOW = 0x10000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x1;
constexpr DWORD WAVE_ALLOWSYNC = 0x2;
constexpr DWORD WAVE_FORMAT_DIRECT = 0x8;
constexpr DWORD WAVECAPS_PITCH = 0x1;
constexpr DWORD WAVECAPS_PLAYBACKRATE = 0x2;
constexpr DWORD WAVECAPS_VOLUME = 0x4;
constexpr DWORD WAVECAPS_LRVOLUME = 0x8;
constexpr DWORD WAVECAPS_SYNC = 0x10;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x20;
constexpr WORD WAVE_FORMAT_PCM = 1;

// Buffer header flags.
constexpr DWORD WHDR_DONE = 0x1;
constexpr DWORD WHDR_PREPARED = 0x2;
constexpr DWORD WHDR_BEGINLOOP = 0x4;
constexpr DWORD WHDR_ENDLOOP = 0x8;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr UINT TIME_SAMPLES = 2;

#pragma pack(push, 1)
// The 18-byte wave format record.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    char szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
static_assert(sizeof(WAVEOUTCAPSA) == 52);

struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    char szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPSA) == 48);

// A buffer header; the LParam of MM_WOM_DONE / MM_WIM_DATA is its address.
struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    std::uintptr_t dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    std::uintptr_t reserved;
};

// 12 bytes, as the components pass it: the union is as wide as its SMPTE form.
struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        std::uint8_t smpte[8];
    } u;
};
static_assert(sizeof(MMTIME) == 12);
constexpr UINT TIME_MS = 1;
constexpr UINT TIME_BYTES = 4;

// A backend's report on a running device (an underrun it recovered, the
// device lost), meant for the component's log; Ok false marks an error.
struct TWaveNotice {
    std::string Text;
    bool Ok;
    bool Lost = false;  // the device is gone: the component stops using it
    bool operator==(const TWaveNotice&) const = default;
};

// The notices of an open handle wait in it (at most WaveNoticeLimit, the
// oldest dropped beyond) until taken; the first one that finds none waiting
// posts MM_WOM_NOTICE / MM_WIM_NOTICE to the handle's target. Taking them
// leaves in Notices all that waited, in the order they came; a closed handle
// gives MMSYSERR_INVALHANDLE and none, so a closed device's notices are
// never seen.
constexpr std::size_t WaveNoticeLimit = 64;

// Wave output. The capability record holds the first 31 bytes of a
// device's name; waveOutGetDevName gives the whole name (likewise
// waveInGetDevName).
UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT DeviceId, WAVEOUTCAPSA* Caps, UINT Size);
MMRESULT waveOutGetDevName(UINT DeviceId, std::string& Name);
MMRESULT waveOutOpen(HWAVEOUT* Handle, UINT DeviceId, const WAVEFORMATEX* Format, HWND Target,
                     std::uintptr_t Instance, DWORD Flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT Handle, WAVEHDR* Header, UINT Size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT Handle, WAVEHDR* Header, UINT Size);
MMRESULT waveOutWrite(HWAVEOUT Handle, WAVEHDR* Header, UINT Size);
MMRESULT waveOutReset(HWAVEOUT Handle);
MMRESULT waveOutClose(HWAVEOUT Handle);
// The text of Code (cut to Size bytes with the final zero): a multimedia
// code's own, else that of the backend defining the code; MMSYSERR_BADERRNUM
// and an empty text for a code nobody defines. Likewise waveInGetErrorTextA.
MMRESULT waveOutGetErrorTextA(MMRESULT Code, char* Text, UINT Size);
MMRESULT waveOutGetNotices(HWAVEOUT Handle, std::vector<TWaveNotice>& Notices);
// Whether Header is in Handle's queue (WHDR_INQUEUE), read under the lock the
// backend's thread hands headers back under, so it may be asked while the
// device runs. A handle that is not open holds no header: Queued false and
// MMSYSERR_INVALHANDLE. Likewise waveInIsHeaderQueued.
MMRESULT waveOutIsHeaderQueued(HWAVEOUT Handle, const WAVEHDR* Header, bool& Queued);

// Wave input.
UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT DeviceId, WAVEINCAPSA* Caps, UINT Size);
MMRESULT waveInGetDevName(UINT DeviceId, std::string& Name);
MMRESULT waveInOpen(HWAVEIN* Handle, UINT DeviceId, const WAVEFORMATEX* Format, HWND Target,
                    std::uintptr_t Instance, DWORD Flags);
MMRESULT waveInPrepareHeader(HWAVEIN Handle, WAVEHDR* Header, UINT Size);
MMRESULT waveInUnprepareHeader(HWAVEIN Handle, WAVEHDR* Header, UINT Size);
MMRESULT waveInAddBuffer(HWAVEIN Handle, WAVEHDR* Header, UINT Size);
MMRESULT waveInStart(HWAVEIN Handle);
MMRESULT waveInReset(HWAVEIN Handle);
MMRESULT waveInGetPosition(HWAVEIN Handle, MMTIME* Time, UINT Size);
// The frames after a start before the capture holds what the card plays (this
// platform layer's own call); MMSYSERR_NOTSUPPORTED when the backend cannot
// tell.
MMRESULT waveInGetLead(HWAVEIN Handle, DWORD* Frames);
// Whether the capture holds the steady state of the played loop from the
// lead on, no transient of the output's start in it (this platform layer's
// own call; false for a real card).
MMRESULT waveInIsSteadyFromLead(HWAVEIN Handle, bool& Steady);
MMRESULT waveInClose(HWAVEIN Handle);
MMRESULT waveInGetErrorTextA(MMRESULT Code, char* Text, UINT Size);
MMRESULT waveInGetNotices(HWAVEIN Handle, std::vector<TWaveNotice>& Notices);
MMRESULT waveInIsHeaderQueued(HWAVEIN Handle, const WAVEHDR* Header, bool& Queued);

// Mixer records.
constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;
constexpr DWORD MIXER_OBJECTF_WAVEOUT = 0x10000000;
constexpr DWORD MIXER_OBJECTF_WAVEIN = 0x20000000;
constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0;
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 1;
constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0;
constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0;
constexpr DWORD MIXER_GETCONTROLDETAILSF_LISTTEXT = 1;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0;

constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x1;
constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x2;
constexpr DWORD MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;

// Line component types.
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0x0;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x4;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 0x7;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;

constexpr DWORD MIXERLINE_TARGETTYPE_UNDEFINED = 0;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEOUT = 1;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEIN = 2;
constexpr DWORD MIXERLINE_TARGETTYPE_MIDIOUT = 3;
constexpr DWORD MIXERLINE_TARGETTYPE_MIDIIN = 4;
constexpr DWORD MIXERLINE_TARGETTYPE_AUX = 5;

struct MIXERCAPSA {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    char szPname[32];
    DWORD fdwSupport;
    DWORD cDestinations;
};
static_assert(sizeof(MIXERCAPSA) == 48);

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    std::uintptr_t dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    char szShortName[16];
    char szName[64];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        DWORD vDriverVersion;
        char szPname[32];
    } Target;
};

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    char szShortName[16];
    char szName[64];
    union {
        struct {
            std::int32_t lMinimum;
            std::int32_t lMaximum;
        } s;
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        } u;
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};
static_assert(sizeof(MIXERCONTROLA) == 148);

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    void* paDetails;
};

struct MIXERCONTROLDETAILS_LISTTEXTA {
    DWORD dwParam1;  // the line identifier of the item's source line
    DWORD dwParam2;
    char szName[64];
};
static_assert(sizeof(MIXERCONTROLDETAILS_LISTTEXTA) == 72);

// Mixer. Line queries take a mixer identifier, or an open handle with
// MIXER_OBJECTF_HMIXER in Flags. After every successful write the mixer posts
// MM_MIXM_CONTROL_CHANGE (WParam = handle, LParam = control identifier) to the
// target of every handle open on it, the writer's own included.
UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT MixerId, MIXERCAPSA* Caps, UINT Size);
// The whole name of a mixer, which the capability record holds only the
// first 31 bytes of.
MMRESULT mixerGetDevName(UINT MixerId, std::string& Name);
MMRESULT mixerGetID(UINT WaveDeviceId, UINT* MixerId, DWORD Flags);
MMRESULT mixerOpen(HMIXER* Handle, UINT MixerId, HWND Target, std::uintptr_t Instance, DWORD Flags);
MMRESULT mixerClose(HMIXER Handle);
MMRESULT mixerGetLineInfoA(std::uintptr_t Mixer, MIXERLINEA* Line, DWORD Flags);
MMRESULT mixerGetLineControlsA(std::uintptr_t Mixer, MIXERLINECONTROLSA* Controls, DWORD Flags);
MMRESULT mixerGetControlDetailsA(std::uintptr_t Mixer, MIXERCONTROLDETAILS* Details, DWORD Flags);
MMRESULT mixerSetControlDetails(std::uintptr_t Mixer, MIXERCONTROLDETAILS* Details, DWORD Flags);
// How long another program that defends a control of the open mixer may take
// to write it back after a change (this platform layer's own call): the
// milliseconds a capture test waits for such an answer.
MMRESULT mixerGetAnswerTime(HMIXER Handle, DWORD* Milliseconds);

}  // namespace platform
