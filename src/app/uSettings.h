// The window's settings file: the user's choices kept from one run to the
// next in the section "Tarvik", the estimator, the virtual bench's component,
// fixture switch and signal flaws, and the folder of the last saved file in sections of
// their own. The window reads each key when it applies it (later
// defaults depend on what earlier keys selected) and writes all of them at its
// first close request.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uBenchFlaws.h"
#include "uDisplayPair.h"
#include "uIniFile.h"
#include "uReadingSpeed.h"

// The items of the bit-depth and sampling-rate lists; the file keeps the
// index of the chosen item.
inline constexpr std::array<std::uint32_t, 2> BitsItems{8, 16};
inline constexpr std::array<std::uint32_t, 6> SamplingItems{11025, 22050, 44100, 48000, 96000, 192000};

// The sweep panel's fields.
struct TSweepFields {
    double From = 10;           // Hz
    double To = 20000;          // Hz
    std::int32_t Density = 24;  // tones per octave
    bool Loudspeaker = false;   // fit the loudspeaker parameters
    // What the parameters describe: the item of the panel's choice,
    // 0 a driver in free air, 1 a driver in a vented box.
    std::int32_t Parameters = 0;
};

// The window's size when it is not maximized, and whether it is.
struct TWindowGeometry {
    std::int32_t Width = 960;  // pixels
    std::int32_t Height = 640;
    bool Maximized = false;

    bool operator==(const TWindowGeometry& Other) const = default;
};

// The window's test frequency, display pair and averaging.
struct TReadingChoices {
    double Frequency = 1000;  // Hz
    TDisplayChoice Display = TDisplayChoice::Auto;
    std::int32_t Average = 1;  // 1 … MaxAverage
    bool operator==(const TReadingChoices& Other) const = default;
};

// The window's comparison fields as typed: the nominal with its unit
// ("4.7uF"; empty: no comparison), the tolerance and the sorting bands in
// percent ("1", "1,2,5"; empty: none), and whether a verdict sounds.
struct TCompareFields {
    std::string Nominal;
    std::string Tolerance = "1";
    std::string Bins;
    bool Sound = false;
    bool operator==(const TCompareFields& Other) const = default;
};

// The full-scale output of one output device: volts rms of a full-scale sine
// at full volume; none: not known (a field the user emptied, written empty).
struct TDeviceVolts {
    std::string Device;  // the output device's name
    std::optional<double> Volts;
};

// What SaveSettings writes, taken from the chains and the controls.
struct TSettingsValues {
    std::int32_t Output = 0;      // output wave device index
    std::int32_t SourceOut = 0;   // output mixer source line
    std::int32_t Input = 0;       // input wave device index
    std::int32_t SourceIn = 0;    // input mixer source line
    std::int32_t IdBits = 0;      // item of BitsItems
    std::int32_t IdSampling = 0;  // item of SamplingItems
    double RefResistor = 10;      // ohms
    bool Swap = false;
    std::int32_t RunMode = 0;  // written only: every run starts in Calibration mode
    // The window's "Precise" check box and "Speed" choice.
    bool Precise = true;
    TReadingSpeed Speed = TReadingSpeed::Slow;
    // The virtual bench's component text and fixture switch; not written
    // when the bench is not there.
    std::optional<std::string> BenchComponent;
    std::optional<bool> BenchFixture;
    std::optional<TBenchFlaws> BenchFlaws;
    // The folder the last export or recording went to; not written when none.
    std::optional<std::string> LastFolder;
    TSweepFields Sweep;
    TWindowGeometry Window;
    // The compensation's load resistor in ohms; not written when its field
    // does not read as a resistance.
    std::optional<double> LoadValue;
    TReadingChoices Reading;
    TCompareFields Compare;
    // Output devices' full-scale volts, each kept beside those of the other
    // devices in the file.
    std::vector<TDeviceVolts> OutputVolts;
};

// The reference resistor as the file gives it.
struct TStoredResistor {
    double Value = 10;  // the stored value, or the default when it is not usable
    // False when the key holds something ParseReferenceResistance refuses
    // (Text is what, Fault why); a missing key is usable.
    bool Usable = true;
    std::string Text;
    std::string Fault;
};

class TSettingsFile {
  public:
    static constexpr const char* Section = "Tarvik";
    static constexpr const char* BenchSection = "VirtualBench";
    static constexpr const char* EstimatorSection = "Estimator";
    static constexpr const char* FilesSection = "Files";
    static constexpr const char* SweepSection = "Sweep";
    static constexpr const char* WindowSection = "Window";
    static constexpr const char* CompensationSection = "Compensation";
    static constexpr const char* ReadingSection = "Reading";
    static constexpr const char* OutputVoltsSection = "Output volts";
    static constexpr const char* CompareSection = "Compare";

    explicit TSettingsFile(std::string Path);

    const std::string& Path() const { return FIni.Path(); }

