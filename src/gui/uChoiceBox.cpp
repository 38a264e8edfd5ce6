/*
 * Makes typed text a second way to choose: finished text is looked up among the items and either
 * selects one or gives way to the current item.
 */
#include "uChoiceBox.h"

#include <QLineEdit>

TChoiceBox::TChoiceBox(const QStringList& Items, QWidget* Parent) : QComboBox(Parent) {
    setEditable(true);
    // Otherwise Enter would add the typed text as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    addItems(Items);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Changed(); });
    connect(lineEdit(), &QLineEdit::editingFinished, this, &TChoiceBox::TakeTypedText);
}

void TChoiceBox::TakeTypedText() {
    const int Typed = findText(currentText().trimmed(), Qt::MatchExactly);
    if (Typed >= 0 && Typed != currentIndex())
        setCurrentIndex(Typed);
    else
        setEditText(itemText(currentIndex()));
}
