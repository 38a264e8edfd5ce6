// Where the program keeps its files, as Linux programs do:
// - the settings file (tarvik.ini) in the user's configuration folder,
//   $XDG_CONFIG_HOME/tarvik, else ~/.config/tarvik: it holds the user's
//   choices, which is what that folder is for;
// - the mixer description (tarvik.txt) and the kept calibrations
//   (tarvik-calibrations.ini) in the user's data folder, $XDG_DATA_HOME/tarvik,
//   else ~/.local/share/tarvik: both are what the program wrote about the
//   user's sound cards, not choices, and a user who resets the settings keeps
//   them.
// A file that already lies beside the executable is a portable copy and is
// read and written there; none is ever created there. In a build tree (a
// folder above the executable holds CMakeCache.txt) such a file was left by
// an older version, which kept its files beside the program: the first
// start moves it to the folder named above, once, and says so on stderr.
#pragma once

#include <string>

// ProgramFilePath("/usr/bin/tarvik", ".ini") is
// "~/.config/tarvik/tarvik.ini"; with ".txt" "~/.local/share/tarvik/tarvik.txt"
// ("/opt/tarvik/tarvik.ini" when that file exists: a portable copy). The
// folder is created.
std::string ProgramFilePath(const std::string& ExecutablePath, const std::string& Extension);
// The same for the running program.
std::string ProgramFilePath(const std::string& Extension);

// "$XDG_DATA_HOME/tarvik/tarvik-calibrations.ini" (~/.local/share when the
// variable is unset or relative), or the portable copy beside the
// executable. The same for every program of the project. The folder is not
// created: only a write needs it.
std::string CalibrationFilePath(const std::string& ExecutablePath);
// The same for the running program.
std::string CalibrationFilePath();
