/*
 * Writes the sound cards' mixer description to standard output when the path is empty, otherwise
 * to that file, and turns the outcome into an exit code.
 */
#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uSoundCards.h"
#include "uWholeFile.h"

int RunMixers(const std::string& Path) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    const std::string Description = Cards.MixerDescription();
    if (Path.empty()) {
        TCheckedOutput& Out = TCheckedOutput::StandardOutput();
        Out.Stream() << Description;
        // Success is reported only once the flush has succeeded.
        return Out.Flush() ? ExitDone : Out.ReportFailure();
    }
    std::string Error;
    if (!WriteFileAtomically(Path, Description, Error)) {
        ReportError(Error);
        return ExitFileError;
    }
    return ExitDone;
}
