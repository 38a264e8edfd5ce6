/*
 * Reads the program's settings from an ini file as checked values and writes them back. A reader
 * that meets a text it cannot use notes it, with the text of the default used in its place, in a
 * table shared by the whole process. Write builds every entry first, then drops those that would
 * only put such a default over the text still in the file, and hands the rest to the ini file in
 * one call. The match is on text, so a note counts only when it is spelled as Write spells that
 * value.
 */
#include "uSettings.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "uBinsText.h"
#include "uCompareVerdict.h"
#include "uNominalText.h"
#include "uNumberText.h"
#include "uRegularFile.h"
#include "uResistanceText.h"
#include "uSimComponent.h"

namespace {

// These spellings are part of the file's format: with one changed, a value stored under the old
// key is no longer found and the default is used.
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
constexpr const char* KeyBenchHum = "Hum";
constexpr const char* KeyBenchClockPpm = "Clock ppm";
constexpr const char* KeyBenchDistortion = "Distortion dBc";
constexpr const char* KeyPrecise = "Precise";
constexpr const char* KeySpeed = "Speed";
constexpr const char* KeyLastFolder = "Last folder";
constexpr const char* KeySweepFrom = "From";
constexpr const char* KeySweepTo = "To";
constexpr const char* KeySweepDensity = "Density";
constexpr const char* KeySweepLoudspeaker = "Loudspeaker";
constexpr const char* KeySweepParameters = "Parameters";
constexpr const char* KeyWidth = "Width";
constexpr const char* KeyHeight = "Height";
constexpr const char* KeyMaximized = "Maximized";
constexpr const char* KeyLoadValue = "Load value";
constexpr const char* KeyTestFrequency = "Test frequency";
constexpr const char* KeyDisplay = "Display";
constexpr const char* KeyAverage = "Average";
constexpr const char* KeyNominal = "Nominal";
constexpr const char* KeyTolerance = "Tolerance";
constexpr const char* KeyBins = "Bins";
constexpr const char* KeySound = "Sound";
constexpr std::int32_t LargestWindowSide = 100000;  // pixels

// A device's name as a key: the '=' that ends a key, and the '[' and ';' a
// line may not start with, become '_'.
std::string DeviceKey(std::string Device) {
    for (char& C : Device)
        if (C == '=' || C == '[' || C == ';') C = '_';
    return Device;
}

// A number as the file keeps it; empty for none (a bench flaw that is off,
// volts not known).
std::string FlawText(const std::optional<double>& Value) {
    // The empty text is a value of its own here: ReadBenchFlaws takes it as a flaw switched off,
    // not as a missing entry.
    return Value ? TIniFile::FloatText(*Value) : std::string();
}

// The hum as --bench-hum gives it: "DBFS@HZ", empty for none.
std::string HumText(const TBenchFlaws& Flaws) {
    // HumDbfs alone decides whether there is a hum; without it HumHz is not stored at all.
    return Flaws.HumDbfs ? FlawText(Flaws.HumDbfs) + "@" + TIniFile::FloatText(Flaws.HumHz) : std::string();
}

// The stored values this process could not use, per file, section and key:
// the text found and the text of the value used in its place. A write of
// that same value leaves the stored text as it was, byte for byte, so that
// a value the program cannot read is not lost by merely running it. Kept
// for the process: the window reads and writes with objects of their own.
struct TUnusedValue {
    std::string Stored;
    std::string InItsPlace;
};
// Guards UnusedValues, which all TSettingsFile objects share. It is held for the table alone, not
// while the file is read.
std::mutex UnusedLock;
// The path is part of the key, so two objects on the same path see each other's notes, while the
// same section and key in another file stay separate.
std::map<std::tuple<std::string, std::string, std::string>, TUnusedValue> UnusedValues;

}  // namespace

TSettingsFile::TSettingsFile(std::string Path) : FIni(std::move(Path)) {}

