#include "uCalibrationStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "uAtomicFile.h"
#include "uGeneralFormat.h"
#include "uNumberText.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* HeaderSection = "Tarvik calibrations";
constexpr int RealDigits = 18;  // long double's 64-bit mantissa to within a few units

// One section of the file: its keys with the line each came from.
struct TSection {
    std::string Name;
    int Line = 0;
    std::map<std::string, std::pair<std::string, int>> Keys;
};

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
        FUsed.insert(Key);
        FLine = It->second.second;
        return It->second.first;
    }
    std::string String(const std::string& Key) { return Text(Key).value_or(""); }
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
        std::vector<long double> V(Count, 0);
        if (!T) return V;
        std::istringstream In(*T);
        std::string Word;
        std::size_t N = 0;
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
    if (std::sscanf(Text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c", &Tm.tm_year, &Tm.tm_mon, &Tm.tm_mday,
                    &Tm.tm_hour, &Tm.tm_min, &Tm.tm_sec, &Tail) != 6)
        return std::nullopt;
    const int Month = Tm.tm_mon, Day = Tm.tm_mday;
    Tm.tm_year -= 1900;
    Tm.tm_mon -= 1;
    const std::time_t T = timegm(&Tm);
    if (Tm.tm_mon != Month - 1 || Tm.tm_mday != Day) return std::nullopt;  // 2026-02-30 normalised
    return T;
}

void WriteBins(std::ostringstream& Out, const std::string& Name, const std::vector<TBinImpedance>& Bins) {
    Out << Name << "=" << Bins.size() << "\n";
    for (std::size_t i = 0; i < Bins.size(); ++i)
        Out << Name << " " << i + 1 << "=" << Real(Bins[i].Freq) << " " << Real(Bins[i].Z.Re) << " "
            << Real(Bins[i].Z.Im) << " " << (Bins[i].Usable ? 1 : 0) << "\n";
}

// The most bins, tones, channels or steps an entry may have: far above any
// real set-up, low enough that a damaged count cannot exhaust the memory.
constexpr std::int64_t MaxItems = 100000;

std::vector<TBinImpedance> ReadBins(TSectionReader& R, const std::string& Name) {
    std::vector<TBinImpedance> Bins(static_cast<std::size_t>(R.Whole(Name, 0, MaxItems)));
    for (std::size_t i = 0; i < Bins.size(); ++i) {
        const auto V = R.Reals(Name + " " + std::to_string(i + 1), 4);
        if (V[3] != 0 && V[3] != 1) R.FailHere("the last number of \"" + Name + "\" is not 0 or 1");
        Bins[i] = {V[0], {V[1], V[2]}, V[3] == 1};
    }
    return Bins;
}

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
// section header nor "key=value" is damage.
bool SplitSections(const std::string& Text, std::vector<TSection>& Sections, std::string& Error) {
    std::istringstream In(Text);
    std::string Line;
    int Number = 0;
    while (std::getline(In, Line)) {
        ++Number;
        if (Line.empty() || Line[0] == '#') continue;
        if (Line.front() == '[' && Line.back() == ']' && Line.size() > 2) {
            Sections.push_back({Line.substr(1, Line.size() - 2), Number, {}});
            continue;
        }
        const auto Eq = Line.find('=');
        if (Eq == std::string::npos || Eq == 0 || Sections.empty()) {
            Error = "line " + std::to_string(Number) + " is not understood";
            return false;
        }
        if (!Sections.back()
                 .Keys.emplace(Line.substr(0, Eq), std::pair{Line.substr(Eq + 1), Number})
                 .second) {
            Error = "line " + std::to_string(Number) + " repeats \"" + Line.substr(0, Eq) + "\"";
            return false;
        }
    }
    // A file that does not end with a line break was cut inside its last line.
    if (!Text.empty() && Text.back() != '\n') {
        Error = "line " + std::to_string(Number) + " is cut short";
        return false;
    }
    return true;
}

}  // namespace

TCalibrationStore::TCalibrationStore(std::string Path) : FPath(std::move(Path)) {}

