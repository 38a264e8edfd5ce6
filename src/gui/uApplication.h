// The application object. Errors raised in the window's handlers end up in
// the default error report instead of ending the program: a red line in the
// window's log (and on stderr).
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class TTarvikApplication : public QApplication {
    Q_OBJECT
  public:
    using TErrorReport = std::function<void(const QString& Text)>;

    TTarvikApplication(int& Argc, char** Argv);

    // Unbound, errors go to stderr only.
    void SetErrorReport(TErrorReport Report);

    bool notify(QObject* Receiver, QEvent* Event) override;

  private:
    void Report(const QString& Text) const;

    TErrorReport FErrorReport;
};