// A later note for the same key replaces the earlier one, so the default of the latest failed read
// is the one Write compares with. It can be const because the table is not a member.
void TSettingsFile::NoteUnused(const char* SectionName, const char* Key, const std::string& Stored,
                               const std::string& InItsPlace) const {
    std::lock_guard Guard(UnusedLock);
    UnusedValues[{Path(), SectionName, Key}] = {Stored, InItsPlace};
}

// True when writing Entry would only replace an unusable text with the default that stood in for
// it. Say Density holds "abc" and the default is 24: writing "24" is skipped and "abc" stays.
// Writing "48" goes through, and a later "24" is then written too, because the file no longer
// holds "abc". The note itself is never removed, so this second look at the file is what makes an
// outdated one harmless.
bool TSettingsFile::KeepsStoredValue(const TIniEntry& Entry) const {
    std::unique_lock Guard(UnusedLock);
    const auto Found = UnusedValues.find({Path(), Entry.Section, Entry.Key});
    if (Found == UnusedValues.end() || Found->second.InItsPlace != Entry.Value) return false;
    // Copied while the lock is held, since another thread may replace the note once it is
    // released; the file is then read without blocking other users of the table.
    const std::string Stored = Found->second.Stored;
    Guard.unlock();
    return FIni.ReadString(Entry.Section, Entry.Key) == Stored;
}

// Returns the stored whole number if Usable accepts it. A missing or empty text gives Default
// without a note, so the next write fills the key in; a text that does not parse or is refused
// gives Default with a note. Default itself is not put to Usable, so the caller answers for its
// range.
std::int32_t TSettingsFile::ReadWhole(const char* SectionName, const char* Key, std::int32_t Default,
                                      const std::function<bool(std::int32_t)>& Usable) const {
    const auto Text = FIni.ReadString(SectionName, Key);
    if (!Text || Text->empty()) return Default;
    const auto Value = TryParseInteger(*Text);
    if (Value && Usable(*Value)) return *Value;
    NoteUnused(SectionName, Key, *Text, TIniFile::IntegerText(Default));
    return Default;
}

bool TSettingsFile::ReadFlag(const char* SectionName, const char* Key, bool Default) const {
    const auto Text = FIni.ReadString(SectionName, Key);
    if (!Text || Text->empty()) return Default;
    const auto Value = TryParseInteger(*Text);
    // Every whole number other than 0 counts as true, so a stored 2 reads as set and is not noted;
    // only a text that is no whole number falls back to Default.
    if (Value) return *Value != 0;
    NoteUnused(SectionName, Key, *Text, TIniFile::BoolText(Default));
    return Default;
}

// Only the sign is checked, as the number of devices is not known here; a caller must still
// compare the index with its own device list.
std::int32_t TSettingsFile::ReadDeviceIndex(const char* Key, std::int32_t Default) const {
    return ReadWhole(Section, Key, Default, [](std::int32_t Index) { return Index >= 0; });
}

// Accepts 0 to ItemCount - 1: with three items a stored 2 is used, while 3 or -1 gives Default and
// is noted.
std::int32_t TSettingsFile::ReadItemIndex(const char* Key, std::int32_t Default,
                                          std::size_t ItemCount) const {
    return ReadWhole(Section, Key, Default, [ItemCount](std::int32_t Index) {
        return Index >= 0 && static_cast<std::size_t>(Index) < ItemCount;
    });
}

std::int32_t TSettingsFile::ReadOutput(std::int32_t Default) const {
    return ReadDeviceIndex(KeyOutput, Default);
}

std::int32_t TSettingsFile::ReadSourceOut(std::int32_t Default) const {
    // Any whole number is taken, negative ones too; just a text that does not parse gives Default.
    return ReadWhole(Section, KeySourceOut, Default, [](std::int32_t) { return true; });
}

std::int32_t TSettingsFile::ReadInput(std::int32_t Default) const {
    return ReadDeviceIndex(KeyInput, Default);
}

