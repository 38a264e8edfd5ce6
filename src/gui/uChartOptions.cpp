/*
 * Lays out the option row and passes each choice on to the chart. The controls hold the options'
 * state: each Apply method reads its control and sets the chart's axes or view, and the chart then
 * gathers the redraws these changes ask for.
 */
#include "uChartOptions.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "uNamedWidget.h"

TChartOptions::TChartOptions(TChart& Chart, QWidget* Parent) : QWidget(Parent), FChart(Chart) {
    setObjectName("ChartOptions");
    cbChartView = Named(new QComboBox(this), "cbChartView");
    cbChartView->addItems({"Re(Z), Im(Z)", "|Z|, phase"});
    cbChartView->setToolTip("What the chart shows during a measurement");
    cbGraphScale = Named(new QCheckBox("Left axis for all", this), "cbGraphScale");
    cbFixAxis = Named(new QCheckBox("Fix scale", this), "cbFixAxis");
    btnAbout = Named(new QPushButton("About", this), "btnAbout");

    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(cbChartView);
    Row->addSpacing(12);
    Row->addWidget(cbGraphScale);
    Row->addSpacing(12);
    Row->addWidget(cbFixAxis);
    Row->addStretch(1);
    Row->addWidget(btnAbout);

    connect(&FChart, &QCustomPlot::axisClick, this,
            [this](QCPAxis* Axis, QCPAxis::SelectablePart, QMouseEvent* Event) {
                // The right button opens the chart's menu and leaves the grids alone.
                if (Event->button() == Qt::LeftButton) ClickAxis(Axis);
            });
    // clicked and activated report the user's actions alone. Code that sets a control with
    // setChecked or setCurrentIndex changes nothing in the chart.
    connect(cbGraphScale, &QCheckBox::clicked, this, &TChartOptions::ApplyGraphScale);
    connect(cbFixAxis, &QCheckBox::clicked, this, &TChartOptions::ApplyFixedScale);
    connect(cbChartView, &QComboBox::activated, this, &TChartOptions::ApplyView);
    connect(btnAbout, &QPushButton::clicked, this, &TChartOptions::AboutClicked);
    // The chart starts with both vertical grids on; from here on one at a time is shown.
    FChart.yAxis2->grid()->setVisible(false);
}

void TChartOptions::SetOptionsEnabled(bool Enabled) {
    for (QWidget* Option : std::initializer_list<QWidget*>{cbChartView, cbGraphScale, cbFixAxis})
        Option->setEnabled(Enabled);
}

void TChartOptions::ClickAxis(QCPAxis* Axis) {
    if (Axis == FChart.yAxis2) {
        FChart.yAxis2->grid()->setVisible(true);
        FChart.yAxis->grid()->setVisible(false);
    } else if (Axis == FChart.yAxis) {
        FChart.yAxis2->grid()->setVisible(false);
        FChart.yAxis->grid()->setVisible(true);
    }
    FChart.RequestReplot();
}

// Refresh takes the axis titles from Series2's axis, so they follow this move. The left numbers
// lose their red while the axis serves every curve. Unchecking leaves the grid on the left axis.
void TChartOptions::ApplyGraphScale() {
    QCPAxis* Left = FChart.yAxis;
    if (cbGraphScale->isChecked()) {
        FChart.Series2->setValueAxis(Left);
        FChart.Series3->setValueAxis(Left);
        FChart.yAxis2->grid()->setVisible(false);
        Left->grid()->setVisible(true);
        Left->setTickLabelColor(palette().color(QPalette::WindowText));
    } else {
        FChart.Series2->setValueAxis(FChart.yAxis2);
        FChart.Series3->setValueAxis(FChart.yAxis2);
        Left->setTickLabelColor(Qt::red);
    }
    FChart.RequestReplot();
}

void TChartOptions::ApplyFixedScale() {
    // A checked box means not automatic: both axes then keep the range of the last redraw.
    FChart.SetAutomatic(FChart.yAxis, !cbFixAxis->isChecked());
    FChart.SetAutomatic(FChart.yAxis2, !cbFixAxis->isChecked());
}

void TChartOptions::ApplyView() {
    // Index 1 is "|Z|, phase" in the constructor's list, so the order of the items there matters.
    FChart.SetView(cbChartView->currentIndex() == 1 ? TChartView::ZPhase : TChartView::ReIm);
}
