// The settings file's reader and writer on any file: after a key is set it
// reads back as set, keys it did not set read as before, setting a key to
// the value it reads changes no byte, setting the old value back restores
// the old text, and a key or section added only adds bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uIniText.h"

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r'; }

std::string Trimmed(const std::string& Text) {
    std::size_t First = 0, Last = Text.size();
    while (First < Last && IsBlank(Text[First])) ++First;
    while (Last > First && IsBlank(Text[Last - 1])) --Last;
    return Text.substr(First, Last - First);
}

// Whether Part's bytes appear in Whole in order.
bool IsSubsequence(const std::string& Part, const std::string& Whole) {
    std::size_t At = 0;
    for (const char C : Whole)
        if (At < Part.size() && Part[At] == C) ++At;
    return At == Part.size();
}

void Check(bool Holds) {
    if (!Holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzedDataProvider Input(Data, Size);
    // Names and values drawn from a small alphabet meet the file's often.
    const auto Name = [&Input] {
        static const char* const Names[] = {
            "Tarvik", "tarvik", "VirtualBench", "", "Output", "Reference resistor", "Component", "A"};
        return Input.ConsumeBool() ? std::string(Input.PickValueInArray(Names))
                                   : Input.ConsumeRandomLengthString(12);
    };
    const std::string Section = Name(), Key = Name(), Value = Input.ConsumeRandomLengthString(24);
    const std::string Probe = Name(), ProbeKey = Name();
    const std::string Old = Input.ConsumeRemainingBytesAsString();

    TIniText Text(Old);
    const std::optional<std::string> Before = Text.Get(Probe, ProbeKey);
    if (const auto Current = Text.Get(Section, Key)) {
        TIniText Same(Old);
        Check(Same.Set(Section, Key, *Current));
        Check(Same.Text() == Old);
    }
    if (!Text.Set(Section, Key, Value)) {
        Check(Text.Text() == Old);
        return 0;
    }
    Check(Text.Get(Section, Key) == Trimmed(Value));
    const auto Lower = [](std::string S) {
        for (char& C : S) C = C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
        return S;
    };
    if (Lower(Probe) != Lower(Section) || Lower(ProbeKey) != Lower(Key))
        Check(Text.Get(Probe, ProbeKey) == Before);
    // Only the value was replaced: setting the old one back gives the old
    // text byte for byte; a new key or section only adds.
    if (const auto Found = TIniText(Old).Get(Section, Key)) {
        // (Blanks around the new value would stay around the old one.)
        if (!Value.empty() && Value == Trimmed(Value)) {
            Check(Text.Set(Section, Key, *Found));
            Check(Text.Text() == Old);
        }
    } else {
        Check(IsSubsequence(Old, Text.Text()));
    }
    return 0;
}
