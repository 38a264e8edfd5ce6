#include "uCliLog.h"

#include <algorithm>
#include <iostream>

TCliLog::TCliLog(bool Echo) : FEcho(Echo) {}

void TCliLog::Add(const std::string& Text, bool Ok) {
    // Blank lines are dropped, as the window's log pane drops them.
    if (std::all_of(Text.begin(), Text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; })) return;
    if (!Ok) FLastError = Text;
    if (FEcho) std::cerr << (Ok ? "" : "[error] ") << Text << std::endl;
}

std::function<void(const std::string& Text, bool Ok)> TCliLog::Sink() {
    return [this](const std::string& Text, bool Ok) { Add(Text, Ok); };
}
