// The window's caption and the text of its About box: the program and its
// version, the licence, and where the program keeps its files.
#pragma once

#include <string>

struct TProgramPlaces {
    std::string Settings;          // the settings file
    std::string MixerDescription;  // the mixer description file
    std::string Calibrations;      // the file of kept calibrations
};

std::string AboutText(const TProgramPlaces& Places);

// "Tarvik free 2 — 0.1.0": the caption the program is known by, with its version.
std::string WindowCaption();
