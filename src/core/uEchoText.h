// A text the user gave, as a message shows it: short and printable whatever
// it holds (a 10 MB argument, NUL bytes, escape sequences, a stray CR).
#pragma once

#include <string>
#include <string_view>

// The most characters of the text a message shows.
inline constexpr std::size_t MaxEchoCharacters = 80;

// Text with every control byte (below 0x20, and 0x7F) written as \n, \r, \t
// or \xHH, cut where the result would pass MaxEchoCharacters characters (a
// UTF-8 sequence counts as one and is never split), with "..." added where
// it was cut.
std::string EchoText(std::string_view Text);
