/*
 * Draws a sweep as two graphs over one frequency axis and keeps a copy of the points for the
 * cursor. SetCurve loads both graphs, fits the axes and then calls ShowCursorAt, which picks the
 * stored point nearest a frequency and moves the tracer and the readout to it; mouse moves take
 * the same path. The points must come in ascending frequency, since the graphs and the axis range
 * rely on it.
 */
#include "uSweepChart.h"

#include <algorithm>
#include <cmath>

#include "uCurveFiles.h"
#include "uFloatToEng.h"

TSweepChart::TSweepChart(QWidget* Parent) : QCustomPlot(Parent) {
    QSharedPointer<QCPAxisTickerLog> Frequencies(new QCPAxisTickerLog);
    xAxis->setScaleType(QCPAxis::stLogarithmic);
    xAxis->setTicker(Frequencies);
    xAxis->setLabel("f, Hz");
    QSharedPointer<QCPAxisTickerLog> Ohms(new QCPAxisTickerLog);
    yAxis->setScaleType(QCPAxis::stLogarithmic);
    yAxis->setTicker(Ohms);
    yAxis->setLabel("|Z|, \u03a9");
    yAxis2->setVisible(true);
    yAxis2->setLabel("phase, \u00b0");
    yAxis2->setRange(-90, 90);
    FMagnitude = addGraph(xAxis, yAxis);
    FMagnitude->setName("|Z|");
    FMagnitude->setPen(QPen(Qt::red, 2));
    FPhase = addGraph(xAxis, yAxis2);
    FPhase->setName("phase");
    FPhase->setPen(QPen(Qt::blue, 2));
    legend->setVisible(true);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    FTracer = new QCPItemTracer(this);
    FTracer->setStyle(QCPItemTracer::tsCircle);
    FTracer->setSize(8);
    FTracer->setVisible(false);
    FReadout = new QCPItemText(this);
    FReadout->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Placed by a ratio of the axis rectangle, the readout keeps its corner when the ranges or the
    // window's size change.
    FReadout->position->setType(QCPItemPosition::ptAxisRectRatio);
    FReadout->position->setCoords(0.01, 0.01);
    FReadout->setTextAlignment(Qt::AlignLeft);
    FReadout->setBrush(QBrush(QColor(255, 255, 255, 220)));
    FReadout->setPadding(QMargins(4, 2, 4, 2));
    FReadout->setText("");
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
}

void TSweepChart::SetCurve(const std::vector<TSweepPoint>& Curve) {
    FCurve = Curve;
    QVector<double> F, Z, Phase;
    for (const TSweepPoint& P : Curve) {
        F.push_back(static_cast<double>(P.Freq));
        Z.push_back(Magnitude(P));
        Phase.push_back(PhaseDegrees(P));
    }
    FMagnitude->setData(F, Z, true);
    FPhase->setData(F, Phase, true);
    // The tracer follows the |Z| curve once it has points.
    FTracer->setGraph(Curve.empty() ? nullptr : FMagnitude);
    FTracer->setVisible(FTracer->visible() && !Curve.empty());
    if (!Curve.empty()) {
        const auto [Min, Max] = std::minmax_element(Z.begin(), Z.end());
        // A logarithmic axis cannot reach zero, hence the substitutes; a curve from 6 to 30 Ω gets
        // an axis from 4 to 45.
        const double Low = *Min > 0 ? *Min / 1.5 : 1e-3;
        const double High = *Max > 0 ? *Max * 1.5 : 1;
        xAxis->setRange(F.front() / 1.1, F.back() * 1.1);
        yAxis->setRange(Low, High);
        const auto [PMin, PMax] = std::minmax_element(Phase.begin(), Phase.end());
        // The phase axis widens past ±90 in steps of ten: a peak of 97 gives 100.
        const double Top = std::max(90.0, std::ceil(*PMax / 10) * 10);
        const double Bottom = std::min(-90.0, std::floor(*PMin / 10) * 10);
        yAxis2->setRange(Bottom, Top);
        // A cursor already shown stays at its frequency, moved to the nearest new point.
        ShowCursorAt(FTracer->visible() ? FTracer->graphKey() : F.front());
    }
    replot();
}

void TSweepChart::ShowBand(double From, double To) {
    // An empty curve makes SetCurve skip its ranges and leave the readout's text, so both are set
    // here.
    SetCurve({});
    FTracer->setVisible(false);
    FReadout->setText("");
    xAxis->setRange(From / 1.1, To * 1.1);
    yAxis->setRange(1, 100);
    yAxis2->setRange(-90, 90);
    replot();
}

void TSweepChart::ShowCursorAt(double Hz) {
    if (FCurve.empty()) return;
    const auto Nearest =
        std::min_element(FCurve.begin(), FCurve.end(), [Hz](const TSweepPoint& A, const TSweepPoint& B) {
            // Distance is a ratio, as on the axis: 400 Hz is nearer to 1000 than to 100.
            return std::fabs(std::log(static_cast<double>(A.Freq) / Hz)) <
                   std::fabs(std::log(static_cast<double>(B.Freq) / Hz));
        });
    FTracer->setGraphKey(static_cast<double>(Nearest->Freq));
    FTracer->setVisible(true);
    QString Text =
        QString::fromStdString("f = " + FloatToEng(static_cast<double>(Nearest->Freq)) +
                               "Hz\n|Z| = " + FloatToEng(Magnitude(*Nearest)) + "\u03a9\nphase = ") +
        QString::number(PhaseDegrees(*Nearest), 'f', 2) + "\u00b0";
    // A point whose uncertainty is not finite is shown without that line.
    if (std::isfinite(Nearest->U))
        Text += QString::fromStdString("\nu = " + FloatToEng(Nearest->U) + "\u03a9");
    FReadout->setText(Text);
}

QString TSweepChart::CursorText() const { return FReadout->text(); }

void TSweepChart::mouseMoveEvent(QMouseEvent* Event) {
    QCustomPlot::mouseMoveEvent(Event);
    if (FCurve.empty() || !axisRect()->rect().contains(Event->pos())) return;
    ShowCursorAt(xAxis->pixelToCoord(Event->pos().x()));
    // Queued, so that a burst of moves can share one redraw.
    replot(QCustomPlot::rpQueuedReplot);
}

bool TSweepChart::SavePng(const QString& Path, int Width, int Height) {
    replot();
    return savePng(Path, Width, Height);
}
