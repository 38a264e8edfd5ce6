// The PCM devices of alsa-lib as wave devices: found from the device name
// hints, probed for the wave format mask, and linked to the control device
// (mixer) that serves each of them.
#pragma once

#include <string>
#include <vector>

#include "uAlsaBoundedCalls.h"
#include "uMMSystem.h"
#include "uWaveDriver.h"

namespace platform::alsa {

struct TPcmDevice {
    std::string Pcm;   // the name to open, e.g. "default", "hw:CARD=PCH,DEV=0"
    std::string Name;  // shown (ShownName)
    std::string Ctl;   // the control device serving it; empty when none
    TWaveDirection Direction = TWaveDirection::Output;
    DWORD Formats = 0;  // the wave format mask (11025/22050/44100 Hz x mono/stereo x 8/16 bits)
    WORD Channels = 0;
};

// The wave format mask of one PCM in one direction from what its hardware
// parameters admit; 0 when it cannot be opened, or not within the deadline
// of Calls (the probe runs on them). Channels gets 2 when a stereo format is
// admitted, else 1.
DWORD ProbeFormats(const std::string& Pcm, TWaveDirection Direction, TBoundedCalls& Calls, WORD& Channels);

// Every hinted PCM that opens in its direction with at least one format of
// the mask: outputs first, then inputs, each in hint order. "null" (the
// discard device) is left out, and so is a PCM that does not answer within
// PcmDeadline (a stalled sound server).
std::vector<TPcmDevice> ListPcmDevices();

// The control device for a PCM name: the card's for a card device
// ("hw:CARD=X" for any "...CARD=X..."), else a ctl definition of the same
// name (with its arguments, then without), else none.
std::string CtlOfPcm(const std::string& Pcm);

// The shown name from a hint description: its first line, or Pcm when that
// is empty, without trailing blanks. Whole: the capability records cut it to
// their 31 bytes, and waveOutGetDevName / waveInGetDevName give it whole.
std::string ShownName(const std::string& Description, const std::string& Pcm);

}  // namespace platform::alsa
