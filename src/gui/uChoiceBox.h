// An editable drop-down list whose value is always one of its items: typed
// text chooses the item it names when the user presses Enter or leaves the
// box, and any other text is replaced by the chosen item again.
#pragma once

#include <QComboBox>
#include <QStringList>

class TChoiceBox : public QComboBox {
    Q_OBJECT
  public:
    TChoiceBox(const QStringList& Items, QWidget* Parent = nullptr);

  signals:
    // The chosen item changed, by the list or by typed text.
    void Changed();

  private:
    void TakeTypedText();
};
