/*
 * Keeps calibrations in a sectioned text file that several runs may share. Loading goes from text
 * to sections (SplitSections), to typed values (TSectionReader, ReadEntry) and to a plausibility
 * check (Implausible); a fault of form rejects the whole file, an implausible value just its
 * entry. Store, Remove and Clear go through Rewrite, which takes a lock, loads again, edits a copy
 * and writes the file anew. Format and ReadEntry must agree on the key names, since a key that no
 * read asks for counts as damage.
 */
#include "uCalibrationStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "uAtomicFile.h"
#include "uGeneralFormat.h"
#include "uNumberText.h"
#include "uPreciseStimulus.h"
#include "uProgramFiles.h"
#include "uRegularFile.h"
#include "uStimulus.h"
#include "uSystem.h"
#include "uToneCalibrator.h"

namespace fs = std::filesystem;

namespace {

// The name the first section must carry; a file without it is taken as foreign, and Writable then
// refuses to replace it.
constexpr const char* HeaderSection = "Tarvik calibrations";
constexpr const char* ChecksumComment = "# Checksum FNV-1a ";
constexpr int RealDigits = 18;  // long double's 64-bit mantissa to within a few units

// One section of the file: its keys with the line each came from, and for
// the checksum its key lines as they stand and the checksum comment's value.
struct TSection {
    std::string Name;
    int Line = 0;
    std::map<std::string, std::pair<std::string, int>> Keys;
    std::string KeyLines;  // each followed by '\n'
    std::optional<std::string> Checksum;
    int ChecksumLine = 0;
};

// The 64-bit FNV-1a hash of Text, as 16 hexadecimal digits.
std::string Fnv1a(const std::string& Text) {
    // Start value and multiplier are the standard FNV-1a constants for 64 bits. The unsigned cast
    // below keeps a byte above 127 from being sign-extended and so changing the upper bits of the
    // hash.
    std::uint64_t Hash = 14695981039346656037ull;
    for (const char C : Text) {
        Hash ^= static_cast<unsigned char>(C);
        Hash *= 1099511628211ull;
    }
    char Digits[17];
    std::snprintf(Digits, sizeof Digits, "%016llx", static_cast<unsigned long long>(Hash));
    return Digits;
}

// The reading of one section; the first failure is kept and every later read
// returns a neutral value.
class TSectionReader {
  public:
    explicit TSectionReader(const TSection& Section) : FSection(Section) {}

    std::optional<std::string> Text(const std::string& Key) {
        const auto It = FSection.Keys.find(Key);
        if (It == FSection.Keys.end()) {
            Fail(FSection.Line, "\"" + Key + "\" is missing in [" + FSection.Name + "]");
            return std::nullopt;
        }
        // Marks the key as asked for and remembers its line, which FailHere reports; a missing key
        // is reported at the section's header line instead.
        FUsed.insert(Key);
        FLine = It->second.second;
        return It->second.first;
    }
    std::string String(const std::string& Key) { return Text(Key).value_or(""); }
    // Does not mark the key as used, so one that is tested here but not read afterwards still
    // shows up in Error as not understood.
    bool Has(const std::string& Key) const { return FSection.Keys.contains(Key); }
    long double Real(const std::string& Key) {
        const auto T = Text(Key);
        if (!T) return 0;
        const auto V = TryParseReal(*T);
        if (!V) FailHere("\"" + *T + "\" is not a number");
        return V.value_or(0);
    }
    // A whole number in Min .. Max.
    std::int64_t Whole(const std::string& Key, std::int64_t Min, std::int64_t Max) {
        // A missing or refused value gives Min. For the counts that is 0, so the loops over them
        // do not run.
        const auto T = Text(Key);
        if (!T) return Min;
        const auto V = TryParseReal(*T);
        if (!V || *V != static_cast<long double>(static_cast<std::int64_t>(*V)) || *V < Min || *V > Max) {
            FailHere("\"" + *T + "\" is not a whole number from " + std::to_string(Min) + " to " +
                     std::to_string(Max));
            return Min;
        }
        return static_cast<std::int64_t>(*V);
    }
    // Count blank-separated reals.
    std::vector<long double> Reals(const std::string& Key, std::size_t Count) {
        const auto T = Text(Key);
        // Sized before any test, so that callers may index all Count values even after a failure.
        std::vector<long double> V(Count, 0);
        if (!T) return V;
        std::istringstream In(*T);
        std::string Word;
        std::size_t N = 0;
        // A word too many is caught by N == Count before it could be written past the end, a word
        // too few by the test after the loop.
        while (In >> Word) {
            const auto X = TryParseReal(Word);
            if (!X || N == Count) {
                FailHere("\"" + *T + "\" is not " + std::to_string(Count) + " numbers");
                return V;
            }
            V[N++] = *X;
        }
        if (N != Count) FailHere("\"" + *T + "\" is not " + std::to_string(Count) + " numbers");
        return V;
    }
    // A failure at the line of the last key read.
    void FailHere(const std::string& What) { Fail(FLine, What); }
    // The first failure, or else the first key that no read asked for.
    std::string Error() const {
        // Ask after the last read: before that, keys still to be read would count as not
        // understood.
        if (!FError.empty()) return FError;
        for (const auto& [Key, Value] : FSection.Keys)
            if (!FUsed.contains(Key))
                return "line " + std::to_string(Value.second) + ": \"" + Key + "\" is not understood";
        return {};
    }

