/*
 * Builds the path from the environment or the user database, without creating the folder or
 * checking that it exists.
 */
#include "uXdgFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::filesystem::path XdgFolder(const char* Variable, const char* Fallback) {
    // An empty value is not absolute, so it too falls through.
    if (const char* Xdg = std::getenv(Variable); Xdg != nullptr && std::filesystem::path(Xdg).is_absolute())
        return Xdg;
    const char* Home = std::getenv("HOME");
    if (Home == nullptr || *Home == '\0') {
        const passwd* User = getpwuid(getuid());
        Home = User != nullptr ? User->pw_dir : "/tmp";
    }
    return std::filesystem::path(Home) / Fallback;
}

}  // namespace platform
