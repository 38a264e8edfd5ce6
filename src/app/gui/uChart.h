// The chart of the window: Re(Z) (Series1, red, left axis), Im(Z) (Series2,
// blue, right axis) and the fitted reactance (Series3, fuchsia, right axis)
// against frequency during a measurement; the two raw input channels against
// time during a calibration. The legend sits above the plot.
//
// Points arrive in bursts (ten points once a second, a calibration block every
// few milliseconds), so redrawing is gathered: at most 25 times a second.
// A right-click menu saves the chart as PNG or its points as CSV.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <QTimer>

class TChart : public QCustomPlot {
    Q_OBJECT
  public:
    explicit TChart(QWidget* Parent = nullptr);

    // Logarithmic for frequencies, linear for times.
    void SetBottomAxisLogarithmic(bool Logarithmic);
    bool IsBottomAxisLogarithmic() const;

    // An automatic vertical axis follows the data at every redraw; a fixed one
    // keeps its range. Both start automatic; the bottom axis always is.
    void SetAutomatic(QCPAxis* Axis, bool Automatic);
    bool IsAutomatic(const QCPAxis* Axis) const;

    // Asks for a redraw within the next 40 ms.
    void RequestReplot();
    // Rescales the automatic axes and redraws now.
    void Refresh();

    // The points of all curves as CSV: one row per X value, one column per
    // curve that has points, empty where a curve has no point at that X.
    QString CurvesCsv() const;
    bool SaveCurvesCsv(const QString& Path);
    bool SaveImage(const QString& Path);

    QCPGraph* Series1;
    QCPGraph* Series2;
    QCPGraph* Series3;

  signals:
    // A line for the window's log; Ok false marks an error.
    void Message(const QString& Text, bool Ok);

  private:
    QCPGraph* AddSeries(const QColor& Color, QCPAxis* ValueAxis);
    void ShowContextMenu(const QPoint& At);
    void AskAndSaveImage();
    void AskAndSaveCsv();

    QTimer FReplotTimer;
    bool FLeftAutomatic = true;
    bool FRightAutomatic = true;
};
