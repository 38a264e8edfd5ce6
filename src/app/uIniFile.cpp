/*
 * Reads and writes single keys of a settings file without keeping its text between calls. Each
 * read loads the file and looks the key up in a TIniText; integers and booleans are built on the
 * string read. A write loads the text, changes it in memory and replaces the file in one save.
 */
#include "uIniFile.h"

#include <utility>

#include "uAtomicFile.h"
#include "uIniText.h"
#include "uNumberText.h"
#include "uRegularFile.h"

namespace {

// Missing is kept apart from Failed because Write may create a missing file but must not replace
// one it could not read.
enum class TLoad { Loaded, Missing, Failed };

// Only a regular file of a sensible size is loaded, whole and byte for byte.
TLoad Load(const std::string& Path, std::string& Text, std::string& Error) {
    std::string Why;
    switch (platform::ReadRegularFile(Path, MaxIniFileSize, Text, Why)) {
        case platform::TRegularFileRead::Read:
            return TLoad::Loaded;
        case platform::TRegularFileRead::Missing:
            return TLoad::Missing;
        case platform::TRegularFileRead::Refused:
            break;
    }
    Error = "Can not read " + Path + ": " + Why;
    return TLoad::Failed;
}

}  // namespace

TIniFile::TIniFile(std::string Path) : FPath(std::move(Path)) {}

std::optional<std::string> TIniFile::ReadString(const std::string& Section, const std::string& Key) const {
    std::string Text, Error;
    if (Load(FPath, Text, Error) != TLoad::Loaded) return std::nullopt;
    return TIniText(std::move(Text)).Get(Section, Key);
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Key,
                                   std::int32_t Default) const {
    const auto Text = ReadString(Section, Key);
    if (!Text) return Default;
    return TryParseInteger(*Text).value_or(Default);
}

// "2" gives true and "0" false; a word such as "true" is no integer, so it gives Default.
bool TIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

// All entries are set in memory before the one save, so an entry that is refused, even the last,
// leaves the file as it was.
bool TIniFile::Write(const std::vector<TIniEntry>& Entries, std::string& Error) {
    std::string Old;
    if (Load(FPath, Old, Error) == TLoad::Failed) return false;
    TIniText Text(std::move(Old));
    for (const TIniEntry& Entry : Entries)
        if (!Text.Set(Entry.Section, Entry.Key, Entry.Value)) {
            Error = "Can not write " + FPath + ": [" + Entry.Section + "] " + Entry.Key +
                    " cannot be written as a line";
            return false;
        }
    return platform::WriteFileAtomically(FPath, Text.Text(), Error);
}

std::string TIniFile::IntegerText(std::int32_t Value) { return std::to_string(Value); }

std::string TIniFile::FloatText(double Value) { return FormatReal(Value); }

std::string TIniFile::BoolText(bool Value) { return Value ? "1" : "0"; }
