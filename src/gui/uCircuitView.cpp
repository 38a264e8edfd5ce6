/*
 * Draws a fixed wiring sketch, with labels, check boxes and input fields as child widgets placed
 * on it by pixel. The constructor derives the positions from the column and row constants; there
 * is no layout, so a larger widget leaves the drawing in its top left corner. Drawn parts go into
 * FElements, which paintEvent walks in the order they were added. Parts that change later carry a
 * name, by which the two Show methods switch visibility and pen style before asking for a repaint.
 */
#include "uCircuitView.h"

#include <QPainter>
#include <algorithm>

namespace {

// Columns and rows of the drawing, in pixels.
constexpr int ColZ = 25;      // output L, the component and the resistor
constexpr int ColOutR = 113;  // output R
constexpr int ColInA = 176;   // the input at the driven end
constexpr int ColInB = 264;   // the input at the junction
constexpr int RowLabels = 4;
constexpr int RowWireTop = 22;
constexpr int RowBus = 30;
constexpr int RowTermUp = 44;
constexpr int RowTermDown = 84;
constexpr int RowJunction = 100;
constexpr int RowResistor = 112;  // top of the 15 x 40 resistor
constexpr int RowGround = 164;
// The circles are 7 pixels wide, and wires stop this far from a terminal's centre so that no line
// runs into the ring.
constexpr int TerminalRadius = 3;
constexpr int ColBench = 124;  // right of "Zx" and of the longest fit result
constexpr int BenchFieldWidth = 84;
constexpr int RowBenchField = 58;  // the field's centre, with room for the fixture switch below
constexpr int ColCredits = 152;
constexpr int RowCredits = 126;

// Both the minimum and the preferred size. It has to cover the rightmost column and the lowest
// ground bar, so a part moved outwards may need it enlarged.
constexpr QSize DrawingSize{306, 180};

const QColor LeftColour = Qt::red;
const QColor RightColour = Qt::blue;

}  // namespace

