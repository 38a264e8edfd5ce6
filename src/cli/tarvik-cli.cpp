// tarvik-cli: the meter without a window.
#include <csignal>
#include <exception>

#include "uCliArguments.h"
#include "uCommands.h"

int main(int argc, char** argv) {
    // A file-size limit makes a write fail (EFBIG, status 5) instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return RunCli(argc, argv);
    } catch (const std::exception& Error) {
        // Nothing is expected to get here; if it does, say so in one line.
        ReportError(std::string("internal error: ") + Error.what());
        return 1;
    }
}
