#include "uLogPanel.h"

#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

namespace {

constexpr int LogLines = 5;

// True when nothing is left of Text once blanks and control characters are
// taken off both ends.
bool IsBlankMessage(const std::string& Text) {
    return std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

}  // namespace

TLogPanel::TLogPanel(QWidget* Parent) : QTextEdit(Parent) {
    setObjectName("Log");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumHeight(fontMetrics().lineSpacing() * LogLines + 2 * frameWidth() + 8);
    setReadOnly(true);
}

void TLogPanel::AddMessage(const std::string& Text, bool Ok) {
    if (IsBlankMessage(Text)) return;
    QTextCharFormat Format;
    Format.setForeground(Ok ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    QTextCursor Cursor(document());
    Cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) Cursor.insertBlock();
    Cursor.insertText(QString::fromStdString(Text), Format);
    // Scrolling, not the keyboard focus, keeps the newest line in view: the
    // focus would leave the field the user may be typing in.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogPanel::TakeWholeWindow() {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    raise();
    setFocus();
}