TCircuitView::TCircuitView(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(DrawingSize);

    lblOutL = AddLabel("lblOutL", "L", {ColZ - 4, RowLabels}, LeftColour);
    lblOutR = AddLabel("lblOutR", "R", {ColOutR - 4, RowLabels}, RightColour);
    lblLeft = AddLabel("lblLeft", "L", {ColInA - 4, RowLabels}, LeftColour);
    lblRight = AddLabel("lblRight", "R", {ColInB - 4, RowLabels}, RightColour);
    // The home places are kept because SetInputsSwapped moves the labels, after which their own x
    // no longer tells which input they started at.
    FLeftLabelX = lblLeft->x();
    FRightLabelX = lblRight->x();

    // "Zx" sits between the terminals; "Rx" keeps its place but stays hidden.
    lblZ = AddLabel("lblZ", "Zx", {ColZ + 9, (RowTermUp + RowTermDown) / 2 - 8},
                    palette().color(QPalette::WindowText), true);
    lblR = AddLabel("lblR", "Rx", {ColZ + 9, RowResistor + 12}, palette().color(QPalette::WindowText), true);
    lblR->hide();

    cbSwap = new QCheckBox("Swap", this);
    cbSwap->setObjectName("cbSwap");
    cbSwap->adjustSize();
    cbSwap->move((ColInA + ColInB) / 2 - cbSwap->width() / 2, RowLabels - 2);

    edR = new QLineEdit("10", this);
    edR->setObjectName("edR");
    edR->setGeometry(ColZ + 16, RowResistor + 10, 52, edR->sizeHint().height());
    edR->setAlignment(Qt::AlignRight);
    lblOhm =
        AddLabel("lblOhm", "Ohm", {edR->geometry().right() + 5, 0}, palette().color(QPalette::WindowText));
    // Labels get y 0 at first and are centred on their field here, once adjustSize has given them
    // a height.
    lblOhm->move(lblOhm->x(), edR->geometry().center().y() - lblOhm->height() / 2);

    lblBench = AddLabel("lblBench", "Bench:", {ColBench, 0}, palette().color(QPalette::WindowText));
    edBench = new QLineEdit(this);
    edBench->setObjectName("edBench");
    edBench->setToolTip("The component on the virtual bench: 1mH, 10uF, 47ohm, 2ohm+1mH, 1kohm||100nF");
    // The field starts where its label ends, so the label has to exist and have its size first.
    // Its height is borrowed from edR.
    edBench->setGeometry(lblBench->geometry().right() + 5, RowBenchField - edR->height() / 2, BenchFieldWidth,
                         edR->height());
    lblBench->move(lblBench->x(), edBench->geometry().center().y() - lblBench->height() / 2);
    cbBenchFixture = new QCheckBox("Fixture", this);
    cbBenchFixture->setObjectName("cbBenchFixture");
    cbBenchFixture->setToolTip(
        "The virtual bench's test fixture: leads of 40 m\u03a9 + 25 nH, 30 pF across the clips, "
        "inputs of 10 k\u03a9 \u2225 100 pF");
    cbBenchFixture->adjustSize();
    cbBenchFixture->move(edBench->x(), edBench->geometry().bottom() + 2);
    btnBenchFlaws = new QPushButton("Flaws...", this);
    btnBenchFlaws->setObjectName("btnBenchFlaws");
    btnBenchFlaws->setToolTip(
        "The virtual bench's signal flaws: mains hum, clock offset, converter distortion");
    btnBenchFlaws->adjustSize();
    // Left of the box, in the room between the terminals and the field's
    // label: the wires to input R pass right of and below the box.
    btnBenchFlaws->move(edBench->x() - 6 - btnBenchFlaws->width(),
                        cbBenchFixture->geometry().center().y() - btnBenchFlaws->height() / 2);
    // Hidden but already placed, so showing them needs no further layout.
    lblBench->hide();
    edBench->hide();
    cbBenchFixture->hide();
    btnBenchFlaws->hide();

    // The credits fill the corner the circuit leaves free.
    const char* const Credits[] = {"Tarvik free 2", "Sound-card LCR meter", "GPL-3.0-or-later"};
    for (int i = 0; i < 3; ++i)
        AddLabel(QString("lblCredit%1").arg(i + 1), Credits[i], {ColCredits, RowCredits + 16 * i},
                 palette().color(QPalette::Dark));

    // Output L and the upper terminal share column 25. The bus at row 30 joins them to output R
    // and the first input. Dots mark where three wires meet; the bus's end at the first input is a
    // plain corner and gets none.
    AddWire({ColZ, RowWireTop}, {ColZ, RowTermUp - TerminalRadius});
    AddWire({ColOutR, RowWireTop}, {ColOutR, RowBus});
    AddWire({ColInA, RowWireTop}, {ColInA, RowBus});
    AddWire({ColZ, RowBus}, {ColInA, RowBus});
    AddElement(TElement::TKind::Junction, QRect(ColZ - 2, RowBus - 2, 5, 5), {});
    AddElement(TElement::TKind::Junction, QRect(ColOutR - 2, RowBus - 2, 5, 5), {});
    const int Diameter = 2 * TerminalRadius + 1;
    AddElement(TElement::TKind::Terminal,
               QRect(ColZ - TerminalRadius, RowTermUp - TerminalRadius, Diameter, Diameter), "shpTermUp");
    AddElement(TElement::TKind::Terminal,
               QRect(ColZ - TerminalRadius, RowTermDown - TerminalRadius, Diameter, Diameter), "shpTermDown");
    // The short across the terminals, from y 47 to 81, that is from the lower rim of one circle to
    // the upper rim of the other. It is an element of its own so that it can be hidden.
    AddWire({ColZ, RowTermUp + TerminalRadius}, {ColZ, RowTermDown - TerminalRadius}, "ShCC");
    AddWire({ColZ, RowTermDown + TerminalRadius}, {ColZ, RowJunction});
    AddWire({ColZ, RowJunction}, {ColInB, RowJunction});
    AddWire({ColInB, RowJunction}, {ColInB, RowWireTop});
    AddElement(TElement::TKind::Junction, QRect(ColZ - 2, RowJunction - 2, 5, 5), {});
    AddWire({ColZ, RowJunction}, {ColZ, RowResistor}, "shpRUp");
    AddElement(TElement::TKind::Resistor, QRect(ColZ - 7, RowResistor, 15, 40), "shpR");
    AddWire({ColZ, RowResistor + 40}, {ColZ, RowGround}, "shpRGnd");
    // Odd widths centre exactly on the wire: a bar of 23 starts at 25 - 11 = 14 and ends at pixel
    // 36. The three bars lie 4 pixels apart.
    const int BarWidths[] = {23, 15, 7};
    for (int i = 0; i < 3; ++i)
        AddElement(TElement::TKind::GroundBar,
                   QRect(ColZ - BarWidths[i] / 2, RowGround + 4 * i, BarWidths[i], 2),
                   QString("shpGnd%1").arg(i + 1));
}

