// The window's "Compensation" group: the open, short and load steps of the
// fixture compensation with the load's value, a Clear for each step and the
// state of each step (the reading panel shows the calibration's state).
// The steps run through the run control; the panel only starts and clears
// them and shows what the run control holds, refreshed four times a second.
#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TRunControl;

class TCompensationPanel : public QGroupBox {
    Q_OBJECT

  public:
    explicit TCompensationPanel(QWidget* Parent);

    // The run control whose compensation the panel drives; until then the
    // buttons do nothing.
    void Bind(TRunControl& Run);
    // Shows the steps' state now.
    void Refresh();

    QPushButton* btnOpen;
    QPushButton* btnShort;
    QPushButton* btnLoad;
    QLineEdit* edLoad;  // the load resistor's true value in ohms
    QPushButton* btnClearOpen;
    QPushButton* btnClearShort;
    QPushButton* btnClearLoad;
    QLabel* lblOpen;
    QLabel* lblShort;
    QLabel* lblLoad;

  private:
    TRunControl* FRun = nullptr;
    QTimer* FTimer;
};
