// The program's main block: the application, the message pump for device
// notifications, the sound cards and the main window; runs until the window
// has closed.
#include "uApplication.h"
#include "uMessagePump.h"
#include "uSimCard.h"
#include "uSimMixer.h"
#include "uTarvik.h"
#ifdef TARVIK_WITH_ALSA
#include "uAlsaBackend.h"
#endif

int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TMessagePump Pump;
#ifdef TARVIK_WITH_ALSA
    platform::alsa::Register();
#endif
    // The virtual bench, numbered after every real card, on the real clock and
    // with the flaws of a typical card, so that calibrating it matters.
    platform::sim::TSimCard Bench(platform::sim::TClockMode::RealTime);
    platform::sim::TSimMixer BenchMixer(Bench);
    Bench.Bench().SetImperfections(platform::sim::TImperfections::Realistic());

    TfmLCR fmLCR(&Bench);
    Application.SetErrorReport([&fmLCR](const QString& Text) { fmLCR.ReportError(Text); });
    fmLCR.show();
    const int Result = TTarvikApplication::exec();
    Application.SetErrorReport({});
    return Result;
}
