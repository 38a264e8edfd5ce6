// An INI file read and written one key at a time, the way the classic
// private-profile services do it: no handle is held; every read loads the
// file, every write loads it, changes one key and saves it again, creating the
// file and the section when they are missing. Other sections, keys and
// comments stay as they are. Section and key names match without regard to
// (ASCII) case. Numbers always use '.' as the decimal separator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TIniFile {
  public:
    explicit TIniFile(std::string Path);

    const std::string& Path() const { return FPath; }

    // nullopt when the file, the section or the key is missing.
    std::optional<std::string> ReadString(const std::string& Section, const std::string& Key) const;

    // Default when the value is missing, empty or not an integer (see
    // TryParseInteger: decimal, or hexadecimal with 0x).
    std::int32_t ReadInteger(const std::string& Section, const std::string& Key, std::int32_t Default) const;
    // Default when the value is missing, empty or not a finite number.
    double ReadFloat(const std::string& Section, const std::string& Key, double Default) const;
    // Read as an integer with Default as 1 or 0; any non-zero value is true.
    bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;

    // False when the file cannot be written, or exists but cannot be read
    // (writing it then would lose what it holds).
    bool WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    bool WriteInteger(const std::string& Section, const std::string& Key, std::int32_t Value);
    // In the general format with up to 15 significant digits.
    bool WriteFloat(const std::string& Section, const std::string& Key, double Value);
    // "1" or "0".
    bool WriteBool(const std::string& Section, const std::string& Key, bool Value);

  private:
    std::string FPath;
};
