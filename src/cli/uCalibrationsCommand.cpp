/*
 * Lists the calibrations kept in a file or removes them all. Both paths build a store on the given
 * path and write through the checked standard output, whose failure replaces the status the
 * command would otherwise return. Listing needs Load first, and a problem with the file stops it
 * before any entry is shown.
 */
#include <ctime>
#include <ostream>

#include "uCalibrationStore.h"
#include "uCalibrationText.h"
#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uCompensationSummary.h"
#include "uStoredCompensation.h"

namespace {

std::string CompensationText(const TStoredCompensation& Stored) {
    // The stored form is restored into a temporary compensation just to get its name, so the
    // listing uses the same wording as other users of CompensationName.
    TFixtureCompensation Compensation;
    std::string Ignored;  // an input impedance that cannot be read is left out of the name
    RestoreCompensation(Stored, Compensation, Ignored);
    return CompensationName(Compensation);
}

void List(const TCalibrationStore& Store, std::ostream& Out) {
    if (Store.Entries().empty() && Store.DamagedEntries().empty()) Out << "  (none)\n";
    // One clock reading serves the whole list, so the entries' ages are measured from the same
    // moment.
    const std::time_t Now = std::time(nullptr);
    for (std::size_t i = 0; i < Store.Entries().size(); ++i) {
        const TCalibration& E = Store.Entries()[i];
        Out << "  " << i + 1 << "  " << CalibrationSetUpText(E.Key) << "\n     "
            << CalibrationStateText(&E, Now)
            << " Tone calibration: " << (E.Tones.Freq.empty() ? "none" : "yes")
            << ". Sweep calibration: " << (E.SweepTones.Freq.empty() ? "none" : "yes")
            << ". Compensation: " << CompensationText(E.Compensation) << ".\n";
    }
    // Damaged entries carry a dash in place of a number and do not count in the numbering above.
    for (const TDamagedEntry& E : Store.DamagedEntries())
        Out << "  -  " << CalibrationSetUpText(E.Key) << "\n     Damaged (" << E.Why << "): not used.\n";
}

}  // namespace

int RunCalibrations(const std::string& Path, bool Clear) {
    TCalibrationStore Store(Path);
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    const auto Done = [&Out] { return Out.Flush() ? ExitDone : Out.ReportFailure(); };
    std::string Error;
    if (Clear) {
        // Clearing goes ahead without Load.
        if (!Store.Clear(Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        if (!Store.KeptPath().empty())
            Out.Stream() << "The file not understood was kept as " << Store.KeptPath() << ".\n";
        Out.Stream() << "Calibrations cleared: " << Path << "\n";
        return Done();
    }
    Store.Load();
    Out.Stream() << "Calibration file: " << Path << "\n";
    // The path is already in the output here, so it is flushed before leaving; if that fails, the
    // output's own status is returned.
    if (!Store.Problem().empty()) {
        ReportError(Store.Problem());
        return Out.Flush() ? ExitFileError : Out.ReportFailure();
    }
    List(Store, Out.Stream());
    return Done();
}
