#include "uCompensationPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "uCompensationSummary.h"
#include "uNamedWidget.h"
#include "uNumberText.h"
#include "uRunControl.h"

namespace {

// The step's result, "measuring..." while it runs, or "not set".
QString StepState(const TRunControl& Run, TCompensationStep Step, const char* Name,
                  const std::string& Summary) {
    if (Run.CompensationRunning() == Step) return QString(Name) + ": measuring...";
    if (!Run.Compensation().Has(Step)) return QString(Name) + ": not set.";
    return QString::fromStdString(Summary);
}

}  // namespace

TCompensationPanel::TCompensationPanel(QWidget* Parent) : QGroupBox("Compensation", Parent) {
    setObjectName("gbCompensation");
    btnOpen = Named(new QPushButton("Open", this), "btnOpen");
    btnShort = Named(new QPushButton("Short", this), "btnShort");
    btnLoad = Named(new QPushButton("Load", this), "btnLoad");
    edLoad = Named(new QLineEdit("10", this), "edLoad");
    edLoad->setToolTip("The load resistor's true value in ohms, as a good ohmmeter reads it");
    // Room for a load of six digits ("100000") inside the frame.
    edLoad->setFixedWidth(edLoad->fontMetrics().horizontalAdvance("1000000") + 12);
    btnClearOpen = Named(new QPushButton("Clear", this), "btnClearOpen");
    btnClearShort = Named(new QPushButton("Clear", this), "btnClearShort");
    btnClearLoad = Named(new QPushButton("Clear", this), "btnClearLoad");
    lblOpen = Named(new QLabel(this), "lblOpen");
    lblShort = Named(new QLabel(this), "lblShort");
    lblLoad = Named(new QLabel(this), "lblLoad");
    for (QLabel* Label : {lblOpen, lblShort, lblLoad}) Label->setMinimumWidth(0);
    // The buttons no taller than the load's field: the group keeps the
    // height of three rows of buttons with the load's result as a fourth.
    for (QPushButton* Button : {btnOpen, btnShort, btnLoad, btnClearOpen, btnClearShort, btnClearLoad}) {
        Button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        Button->setFixedHeight(fontMetrics().height() + 6);
    }

    // One row per step: its button, its state (the load: its value), its
    // Clear; the load's result, the longest, in a row of its own below.
    auto* Grid = new QGridLayout(this);
    Grid->setContentsMargins(4, 0, 4, 1);
    Grid->setVerticalSpacing(0);
    Grid->addWidget(btnOpen, 0, 0);
    Grid->addWidget(lblOpen, 0, 1, 1, 2);
    Grid->addWidget(btnClearOpen, 0, 3);
    Grid->addWidget(btnShort, 1, 0);
    Grid->addWidget(lblShort, 1, 1, 1, 2);
    Grid->addWidget(btnClearShort, 1, 3);
    Grid->addWidget(btnLoad, 2, 0);
    Grid->addWidget(edLoad, 2, 1);
    Grid->addWidget(btnClearLoad, 2, 3);
    Grid->addWidget(lblLoad, 3, 0, 1, 4);
    Grid->setColumnStretch(2, 1);

    const auto Start = [this](TCompensationStep Step) {
        if (!FRun) return;
        long double Ohms = 0;
        if (Step == TCompensationStep::Load)  // an unreadable value is refused by the step, with its red line
            Ohms = TryParseReal(edLoad->text().toStdString()).value_or(0);
        FRun->StartCompensation(Step, Ohms);
        Refresh();
    };
    const auto Clear = [this](TCompensationStep Step) {
        if (!FRun || FRun->CompensationRunning()) return;
        FRun->Compensation().Clear(Step);
        Refresh();
    };
    connect(btnOpen, &QPushButton::clicked, this, [Start] { Start(TCompensationStep::Open); });
    connect(btnShort, &QPushButton::clicked, this, [Start] { Start(TCompensationStep::Short); });
    connect(btnLoad, &QPushButton::clicked, this, [Start] { Start(TCompensationStep::Load); });
    connect(btnClearOpen, &QPushButton::clicked, this, [Clear] { Clear(TCompensationStep::Open); });
    connect(btnClearShort, &QPushButton::clicked, this, [Clear] { Clear(TCompensationStep::Short); });
    connect(btnClearLoad, &QPushButton::clicked, this, [Clear] { Clear(TCompensationStep::Load); });

    FTimer = new QTimer(this);
    FTimer->setInterval(250);
    connect(FTimer, &QTimer::timeout, this, &TCompensationPanel::Refresh);
    Refresh();
}

void TCompensationPanel::Bind(TRunControl& Run) {
    FRun = &Run;
    FTimer->start();
    Refresh();
}

void TCompensationPanel::Refresh() {
    const bool Bound = FRun != nullptr;
    for (QWidget* W : {static_cast<QWidget*>(btnOpen), static_cast<QWidget*>(btnShort),
                       static_cast<QWidget*>(btnLoad), static_cast<QWidget*>(btnClearOpen),
                       static_cast<QWidget*>(btnClearShort), static_cast<QWidget*>(btnClearLoad)})
        W->setEnabled(Bound && FRun->CompensationAllowed());
    if (!Bound) return;
    const TFixtureCompensation& C = FRun->Compensation();
    lblOpen->setText(StepState(*FRun, TCompensationStep::Open, "Open", OpenSummary(C)));
    lblShort->setText(StepState(*FRun, TCompensationStep::Short, "Short", ShortSummary(C)));
    lblLoad->setText(StepState(*FRun, TCompensationStep::Load, "Load", LoadSummary(C)));
    // The panel is narrow: the whole text also as the tip.
    for (QLabel* Label : {lblOpen, lblShort, lblLoad}) Label->setToolTip(Label->text());
}
