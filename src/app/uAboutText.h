// The text of the window's About box: the program and its version, the
// licence, and where the program keeps its files.
#pragma once

#include <string>

struct TProgramPlaces {
    std::string Settings;          // the settings file
    std::string MixerDescription;  // the mixer description file
    std::string Calibrations;      // the folder of kept calibrations
};

std::string AboutText(const TProgramPlaces& Places);
