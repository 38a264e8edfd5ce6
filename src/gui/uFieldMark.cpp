/*
 * Only the Base colour of the field's own palette changes, so a later call with Valid true takes
 * the mark off again.
 */
#include "uFieldMark.h"

#include <QApplication>
#include <QPalette>

void MarkField(QLineEdit& Field, bool Valid) {
    static const QColor Invalid(255, 214, 214);
    QPalette Palette = Field.palette();
    Palette.setColor(QPalette::Base, Valid ? QApplication::palette().color(QPalette::Base) : Invalid);
    Field.setPalette(Palette);
}
