/*
 * Switches LC_NUMERIC to "C" and back; the saved name is the only state, and it is empty while
 * nothing is forced.
 */
#include "uDecimalSeparator.h"

#include <clocale>
#include <optional>
#include <string>

namespace {

// The LC_NUMERIC locale name in force before ForceDecimalPoint.
std::optional<std::string> SavedDecimalSeparator;

}  // namespace

void ForceDecimalPoint() {
    if (!SavedDecimalSeparator) {
        const char* Current = std::setlocale(LC_NUMERIC, nullptr);
        // Copied into a string, since a later setlocale call may overwrite the text returned.
        SavedDecimalSeparator = Current != nullptr ? Current : "C";
    }
    std::setlocale(LC_NUMERIC, "C");
}

void RestoreDecimalSeparator() {
    if (!SavedDecimalSeparator) return;
    std::setlocale(LC_NUMERIC, SavedDecimalSeparator->c_str());
    SavedDecimalSeparator.reset();
}