  private:
    void Fail(int Line, const std::string& What) {
        if (FError.empty()) FError = "line " + std::to_string(Line) + ": " + What;
    }

    // A reference, not a copy: the section has to outlive its reader.
    const TSection& FSection;
    std::set<std::string> FUsed;
    int FLine = 0;
    std::string FError;
};

std::string Real(long double X) { return FloatToGeneral(X, RealDigits); }

// One line of text: a device name with a line break would end its key.
std::string OneLine(std::string S) {
    for (char& C : S)
        if (C == '\n' || C == '\r') C = ' ';
    return S;
}

std::optional<std::time_t> ParseUtc(const std::string& Text) {
    std::tm Tm{};
    char Tail = 0;
    // Tail stands after the closing Z, so a character following it makes the result 7 instead of 6
    // and the text is refused.
    if (std::sscanf(Text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c", &Tm.tm_year, &Tm.tm_mon, &Tm.tm_mday,
                    &Tm.tm_hour, &Tm.tm_min, &Tm.tm_sec, &Tail) != 6)
        return std::nullopt;
    // timegm normalises Tm in place, so the month and day as read are kept here for the comparison
    // after it.
    const int Month = Tm.tm_mon, Day = Tm.tm_mday;
    // A tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11.
    Tm.tm_year -= 1900;
    Tm.tm_mon -= 1;
    const std::time_t T = timegm(&Tm);
    if (Tm.tm_mon != Month - 1 || Tm.tm_mday != Day) return std::nullopt;  // 2026-02-30 normalised
    return T;
}

void WriteBins(std::ostringstream& Out, const std::string& Name, const std::vector<TBinImpedance>& Bins) {
    // The count stands under the bare name and the bins under the name with a number from 1: two
    // bins of "Open" give "Open=2", then "Open 1=" and "Open 2=" with their values. ReadBins
    // expects the same.
    Out << Name << "=" << Bins.size() << "\n";
    for (std::size_t i = 0; i < Bins.size(); ++i)
        Out << Name << " " << i + 1 << "=" << Real(Bins[i].Freq) << " " << Real(Bins[i].Z.Re) << " "
            << Real(Bins[i].Z.Im) << " " << (Bins[i].Usable ? 1 : 0) << "\n";
}

// The most bins, tones, channels or steps an entry may have: far above any
// real set-up, low enough that a damaged count cannot exhaust the memory.
constexpr std::int64_t MaxItems = 100000;

std::vector<TBinImpedance> ReadBins(TSectionReader& R, const std::string& Name) {
    // Sized straight from the count in the file, which Whole has limited to MaxItems.
    std::vector<TBinImpedance> Bins(static_cast<std::size_t>(R.Whole(Name, 0, MaxItems)));
    for (std::size_t i = 0; i < Bins.size(); ++i) {
        const auto V = R.Reals(Name + " " + std::to_string(i + 1), 4);
        if (V[3] != 0 && V[3] != 1) R.FailHere("the last number of \"" + Name + "\" is not 0 or 1");
        Bins[i] = {V[0], {V[1], V[2]}, V[3] == 1};
    }
    return Bins;
}

// Runs through to the end even after a failure, on neutral values, so the result may be used only
// if R.Error() is empty afterwards. The order of the keys in the file does not matter, because
// each is looked up by name.
TCalibration ReadEntry(TSectionReader& R) {
    TCalibration E;
    E.Key.OutputDevice = R.String("Output device");
    E.Key.InputDevice = R.String("Input device");
    E.Key.Sampling = static_cast<std::uint32_t>(R.Whole("Sampling", 1, 100000000));
    E.Key.Bits = static_cast<std::uint32_t>(R.Whole("Bits", 1, 64));
    E.Key.RefResistor = R.Real("Reference resistor");
    E.Key.Bench = R.String("Bench");
    if (const auto Made = R.Text("Made")) {
        const auto T = ParseUtc(*Made);
        if (!T) R.FailHere("\"" + *Made + "\" is not a time as 2026-12-25T19:40:00Z");
        E.Made = T.value_or(0);
    }
    E.Channels.resize(static_cast<std::size_t>(R.Whole("Channels", 0, 64)));
    for (std::size_t c = 0; c < E.Channels.size(); ++c) {
        // Channels and tones are numbered from 1 in the file, steps from 0, as a step's number is
        // also the power of two that Implausible takes for its nominal gain.
        const std::string Channel = "Channel " + std::to_string(c + 1);
        E.Channels[c].Step = static_cast<std::int32_t>(R.Whole(Channel + " step", -1, MaxItems));
        E.Channels[c].Entries.resize(static_cast<std::size_t>(R.Whole(Channel + " steps", 0, MaxItems)));
        for (std::size_t s = 0; s < E.Channels[c].Entries.size(); ++s) {
            const auto V = R.Reals(Channel + " step " + std::to_string(s) + " offset gain", 2);
            E.Channels[c].Entries[s] = {V[0], V[1]};
        }
    }
    const auto Tones = static_cast<std::size_t>(R.Whole("Tones", 0, MaxItems));
    for (std::size_t i = 0; i < Tones; ++i) {
        const auto V = R.Reals("Tone " + std::to_string(i + 1), 3);
        E.Tones.Freq.push_back(V[0]);
        E.Tones.Ratio.push_back({V[1], V[2]});
    }
    // The ratios' variances, when the calibration knew them: for every tone or none.
    if (Tones > 0 && R.Has("Tone 1 variance"))
        for (std::size_t i = 0; i < Tones; ++i)
            E.Tones.Variance.push_back(R.Real("Tone " + std::to_string(i + 1) + " variance"));
    // The sweep stage's ratios, in files that have them.
    const auto SweepTones =
        R.Has("Sweep tones") ? static_cast<std::size_t>(R.Whole("Sweep tones", 0, MaxItems)) : 0;
    for (std::size_t i = 0; i < SweepTones; ++i) {
        const std::string Name = "Sweep tone " + std::to_string(i + 1);
        const auto V = R.Reals(Name, 4);
        // Rising frequencies, a ratio that can divide, a variance.
        const bool Rising = V[0] > (i == 0 ? 0 : E.SweepTones.Freq.back());
        // The fault is only recorded and the tone still added; Load rejects the whole file once
        // R.Error() is set.
        if (!Rising || (V[1] == 0 && V[2] == 0) || !(V[3] >= 0))
            R.FailHere("\"" + Name + "\" is not a tone above the one before with a ratio and a variance");
        E.SweepTones.Freq.push_back(V[0]);
        E.SweepTones.Ratio.push_back({V[1], V[2]});
        E.SweepTones.Variance.push_back(V[3]);
    }
    E.Compensation.Open = ReadBins(R, "Open");
    E.Compensation.Short = ReadBins(R, "Short");
    E.Compensation.Load = ReadBins(R, "Load");
    E.Compensation.LoadOhms = R.Real("Load value");
    E.Compensation.InputImpedance = R.String("Input impedance");
    return E;
}

// Splits Text into sections; a line that is neither blank, a comment, a
// section header nor "key=value" is damage. A carriage return before a line
// break belongs to the line end.
bool SplitSections(const std::string& Text, std::vector<TSection>& Sections, std::string& Error) {
    // On failure Sections keeps what was split so far: Load still looks at the first one to tell a
    // foreign file or another version from a damaged one.
    std::istringstream In(Text);
    std::string Line;
    int Number = 0;
    while (std::getline(In, Line)) {
        ++Number;
        if (!Line.empty() && Line.back() == '\r' && !In.eof()) Line.pop_back();
        // Has to come before the comment test, since a checksum line begins with '#' as well. A
        // second one in the same section falls through and is skipped as an ordinary comment.
        if (Line.starts_with(ChecksumComment) && !Sections.empty() && !Sections.back().Checksum) {
            Sections.back().Checksum = Line.substr(std::string_view(ChecksumComment).size());
            Sections.back().ChecksumLine = Number;
            continue;
        }
        if (Line.empty() || Line[0] == '#') continue;
        // A header without a name, "[]", is not taken here and fails below for want of an '='.
        if (Line.front() == '[' && Line.back() == ']' && Line.size() > 2) {
            Sections.push_back({Line.substr(1, Line.size() - 2), Number, {}, {}, {}, 0});
            continue;
        }
        // The first '=' divides the line, so a value may itself contain one: a device called "A=B"
        // survives the round trip.
        const auto Eq = Line.find('=');
        if (Eq == std::string::npos || Eq == 0 || Sections.empty()) {
            Error = "line " + std::to_string(Number) + " is not understood";
            return false;
        }
        // emplace leaves an existing key alone and reports false, which is how a repeated key is
        // noticed.
        if (!Sections.back()
                 .Keys.emplace(Line.substr(0, Eq), std::pair{Line.substr(Eq + 1), Number})
                 .second) {
            Error = "line " + std::to_string(Number) + " repeats \"" + Line.substr(0, Eq) + "\"";
            return false;
        }
        // Rebuilt with a bare '\n', so an entry whose line ends were turned into "\r\n" still
        // hashes as Format wrote it. Blank lines and comments are not part of the hash.
        Sections.back().KeyLines += Line + "\n";
    }
    // A file that does not end with a line break was cut inside its last line.
    if (!Text.empty() && Text.back() != '\n') {
        Error = "line " + std::to_string(Number) + " is cut short";
        return false;
    }
    return true;
}

// For messages only; values in the file go through Real with its RealDigits digits.
std::string Number(long double X) { return FloatToGeneral(X, 6); }

// The first value of E that the program cannot have written, as "line N:
// what"; empty when every value is plausible and the checksum, if any,
// matches the entry's lines.
std::string Implausible(const TCalibration& E, const TSection& Section) {
    // A key that is not in the section is reported at the section's header line.
    const auto At = [&Section](const std::string& Key, const std::string& What) {
        const auto It = Section.Keys.find(Key);
        return "line " + std::to_string(It == Section.Keys.end() ? Section.Line : It->second.second) + ": " +
               What;
    };
    // Comes first, so that an altered key line is reported as such even where its new value looks
    // plausible. An entry without a checksum comment is judged by its values alone.
    if (Section.Checksum && *Section.Checksum != Fnv1a(Section.KeyLines))
        return "line " + std::to_string(Section.ChecksumLine) + ": the checksum does not match the entry";
    // This test and the range tests below negate the wanted condition instead of testing for its
    // opposite, so a NaN, for which the comparisons are false, counts as implausible.
    if (!(std::isfinite(E.Key.RefResistor) && E.Key.RefResistor > 0))
        return At("Reference resistor", "the resistor " + Number(E.Key.RefResistor) + " is not above 0");
    for (std::size_t c = 0; c < E.Channels.size(); ++c)
        for (std::size_t s = 0; s < E.Channels[c].Entries.size(); ++s) {
            const TCalibrEntry& Step = E.Channels[c].Entries[s];
            const std::string Key =
                "Channel " + std::to_string(c + 1) + " step " + std::to_string(s) + " offset gain";
            // A gain is the step's attenuation, 2^s, corrected for the
            // channel's own scale: never by a factor of more than ten.
            const long double Nominal = std::ldexp(1.0L, static_cast<int>(s));
            // Step 3 has the nominal gain 8, so gains from 0.8 to 80 pass.
            if (!(Step.Gain >= 0.1L * Nominal && Step.Gain <= 10 * Nominal))
                return At(Key, "the gain " + Number(Step.Gain) + " is not within " + Number(0.1L * Nominal) +
                                   " \u2026 " + Number(10 * Nominal));
            if (!(std::fabs(Step.Offset) <= 1))
                return At(Key, "the offset " + Number(Step.Offset) + " is beyond full scale");
        }
    // Shared by the measurement's tones and the sweep's; an empty result means that both values
    // passed. A ratio with the parts 3 and 4 has the size 5 and passes, one of 0 and 0 does not.
    const auto RatioAndVariance = [&At](const std::string& Key, TComplex Ratio, long double Variance) {
        const long double Magnitude = std::hypot(Ratio.Re, Ratio.Im);
        if (!(Magnitude >= 0.1L && Magnitude <= 10))
            return At(Key, "the ratio's size " + Number(Magnitude) + " is not within 0.1 \u2026 10");
        if (!(std::isfinite(Variance) && Variance >= 0))
            return At(Key, "the variance " + Number(Variance) + " is not a finite number from 0 up");
        return std::string();
    };
    if (!E.Tones.Freq.empty()) {
        // The tones of the octave table, or of the precise table where the
        // rate has one.
        const std::uint32_t Rate = E.Key.Sampling;
        // Matching either table is enough; the entry is implausible only if both fail for the rate
        // in its key.
        if (!ToneRatiosMatch(E.Tones, Rate, static_cast<std::uint32_t>(MultiSinLength(Rate))) &&
            !ToneRatiosMatch(E.Tones, Rate, Rate / PreciseBinHz))
            return At("Tones",
                      "the tones are not those of the measurement at " + std::to_string(Rate) + " Hz");
        for (std::size_t i = 0; i < E.Tones.Freq.size(); ++i) {
            const std::string Key = "Tone " + std::to_string(i + 1);
            // The variances are optional, and ReadEntry leaves the list empty without them; 0 then
            // stands in and passes the test.
            const long double Variance = i < E.Tones.Variance.size() ? E.Tones.Variance[i] : 0;
            if (auto Why = RatioAndVariance(Key, E.Tones.Ratio[i], Variance); !Why.empty()) return Why;
        }
    }
    for (std::size_t i = 0; i < E.SweepTones.Freq.size(); ++i) {
        const std::string Key = "Sweep tone " + std::to_string(i + 1);
        // At 48000 Hz a sweep tone must lie below 24000. Dividing by 2.0L keeps the half of an odd
        // rate. That the tones are above 0 and rising has been settled in ReadEntry.
        if (!(E.SweepTones.Freq[i] < E.Key.Sampling / 2.0L))
            return At(Key, "the tone " + Number(E.SweepTones.Freq[i]) + " Hz is not below half the rate");
        // ReadEntry adds a variance with each sweep tone, so the list can be indexed here without
        // the length test that the measurement's tones need.
        if (auto Why = RatioAndVariance(Key, E.SweepTones.Ratio[i], E.SweepTones.Variance[i]); !Why.empty())
            return Why;
    }
    // Impedances as the fixture's steps measure them: an open of up to
    // 1e15 ohms, a short or a load well below it.
    const std::pair<const char*, const std::vector<TBinImpedance>*> Steps[] = {
        {"Open", &E.Compensation.Open}, {"Short", &E.Compensation.Short}, {"Load", &E.Compensation.Load}};
    for (const auto& [Name, Bins] : Steps)
        for (std::size_t i = 0; i < Bins->size(); ++i) {
            const TBinImpedance& Bin = (*Bins)[i];
            const std::string Key = std::string(Name) + " " + std::to_string(i + 1);
            if (!(Bin.Freq > 0 && Bin.Freq < E.Key.Sampling / 2.0L))
                return At(Key,
                          "the frequency " + Number(Bin.Freq) + " Hz is not between 0 and half the rate");
            if (!(std::hypot(Bin.Z.Re, Bin.Z.Im) <= 1e15L))
                return At(Key, "the impedance is not a finite one up to 1e15 ohms");
        }
    const long double LoadOhms = E.Compensation.LoadOhms;
    // The load step and its value belong together: with bins the value must be finite and above 0,
    // without them exactly 0, which is the default in TStoredCompensation.
    if (!E.Compensation.Load.empty() ? !(std::isfinite(LoadOhms) && LoadOhms > 0) : LoadOhms != 0)
        return At("Load value",
                  "the load value " + Number(LoadOhms) +
                      (E.Compensation.Load.empty() ? " is given without a load step" : " is not above 0"));
    return {};
}

// An advisory lock on the file beside a calibration file, held while it
// lives. Another run's lock is waited for a few seconds at most.
class TStoreLock {
  public:
    bool Take(const std::string& CalibrationPath, std::string& Error) {
        // The lock is on a file of its own because Rewrite may rename the calibration file away
        // and put a new one in its place; a lock on the old file would not hold off a run that
        // opens the new one. The lock file is not deleted afterwards.
        const std::string Path = CalibrationPath + ".lock";
        // O_NOFOLLOW makes the open fail if a symbolic link stands at this name. O_CLOEXEC keeps a
        // program started by exec from inheriting the handle, which would prolong the lock beyond
        // this object's life.
        FFd = open(Path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        struct stat St {};
        // The type is asked of the open handle rather than the path, so it is that of the very
        // file about to be locked.
        if (FFd < 0 || fstat(FFd, &St) != 0 || !S_ISREG(St.st_mode)) {
            Error = "Can not lock " + Path + ": " + (FFd < 0 ? std::strerror(errno) : "not a regular file");
            return false;
        }
        // Measured on the steady clock, which a change of the system time does not move. Until
        // then the lock is tried about every 10 ms (10000 microseconds).
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (flock(FFd, LOCK_EX | LOCK_NB) != 0) {
            // EWOULDBLOCK means another holder and EINTR a signal, and both are tried again until
            // the deadline; any other error ends the wait at once.
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > Deadline) {
                Error = "Can not lock " + Path + ": " +
                        (errno == EWOULDBLOCK ? "another run holds it" : std::strerror(errno));
                return false;
            }
            usleep(10000);
        }
        return true;
    }
    TStoreLock() = default;
    ~TStoreLock() {
        if (FFd >= 0) close(FFd);  // the lock goes with the handle
    }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

