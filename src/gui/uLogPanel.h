// The message log below the main area: one line per message, red for an
// error, the newest kept in view. It shows at least LogLines lines and
// grows with the window; at the first close request it covers the window.
#pragma once

#include <QTextEdit>
#include <string>

class TLogPanel : public QTextEdit {
    Q_OBJECT
  public:
    explicit TLogPanel(QWidget* Parent = nullptr);

    // Appends Text (untrimmed) as a new line, red when Ok is false; a text of
    // nothing but blanks and control characters is dropped.
    void AddMessage(const std::string& Text, bool Ok);
    // No longer held to its minimum or its share of the window: the log
    // fills whatever room it is given, in front, with the focus.
    void TakeWholeWindow();
};
