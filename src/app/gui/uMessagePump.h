// Runs the platform's message loop inside Qt's: device and mixer
// notifications are delivered whenever the loop's wake descriptor becomes
// readable, and every ProcessMessages call made while a component waits
// also runs Qt's pending events, so the window stays responsive.
#pragma once

#include <QObject>
#include <QSocketNotifier>

class TMessagePump : public QObject {
    Q_OBJECT
  public:
    explicit TMessagePump(QObject* Parent = nullptr);
    ~TMessagePump() override;

  private:
    QSocketNotifier FWake;
};
