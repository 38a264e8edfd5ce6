// The run controls at the foot of the control column: the run-mode
// selector (Calibration, Measurement, Sweep), the run indicator (red while
// the input captures) and the Start button (Stop while a run goes on).
// The panel shows the run control's state; what a click starts is the
// window's, which knows the other panels' fields.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <optional>

#include "uRadioGroup.h"
#include "uRunState.h"
#include "uShape.h"

class TRunButtons : public QWidget {
    Q_OBJECT
  public:
    explicit TRunButtons(QWidget* Parent = nullptr);

    // The indicator, the button's caption and the chosen mode of State; the
    // selector is disabled while the input captures.
    void ShowState(const TRunState& State);
    // The mode the user chose; nullopt when no item is chosen.
    std::optional<TRunMode> ChosenMode() const;

    TRadioGroup* rgRunMode;
    TShape* RunIndicator;
    QPushButton* btnStart;

  signals:
    void ModeClicked();
    void StartClicked();
};
