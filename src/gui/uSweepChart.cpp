/*
 * Draws impedance curves as pairs of graphs, magnitude on the left axis and phase on the right,
 * and reads them at a cursor. SetCurves is the centre: it keeps a copy of the curves in FCurves,
 * rebuilds the graphs, fits the axes and puts the cursor back, and SetCurve and ShowBand go
 * through it. ShowCursorAt reads FCurves and not the graphs, so the two have to be changed
 * together. Redraw spaces the ticks for the current ranges and size, and is needed after either
 * has changed.
 */
#include "uSweepChart.h"

#include <algorithm>
#include <cmath>

#include "uCurveFiles.h"
#include "uFloatToEng.h"
#include "uGeneralFormat.h"
#include "uLegendRow.h"
#include "uLogTicker.h"

TSweepChart::TSweepChart(QWidget* Parent) : QCustomPlot(Parent) {
    // Both logarithmic axes labelled 1-2-5 in every decade where there is
    // room (the |Z| axis of a driver spans little more than a decade), with
    // short engineering numbers.
    FFrequencyTicker = QSharedPointer<TLogTicker>::create();
    xAxis->setScaleType(QCPAxis::stLogarithmic);
    xAxis->setTicker(FFrequencyTicker);
    xAxis->setLabel("f, Hz");
    FMagnitudeTicker = QSharedPointer<TLogTicker>::create();
    yAxis->setScaleType(QCPAxis::stLogarithmic);
    yAxis->setTicker(FMagnitudeTicker);
    yAxis->setLabel("|Z|, \u03a9");
    yAxis2->setVisible(true);
    yAxis2->setLabel("phase, \u00b0");
    yAxis2->setRange(-90, 90);
    PutLegendInRowAbove(*this);
    FTracer = new QCPItemTracer(this);
    FTracer->setStyle(QCPItemTracer::tsCircle);
    FTracer->setSize(8);
    FTracer->setVisible(false);
    FReadout = new QCPItemText(this);
    FReadout->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Placed in fractions of the axis rectangle, the readout stays in its corner whatever the
    // axes' ranges are.
    FReadout->position->setType(QCPItemPosition::ptAxisRectRatio);
    FReadout->position->setCoords(0.01, 0.01);
    FReadout->setTextAlignment(Qt::AlignLeft);
    FReadout->setBrush(QBrush(QColor(255, 255, 255, 220)));
    FReadout->setPadding(QMargins(4, 2, 4, 2));
    FReadout->setText("");
    // Without tracking, the widget gets mouse moves only while a button is held, and the cursor
    // would not follow the pointer.
    setMouseTracking(true);
}

namespace {

// Nearest by the ratio of frequencies, as distances look on a logarithmic axis: for 400 Hz, a
// point at 1000 Hz (ratio 2.5) wins over one at 100 Hz (ratio 4), although 100 is closer in Hz.
// Curve must not be empty, and the result refers into it.
const TSweepPoint& NearestPoint(const std::vector<TSweepPoint>& Curve, double Hz) {
    return *std::min_element(Curve.begin(), Curve.end(), [Hz](const TSweepPoint& A, const TSweepPoint& B) {
        return std::fabs(std::log(static_cast<double>(A.Freq) / Hz)) <
               std::fabs(std::log(static_cast<double>(B.Freq) / Hz));
    });
}

// "|Z| = 8.11 Ω", or for a ratio "|Z|/|Zref| = 1.02 ". A ratio is a plain
// number: one a rounding below 1 reads 1, not 1E3 m.
std::string MagnitudeText(const TSweepPoint& P, bool Ratio) {
    return Ratio ? "|Z|/|Zref| = " + FloatToGeneral(Magnitude(P), 3) + " "
                 : "|Z| = " + FloatToEng(Magnitude(P)) + "\u03a9";
}

}  // namespace

void TSweepChart::SetCurve(const std::vector<TSweepPoint>& Curve) { SetCurves({{"", Curve, Qt::red}}); }

