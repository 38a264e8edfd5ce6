// The calibrations that are kept from one run to the next: the channel
// calibration (offsets and gains per attenuation step), the tone ratios of
// the measurement and of the sweep, and the fixture compensation, one entry per measuring set-up, in a file
// both programs share.
//
// The file is text, versioned in its first section; CRLF line ends read as
// LF. Only a regular file is the store's: a path that names a folder, a
// pipe or a device, a file that cannot be read or is larger than
// MaxCalibrationFileSize, or a file without the store's header (not a
// calibration file of Tarvik) is refused and never read from nor written;
// an empty file is taken like a missing one.
// A calibration file of another version, or a damaged one (a line that is
// not understood, an entry that is incomplete, fewer entries than its header
// says: a truncated file), is never applied, not even in part: the store
// reports it and holds no entry. An entry whose values the program cannot
// have written (a gain more than ten times off its step's 2^s, an offset beyond full scale, tones
// not of its rate's plan, a load value not above 0, impedances not finite or
// beyond 1e15 ohms) or whose checksum does not match its lines is damaged
// alone: it is reported and not used, the other entries are. Before a file
// with damage is replaced it is kept under another name, so nothing the meter
// did not understand is lost. Every write is atomic, a failed write leaves the
// old file whole, and a read-change-write holds an advisory lock on the
// file's lock file ("<file>.lock") so that runs writing at once keep every
// entry.
//
// Each entry ends with the comment line "# Checksum FNV-1a <16 hex digits>"
// over its key lines; an entry without one (written by an earlier version,
// which also reads this comment as a comment) is checked for plausibility
// alone.
//
// Not thread-safe; the window and the command-line program use it from their
// main thread. Each write reads the file again first, so an entry the other
// program stored in the meantime is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "uCalibrIn.h"
#include "uComponentReading.h"

// What a calibration is valid for.
struct TCalibrationKey {
    std::string OutputDevice;
    std::string InputDevice;
    std::uint32_t Sampling = 0;   // Hz
    std::uint32_t Bits = 0;       // per sample
    long double RefResistor = 0;  // ohms, as the user entered it
    // The virtual bench's imperfections ("realistic", "realistic, fixture",
    // "ideal"); empty on a real sound card.
    std::string Bench;

    bool operator==(const TCalibrationKey& Other) const = default;
};

// The fixture compensation as measured (see TFixtureCompensation): the raw
// impedances of each step, empty when the step is not set.
struct TStoredCompensation {
    std::vector<TBinImpedance> Open, Short, Load;
    long double LoadOhms = 0;
    std::string InputImpedance;  // as entered ("10kohm||100pF"); empty when none

    bool operator==(const TStoredCompensation& Other) const = default;
};

struct TCalibration {
    TCalibrationKey Key;
    std::time_t Made = 0;                  // when the calibration ended
    std::vector<TChannelCalibr> Channels;  // TCalibrIn's tables, channel 0 first
    TToneRatios Tones;                     // empty when the tone stage did not run
    TToneRatios SweepTones;                // the sweep stage's, at Key.Sampling; empty when none
    TStoredCompensation Compensation;
};

enum class TCalibrationFileState {
    Missing,       // no file: nothing calibrated yet
    Read,          // read and understood (entries may still be damaged)
    Unreadable,    // refused: not a regular file, too large, cannot be read
    Foreign,       // refused: not a calibration file of this program
    OtherVersion,  // a calibration file of another version
    Damaged,       // a line or an entry not understood, or truncated
};

// The most bytes a calibration file may have.
inline constexpr std::size_t MaxCalibrationFileSize = 16 << 20;

// An entry read whole whose values or checksum fail: not used.
struct TDamagedEntry {
    TCalibrationKey Key;
    std::string Why;  // "line 12: the gain -1 is not within 0.1 … 10"
};

class TCalibrationStore {
  public:
    // 2: entries may hold the sweep's tones; files of version 1 read too.
    static constexpr int Version = 2;

    explicit TCalibrationStore(std::string Path);
    const std::string& Path() const { return FPath; }

    // Reads the file; afterwards State says what was found and Entries holds
    // what was read (nothing unless the state is Read).
    void Load();
    TCalibrationFileState State() const { return FState; }
    // A sentence for the log when the file is not applied ("The calibration
    // file /x is damaged (line 7: ...); it is ignored.", "The file /x is not a
    // calibration file of Tarvik; it is left as it is."); empty for Read and
    // Missing.
    const std::string& Problem() const { return FProblem; }
    // Whether the file may be written: a state other than Unreadable or
    // Foreign, and a folder that exists (or is the program's own, made on
    // writing). False with a sentence in Error otherwise.
    bool Writable(std::string& Error) const;
    const std::vector<TCalibration>& Entries() const { return FEntries; }
    const std::vector<TDamagedEntry>& DamagedEntries() const { return FDamaged; }
    // The entry for Key, or nullptr (also when it is damaged).
    const TCalibration* Find(const TCalibrationKey& Key) const;
    // The damage of the entry for Key, or nullptr.
    const TDamagedEntry* FindDamaged(const TCalibrationKey& Key) const;

    // Reads the file again under the lock, puts Entry in place of the one
    // with the same key (or adds it) and writes the file. A file of another
    // version or with damage is first kept under another name (KeptPath then
    // says which) and its damaged entries left out. False, with the reason in
    // Error, when the file is refused (see Writable) or cannot be written; the
    // file on the disk is then as it was.
    bool Store(const TCalibration& Entry, std::string& Error);
    // Removes the entry for Key (Store's rules).
    bool Remove(const TCalibrationKey& Key, std::string& Error);
    // Removes every entry: an empty calibration file is written.
    bool Clear(std::string& Error);
    // Where the last write kept a file it did not understand; empty if none.
    const std::string& KeptPath() const { return FKeptPath; }

    // The file's text for Entries, as Store writes it.
    static std::string Format(const std::vector<TCalibration>& Entries);

  private:
    template <typename TChange>
    bool Rewrite(TChange&& Change, std::string& Error);
    bool KeepNotUnderstoodFile(std::string& Error);

    std::string FPath;
    TCalibrationFileState FState = TCalibrationFileState::Missing;
    std::string FProblem;
    std::vector<TCalibration> FEntries;
    std::vector<TDamagedEntry> FDamaged;
    std::string FKeptPath;
};

// A time as the file keeps it: "2026-12-25T19:40:00Z" (UTC).
std::string CalibrationTimeUtc(std::time_t T);