  private:
    // Negative while no file is open, so the destructor has nothing to close.
    int FFd = -1;
};

// The program's own calibration file, whose folder is made on writing; a
// folder missing from a path the user gave is an error.
bool IsProgramsOwnFile(const std::string& Path) {
    // Compares the paths alone, not the files they lead to, so another route to the same file,
    // such as a link, does not count as the program's own.
    return Path == CalibrationFilePath(platform::ExecutablePath());
}

}  // namespace

TCalibrationStore::TCalibrationStore(std::string Path) : FPath(std::move(Path)) {}

std::string TCalibrationStore::Format(const std::vector<TCalibration>& Entries) {
    std::ostringstream Out;
    Out << "# The calibrations of the sound-card LCR meter Tarvik, one entry per set-up.\n";
    Out << "[" << HeaderSection << "]\nVersion=" << Version << "\nEntries=" << Entries.size() << "\n";
    for (std::size_t n = 0; n < Entries.size(); ++n) {
        const TCalibration& E = Entries[n];
        // The entry's lines are gathered apart from Out because the checksum covers exactly these,
        // without the section header or the checksum comment. They must equal the KeyLines that
        // SplitSections rebuilds, so a value with a line break in it would spoil the entry; hence
        // OneLine around the free texts.
        std::ostringstream Lines;
        Lines << "Output device=" << OneLine(E.Key.OutputDevice) << "\n";
        Lines << "Input device=" << OneLine(E.Key.InputDevice) << "\n";
        Lines << "Sampling=" << E.Key.Sampling << "\nBits=" << E.Key.Bits << "\n";
        Lines << "Reference resistor=" << Real(E.Key.RefResistor) << "\n";
        Lines << "Bench=" << OneLine(E.Key.Bench) << "\n";
        Lines << "Made=" << CalibrationTimeUtc(E.Made) << "\n";
        Lines << "Channels=" << E.Channels.size() << "\n";
        for (std::size_t c = 0; c < E.Channels.size(); ++c) {
            const std::string Channel = "Channel " + std::to_string(c + 1);
            Lines << Channel << " step=" << E.Channels[c].Step << "\n";
            Lines << Channel << " steps=" << E.Channels[c].Entries.size() << "\n";
            for (std::size_t s = 0; s < E.Channels[c].Entries.size(); ++s)
                Lines << Channel << " step " << s << " offset gain=" << Real(E.Channels[c].Entries[s].Offset)
                      << " " << Real(E.Channels[c].Entries[s].Gain) << "\n";
        }
        // The shorter list counts, so a frequency without a ratio is not written and no index runs
        // past either end.
        const std::size_t Tones = std::min(E.Tones.Freq.size(), E.Tones.Ratio.size());
        Lines << "Tones=" << Tones << "\n";
        // Either all tones get a variance or none does; ReadEntry relies on this when it tests for
        // the first tone's alone.
        const bool Variances = E.Tones.Variance.size() == Tones;
        for (std::size_t i = 0; i < Tones; ++i) {
            Lines << "Tone " << i + 1 << "=" << Real(E.Tones.Freq[i]) << " " << Real(E.Tones.Ratio[i].Re)
                  << " " << Real(E.Tones.Ratio[i].Im) << "\n";
            if (Variances) Lines << "Tone " << i + 1 << " variance=" << Real(E.Tones.Variance[i]) << "\n";
        }
        const std::size_t SweepTones = std::min(E.SweepTones.Freq.size(), E.SweepTones.Ratio.size());
        // Without sweep tones the key is left out altogether, which ReadEntry allows for by asking
        // Has first.
        if (SweepTones > 0) {
            Lines << "Sweep tones=" << SweepTones << "\n";
            for (std::size_t i = 0; i < SweepTones; ++i)
                Lines << "Sweep tone " << i + 1 << "=" << Real(E.SweepTones.Freq[i]) << " "
                      << Real(E.SweepTones.Ratio[i].Re) << " " << Real(E.SweepTones.Ratio[i].Im) << " "
                      << Real(i < E.SweepTones.Variance.size() ? E.SweepTones.Variance[i] : 0) << "\n";
        }
        WriteBins(Lines, "Open", E.Compensation.Open);
        WriteBins(Lines, "Short", E.Compensation.Short);
        WriteBins(Lines, "Load", E.Compensation.Load);
        Lines << "Load value=" << Real(E.Compensation.LoadOhms) << "\n";
        Lines << "Input impedance=" << OneLine(E.Compensation.InputImpedance) << "\n";
        // The number must follow the entry's place, as Load insists on [Entry 1], [Entry 2] and so
        // on without a gap.
        Out << "\n[Entry " << n + 1 << "]\n" << Lines.str() << ChecksumComment << Fnv1a(Lines.str()) << "\n";
    }
    return Out.str();
}

