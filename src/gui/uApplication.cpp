/*
 * Catches what event handlers throw and passes its text to the bound report, or to stderr while
 * none is bound.
 */
#include "uApplication.h"

#include <cstdio>
#include <exception>
#include <utility>

TTarvikApplication::TTarvikApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

void TTarvikApplication::SetErrorReport(TErrorReport Report) { FErrorReport = std::move(Report); }

bool TTarvikApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        Report(QString::fromLocal8Bit(Error.what()));
    } catch (...) {
        Report("Unknown error.");
    }
    // Reached only after a catch: the event counts as not handled and the event loop goes on.
    return false;
}

void TTarvikApplication::Report(const QString& Text) const {
    if (FErrorReport)
        FErrorReport(Text);
    else
        std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}
