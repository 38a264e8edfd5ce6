#include "uSettings.h"

#include <utility>

namespace {

constexpr const char* KeyOutput = "Output";
constexpr const char* KeySourceOut = "SourceOut";
constexpr const char* KeyInput = "Input";
constexpr const char* KeySourceIn = "SourceIn";
constexpr const char* KeyIdBits = "IdBits";
constexpr const char* KeyIdSampling = "IdSampling";
constexpr const char* KeyRefResistor = "Reference resistor";
constexpr const char* KeySwap = "Swap L<->R";
constexpr const char* KeyPrecise = "Precise";
constexpr const char* KeyRunMode = "Run mode";
constexpr const char* KeyBenchComponent = "Component";
constexpr const char* KeyBenchFixture = "Fixture";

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

double TSettingsFile::ReadRefResistor(double Default) const {
    return FIni.ReadFloat(Section, KeyRefResistor, Default);
}

bool TSettingsFile::ReadSwap(bool Default) const { return FIni.ReadBool(Section, KeySwap, Default); }

std::int32_t TSettingsFile::ReadIdBits(std::int32_t Default) const {
    return ReadItemIndex(KeyIdBits, Default, BitsItems.size());
}

std::int32_t TSettingsFile::ReadIdSampling(std::int32_t Default) const {
    return ReadItemIndex(KeyIdSampling, Default, SamplingItems.size());
}

bool TSettingsFile::Write(const TSettingsValues& Values) {
    return FIni.WriteInteger(Section, KeyOutput, Values.Output) &&
           FIni.WriteInteger(Section, KeySourceOut, Values.SourceOut) &&
           FIni.WriteInteger(Section, KeyInput, Values.Input) &&
           FIni.WriteInteger(Section, KeySourceIn, Values.SourceIn) &&
           FIni.WriteInteger(Section, KeyIdBits, Values.IdBits) &&
           FIni.WriteInteger(Section, KeyIdSampling, Values.IdSampling) &&
           FIni.WriteFloat(Section, KeyRefResistor, Values.RefResistor) &&
           FIni.WriteBool(Section, KeySwap, Values.Swap) &&
           FIni.WriteInteger(Section, KeyRunMode, Values.RunMode);
}

std::string TSettingsFile::ReadBenchComponent(const std::string& Default) const {
    const auto Text = FIni.ReadString(BenchSection, KeyBenchComponent);
    return Text && !Text->empty() ? *Text : Default;
}

bool TSettingsFile::WriteBenchComponent(const std::string& Text) {
    return FIni.WriteString(BenchSection, KeyBenchComponent, Text);
}

bool TSettingsFile::ReadPrecise(bool Default) const { return FIni.ReadBool(EstimatorSection, KeyPrecise, Default); }

bool TSettingsFile::WritePrecise(bool Precise) { return FIni.WriteBool(EstimatorSection, KeyPrecise, Precise); }

bool TSettingsFile::ReadBenchFixture(bool Default) const {
    return FIni.ReadBool(BenchSection, KeyBenchFixture, Default);
}

bool TSettingsFile::WriteBenchFixture(bool On) { return FIni.WriteBool(BenchSection, KeyBenchFixture, On); }
