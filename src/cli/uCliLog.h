// The meter's log sink in the command-line program: with --log every line
// goes to stderr, error lines marked; the last error line is remembered for
// the program's own error message (no decision reads a line).
#pragma once

#include <functional>
#include <string>

class TCliLog {
  public:
    explicit TCliLog(bool Echo);

    void Add(const std::string& Text, bool Ok);
    // The sink as the components take it.
    std::function<void(const std::string& Text, bool Ok)> Sink();

    // The last error line, "" when there was none; as the end of a message
    // (": " and the line, "" when there was none).
    std::string LastErrorSuffix() const { return FLastError.empty() ? std::string() : ": " + FLastError; }

  private:
    bool FEcho;
    std::string FLastError;
};
