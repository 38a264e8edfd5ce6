// printf-style formatting into a string, for the writers of texts and tables
// (numbers with the C locale's point: the programs never set another).
#pragma once

#include <cstdio>
#include <string>

template <class... TArgs>
std::string PrintfText(const char* Format, TArgs... Args) {
    const int Length = std::snprintf(nullptr, 0, Format, Args...);
    if (Length <= 0) return {};
    std::string Text(static_cast<std::size_t>(Length) + 1, '\0');
    std::snprintf(Text.data(), Text.size(), Format, Args...);
    Text.pop_back();
    return Text;
}