std::string TCalibrationStore::Format(const std::vector<TCalibration>& Entries) {
    std::ostringstream Out;
    Out << "# The calibrations of the sound-card LCR meter Tarvik, one entry per set-up.\n";
    Out << "[" << HeaderSection << "]\nVersion=" << Version << "\nEntries=" << Entries.size() << "\n";
    for (std::size_t n = 0; n < Entries.size(); ++n) {
        const TCalibration& E = Entries[n];
        Out << "\n[Entry " << n + 1 << "]\n";
        Out << "Output device=" << OneLine(E.Key.OutputDevice) << "\n";
        Out << "Input device=" << OneLine(E.Key.InputDevice) << "\n";
        Out << "Sampling=" << E.Key.Sampling << "\nBits=" << E.Key.Bits << "\n";
        Out << "Reference resistor=" << Real(E.Key.RefResistor) << "\n";
        Out << "Bench=" << OneLine(E.Key.Bench) << "\n";
        Out << "Made=" << CalibrationTimeUtc(E.Made) << "\n";
        Out << "Channels=" << E.Channels.size() << "\n";
        for (std::size_t c = 0; c < E.Channels.size(); ++c) {
            const std::string Channel = "Channel " + std::to_string(c + 1);
            Out << Channel << " step=" << E.Channels[c].Step << "\n";
            Out << Channel << " steps=" << E.Channels[c].Entries.size() << "\n";
            for (std::size_t s = 0; s < E.Channels[c].Entries.size(); ++s)
                Out << Channel << " step " << s << " offset gain=" << Real(E.Channels[c].Entries[s].Offset)
                    << " " << Real(E.Channels[c].Entries[s].Gain) << "\n";
        }
        const std::size_t Tones = std::min(E.Tones.Freq.size(), E.Tones.Ratio.size());
        Out << "Tones=" << Tones << "\n";
        const bool Variances = E.Tones.Variance.size() == Tones;
        for (std::size_t i = 0; i < Tones; ++i) {
            Out << "Tone " << i + 1 << "=" << Real(E.Tones.Freq[i]) << " " << Real(E.Tones.Ratio[i].Re) << " "
                << Real(E.Tones.Ratio[i].Im) << "\n";
            if (Variances) Out << "Tone " << i + 1 << " variance=" << Real(E.Tones.Variance[i]) << "\n";
        }
        const std::size_t SweepTones = std::min(E.SweepTones.Freq.size(), E.SweepTones.Ratio.size());
        if (SweepTones > 0) {
            Out << "Sweep tones=" << SweepTones << "\n";
            for (std::size_t i = 0; i < SweepTones; ++i)
                Out << "Sweep tone " << i + 1 << "=" << Real(E.SweepTones.Freq[i]) << " "
                    << Real(E.SweepTones.Ratio[i].Re) << " " << Real(E.SweepTones.Ratio[i].Im) << " "
                    << Real(i < E.SweepTones.Variance.size() ? E.SweepTones.Variance[i] : 0) << "\n";
        }
        WriteBins(Out, "Open", E.Compensation.Open);
        WriteBins(Out, "Short", E.Compensation.Short);
        WriteBins(Out, "Load", E.Compensation.Load);
        Out << "Load value=" << Real(E.Compensation.LoadOhms) << "\n";
        Out << "Input impedance=" << OneLine(E.Compensation.InputImpedance) << "\n";
    }
    return Out.str();
}

