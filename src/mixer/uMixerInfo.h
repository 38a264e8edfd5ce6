// One-line descriptions of mixer lines and controls, for log lines and the
// mixer dump file.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "uMMSystem.h"

// A name field of a mixer record, up to its first NUL.
template <std::size_t N>
std::string MixerName(const char (&Field)[N]) {
    return std::string(Field, strnlen(Field, N));
}

// The whole name of mixer MixerId; the record's cut name when it cannot be had.
std::string MixerDeviceName(platform::UINT MixerId, const platform::MIXERCAPSA& Caps);

// "\"Name\": [Target] <Component> Ch= n Ctrls= n"
std::string LineInfoText(const platform::MIXERLINEA& Line);

// "\"Name\" <Type> | flags | Multi= n ID= n"
std::string ControlInfoText(const platform::MIXERCONTROLA& Control);
