// Runs the platform's message loop inside Qt's: device and mixer
// notifications are delivered whenever the loop's wake descriptor becomes
// readable, and every ProcessMessages call made while a component waits
// also runs Qt's pending events, so the window stays painted and its timers
// and queued calls run.
//
// Those events run underneath the component that waits. User input (mouse,
// keys, and the window manager's close requests, which Qt counts as input)
// is therefore held back until the outer loop takes it; whatever else could
// act on the chains there asks IsWaiting first.
#pragma once

#include <QObject>
#include <QSocketNotifier>

class TMessagePump : public QObject {
    Q_OBJECT
  public:
    explicit TMessagePump(QObject* Parent = nullptr);
    ~TMessagePump() override;

    // True while Qt's events run from inside a ProcessMessages call, i.e.
    // with whatever called it still on the stack below them.
    static bool IsWaiting();

  private:
    QSocketNotifier FWake;
};