    // Each read returns Default, the value in use, when the key is missing or
    // unreadable. A negative device index is never passed on; an item index
    // outside its list keeps the item chosen from the device.
    std::int32_t ReadOutput(std::int32_t Default) const;
    std::int32_t ReadSourceOut(std::int32_t Default) const;
    std::int32_t ReadInput(std::int32_t Default) const;
    std::int32_t ReadSourceIn(std::int32_t Default) const;
    TStoredResistor ReadRefResistor(double Default) const;
    bool ReadSwap(bool Default) const;
    std::int32_t ReadIdBits(std::int32_t Default) const;
    std::int32_t ReadIdSampling(std::int32_t Default) const;

    // Writes the nine keys in the order Output, SourceOut, Input, SourceIn,
    // IdBits, IdSampling, Reference resistor, Swap L<->R, Run mode (the order
    // of a new file), then Precise and Speed in "Estimator", the bench's component,
    // fixture and flaws, the last folder, the sweep's fields, the window's geometry,
    // the load value, the reading's choices, the comparison's fields and the
    // output devices' volts, in one save. On failure the
    // old file stays whole and Error says why (see TIniFile::Write); a
    // read-only file is left as it is ("The settings file is read-only;
    // nothing saved."). A stored value that a read of this process found
    // unusable, and whose default is written back, stays as it was, byte
    // for byte. A symbolic link stays one: its target is written.
    bool Write(const TSettingsValues& Values, std::string& Error);

    // The component text of the virtual bench ("1mH", ...); Default when the
    // key is missing or empty. Whether the bench can read it is the bench's
    // business.
    std::string ReadBenchComponent(const std::string& Default) const;
    // Whether the virtual bench's fixture is switched on; Default when the
    // key is missing or unreadable.
    bool ReadBenchFixture(bool Default) const;
    // The virtual bench's signal flaws, kept as measure's option texts
    // ("-35@50", "100", "-70"; empty for a flaw that is off); each one
    // missing or unreadable is Default's.
    TBenchFlaws ReadBenchFlaws(const TBenchFlaws& Default) const;
    // The window's "Precise" check box; Default (precise) when the key is
    // missing or unreadable.
    bool ReadPrecise(bool Default) const;
    // The window's "Speed" choice, kept as "fast", "medium" or "slow";
    // Default when the key is missing or holds another text.
    TReadingSpeed ReadSpeed(TReadingSpeed Default) const;
    // The folder the last export or recording went to; empty when none.
    std::string ReadLastFolder() const;
    // The sweep's fields; each one missing or unreadable (a limit not above
    // 0 Hz, a density outside 12 … 48) is Default's.
    TSweepFields ReadSweep(const TSweepFields& Default) const;
    // The window's geometry; a size missing or outside 1 … 100000 pixels is
    // Default's (the window fits what it reads to its minimum and screen).
    TWindowGeometry ReadWindow(const TWindowGeometry& Default) const;
    // The load resistor of the compensation in ohms; Default when the key is
    // missing or holds no positive finite number.
    double ReadLoadValue(double Default) const;
    // The test frequency (a positive number of Hz), the display pair (a name
    // of DisplayChoiceName) and the averaging (1 … MaxAverage); each one
    // missing or unreadable is Default's.
    TReadingChoices ReadReadingChoices(const TReadingChoices& Default) const;
    // The comparison's fields: a nominal that ParseNominal reads (or empty),
    // a tolerance in range (or empty), bands that ParseBins reads (or empty)
    // and the sound flag; each one missing or unreadable is Default's.
    TCompareFields ReadCompareFields(const TCompareFields& Default) const;
    // The full-scale volts kept for the output device named Device, each
    // device under its name; none when missing or not a positive number.
    std::optional<double> ReadOutputVolts(const std::string& Device) const;

  private:
    // A whole number for which Usable holds, or a flag; else Default, and a
    // stored text that was there is noted as not used (see Write).
    std::int32_t ReadWhole(const char* SectionName, const char* Key, std::int32_t Default,
                           const std::function<bool(std::int32_t)>& Usable) const;
    bool ReadFlag(const char* SectionName, const char* Key, bool Default) const;
    // A positive finite real number; else Default, noted as for ReadWhole.
    double ReadPositiveReal(const char* SectionName, const char* Key, double Default) const;
    std::int32_t ReadDeviceIndex(const char* Key, std::int32_t Default) const;
    std::int32_t ReadItemIndex(const char* Key, std::int32_t Default, std::size_t ItemCount) const;
    void NoteUnused(const char* SectionName, const char* Key, const std::string& Stored,
                    const std::string& InItsPlace) const;
    // Whether Entry writes the value used in place of a stored one this
    // process could not use, which is still stored: the write leaves it.
    bool KeepsStoredValue(const TIniEntry& Entry) const;

    TIniFile FIni;
};