void TSweepChart::SetCurves(const std::vector<TChartCurve>& Curves, bool Ratio) {
    FCurves.clear();
    for (const TChartCurve& c : Curves)
        if (!c.Points.empty()) FCurves.push_back(c);
    FRatio = Ratio;
    FTracer->setGraph(nullptr);  // before its graph goes
    clearGraphs();
    // Counted after the empty curves are left out: two curves of which one has no points yet are
    // drawn and read as a single one, in red and blue.
    const bool Single = FCurves.size() == 1;
    QVector<double> AllZ, AllPhase, AllF;
    for (const TChartCurve& c : FCurves) {
        QVector<double> F, Z, Phase;
        for (const TSweepPoint& P : c.Points) {
            F.push_back(static_cast<double>(P.Freq));
            Z.push_back(Magnitude(P));
            Phase.push_back(PhaseDegrees(P));
        }
        QCPGraph* Magnitudes = addGraph(xAxis, yAxis);
        Magnitudes->setName(Single ? "|Z|" : c.Name + " |Z|");
        Magnitudes->setPen(QPen(Single ? QColor(Qt::red) : c.Colour, 2));
        // The last argument tells QCustomPlot that the keys are sorted already, so the points have
        // to come in ascending frequency.
        Magnitudes->setData(F, Z, true);
        QCPGraph* Phases = addGraph(xAxis, yAxis2);
        Phases->setName(Single ? "phase" : c.Name + " phase");
        Phases->setPen(Single ? QPen(Qt::blue, 2) : QPen(c.Colour, 1, Qt::DashLine));
        Phases->setData(F, Phase, true);
        AllF += F;
        AllZ += Z;
        AllPhase += Phase;
    }
    yAxis->setLabel(Ratio ? "|Z| / |Zref|" : "|Z|, \u03a9");
    yAxis2->setLabel(Ratio ? "phase \u2212 phase ref, \u00b0" : "phase, \u00b0");
    // The tracer follows the first curve's |Z| once there is one.
    FTracer->setGraph(FCurves.empty() ? nullptr : graph(0));
    // With curves to draw, the flag stays as it was: further down it tells whether the tracer has
    // a frequency worth keeping.
    FTracer->setVisible(FTracer->visible() && !FCurves.empty());
    if (!FCurves.empty()) {
        const auto [FMin, FMax] = std::minmax_element(AllF.begin(), AllF.end());
        const auto [Min, Max] = std::minmax_element(AllZ.begin(), AllZ.end());
        // A logarithmic axis can not reach 0, so a minimum of 0 or less gets a small positive
        // bound. Otherwise the range is widened by a factor of 1.5 each way: 6 to 60 Ω gives an
        // axis from 4 to 90.
        const double Low = *Min > 0 ? *Min / 1.5 : 1e-3;
        const double High = *Max > 0 ? *Max * 1.5 : 1;
        xAxis->setRange(*FMin / 1.1, *FMax * 1.1);
        yAxis->setRange(Low, High);
        const auto [PMin, PMax] = std::minmax_element(AllPhase.begin(), AllPhase.end());
        // The phase axis spans at least ±90°, or ±10° for a ratio, and grows in whole tens: a
        // largest phase of 93° puts the top at 100, and a ratio's smallest of -12.5° puts the
        // bottom at -20.
        const double Top = std::max(Ratio ? 10.0 : 90.0, std::ceil(*PMax / 10) * 10);
        const double Bottom = std::min(Ratio ? -10.0 : -90.0, std::floor(*PMin / 10) * 10);
        yAxis2->setRange(Bottom, Top);
        // A cursor already shown keeps its frequency when the curve is replaced, as happens while
        // a sweep is updated; a new one starts at the lowest frequency.
        ShowCursorAt(FTracer->visible() ? FTracer->graphKey() : *FMin);
    } else {
        FReadout->setText("");
    }
    Redraw();
}

