// The drawing of the measuring circuit on the device panel: both output
// channels and input channel L join on one line that leads to the upper
// terminal of the component under test (Zx); from its lower terminal a line
// leads to input channel R and down through the reference resistor to ground.
// In Calibration mode a wire (ShCC) bridges the terminals and the resistor
// with its leads is drawn dotted: calibration needs no resistor.
//
// The drawing owns the labels, the resistor field and the swap box placed in
// it; the window applies them to the estimator, the bench and the set-up.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLine>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

class TCircuitView : public QWidget {
    Q_OBJECT
  public:
    // One element of the drawing; the named ones change with the run mode.
    struct TElement {
        enum class TKind { Wire, Resistor, Terminal, Junction, GroundBar };
        QString Name;  // empty for the plain wires
        TKind Kind;
        QLine Line;  // a wire
        QRect Box;   // every other kind
        bool Visible = true;
        Qt::PenStyle Style = Qt::SolidLine;
    };

    explicit TCircuitView(QWidget* Parent = nullptr);

    // Calibration wiring: ShCC shown, lblZ hidden, shpR, shpRUp and shpRGnd dotted.
    void ShowCalibrationWiring();
    // Measuring circuit: ShCC hidden, lblZ shown, the resistor and its leads solid.
    void ShowMeasuringCircuit();
    // Swapped, the input labels "L" and "R" exchange their places.
    void SetInputsSwapped(bool Swapped);

    // nullptr when the drawing has no element of that name.
    const TElement* Element(const QString& Name) const;

    QSize sizeHint() const override;

    QLabel* lblOutL;   // output channel L
    QLabel* lblOutR;   // output channel R
    QLabel* lblLeft;   // input channel L
    QLabel* lblRight;  // input channel R
    QLabel* lblZ;      // "Zx", later the fit result
    QLabel* lblR;      // "Rx", never shown: the resistor field names the resistor
    QLineEdit* edR;    // reference resistor in ohms
    QLabel* lblOhm;    // "Ohm"
    QCheckBox* cbSwap;
    // The component on the virtual bench, beside the terminals, the switch
    // of its fixture below it and the button of its signal flaws left of the
    // switch; hidden unless the bench is the device in use.
    QLabel* lblBench;
    QLineEdit* edBench;
    QCheckBox* cbBenchFixture;
    QPushButton* btnBenchFlaws;

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    void AddWire(QPoint From, QPoint To, const QString& Name = {});
    void AddElement(TElement::TKind Kind, QRect Box, const QString& Name);
    TElement& NamedElement(const QString& Name);
    void SetResistorStyle(Qt::PenStyle Style);
    QLabel* AddLabel(const QString& Name, const QString& Text, QPoint At, const QColor& Color,
                     bool Bold = false);

    std::vector<TElement> FElements;
    int FLeftLabelX;   // place of lblLeft when not swapped
    int FRightLabelX;  // place of lblRight when not swapped
};