std::int32_t TSettingsFile::ReadSourceIn(std::int32_t Default) const {
    return ReadWhole(Section, KeySourceIn, Default, [](std::int32_t) { return true; });
}

// Tells the caller more than the other readers do, so that it can report a refused resistor.
// Missing or empty text gives Default and stays Usable. Refused text also gives Default, but with
// Usable false, the text found in Text and the parser's message in Fault.
TStoredResistor TSettingsFile::ReadRefResistor(double Default) const {
    TStoredResistor Stored{.Value = Default, .Usable = true, .Text = {}, .Fault = {}};
    const auto Text = FIni.ReadString(Section, KeyRefResistor);
    if (!Text || Text->empty()) return Stored;
    if (const auto Ohms = ParseReferenceResistance(*Text, Stored.Fault))
        Stored.Value = *Ohms;
    else {
        Stored.Usable = false;
        Stored.Text = *Text;
        // Spelled with FloatText as Write spells the resistor, so saving the unchanged default
        // leaves the refused text in the file.
        NoteUnused(Section, KeyRefResistor, *Text, TIniFile::FloatText(Default));
    }
    return Stored;
}

bool TSettingsFile::ReadSwap(bool Default) const { return ReadFlag(Section, KeySwap, Default); }

// The limit is the size of the item table itself, so a change to that table moves the accepted
// range with it.
std::int32_t TSettingsFile::ReadIdBits(std::int32_t Default) const {
    return ReadItemIndex(KeyIdBits, Default, BitsItems.size());
}

std::int32_t TSettingsFile::ReadIdSampling(std::int32_t Default) const {
    return ReadItemIndex(KeyIdSampling, Default, SamplingItems.size());
}

// Returns false with Error set when the file is read-only; otherwise the result is that of the ini
// file's own write. Entries must be complete before the pruning near the end, which looks at each
// of them once.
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
    Entries.push_back({EstimatorSection, KeySpeed, ReadingSpeedName(Values.Speed)});
    // An optional value that is not set adds no entry, so this call passes nothing for its key;
    // that differs from an entry with an empty text, which stores "none".
    if (Values.BenchComponent) Entries.push_back({BenchSection, KeyBenchComponent, *Values.BenchComponent});
    if (Values.BenchFixture)
        Entries.push_back({BenchSection, KeyBenchFixture, TIniFile::BoolText(*Values.BenchFixture)});
    if (Values.BenchFlaws) {
        // The three flaws go in together, a flaw that is off as an empty text. Without that entry
        // an older stored flaw would come back at the next read.
        Entries.push_back({BenchSection, KeyBenchHum, HumText(*Values.BenchFlaws)});
        Entries.push_back({BenchSection, KeyBenchClockPpm, FlawText(Values.BenchFlaws->ClockPpm)});
        Entries.push_back({BenchSection, KeyBenchDistortion, FlawText(Values.BenchFlaws->DistortionDbc)});
    }
    if (Values.LastFolder) Entries.push_back({FilesSection, KeyLastFolder, *Values.LastFolder});
    Entries.push_back({SweepSection, KeySweepFrom, TIniFile::FloatText(Values.Sweep.From)});
    Entries.push_back({SweepSection, KeySweepTo, TIniFile::FloatText(Values.Sweep.To)});
    Entries.push_back({SweepSection, KeySweepDensity, TIniFile::IntegerText(Values.Sweep.Density)});
    Entries.push_back({SweepSection, KeySweepLoudspeaker, TIniFile::BoolText(Values.Sweep.Loudspeaker)});
    Entries.push_back({SweepSection, KeySweepParameters, TIniFile::IntegerText(Values.Sweep.Parameters)});
    Entries.push_back({WindowSection, KeyWidth, TIniFile::IntegerText(Values.Window.Width)});
    Entries.push_back({WindowSection, KeyHeight, TIniFile::IntegerText(Values.Window.Height)});
    Entries.push_back({WindowSection, KeyMaximized, TIniFile::BoolText(Values.Window.Maximized)});
    if (Values.LoadValue)
        Entries.push_back({CompensationSection, KeyLoadValue, TIniFile::FloatText(*Values.LoadValue)});
    Entries.push_back({ReadingSection, KeyTestFrequency, TIniFile::FloatText(Values.Reading.Frequency)});
    Entries.push_back({ReadingSection, KeyDisplay, DisplayChoiceName(Values.Reading.Display)});
    Entries.push_back({ReadingSection, KeyAverage, TIniFile::IntegerText(Values.Reading.Average)});
    Entries.push_back({CompareSection, KeyNominal, Values.Compare.Nominal});
    Entries.push_back({CompareSection, KeyTolerance, Values.Compare.Tolerance});
    Entries.push_back({CompareSection, KeyBins, Values.Compare.Bins});
    Entries.push_back({CompareSection, KeySound, TIniFile::BoolText(Values.Compare.Sound)});
    // The key is the device's name after DeviceKey, and unknown volts are stored as an empty text,
    // which ReadOutputVolts turns back into no value.
    for (const TDeviceVolts& Device : Values.OutputVolts)
        Entries.push_back({OutputVoltsSection, DeviceKey(Device.Device), FlawText(Device.Volts)});
    // Checked before the pruning, so a read-only file is reported even when no entry would be left
    // to write.
    if (platform::IsReadOnlyFile(Path())) {
        Error = "The settings file is read-only; nothing saved.";
        return false;
    }
    // Has to come after the last entry is added: one added later would overwrite a stored text
    // that this step is there to keep.
    std::erase_if(Entries, [this](const TIniEntry& Entry) { return KeepsStoredValue(Entry); });
    return FIni.Write(Entries, Error);
}

