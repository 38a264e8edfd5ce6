/*
 * Builds two display strings, a window caption and a multi-line About text that ends in the three
 * paths it is given; both take the version from TarvikVersion, so they cannot disagree about it.
 */
#include "uAboutText.h"

#include "uVersion.h"

std::string AboutText(const TProgramPlaces& Places) {
    return std::string("Tarvik ") + TarvikVersion +
           "\nA sound-card impedance (LCR) meter.\n"
           "\n"
           "Licence: GNU General Public License, version 3 or later (GPL-3.0-or-later). "
           "This program comes with ABSOLUTELY NO WARRANTY; it is free software, and you may "
           "redistribute it under the terms of that licence.\n"
           "\n"
           "Settings: " +
           Places.Settings + "\nMixer description: " + Places.MixerDescription +
           "\nCalibrations: " + Places.Calibrations + "\n";
}

std::string WindowCaption() { return std::string("Tarvik free 2 \u2014 ") + TarvikVersion; }
