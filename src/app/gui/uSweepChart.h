// The sweep's chart: |Z| (logarithmic, left axis, red) and phase (degrees,
// right axis, blue) against logarithmic frequency, with a cursor readout: the
// point nearest the mouse, its frequency, |Z|, phase and uncertainty, shown in
// the top-left corner and marked on the curve.
#pragma once

#include <qcustomplot.h>

#include <vector>

#include "uSweepEstimator.h"

class TSweepChart : public QCustomPlot {
    Q_OBJECT
  public:
    explicit TSweepChart(QWidget* Parent = nullptr);

    // Replaces the curve and redraws (the axes follow the curve).
    void SetCurve(const std::vector<TSweepPoint>& Curve);
    // A sweep of From … To Hz begins: the curve cleared, the frequency axis
    // on its band and |Z| from 1 to 100 Ω until its first period.
    void ShowBand(double From, double To);
    // The readout for the point nearest Hz (the first point for none yet).
    void ShowCursorAt(double Hz);
    QString CursorText() const;
    // A PNG of Width × Height pixels; false when it cannot be written.
    bool SavePng(const QString& Path, int Width, int Height);

  private:
    void mouseMoveEvent(QMouseEvent* Event) override;

    std::vector<TSweepPoint> FCurve;
    QCPGraph* FMagnitude;
    QCPGraph* FPhase;
    QCPItemTracer* FTracer;
    QCPItemText* FReadout;
};
