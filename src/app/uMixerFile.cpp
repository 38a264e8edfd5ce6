/*
 * Forwards the path and the reporter unchanged to SaveMixerToFile, returning its result.
 */
#include "uMixerFile.h"

#include "uMixerLog.h"

bool SaveMixerDescription(const std::string& Path,
                          const std::function<void(const std::string& Text, bool Ok)>& Say) {
    return SaveMixerToFile(Path, Say);
}
