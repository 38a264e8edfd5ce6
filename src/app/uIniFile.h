// An INI file on the disk, the way the classic private-profile services use
// one: no handle is held; every read loads the file, every write loads it,
// changes its keys and saves it again in one piece (see
// platform::WriteFileAtomically), creating the file and the section when
// they are missing. Every byte the write does not change stays as it was
// (see TIniText). Numbers always use '.' as the decimal separator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A file larger than this is not taken for a settings file: it is neither
// read nor rewritten; nor is a path that names anything but a regular file
// (a folder, a pipe, a device: see platform::ReadRegularFile).
inline constexpr std::size_t MaxIniFileSize = 1 << 20;

// One key to write and its value as text.
struct TIniEntry {
    std::string Section;
    std::string Key;
    std::string Value;
};

class TIniFile {
  public:
    explicit TIniFile(std::string Path);

    const std::string& Path() const { return FPath; }

    // nullopt when the file, the section or the key is missing, or the file
    // cannot be read.
    std::optional<std::string> ReadString(const std::string& Section, const std::string& Key) const;

    // Default when the value is missing, empty or not an integer (see
    // TryParseInteger: decimal, or hexadecimal with 0x).
    std::int32_t ReadInteger(const std::string& Section, const std::string& Key, std::int32_t Default) const;
    // Read as an integer with Default as 1 or 0; any non-zero value is true.
    bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;

    // Writes the entries in their order in one save. False, with the old
    // file whole and Error saying what failed and the system's reason, when
    // the file exists but cannot be read (writing it would lose what it
    // holds), an entry cannot be written as text, or the file cannot be
    // written.
    bool Write(const std::vector<TIniEntry>& Entries, std::string& Error);

    // Values as Write writes them: decimal integers, reals in the general
    // format with up to 15 significant digits, booleans as "1" or "0".
    static std::string IntegerText(std::int32_t Value);
    static std::string FloatText(double Value);
    static std::string BoolText(bool Value);

  private:
    std::string FPath;
};