void TCalibrationStore::Load() {
    // Cleared first, so that an early return below leaves no entries of the previous load behind;
    // FState and FProblem then tell why there are none.
    FEntries.clear();
    FDamaged.clear();
    FProblem.clear();
    std::string Text, Why;
    const platform::TRegularFileRead Read =
        platform::ReadRegularFile(FPath, MaxCalibrationFileSize, Text, Why);
    if (Read == platform::TRegularFileRead::Missing) {
        FState = TCalibrationFileState::Missing;
        return;
    }
    // A file refused is not the store's: it stays as it is. One of the
    // store's own that is not understood is ignored, and kept aside when the
    // file is next written.
    const auto Refused = [this](TCalibrationFileState State, const std::string& What) {
        FState = State;
        FProblem = What + "; it is left as it is.";
    };
    // The states set through this one pass Writable but make Rewrite rename the file before
    // writing a new one, while those set through Refused stop the writing altogether.
    const auto Ignored = [this](TCalibrationFileState State, const std::string& What) {
        FState = State;
        FProblem = What + "; it is ignored.";
    };
    if (Read == platform::TRegularFileRead::Refused)
        return Refused(TCalibrationFileState::Unreadable,
                       "The calibration file " + FPath + " cannot be read (" + Why + ")");

    // An empty file (made for the store to fill, as by mktemp) holds
    // nothing to lose: it is taken like a missing one.
    if (Text.empty()) {
        FState = TCalibrationFileState::Missing;
        return;
    }
    std::vector<TSection> Sections;
    std::string Error;
    // A failed split is not reported yet: whether the file is a calibration file at all and of
    // which version is settled first, since a file of another version may break these rules
    // without being damaged.
    const bool Split = SplitSections(Text, Sections, Error);
    if (Sections.empty() || Sections.front().Name != HeaderSection)
        return Refused(TCalibrationFileState::Foreign,
                       "The file " + FPath + " is not a calibration file of Tarvik");
    TSectionReader Header(Sections.front());
    // If the version is missing, the test below lets the file pass, and Header.Error() then
    // reports it as damage.
    const auto FileVersion = Header.Text("Version");
    // Version 1 is the same without the sweep's tones.
    if (FileVersion && *FileVersion != std::to_string(Version) && *FileVersion != "1") {
        Ignored(TCalibrationFileState::OtherVersion,
                "The calibration file " + FPath + " is of version " + *FileVersion +
                    ", this program reads versions 1 and " + std::to_string(Version));
        return;
    }
    const auto Damaged = [&](const std::string& Why) {
        Ignored(TCalibrationFileState::Damaged,
                "The calibration file " + FPath + " is damaged (" + Why + ")");
    };
    if (!Split) return Damaged(Error);
    const auto Count = static_cast<std::size_t>(Header.Whole("Entries", 0, MaxItems));
    if (!Header.Error().empty()) return Damaged(Header.Error());
    // The header is a section too, so three entries make four sections. A file cut exactly between
    // two entries still ends in a line break, and this count is what notices it.
    if (Sections.size() - 1 != Count)
        return Damaged("it holds " + std::to_string(Sections.size() - 1) + " of its " +
                       std::to_string(Count) + " entries");
    // Collected aside and moved into the members only at the end, so a fault of form in a late
    // entry leaves the store empty rather than half filled.
    std::vector<TCalibration> Entries;
    std::vector<TDamagedEntry> DamagedEntries;
    for (std::size_t n = 1; n < Sections.size(); ++n) {
        if (Sections[n].Name != "Entry " + std::to_string(n))
            return Damaged("line " + std::to_string(Sections[n].Line) + ": [" + Sections[n].Name +
                           "] in place of [Entry " + std::to_string(n) + "]");
        TSectionReader R(Sections[n]);
        TCalibration Entry = ReadEntry(R);
        // An unreadable number or unknown key ends the load for all entries. An implausible value
        // costs only the entry it is in, of which the key and the reason are kept for FindDamaged.
        if (!R.Error().empty()) return Damaged(R.Error());
        if (std::string Why = Implausible(Entry, Sections[n]); !Why.empty())
            DamagedEntries.push_back({Entry.Key, std::move(Why)});
        else
            Entries.push_back(std::move(Entry));
    }
    FEntries = std::move(Entries);
    FDamaged = std::move(DamagedEntries);
    // Set even if some entries were put aside, which is why Rewrite looks at FDamaged as well.
    FState = TCalibrationFileState::Read;
}

