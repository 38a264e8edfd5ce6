#include "uIniFile.h"

// Names and values are UTF-8 and stay so: only the char build is used, whose
// code the simpleini library holds; no wide-character converter is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "uNumberText.h"

namespace {

// CSimpleIniA compares section and key names without regard to case.
struct TLoadedIni {
    CSimpleIniA Ini{/*IsUtf8=*/true, /*MultiKey=*/false, /*MultiLine=*/false};
    bool Loaded = false;  // the file existed and was read
    bool Usable = false;  // Loaded, or the file does not exist yet

    explicit TLoadedIni(const std::string& Path) {
        Ini.SetSpaces(false);  // "key=value", as the classic services write it
        // Only a regular file is loaded: SimpleIni would size its buffer for
        // a folder or a device by what ftell says.
        std::error_code Error;
        const auto Status = std::filesystem::status(Path, Error);
        const bool Missing = Status.type() == std::filesystem::file_type::not_found;
        Loaded = std::filesystem::is_regular_file(Status) && Ini.LoadFile(Path.c_str()) == SI_OK;
        Usable = Loaded || Missing;
    }
};

}  // namespace

TIniFile::TIniFile(std::string Path) : FPath(std::move(Path)) {}

std::optional<std::string> TIniFile::ReadString(const std::string& Section, const std::string& Key) const {
    const TLoadedIni File(FPath);
    if (!File.Loaded) return std::nullopt;
    const char* Value = File.Ini.GetValue(Section.c_str(), Key.c_str(), nullptr);
    if (Value == nullptr) return std::nullopt;
    return std::string(Value);
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Key,
                                   std::int32_t Default) const {
    const auto Text = ReadString(Section, Key);
    if (!Text) return Default;
    return TryParseInteger(*Text).value_or(Default);
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Key, double Default) const {
    const auto Text = ReadString(Section, Key);
    if (!Text) return Default;
    const auto Value = TryParseReal(*Text);
    return Value ? static_cast<double>(*Value) : Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    TLoadedIni File(FPath);
    if (!File.Usable) return false;
    if (File.Ini.SetValue(Section.c_str(), Key.c_str(), Value.c_str()) < 0) return false;
    return File.Ini.SaveFile(FPath.c_str(), /*AddSignature=*/false) == SI_OK;
}

bool TIniFile::WriteInteger(const std::string& Section, const std::string& Key, std::int32_t Value) {
    return WriteString(Section, Key, std::to_string(Value));
}

bool TIniFile::WriteFloat(const std::string& Section, const std::string& Key, double Value) {
    return WriteString(Section, Key, FormatReal(Value));
}

bool TIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    return WriteString(Section, Key, Value ? "1" : "0");
}
