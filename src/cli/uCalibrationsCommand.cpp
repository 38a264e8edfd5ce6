#include <ctime>
#include <iostream>

#include "uCalibrationStore.h"
#include "uCalibrationText.h"
#include "uCommands.h"
#include "uCompensationSummary.h"
#include "uEngineeringText.h"
#include "uStoredCompensation.h"

namespace {

// "Virtual bench -> Virtual bench, 44100 Hz, 16 bits, 10 Ω, bench realistic"
std::string SetUpText(const TCalibrationKey& Key) {
    std::string Text = Key.OutputDevice + " -> " + Key.InputDevice + ", " + std::to_string(Key.Sampling) +
                       " Hz, " + std::to_string(Key.Bits) + " bits, " +
                       EngineeringText(Key.RefResistor, 6, "\u03A9");
    if (!Key.Bench.empty()) Text += ", bench " + Key.Bench;
    return Text;
}

std::string CompensationText(const TStoredCompensation& Stored) {
    TFixtureCompensation Compensation;
    std::string Ignored;  // an input impedance that cannot be read is left out of the name
    RestoreCompensation(Stored, Compensation, Ignored);
    return CompensationName(Compensation);
}

}  // namespace

int RunCalibrations(const std::string& Path, bool Clear) {
    TCalibrationStore Store(Path);
    std::string Error;
    if (Clear) {
        if (!Store.Clear(Error)) {
            ReportError(Error);
            return ExitFileError;
        }
        if (!Store.KeptPath().empty())
            std::cout << "The file not understood was kept as " << Store.KeptPath() << ".\n";
        std::cout << "Calibrations cleared: " << Path << "\n";
        return ExitDone;
    }
    Store.Load();
    std::cout << "Calibration file: " << Path << "\n";
    if (!Store.Problem().empty()) {
        ReportError(Store.Problem());
        return ExitFileError;
    }
    if (Store.Entries().empty()) std::cout << "  (none)\n";
    const std::time_t Now = std::time(nullptr);
    for (std::size_t i = 0; i < Store.Entries().size(); ++i) {
        const TCalibration& E = Store.Entries()[i];
        std::cout << "  " << i + 1 << "  " << SetUpText(E.Key) << "\n     " << CalibrationStateText(&E, Now)
                  << " Tone calibration: " << (E.Tones.Freq.empty() ? "none" : "yes")
                  << ". Sweep calibration: " << (E.SweepTones.Freq.empty() ? "none" : "yes")
                  << ". Compensation: " << CompensationText(E.Compensation) << ".\n";
    }
    return ExitDone;
}