bool TCalibrationStore::Writable(std::string& Error) const {
    // Judges by the state the last Load left, so Rewrite loads before each call.
    if (FState == TCalibrationFileState::Unreadable || FState == TCalibrationFileState::Foreign) {
        Error = FProblem;
        return false;
    }
    // For a link, the folder that counts is the one its target lies in, not the link's.
    const fs::path Target = platform::LinkTarget(FPath);
    const fs::path Folder = platform::FolderOf(Target);
    std::error_code Ec;
    // The program's own file passes even without its folder, which Rewrite tries to create.
    if (fs::is_directory(Folder, Ec) || IsProgramsOwnFile(FPath)) return true;
    Error = "The folder " + Folder.string() + " of the calibration file " + FPath +
            " does not exist; nothing is kept there.";
    return false;
}

const TCalibration* TCalibrationStore::Find(const TCalibrationKey& Key) const {
    // All fields of the key must be equal, the resistor exactly so. The pointer leads into
    // FEntries and must not be used after the next Load, Store, Remove or Clear.
    for (const TCalibration& E : FEntries)
        if (E.Key == Key) return &E;
    return nullptr;
}

const TDamagedEntry* TCalibrationStore::FindDamaged(const TCalibrationKey& Key) const {
    // Lets a caller tell a set-up whose calibration was rejected from one that has none. The
    // pointer lasts no longer than one from Find.
    for (const TDamagedEntry& E : FDamaged)
        if (E.Key == Key) return &E;
    return nullptr;
}

