// Where the program keeps its files (the settings file, the mixer
// description): beside the executable, with the executable's extension
// replaced, when that folder is writable; otherwise in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), in a folder named
// after the program, which is created then.
#pragma once

#include <string>

// ProgramFilePath("/opt/tarvik/tarvik", ".ini") is "/opt/tarvik/tarvik.ini"
// when /opt/tarvik is writable, else "~/.config/tarvik/tarvik.ini".
std::string ProgramFilePath(const std::string& ExecutablePath, const std::string& Extension);

// The folder of the data a user keeps with the program Name (calibrations):
// "$XDG_DATA_HOME/Name/", else "~/.local/share/Name/". Not created here.
std::string ProgramDataFolder(const std::string& Name);
