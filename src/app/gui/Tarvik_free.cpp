// The program's main block: the application, the message pump for device
// notifications, and the main window; runs until the window has closed.
#include "uApplication.h"
#include "uMessagePump.h"
#include "uTarvik.h"

int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TMessagePump Pump;
    TfmLCR fmLCR;
    Application.SetErrorReport([&fmLCR](const QString& Text) { fmLCR.ReportError(Text); });
    fmLCR.show();
    const int Result = TTarvikApplication::exec();
    Application.SetErrorReport({});
    return Result;
}