bool TCalibrationStore::KeepNotUnderstoodFile(std::string& Error) {
    std::error_code Ec;
    std::string Kept = FPath + ".unreadable";
    // Tries ".unreadable", then ".unreadable-2", ".unreadable-3" and on, until a name is free.
    // symlink_status does not follow links, so a link that leads nowhere also counts as taken and
    // is not replaced by the rename.
    for (int n = 2; fs::exists(fs::symlink_status(Kept, Ec)); ++n)
        Kept = FPath + ".unreadable-" + std::to_string(n);
    fs::rename(FPath, Kept, Ec);
    if (Ec) {
        Error = "Can not keep " + FPath + " as " + Kept + ": " + Ec.message();
        return false;
    }
    // Rewrite needs this name to undo the rename if the new file cannot be written.
    FKeptPath = Kept;
    return true;
}

// Change gets a copy of the entries just read and edits it in place. FEntries takes the result
// over only after the write has succeeded, so after a failed one it still holds what was loaded.
template <typename TChange>
bool TCalibrationStore::Rewrite(TChange&& Change, std::string& Error) {
    FKeptPath.clear();
    std::error_code Ignored;  // a folder that cannot be made shows up as a failed write
    const fs::path Folder = platform::LinkTarget(FPath).parent_path();
    // Has to happen before the lock is taken, because the lock file lies beside the calibration
    // file and cannot be created in a missing folder. A bare file name has an empty folder part
    // and needs none.
    if (!Folder.empty() && !fs::is_directory(Folder, Ignored) && IsProgramsOwnFile(FPath))
        fs::create_directories(Folder, Ignored);
    // This load and the test after it turn away a file that must not be written before any lock
    // file is created beside it. Its entries are not used.
    Load();
    if (!Writable(Error)) return false;
    // Held until Rewrite returns, so no other run that takes this lock can write between the
    // second load and the end of the write.
    TStoreLock Lock;
    if (!Lock.Take(FPath, Error)) return false;
    // Read again under the lock: what another run wrote before it is kept.
    Load();
    if (!Writable(Error)) return false;
    std::vector<TCalibration> Next = FEntries;
    Change(Next);
    // True if Next was made from all that the file held. Otherwise the write would lose the
    // damaged entries or a file not understood, so the old file is renamed first.
    const bool Whole = (FState == TCalibrationFileState::Read && FDamaged.empty()) ||
                       FState == TCalibrationFileState::Missing;
    if (!Whole && !KeepNotUnderstoodFile(Error)) return false;
    if (!platform::WriteFileAtomically(FPath, Format(Next), Error)) {
        // Put the kept file back: the disk is as it was.
        if (!FKeptPath.empty()) {
            fs::rename(FKeptPath, FPath, Ignored);
            FKeptPath.clear();
        }
        return false;
    }
    FEntries = std::move(Next);
    // The new file was written from Next alone, so the damaged entries are now only in the file
    // put aside.
    FDamaged.clear();
    FState = TCalibrationFileState::Read;
    FProblem.clear();
    return true;
}

