/*
 * Lays the mode selector, the indicator and the start button out in one row and keeps them in step
 * with the run. Control goes round in a loop: clicks leave as the signals ModeClicked and
 * StartClicked without changing the caption or the indicator here, and the outcome comes back
 * through ShowState.
 */
#include "uRunButtons.h"

#include <QHBoxLayout>

#include "uNamedWidget.h"

TRunButtons::TRunButtons(QWidget* Parent) : QWidget(Parent) {
    setObjectName("RunButtons");
    rgRunMode = Named(new TRadioGroup({"Calibration", "Measurement", "Sweep"}, 3, this), "rgRunMode");
    rgRunMode->SetItemIndex(0);
    RunIndicator = Named(new TShape(this), "RunIndicator");
    RunIndicator->setFixedSize(28, 25);
    btnStart = Named(new QPushButton("Start", this), "btnStart");
    btnStart->setMinimumWidth(75);
    btnStart->setToolTip("Start or stop the run of the chosen mode (F5)");
    // Nothing in this class enables the button again, ShowState included: its owner does that
    // through btnStart.
    btnStart->setEnabled(false);

    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(rgRunMode, 1);
    Row->addWidget(RunIndicator, 0, Qt::AlignVCenter);
    Row->addWidget(btnStart, 0, Qt::AlignVCenter);

    connect(rgRunMode, &TRadioGroup::Clicked, this, &TRunButtons::ModeClicked);
    connect(btnStart, &QPushButton::clicked, this, &TRunButtons::StartClicked);
}

void TRunButtons::ShowState(const TRunState& State) {
    RunIndicator->SetBrushColor(State.Capturing ? QColor(Qt::red) : palette().color(QPalette::Button));
    btnStart->setText(State.Capturing ? "Stop" : "Start");
    rgRunMode->setEnabled(!State.Capturing);
    rgRunMode->SetItemIndex(static_cast<int>(State.Chosen));
}

std::optional<TRunMode> TRunButtons::ChosenMode() const {
    const int Item = rgRunMode->ItemIndex();
    // With no item chosen the index is below 0; nullopt keeps the cast from making a mode that
    // TRunMode lacks.
    if (Item < 0 || Item > static_cast<int>(TRunMode::Sweep)) return std::nullopt;
    return static_cast<TRunMode>(Item);
}
