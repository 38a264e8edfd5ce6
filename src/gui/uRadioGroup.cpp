/*
 * Uses the item's position as its button id, so choosing, reading and looking up all go through
 * the button group.
 */
#include "uRadioGroup.h"

#include <QGridLayout>

TRadioGroup::TRadioGroup(const QStringList& Items, int Columns, QWidget* Parent)
    : QGroupBox(Parent), FButtons(new QButtonGroup(this)) {
    auto* Layout = new QGridLayout(this);
    Layout->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < Items.size(); ++i) {
        auto* Button = new QRadioButton(Items[i], this);
        FButtons->addButton(Button, i);
        // Filled row by row: with 2 columns, item 3 goes to row 1, column 1. Columns must not be
        // 0.
        Layout->addWidget(Button, i / Columns, i % Columns);
    }
    // idClicked is not emitted by setChecked, which keeps SetItemIndex silent.
    connect(FButtons, &QButtonGroup::idClicked, this, [this] { emit Clicked(); });
}

int TRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
    if (QAbstractButton* Button = FButtons->button(Index)) {
        Button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; lift that to clear it.
    FButtons->setExclusive(false);
    if (QAbstractButton* Checked = FButtons->checkedButton()) Checked->setChecked(false);
    FButtons->setExclusive(true);
}

QRadioButton* TRadioGroup::Button(int Index) const {
    // Null for an index outside the items.
    return qobject_cast<QRadioButton*>(FButtons->button(Index));
}