bool TCalibrationStore::Store(const TCalibration& Entry, std::string& Error) {
    return Rewrite(
        [&Entry](std::vector<TCalibration>& Entries) {
            // Keeps one entry per key: an equal key is overwritten at its old place, a new one
            // goes to the end.
            for (TCalibration& E : Entries)
                if (E.Key == Entry.Key) {
                    E = Entry;
                    return;
                }
            Entries.push_back(Entry);
        },
        Error);
}

bool TCalibrationStore::Remove(const TCalibrationKey& Key, std::string& Error) {
    return Rewrite(
        [&Key](std::vector<TCalibration>& Entries) {
            // A key that is not there is no error; the file is then written again with the same
            // entries.
            std::erase_if(Entries, [&Key](const TCalibration& E) { return E.Key == Key; });
        },
        Error);
}

bool TCalibrationStore::Clear(std::string& Error) {
    // Leaves a file with a header and no entries rather than deleting it, and is refused for a
    // foreign or unreadable file like any other change.
    return Rewrite([](std::vector<TCalibration>& Entries) { Entries.clear(); }, Error);
}

std::string CalibrationTimeUtc(std::time_t T) {
    // Writes the form that ParseUtc reads back: a T of 0 gives 1970-01-01T00:00:00Z.
    std::tm Tm{};
    gmtime_r(&T, &Tm);
    char Buffer[32];
    std::strftime(Buffer, sizeof Buffer, "%Y-%m-%dT%H:%M:%SZ", &Tm);
    return Buffer;
}