// Hands back the stored text as it stands, even one that does not parse; parsing it here only
// decides whether it is noted. Default is returned for a missing or empty text alone.
std::string TSettingsFile::ReadBenchComponent(const std::string& Default) const {
    const auto Text = FIni.ReadString(BenchSection, KeyBenchComponent);
    if (!Text || Text->empty()) return Default;
    platform::sim::TSimComponent Component;
    // The bench refuses it and keeps Default, which a write then leaves out.
    if (std::string Ignored; !platform::sim::TSimComponent::Parse(*Text, Component, Ignored))
        NoteUnused(BenchSection, KeyBenchComponent, *Text, Default);
    return *Text;
}

bool TSettingsFile::ReadBenchFixture(bool Default) const {
    return ReadFlag(BenchSection, KeyBenchFixture, Default);
}

// Starts from Default and changes each flaw by itself. A missing key keeps Default's flaw, an
// empty text switches it off, a usable text replaces it, and an unusable one keeps Default's and
// is noted. Empty and missing must stay apart here: if Default has a distortion and the user
// stored none, treating the empty text as missing would bring the distortion back.
TBenchFlaws TSettingsFile::ReadBenchFlaws(const TBenchFlaws& Default) const {
    TBenchFlaws Flaws = Default;
    std::string Ignored;
    if (const auto Hum = FIni.ReadString(BenchSection, KeyBenchHum)) {
        TBenchFlaws Read;
        if (Hum->empty()) {
            // HumHz keeps Default's value; it has no effect on the stored text while HumDbfs is
            // empty.
            Flaws.HumDbfs.reset();
        } else if (ParseBenchHum(*Hum, Read, Ignored)) {
            // Just the two hum fields are copied, so the parser's record cannot disturb the clock
            // offset or the distortion.
            Flaws.HumDbfs = Read.HumDbfs;
            Flaws.HumHz = Read.HumHz;
        } else {
            NoteUnused(BenchSection, KeyBenchHum, *Hum, HumText(Default));
        }
    }
    // The clock offset and the distortion: a number within the option's
    // limits, or empty for none.
    const auto ReadFlaw = [&](const char* Key, std::optional<double> TBenchFlaws::*Field) {
        const auto Text = FIni.ReadString(BenchSection, Key);
        if (!Text) return;
        // A fresh record, so CheckBenchFlaws judges this one value beside the type's defaults; a
        // flaw read earlier cannot cause its refusal.
        TBenchFlaws Read;
        if (Text->empty()) {
            Flaws.*Field = std::nullopt;
            return;
        }
        if (const auto Value = TryParseReal(*Text)) {
            Read.*Field = static_cast<double>(*Value);
            if (CheckBenchFlaws(Read, Ignored)) {
                Flaws.*Field = Read.*Field;
                return;
            }
        }
        // Reached both by a text that is no number and by a number outside the limits. If Default
        // has no such flaw, the noted text is empty, which is also what Write produces for it.
        NoteUnused(BenchSection, Key, *Text, FlawText(Default.*Field));
    };
    ReadFlaw(KeyBenchClockPpm, &TBenchFlaws::ClockPpm);
    ReadFlaw(KeyBenchDistortion, &TBenchFlaws::DistortionDbc);
    return Flaws;
}

