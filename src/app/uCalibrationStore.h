// The calibrations that are kept from one run to the next: the channel
// calibration (offsets and gains per attenuation step), the tone ratios of
// the measurement and of the sweep, and the fixture compensation, one entry per measuring set-up, in a file
// both programs share.
//
// The file is text, versioned in its first section. A file that is missing,
// cannot be read, belongs to another program, has another version or is
// damaged (a line that is not understood, an entry that is incomplete, fewer
// entries than its header says: a truncated file) is never applied, not even
// in part: the store reports it and holds no entry. Before such a file is
// replaced it is kept under another name, so nothing the meter did not
// understand is lost. Every write is atomic: a failed write leaves the old
// file whole.
//
// Not thread-safe; the window and the command-line program use it from their
// main thread. Each write reads the file again first, so an entry the other
// program stored in the meantime is kept.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "uCalibration.h"

enum class TCalibrationFileState {
    Missing,       // no file: nothing calibrated yet
    Read,          // read and understood
    Unreadable,    // exists but cannot be read (permissions, a folder)
    Foreign,       // not a calibration file of this program
    OtherVersion,  // a calibration file of another version
    Damaged,       // a line or an entry not understood, or truncated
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
    // file /x is damaged (line 7: ...); it is ignored."); empty for Read and
    // Missing.
    const std::string& Problem() const { return FProblem; }
    const std::vector<TCalibration>& Entries() const { return FEntries; }
    // The entry for Key, or nullptr.
    const TCalibration* Find(const TCalibrationKey& Key) const;

    // Reads the file again, puts Entry in place of the one with the same key
    // (or adds it) and writes the file. A file that was not understood is
    // first kept under another name (KeptPath then says which). False, with
    // the reason in Error, when the file cannot be written; the file on the
    // disk is then as it was.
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
    std::string FKeptPath;
};

// A time as the file keeps it: "2026-12-25T19:40:00Z" (UTC).
std::string CalibrationTimeUtc(std::time_t T);
