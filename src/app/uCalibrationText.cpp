/*
 * Words a stored calibration for a reader: its local time and age, its UTC name, and the set-up it
 * belongs to. A null entry stands for no calibration.
 */
#include "uCalibrationText.h"

#include "uEngineeringText.h"

std::string CalibrationStateText(const TCalibration* Entry, std::time_t Now) {
    if (Entry == nullptr) return NotCalibrated;
    std::tm Local{};
    localtime_r(&Entry->Made, &Local);
    char Made[32];
    std::strftime(Made, sizeof Made, "%Y-%m-%d %H:%M", &Local);
    // A calibration dated after Now, as when the clock was set back, counts as 0 minutes old.
    const long long Minutes = Now > Entry->Made ? static_cast<long long>(Now - Entry->Made) / 60 : 0;
    std::string Age;
    // Units are rounded down: 2879 minutes read "47 h" and 2880 read "2 days", so "1 days" never
    // appears.
    if (Minutes < 60)
        Age = std::to_string(Minutes) + " min";
    else if (Minutes < 48 * 60)
        Age = std::to_string(Minutes / 60) + " h";
    else
        Age = std::to_string(Minutes / (24 * 60)) + " days";
    return std::string("Calibration of ") + Made + " (" + Age + " old).";
}

std::string CalibrationName(const TCalibration* Entry) {
    return Entry != nullptr ? CalibrationTimeUtc(Entry->Made) : "none";
}

std::string CalibrationSetUpText(const TCalibrationKey& Key) {
    std::string Text = Key.OutputDevice + " -> " + Key.InputDevice + ", " + std::to_string(Key.Sampling) +
                       " Hz, " + std::to_string(Key.Bits) + " bits, " +
                       EngineeringText(Key.RefResistor, 6, "\u03A9");
    if (!Key.Bench.empty()) Text += ", bench " + Key.Bench;
    return Text;
}
