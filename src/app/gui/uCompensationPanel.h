// The window's "Compensation" group: the open, short and load steps of the
// fixture compensation with the load's value, a Clear for each step, the
// state of each step and the calibration's state and age, always visible.
// The steps run through the run control; the panel only starts and clears
// them and shows what the run control holds, refreshed four times a second.
#pragma once

#include <QGroupBox>
#include <ctime>
#include <optional>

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
    // Shows the steps' and the calibration's state now.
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
    QLabel* lblCalibration;

  private:
    TRunControl* FRun = nullptr;
    QTimer* FTimer;
    // When the run control's last calibration was seen complete.
    std::optional<std::time_t> FCalibrated;
};
