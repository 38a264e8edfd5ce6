// The row below the chart: what the chart shows during a measurement
// ("Re(Z), Im(Z)" or "|Z|, phase"), the left axis for all curves, the fixed
// scale, and About at its end. The options act on the ten-tone chart they
// are made for, as does a left click on one of its vertical axes (that
// axis's grid alone).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include "uChart.h"

class TChartOptions : public QWidget {
    Q_OBJECT
  public:
    TChartOptions(TChart& Chart, QWidget* Parent = nullptr);

    // The options are the ten-tone chart's: disabled while another chart
    // is shown in its place.
    void SetOptionsEnabled(bool Enabled);
    // A click on a vertical axis leaves the grid on that axis alone.
    void ClickAxis(QCPAxis* Axis);

    QComboBox* cbChartView;
    QCheckBox* cbGraphScale;
    QCheckBox* cbFixAxis;
    QPushButton* btnAbout;

  signals:
    void AboutClicked();

  private:
    void ApplyView();
    void ApplyGraphScale();
    void ApplyFixedScale();

    TChart& FChart;
};
