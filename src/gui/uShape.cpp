/*
 * Paints a filled rectangle over the whole widget; a new colour is stored and shown at the next
 * paint event, which update() schedules.
 */
#include "uShape.h"

#include <QPainter>

TShape::TShape(QWidget* Parent) : QWidget(Parent), FBrushColor(palette().color(QPalette::Button)) {}

void TShape::SetBrushColor(const QColor& Color) {
    FBrushColor = Color;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.setPen(QPen(Qt::black, 1));
    Painter.setBrush(FBrushColor);
    // The outline is drawn one pixel past the rectangle's width and height, so without the -1 its
    // right and bottom edges would be cut off.
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
