// The sweep's chart: |Z| (logarithmic, left axis) and phase (degrees, right
// axis) against logarithmic frequency, with a cursor readout: the point
// nearest the mouse, shown in the top-left corner and marked on the curve.
// One curve is drawn red (|Z|) and blue (phase) and read as frequency, |Z|,
// phase and uncertainty; several are overlaid each in its colour (|Z| solid,
// phase dashed) and read a line each at the cursor's frequency. A ratio view
// (curves over a reference) labels the axes as ratio and phase difference.
// The legend sits in a row above the plot; both logarithmic axes carry 1-2-5
// labels where their length has room, spaced anew at every resize.
#pragma once

#include <qcustomplot.h>

#include <vector>

#include "uSweepEstimator.h"

class TLogTicker;

struct TChartCurve {
    QString Name;
    std::vector<TSweepPoint> Points;
    QColor Colour;
};

class TSweepChart : public QCustomPlot {
    Q_OBJECT
  public:
    explicit TSweepChart(QWidget* Parent = nullptr);

    // Replaces what is drawn with one curve and redraws (the axes follow the
    // curve).
    void SetCurve(const std::vector<TSweepPoint>& Curve);
    // Replaces what is drawn with Curves (those without points are left
    // out); Ratio: they are ratios to a reference.
    void SetCurves(const std::vector<TChartCurve>& Curves, bool Ratio = false);
    // A sweep of From … To Hz begins: the curve cleared, the frequency axis
    // on its band and |Z| from 1 to 100 Ω until its first period.
    void ShowBand(double From, double To);
    // The readout for the point nearest Hz (the first point for none yet).
    void ShowCursorAt(double Hz);
    QString CursorText() const;
    // A PNG of Width × Height pixels; false when it cannot be written.
    bool SavePng(const QString& Path, int Width, int Height);

    // Spaces the ticks for the chart's size and redraws now.
    void Redraw();

  private:
    void mouseMoveEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

    std::vector<TChartCurve> FCurves;
    bool FRatio = false;
    QCPItemTracer* FTracer;
    QCPItemText* FReadout;
    QSharedPointer<TLogTicker> FFrequencyTicker, FMagnitudeTicker;
};
