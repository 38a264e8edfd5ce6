// An output stream whose every write is checked: each piece is flushed at
// once and the first failure is kept with the system's reason, so that
// output that cannot be written ends the program instead of passing for
// success.
#pragma once

#include <iosfwd>
#include <string>

class TCheckedOutput {
  public:
    // Target names the stream in messages ("standard output", a file name).
    TCheckedOutput(std::ostream& Out, std::string Target);

    std::ostream& Stream() { return FOut; }
    // Flushes what was written since; false once the stream has failed.
    bool Flush();
    bool Failed() const { return FErrno != 0; }

    // The exit status of the failure. A closed pipe (the reader has gone,
    // as with "| head -1") ends quietly with 141, the status of a program
    // ended by SIGPIPE; any other reason is one line
    // "Can not write TARGET: REASON" (as for files) and status 5.
    int ReportFailure() const;

    // Standard output, checked. SIGPIPE is ignored from the first call on,
    // so that a closed pipe is a failed write the program handles (the
    // mixers are given back) rather than the end of the process.
    static TCheckedOutput& StandardOutput();

  private:
    std::ostream& FOut;
    std::string FTarget;
    int FErrno = 0;
};
