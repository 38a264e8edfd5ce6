// The text of an INI file, held byte for byte: reading a key looks it up,
// setting one changes only the value on its line (or adds a line or a
// section), and every other byte stays as it was, comments, lines without
// "=", line endings and NUL bytes included.
//
// A line is the text up to '\n' (a '\r' before it belongs to the ending).
// "[Name]" opens a section; "Key=Value" is a key of the section above it
// (of the unnamed section "" before the first one; a line "=Value" names no
// key); a line whose first
// non-blank character is ';' or '#' is a comment. Names match without
// regard to (ASCII) case; names and values are read without the blanks
// (spaces, tabs, carriage returns) around them. Where a section or a key appears twice, the first one counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TIniText {
  public:
    TIniText() = default;
    explicit TIniText(std::string Text) : FText(std::move(Text)) {}

    const std::string& Text() const { return FText; }

    // nullopt when the section or the key is missing.
    std::optional<std::string> Get(std::string_view Section, std::string_view Key) const;

    // Sets the first such key in the first such section, adding the key at
    // the end of the section's keys, or the section at the end of the text,
    // when missing. False, with the text unchanged, when a name holds '\n',
    // blanks around it, or ']' (a section) or '=' (a key), or the value holds
    // '\n': they could not be read back.
    bool Set(std::string_view Section, std::string_view Key, std::string_view Value);

  private:
    std::string FText;
};