QLabel* TCircuitView::AddLabel(const QString& Name, const QString& Text, QPoint At, const QColor& Color,
                               bool Bold) {
    auto* Label = new QLabel(Text, this);
    Label->setObjectName(Name);
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, Color);
    Label->setPalette(Palette);
    if (Bold) {
        QFont Font = Label->font();
        Font.setBold(true);
        Label->setFont(Font);
    }
    // After the bold font is set, since bold text is wider and no layout would correct the size
    // later.
    Label->adjustSize();
    Label->move(At);
    return Label;
}

void TCircuitView::AddWire(QPoint From, QPoint To, const QString& Name) {
    // A wire has a line and an empty box, the other kinds a box and an empty line; paintEvent
    // picks the one that belongs to the kind.
    TElement Wire{Name, TElement::TKind::Wire, QLine(From, To), {}};
    FElements.push_back(Wire);
}

void TCircuitView::AddElement(TElement::TKind Kind, QRect Box, const QString& Name) {
    FElements.push_back(TElement{Name, Kind, {}, Box});
}

const TCircuitView::TElement* TCircuitView::Element(const QString& Name) const {
    const auto Found = std::find_if(FElements.begin(), FElements.end(), [&](const TElement& Item) {
        // Most wires have an empty name, so without this test a search for an empty name would
        // return the first of them instead of null.
        return !Name.isEmpty() && Item.Name == Name;
    });
    return Found == FElements.end() ? nullptr : &*Found;
}

// Only for the names the constructor gives.
TCircuitView::TElement& TCircuitView::NamedElement(const QString& Name) {
    // The result is used without a check for a miss, so an element renamed in the constructor must
    // be renamed in the callers too.
    return *std::find_if(FElements.begin(), FElements.end(),
                         [&](const TElement& Item) { return Item.Name == Name; });
}

void TCircuitView::SetResistorStyle(Qt::PenStyle Style) {
    // The resistor and the wires above and below it change together, so the whole branch looks
    // either connected or dotted.
    for (const char* Name : {"shpR", "shpRUp", "shpRGnd"}) NamedElement(Name).Style = Style;
}

void TCircuitView::ShowCalibrationWiring() {
    // The short takes the place of the "Zx" label between the terminals, so one is hidden whenever
    // the other is shown. ShowMeasuringCircuit sets the same three things the other way, and
    // either may be called repeatedly.
    NamedElement("ShCC").Visible = true;
    lblZ->hide();
    SetResistorStyle(Qt::DotLine);
    update();
}

void TCircuitView::ShowMeasuringCircuit() {
    NamedElement("ShCC").Visible = false;
    lblZ->show();
    SetResistorStyle(Qt::SolidLine);
    update();
}

void TCircuitView::SetInputsSwapped(bool Swapped) {
    // Places come from the saved positions, not from the present ones, so calling this twice with
    // the same value changes nothing. Swapped, "L" moves from x 172 to 260 and keeps its red.
    lblLeft->move(Swapped ? FRightLabelX : FLeftLabelX, lblLeft->y());
    lblRight->move(Swapped ? FLeftLabelX : FRightLabelX, lblRight->y());
}

QSize TCircuitView::sizeHint() const { return DrawingSize; }

void TCircuitView::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QColor Ink = palette().color(QPalette::WindowText);
    for (const TElement& Item : FElements) {
        if (!Item.Visible) continue;
        // Set anew for each element, so a dotted resistor does not pass its style on to the parts
        // drawn after it.
        Painter.setPen(QPen(Ink, 1, Item.Style));
        switch (Item.Kind) {
            case TElement::TKind::Wire:
                Painter.setBrush(Qt::NoBrush);
                Painter.drawLine(Item.Line);
                break;
            case TElement::TKind::Resistor:
                Painter.setBrush(Qt::NoBrush);
                // With a 1 pixel pen drawRect covers one pixel more than the width and height it
                // is given; less one, the outline fills exactly 15 x 40.
                Painter.drawRect(Item.Box.adjusted(0, 0, -1, -1));
                break;
            case TElement::TKind::Terminal:
                Painter.setRenderHint(QPainter::Antialiasing, true);
                Painter.setBrush(palette().color(QPalette::Base));
                Painter.drawEllipse(Item.Box);
                // Smoothing is for circles alone; left on, it could blur the straight lines drawn
                // next.
                Painter.setRenderHint(QPainter::Antialiasing, false);
                break;
            case TElement::TKind::Junction:
                Painter.setRenderHint(QPainter::Antialiasing, true);
                Painter.setBrush(Ink);
                Painter.drawEllipse(Item.Box);
                Painter.setRenderHint(QPainter::Antialiasing, false);
                break;
            case TElement::TKind::GroundBar:
                // fillRect uses neither pen nor brush, so the bars are black whatever the palette.
                Painter.fillRect(Item.Box, Qt::black);
                break;
        }
    }
}