bool TSettingsFile::ReadPrecise(bool Default) const {
    return ReadFlag(EstimatorSection, KeyPrecise, Default);
}

TReadingSpeed TSettingsFile::ReadSpeed(TReadingSpeed Default) const {
    const auto Text = FIni.ReadString(EstimatorSection, KeySpeed);
    if (!Text || Text->empty()) return Default;
    if (const auto Speed = ParseReadingSpeed(*Text)) return *Speed;
    // The speed is stored by name, so the note holds the default's name as well, not a number.
    NoteUnused(EstimatorSection, KeySpeed, *Text, ReadingSpeedName(Default));
    return Default;
}

// The folder is not checked in any way, and a missing key looks the same as an empty one.
std::string TSettingsFile::ReadLastFolder() const {
    return FIni.ReadString(FilesSection, KeyLastFolder).value_or(std::string());
}

// Each field falls back by itself, so one bad value does not discard the others. From and To are
// checked only for being positive, not against each other; a caller that needs them in order has
// to check that.
TSweepFields TSettingsFile::ReadSweep(const TSweepFields& Default) const {
    TSweepFields Fields = Default;
    Fields.From = ReadPositiveReal(SweepSection, KeySweepFrom, Default.From);
    Fields.To = ReadPositiveReal(SweepSection, KeySweepTo, Default.To);
    // Both ends are allowed: 12 and 48 are used, while 11 or 60 gives Default's density and is
    // noted.
    Fields.Density = ReadWhole(SweepSection, KeySweepDensity, Default.Density,
                               [](std::int32_t Density) { return Density >= 12 && Density <= 48; });
    Fields.Loudspeaker = ReadFlag(SweepSection, KeySweepLoudspeaker, Default.Loudspeaker);
    Fields.Parameters = ReadWhole(SweepSection, KeySweepParameters, Default.Parameters,
                                  [](std::int32_t Item) { return Item == 0 || Item == 1; });
    return Fields;
}

TWindowGeometry TSettingsFile::ReadWindow(const TWindowGeometry& Default) const {
    // Limits each side to 1 up to LargestWindowSide, so a stored 0 or a negative size cannot reach
    // the window. Width and height are judged apart, so one may be the stored value and the other
    // Default's.
    const auto Side = [](std::int32_t Pixels) { return Pixels >= 1 && Pixels <= LargestWindowSide; };
    return {.Width = ReadWhole(WindowSection, KeyWidth, Default.Width, Side),
            .Height = ReadWhole(WindowSection, KeyHeight, Default.Height, Side),
            .Maximized = ReadFlag(WindowSection, KeyMaximized, Default.Maximized)};
}

double TSettingsFile::ReadLoadValue(double Default) const {
    return ReadPositiveReal(CompensationSection, KeyLoadValue, Default);
}

