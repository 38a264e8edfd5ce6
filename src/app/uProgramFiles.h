// Where the program keeps its files (the settings file, the mixer
// description): beside the executable, with the executable's extension
// replaced, when that folder is writable; otherwise in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), in a folder named
// after the program, which is created then. The calibration file, which both
// programs share, goes beside the executable under the same rule, otherwise
// into the user's data folder.
#pragma once

#include <string>

// ProgramFilePath("/opt/tarvik/tarvik", ".ini") is "/opt/tarvik/tarvik.ini"
// when /opt/tarvik is writable, else "~/.config/tarvik/tarvik.ini".
std::string ProgramFilePath(const std::string& ExecutablePath, const std::string& Extension);

// The folder of the data a user keeps with the program Name (calibrations):
// "$XDG_DATA_HOME/Name/", else "~/.local/share/Name/". Not created here.
std::string ProgramDataFolder(const std::string& Name);

// "/opt/tarvik/tarvik-calibrations.ini" when /opt/tarvik is writable (where
// the window keeps its settings file), else
// "$XDG_DATA_HOME/tarvik/tarvik-calibrations.ini" (~/.local/share when the
// variable is unset or relative). The same for every program of the project.
// The folder is not created: only a write needs it.
std::string CalibrationFilePath(const std::string& ExecutablePath);
