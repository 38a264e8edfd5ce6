#include "uResistanceText.h"

#include "uNumberText.h"

std::optional<double> ParseReferenceResistance(std::string_view Text, std::string& Fault) {
    // The value is judged in long double, before it becomes a double: 1e400
    // is finite there and would be infinite as a double.
    const auto Ohms = TryParseResistance(Text);
    if (!Ohms)
        Fault = "is not a resistance";
    else if (!(*Ohms > 0))
        Fault = "is not a resistance above 0 ohm";
    else if (*Ohms < MinReferenceOhms || *Ohms > MaxReferenceOhms)
        Fault = "is outside 1 mohm to 1 Mohm";
    else
        return static_cast<double>(*Ohms);
    return std::nullopt;
}