void TCalibrationStore::Load() {
    FEntries.clear();
    FProblem.clear();
    std::error_code Ec;
    const fs::file_status Status = fs::status(FPath, Ec);
    if (Status.type() == fs::file_type::not_found) {
        FState = TCalibrationFileState::Missing;
        return;
    }
    const auto Ignored = [this](TCalibrationFileState State, const std::string& What) {
        FState = State;
        FProblem = What + "; it is ignored.";
    };
    std::ifstream In(FPath, std::ios::binary);
    const int OpenErrno = errno;
    std::string Text;
    if (!fs::is_directory(Status) && In) Text.assign(std::istreambuf_iterator<char>(In), {});
    const int ReadErrno = errno;
    if (fs::is_directory(Status) || !In.is_open() || In.bad()) {
        const int Errno = fs::is_directory(Status) ? EISDIR : In.is_open() ? ReadErrno : OpenErrno;
        Ignored(TCalibrationFileState::Unreadable,
                "The calibration file " + FPath + " cannot be read (" + std::strerror(Errno) + ")");
        return;
    }

    std::vector<TSection> Sections;
    std::string Error;
    const bool Split = SplitSections(Text, Sections, Error);
    if (Sections.empty() || Sections.front().Name != HeaderSection) {
        Ignored(TCalibrationFileState::Foreign, "The file " + FPath + " is not a calibration file of Tarvik");
        return;
    }
    TSectionReader Header(Sections.front());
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
    if (Sections.size() - 1 != Count)
        return Damaged("it holds " + std::to_string(Sections.size() - 1) + " of its " +
                       std::to_string(Count) + " entries");
    std::vector<TCalibration> Entries;
    for (std::size_t n = 1; n < Sections.size(); ++n) {
        if (Sections[n].Name != "Entry " + std::to_string(n))
            return Damaged("line " + std::to_string(Sections[n].Line) + ": [" + Sections[n].Name +
                           "] in place of [Entry " + std::to_string(n) + "]");
        TSectionReader R(Sections[n]);
        Entries.push_back(ReadEntry(R));
        if (!R.Error().empty()) return Damaged(R.Error());
    }
    FEntries = std::move(Entries);
    FState = TCalibrationFileState::Read;
}

const TCalibration* TCalibrationStore::Find(const TCalibrationKey& Key) const {
    for (const TCalibration& E : FEntries)
        if (E.Key == Key) return &E;
    return nullptr;
}

bool TCalibrationStore::KeepNotUnderstoodFile(std::string& Error) {
    std::error_code Ec;
    std::string Kept = FPath + ".unreadable";
    for (int n = 2; fs::exists(fs::symlink_status(Kept, Ec)); ++n)
        Kept = FPath + ".unreadable-" + std::to_string(n);
    fs::rename(FPath, Kept, Ec);
    if (Ec) {
        Error = "Can not keep " + FPath + " as " + Kept + ": " + Ec.message();
        return false;
    }
    FKeptPath = Kept;
    return true;
}

template <typename TChange>
bool TCalibrationStore::Rewrite(TChange&& Change, std::string& Error) {
    Load();
    FKeptPath.clear();
    std::vector<TCalibration> Next = FEntries;
    Change(Next);
    const bool Understood = FState == TCalibrationFileState::Read || FState == TCalibrationFileState::Missing;
    if (!Understood && !KeepNotUnderstoodFile(Error)) return false;
    std::error_code Ignored;  // a folder that cannot be made shows up as a failed write
    if (fs::path(FPath).has_parent_path()) fs::create_directories(fs::path(FPath).parent_path(), Ignored);
    if (!platform::WriteFileAtomically(FPath, Format(Next), Error)) {
        // Put the kept file back: the disk is as it was.
        if (!FKeptPath.empty()) {
            fs::rename(FKeptPath, FPath, Ignored);
            FKeptPath.clear();
        }
        return false;
    }
    FEntries = std::move(Next);
    FState = TCalibrationFileState::Read;
    FProblem.clear();
    return true;
}

bool TCalibrationStore::Store(const TCalibration& Entry, std::string& Error) {
    return Rewrite(
        [&Entry](std::vector<TCalibration>& Entries) {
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
            std::erase_if(Entries, [&Key](const TCalibration& E) { return E.Key == Key; });
        },
        Error);
}

bool TCalibrationStore::Clear(std::string& Error) {
    return Rewrite([](std::vector<TCalibration>& Entries) { Entries.clear(); }, Error);
}

std::string CalibrationTimeUtc(std::time_t T) {
    std::tm Tm{};
    gmtime_r(&T, &Tm);
    char Buffer[32];
    std::strftime(Buffer, sizeof Buffer, "%Y-%m-%dT%H:%M:%SZ", &Tm);
    return Buffer;
}
