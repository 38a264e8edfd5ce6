// The mixer description file (tarvik.txt) as the window writes it at its
// start: every mixer of the machine's cards as they are set up.
#pragma once

#include <functional>
#include <string>

// Writes the description whole to Path; a file that cannot be written is
// said through Say (Ok false, with the system's reason). Whether it was
// written.
bool SaveMixerDescription(const std::string& Path,
                          const std::function<void(const std::string& Text, bool Ok)>& Say);
