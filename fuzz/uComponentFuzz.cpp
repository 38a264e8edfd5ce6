// The virtual bench's component parser on any text: it reads it or says
// why not, never crashes, and a component it reads has an impedance at
// every frequency.
#include <cstddef>
#include <cstdint>
#include <string>

#include "uSimComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    platform::sim::TSimComponent Component;
    std::string Error;
    if (!platform::sim::TSimComponent::Parse(Text, Component, Error)) {
        if (Error.empty()) __builtin_trap();
        return 0;
    }
    if (Component.Text() != Text) __builtin_trap();
    for (const long double Hz : {0.0L, 1e-3L, 50.0L, 1e4L, 1e9L}) (void)Component.Impedance(Hz);
    return 0;
}
