// The chart of the window. During a measurement: the measured impedance
// points against frequency on a logarithmic axis, as Re(Z) (Series1, red,
// left axis) and Im(Z) (Series2, blue, right axis) with a marker at each
// point, and the reactance X of the fit (Series3, fuchsia, dashed, right
// axis, drawn over them); or, in the |Z| and phase view, |Z|
// (Series1, left) and the phase in degrees (Series2, right). During a
// calibration: the two raw input channels against time. The legend sits in a
// row above the plot; curves without a name have no entry.
//
// Notes in a row below the plot say what the curves do not show: points the
// estimator left out, points beyond a fixed scale. The legend names the
// curves of the view shown. A resize spaces the ticks anew.
//
// Points arrive in bursts (ten points once a second, a calibration block every
// few milliseconds), so redrawing is gathered: at most 25 times a second.
// A context menu (right button, or the menu key when the chart has the
// focus) asks the window to save the chart as PNG or its points as CSV.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <QTimer>
#include <map>
#include <optional>

class TLogTicker;

// What the vertical axes show during a measurement.
enum class TChartView { ReIm, ZPhase };

class TChart : public QCustomPlot {
    Q_OBJECT
  public:
    // One measured point and the fit's reactance at its frequency.
    struct TImpedancePoint {
        double Re = 0, Im = 0;    // ohms
        std::optional<double> X;  // ohms; empty without a fit point there
    };

    explicit TChart(QWidget* Parent = nullptr);

    // Logarithmic for frequencies, linear for times.
    void SetBottomAxisLogarithmic(bool Logarithmic);
    bool IsBottomAxisLogarithmic() const;

    // An automatic vertical axis follows the data at every redraw; a fixed one
    // keeps its range. Both start automatic; the bottom axis always is.
    void SetAutomatic(QCPAxis* Axis, bool Automatic);
    bool IsAutomatic(const QCPAxis* Axis) const;

    // The estimator's points: kept by frequency and drawn in the view chosen.
    void ClearCurves();
    void AddImpedancePoint(double Freq, double Re, double Im);
    void AddFitPoint(double Freq, double X);
    const std::map<double, TImpedancePoint>& ImpedancePoints() const { return FPoints; }
    void SetView(TChartView View);
    TChartView View() const { return FView; }
    // The points of this output the estimator did not show, 0 for none, and
    // why ("below the noise", "on the mains hum").
    void SetLeftOutPoints(int Count, const QString& Reason);
    // The notes shown below the plot, one per line; empty for none.
    QString Notes() const;

    // Asks for a redraw within the next 40 ms.
    void RequestReplot();
    // Rescales the automatic axes, spaces the ticks for the size and redraws now.
    void Refresh();

    QCPGraph* Series1;
    QCPGraph* Series2;
    QCPGraph* Series3;

  signals:
    // The context menu's items.
    void SaveImageRequested();
    void SaveCsvRequested();

  protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

  private:
    QCPGraph* AddSeries(const QColor& Color, QCPAxis* ValueAxis);
    void ShowContextMenu(const QPoint& At);
    void RebuildImpedanceCurves();
    // Series1 and Series2's legend names in the view chosen.
    void NameImpedanceSeries();
    void ShowAxisTitles();
    void SpaceTicks();
    // Points of the curves on Axis outside its range.
    int PointsOffScale(const QCPAxis* Axis) const;
    void ShowNotes();

    QTimer FReplotTimer;
    bool FLeftAutomatic = true;
    bool FRightAutomatic = true;
    TChartView FView = TChartView::ReIm;
    std::map<double, TImpedancePoint> FPoints;
    int FLeftOut = 0;
    QString FLeftOutReason;
    QSharedPointer<TLogTicker> FLogTicker;
    QCPTextElement* FNotes;
};