TReadingChoices TSettingsFile::ReadReadingChoices(const TReadingChoices& Default) const {
    TReadingChoices Choices = Default;
    Choices.Frequency = ReadPositiveReal(ReadingSection, KeyTestFrequency, Default.Frequency);
    // Choices already holds Default's display, so a missing or empty text needs no branch of its
    // own.
    if (const auto Text = FIni.ReadString(ReadingSection, KeyDisplay); Text && !Text->empty()) {
        if (const auto Display = ParseDisplayChoice(*Text))
            Choices.Display = *Display;
        else
            NoteUnused(ReadingSection, KeyDisplay, *Text, DisplayChoiceName(Default.Display));
    }
    Choices.Average = ReadWhole(ReadingSection, KeyAverage, Default.Average, [](std::int32_t Average) {
        // The cast keeps the comparison between signed numbers; both 1 and MaxAverage are
        // accepted.
        return Average >= 1 && Average <= static_cast<std::int32_t>(MaxAverage);
    });
    return Choices;
}

TCompareFields TSettingsFile::ReadCompareFields(const TCompareFields& Default) const {
    TCompareFields Fields = Default;
    // A text the panel would refuse is left where it is, and Default's used.
    const auto ReadText = [this](const char* Key, const std::string& InItsPlace,
                                 const std::function<bool(const std::string&)>& Usable) {
        const auto Text = FIni.ReadString(CompareSection, Key);
        // Only a missing key gives the default. An empty text is returned as it is, so a field the
        // user cleared stays cleared at the next start.
        if (!Text) return InItsPlace;
        if (Text->empty() || Usable(*Text)) return *Text;
        NoteUnused(CompareSection, Key, *Text, InItsPlace);
        return InItsPlace;
    };
    // The checks parse the text but throw the result away: the fields are kept as the user typed
    // them and go back to the file unchanged.
    Fields.Nominal = ReadText(KeyNominal, Default.Nominal, [](const std::string& Text) {
        std::string Ignored;
        return ParseNominal(Text, Ignored).has_value();
    });
    Fields.Tolerance = ReadText(KeyTolerance, Default.Tolerance, [](const std::string& Text) {
        const auto Pct = TryParseReal(Text);
        // It must be a number and also pass IsTolerancePct; either failure leaves Default's
        // tolerance in use.
        return Pct && IsTolerancePct(*Pct);
    });
    Fields.Bins =
        ReadText(KeyBins, Default.Bins, [](const std::string& Text) { return ParseBins(Text).has_value(); });
    Fields.Sound = ReadFlag(CompareSection, KeySound, Default.Sound);
    return Fields;
}

std::optional<double> TSettingsFile::ReadOutputVolts(const std::string& Device) const {
    // The name must go through the same replacement as in Write, or a device with '=', '[' or ';'
    // in its name would not find its volts: "Out=A" is stored under "Out_A".
    const std::string Key = DeviceKey(Device);
    // The default of 0 stands for "nothing usable", as a stored value has to be positive to be
    // accepted; the test below turns it into no value.
    const double Volts = ReadPositiveReal(OutputVoltsSection, Key.c_str(), 0);
    if (Volts > 0) return Volts;
    return std::nullopt;
}

double TSettingsFile::ReadPositiveReal(const char* SectionName, const char* Key, double Default) const {
    const auto Text = FIni.ReadString(SectionName, Key);
    if (!Text || Text->empty()) return Default;
    const auto Value = TryParseReal(*Text);
    // Finiteness is tested after the conversion to double, because a number too large for a double
    // would become infinite there. Zero, negative numbers and NaN already fail the comparison with
    // 0.
    if (Value && *Value > 0 && std::isfinite(static_cast<double>(*Value))) return static_cast<double>(*Value);
    NoteUnused(SectionName, Key, *Text, TIniFile::FloatText(Default));
    return Default;
}
