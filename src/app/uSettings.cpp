#include "uSettings.h"

#include <cmath>
#include <utility>
#include <vector>

#include "uNumberText.h"
#include "uResistanceText.h"

namespace {

constexpr const char* KeyOutput = "Output";
constexpr const char* KeySourceOut = "SourceOut";
constexpr const char* KeyInput = "Input";
constexpr const char* KeySourceIn = "SourceIn";
constexpr const char* KeyIdBits = "IdBits";
constexpr const char* KeyIdSampling = "IdSampling";
constexpr const char* KeyRefResistor = "Reference resistor";
constexpr const char* KeySwap = "Swap L<->R";
constexpr const char* KeyRunMode = "Run mode";
constexpr const char* KeyBenchComponent = "Component";
constexpr const char* KeyBenchFixture = "Fixture";
constexpr const char* KeyPrecise = "Precise";
constexpr const char* KeyLastFolder = "Last folder";
constexpr const char* KeySweepFrom = "From";
constexpr const char* KeySweepTo = "To";
constexpr const char* KeySweepDensity = "Density";
constexpr const char* KeySweepLoudspeaker = "Loudspeaker";

}  // namespace

TSettingsFile::TSettingsFile(std::string Path) : FIni(std::move(Path)) {}

std::int32_t TSettingsFile::ReadDeviceIndex(const char* Key, std::int32_t Default) const {
    const std::int32_t Index = FIni.ReadInteger(Section, Key, Default);
    return Index < 0 ? Default : Index;
}

std::int32_t TSettingsFile::ReadItemIndex(const char* Key, std::int32_t Default,
                                          std::size_t ItemCount) const {
    const std::int32_t Index = FIni.ReadInteger(Section, Key, Default);
    return Index < 0 || static_cast<std::size_t>(Index) >= ItemCount ? Default : Index;
}

std::int32_t TSettingsFile::ReadOutput(std::int32_t Default) const {
    return ReadDeviceIndex(KeyOutput, Default);
}

std::int32_t TSettingsFile::ReadSourceOut(std::int32_t Default) const {
    return FIni.ReadInteger(Section, KeySourceOut, Default);
}

std::int32_t TSettingsFile::ReadInput(std::int32_t Default) const {
    return ReadDeviceIndex(KeyInput, Default);
}

std::int32_t TSettingsFile::ReadSourceIn(std::int32_t Default) const {
    return FIni.ReadInteger(Section, KeySourceIn, Default);
}

TStoredResistor TSettingsFile::ReadRefResistor(double Default) const {
    TStoredResistor Stored{.Value = Default, .Usable = true, .Text = {}, .Fault = {}};
    const auto Text = FIni.ReadString(Section, KeyRefResistor);
    if (!Text || Text->empty()) return Stored;
    if (const auto Ohms = ParseReferenceResistance(*Text, Stored.Fault))
        Stored.Value = *Ohms;
    else {
        Stored.Usable = false;
        Stored.Text = *Text;
    }
    return Stored;
}

bool TSettingsFile::ReadSwap(bool Default) const { return FIni.ReadBool(Section, KeySwap, Default); }

std::int32_t TSettingsFile::ReadIdBits(std::int32_t Default) const {
    return ReadItemIndex(KeyIdBits, Default, BitsItems.size());
}

std::int32_t TSettingsFile::ReadIdSampling(std::int32_t Default) const {
    return ReadItemIndex(KeyIdSampling, Default, SamplingItems.size());
}

bool TSettingsFile::Write(const TSettingsValues& Values, std::string& Error) {
    std::vector<TIniEntry> Entries{{Section, KeyOutput, TIniFile::IntegerText(Values.Output)},
                                   {Section, KeySourceOut, TIniFile::IntegerText(Values.SourceOut)},
                                   {Section, KeyInput, TIniFile::IntegerText(Values.Input)},
                                   {Section, KeySourceIn, TIniFile::IntegerText(Values.SourceIn)},
                                   {Section, KeyIdBits, TIniFile::IntegerText(Values.IdBits)},
                                   {Section, KeyIdSampling, TIniFile::IntegerText(Values.IdSampling)},
                                   {Section, KeyRefResistor, TIniFile::FloatText(Values.RefResistor)},
                                   {Section, KeySwap, TIniFile::BoolText(Values.Swap)},
                                   {Section, KeyRunMode, TIniFile::IntegerText(Values.RunMode)}};
    Entries.push_back({EstimatorSection, KeyPrecise, TIniFile::BoolText(Values.Precise)});
    if (Values.BenchComponent) Entries.push_back({BenchSection, KeyBenchComponent, *Values.BenchComponent});
    if (Values.BenchFixture)
        Entries.push_back({BenchSection, KeyBenchFixture, TIniFile::BoolText(*Values.BenchFixture)});
    if (Values.LastFolder) Entries.push_back({FilesSection, KeyLastFolder, *Values.LastFolder});
    Entries.push_back({SweepSection, KeySweepFrom, TIniFile::FloatText(Values.Sweep.From)});
    Entries.push_back({SweepSection, KeySweepTo, TIniFile::FloatText(Values.Sweep.To)});
    Entries.push_back({SweepSection, KeySweepDensity, TIniFile::IntegerText(Values.Sweep.Density)});
    Entries.push_back({SweepSection, KeySweepLoudspeaker, TIniFile::BoolText(Values.Sweep.Loudspeaker)});
    return FIni.Write(Entries, Error);
}

std::string TSettingsFile::ReadBenchComponent(const std::string& Default) const {
    const auto Text = FIni.ReadString(BenchSection, KeyBenchComponent);
    return Text && !Text->empty() ? *Text : Default;
}

bool TSettingsFile::ReadBenchFixture(bool Default) const {
    return FIni.ReadBool(BenchSection, KeyBenchFixture, Default);
}

bool TSettingsFile::ReadPrecise(bool Default) const {
    return FIni.ReadBool(EstimatorSection, KeyPrecise, Default);
}

std::string TSettingsFile::ReadLastFolder() const {
    return FIni.ReadString(FilesSection, KeyLastFolder).value_or(std::string());
}

TSweepFields TSettingsFile::ReadSweep(const TSweepFields& Default) const {
    TSweepFields Fields = Default;
    const auto Frequency = [this](const char* Key, double Fallback) {
        const auto Text = FIni.ReadString(SweepSection, Key);
        const auto Value = Text ? TryParseReal(*Text) : std::nullopt;
        return Value && *Value > 0 ? static_cast<double>(*Value) : Fallback;
    };
    Fields.From = Frequency(KeySweepFrom, Default.From);
    Fields.To = Frequency(KeySweepTo, Default.To);
    const std::int32_t Density = FIni.ReadInteger(SweepSection, KeySweepDensity, Default.Density);
    Fields.Density = Density >= 12 && Density <= 48 ? Density : Default.Density;
    Fields.Loudspeaker = FIni.ReadBool(SweepSection, KeySweepLoudspeaker, Default.Loudspeaker);
    return Fields;
}
