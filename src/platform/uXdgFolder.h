// The XDG base folders of the user: configuration, data, state.
#pragma once

#include <filesystem>

namespace platform {

// The folder the variable Variable names ("XDG_STATE_HOME"), else Fallback
// under the home folder (".local/state"): $HOME, else the user's entry, else
// /tmp. Relative values of the variable are ignored, as the XDG rules say.
std::filesystem::path XdgFolder(const char* Variable, const char* Fallback);

}  // namespace platform
