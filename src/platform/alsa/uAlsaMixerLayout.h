// Which simple mixer elements of a card become which lines and controls of
// the meter's mixer.
//
// Destination 0, speakers: the master playback element ("Master", else the
// first playback volume element) gives the volume and, through its playback
// switch, the mute; the other playback elements are its sources (volume and
// mute each), except those on the output path (headphone, speaker, front,
// surround... volumes), which the meter must never mute.
// Destination 1, recording: the "Capture" element gives the volume and,
// through its capture switch, the mute; the selector (MUX) is either the
// group of exclusive capture switches (a "Capture Source" enumeration as
// alsa-lib presents it) or an enumerated capture element ("Input Source"),
// one item per source; the sources are the selector's items and the other
// capture elements, each with its capture volume and, when it is not part of
// the selector, its capture switch as mute.
#pragma once

#include <alsa/asoundlib.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "uAlsaVolume.h"
#include "uMixerDriver.h"

namespace platform::alsa {

constexpr DWORD SpeakersDestination = 0;
constexpr DWORD RecordingDestination = 1;
constexpr DWORD DestinationCount = 2;

enum class TElementPart {
    PlaybackVolume,
    PlaybackSwitch,
    CaptureVolume,
    CaptureSwitch,
    CaptureEnum,   // an enumerated element: one item per enumeration item
    CaptureGroup,  // exclusive capture switches: one item per element
};

// One control of the meter on ALSA simple elements.
struct TAlsaControl {
    TMixerControlInfo Info;
    TElementPart Part = TElementPart::PlaybackVolume;
    snd_mixer_elem_t* Element = nullptr;   // every part but CaptureGroup
    std::vector<snd_mixer_elem_t*> Group;  // CaptureGroup: the element of each item
    std::vector<TMixerListItem> Items;     // selectors: name and source line of each item
    TVolumeScale Scale;                    // volumes
};

struct TAlsaLayout {
    std::array<TMixerLineInfo, DestinationCount> Destinations;
    std::array<std::vector<TMixerLineInfo>, DestinationCount> Sources;
    std::map<DWORD, std::vector<DWORD>> LineControls;  // line identifier -> control identifiers
    std::map<DWORD, TAlsaControl> Controls;            // control identifier -> control
};

// The layout of a loaded simple mixer. Volumes without a dB scale follow
// UnscaledLaw (cubic for the sound servers' plugins, else linear). Mixer may
// be null: both destinations then exist without controls.
TAlsaLayout BuildLayout(snd_mixer_t* Mixer, TVolumeLaw UnscaledLaw, const std::string& TargetName);

// The component type of a source line from its element name.
DWORD SourceComponentType(const std::string& ElementName);

// The line identifiers: destinations 0xFFFF0000 + d, sources (d << 16) + s.
constexpr DWORD DestinationLineID(DWORD Destination) { return 0xFFFF0000u + Destination; }
constexpr DWORD SourceLineID(DWORD Destination, DWORD Source) { return (Destination << 16) + Source; }

}  // namespace platform::alsa
