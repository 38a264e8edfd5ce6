// The program's main block: the application, the message pump for device
// notifications, the sound cards and the main window; runs until the window
// has closed.
#include <csignal>

#include "uApplication.h"
#include "uMessagePump.h"
#include "uSoundCards.h"
#include "uTarvik.h"

int main(int argc, char** argv) {
    // A file-size limit makes a write fail (EFBIG, reported) instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    TTarvikApplication Application(argc, argv);
    TMessagePump Pump;
    // The virtual bench, numbered after every real card, on the real clock and
    // with the flaws of a typical card, so that calibrating it matters.
    TSoundCards Cards(platform::sim::TClockMode::RealTime);
    Cards.Bench().SetImperfections(platform::sim::TImperfections::Realistic());

    TfmLCR fmLCR(&Cards.Card());
    Application.SetErrorReport([&fmLCR](const QString& Text) { fmLCR.ReportError(Text); });
    if (!Cards.StartNotice().empty()) fmLCR.AddMessage(Cards.StartNotice(), true);
    fmLCR.show();
    const int Result = TTarvikApplication::exec();
    Application.SetErrorReport({});
    return Result;
}
