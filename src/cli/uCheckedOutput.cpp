#include "uCheckedOutput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <utility>

#include "uCommands.h"

TCheckedOutput::TCheckedOutput(std::ostream& Out, std::string Target)
    : FOut(Out), FTarget(std::move(Target)) {}

bool TCheckedOutput::Flush() {
    if (Failed()) return false;
    // A piece larger than the stream's buffer already failed while written;
    // its write() left the reason in errno.
    if (!FOut) {
        FErrno = errno != 0 ? errno : EIO;
        return false;
    }
    errno = 0;
    FOut.flush();
    if (FOut) return true;
    // The stream keeps no reason; the failed write() just left it in errno.
    FErrno = errno != 0 ? errno : EIO;
    return false;
}

int TCheckedOutput::ReportFailure() const {
    if (FErrno == EPIPE) return ExitPipeClosed;
    ReportError("Can not write " + FTarget + ": " + std::strerror(FErrno));
    return ExitFileError;
}

TCheckedOutput& TCheckedOutput::StandardOutput() {
    static TCheckedOutput Output = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return TCheckedOutput(std::cout, "standard output");
    }();
    return Output;
}