void TSweepChart::ShowBand(double From, double To) {
    // The empty curve is left out by SetCurves, which so removes the graphs, hides the tracer and
    // returns the labels from a ratio view to plain |Z| and phase.
    SetCurve({});
    FTracer->setVisible(false);
    FReadout->setText("");
    xAxis->setRange(From / 1.1, To * 1.1);
    yAxis->setRange(1, 100);
    yAxis2->setRange(-90, 90);
    Redraw();
}

namespace {

// The ticks of a logarithmic axis spaced for Pixels along it and labels of
// LabelPixels.
void SpaceLogTicks(TLogTicker& Ticker, const QCPRange& Range, double Pixels, double LabelPixels) {
    // An axis from 20 to 20000 Hz has 3 decades, so 600 pixels give 200 for each. Without a usable
    // number of decades the whole length counts as one.
    const double Decades = Range.lower > 0 ? std::log10(Range.upper / Range.lower) : 0;
    Ticker.SetDensity(TLogTicker::DensityFor(Decades > 0 ? Pixels / Decades : Pixels, LabelPixels));
}

}  // namespace

void TSweepChart::Redraw() {
    // The layout of a first replot gives the axes' lengths; the second
    // draws the ticks spaced for them.
    replot();
    const QFontMetrics Metrics(xAxis->tickLabelFont());
    SpaceLogTicks(*FFrequencyTicker, xAxis->range(), axisRect()->width(), Metrics.horizontalAdvance("20k"));
    // Vertical labels need their height and a gap of half of it.
    SpaceLogTicks(*FMagnitudeTicker, yAxis->range(), axisRect()->height(), 1.5 * Metrics.height());
    replot();
}

void TSweepChart::resizeEvent(QResizeEvent* Event) {
    // The base class takes the new size first, since Redraw measures the axis rectangle that
    // follows from it.
    QCustomPlot::resizeEvent(Event);
    Redraw();
}

// Snaps to a point of the first curve, which the tracer is attached to, and sets the readout's
// text. It does not replot: the callers do that, SetCurves through Redraw and the mouse handler
// with a queued replot.
void TSweepChart::ShowCursorAt(double Hz) {
    if (FCurves.empty()) return;
    const TSweepPoint& Nearest = NearestPoint(FCurves.front().Points, Hz);
    FTracer->setGraphKey(static_cast<double>(Nearest.Freq));
    FTracer->setVisible(true);
    QString Text = QString::fromStdString("f = " + FloatToEng(static_cast<double>(Nearest.Freq)) + "Hz");
    if (FCurves.size() == 1) {
        Text += QString::fromStdString("\n" + MagnitudeText(Nearest, FRatio) + "\nphase = ") +
                QString::number(PhaseDegrees(Nearest), 'f', 2) + "\u00b0";
        // The uncertainty is left out for a ratio and for a point whose U is not a finite number.
        if (!FRatio && std::isfinite(Nearest.U))
            Text += QString::fromStdString("\nu = " + FloatToEng(Nearest.U) + "\u03a9");
    } else {
        // Each curve at its point nearest the cursor's frequency.
        for (const TChartCurve& c : FCurves) {
            const TSweepPoint& P = NearestPoint(c.Points, static_cast<double>(Nearest.Freq));
            Text += "\n" + c.Name + ": " + QString::fromStdString(MagnitudeText(P, FRatio)) + ", " +
                    QString::number(PhaseDegrees(P), 'f', 2) + "\u00b0";
        }
    }
    FReadout->setText(Text);
}

QString TSweepChart::CursorText() const { return FReadout->text(); }

void TSweepChart::mouseMoveEvent(QMouseEvent* Event) {
    QCustomPlot::mouseMoveEvent(Event);
    // Outside the plot area the cursor stays at its last point.
    if (FCurves.empty() || !axisRect()->rect().contains(Event->pos())) return;
    ShowCursorAt(xAxis->pixelToCoord(Event->pos().x()));
    // Queued, so that a burst of mouse moves ends in one repaint; the ranges have not changed, so
    // the ticks need no new spacing.
    replot(QCustomPlot::rpQueuedReplot);
}

bool TSweepChart::SavePng(const QString& Path, int Width, int Height) {
    Redraw();
    return savePng(Path, Width, Height);
}
