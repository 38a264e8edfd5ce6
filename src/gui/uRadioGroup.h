// A framed group of radio buttons laid out in columns, chosen by item index.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QStringList& Items, int Columns, QWidget* Parent = nullptr);

    // -1 when no item is chosen.
    int ItemIndex() const;
    // Chooses an item without emitting Clicked; an index outside the items
    // clears the choice.
    void SetItemIndex(int Index);

    QRadioButton* Button(int Index) const;

  signals:
    // The user chose an item.
    void Clicked();

  private:
    QButtonGroup* FButtons;
};
