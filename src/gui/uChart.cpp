#include "uChart.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "uLegendRow.h"
#include "uLogTicker.h"

namespace {

constexpr int ReplotIntervalMs = 40;
const QColor Fuchsia(255, 0, 255);
constexpr int MarkerPixels = 5;
// Tick labels of a vertical axis keep two label heights apart at least.
constexpr int VerticalTickSpacing = 3;
// Labels of the linear time axis keep a label width apart.
constexpr int HorizontalTickSpacing = 2;
// The widest label of each kind of axis, for spacing the ticks.
const char* const WidestLogLabel = "200k";
const char* const WidestTimeLabel = "-00.0";

// A linear ticker with four minor ticks between labels, whatever the step.
class TFourSubTicksTicker : public QCPAxisTicker {
  protected:
    int getSubTickCount(double) override { return 4; }
};

QFont AxisFont() {
    QFont Font;
    Font.setPointSize(8);
    return Font;
}

void StyleAxis(QCPAxis* Axis, const QColor& TextColour) {
    Axis->setTickLabelFont(AxisFont());
    Axis->setLabelFont(AxisFont());
    Axis->setTickLabelColor(TextColour);
    Axis->setLabelColor(TextColour);
    Axis->setSubTickLength(0, 0);  // the minor grid stays, the marks go
    Axis->grid()->setPen(QPen(Qt::black, 0, Qt::DotLine));
    Axis->grid()->setZeroLinePen(Qt::NoPen);
}

// Widens a range by 5 % of its span on each side, so curves keep clear of
// the plot's edges.
void Pad(QCPAxis* Axis) {
    const QCPRange Range = Axis->range();
    const double Margin = Range.size() * 0.05;
    Axis->setRange(Range.lower - Margin, Range.upper + Margin);
}

double PhaseDegrees(double Re, double Im) { return std::atan2(Im, Re) * 180 / std::numbers::pi; }

}  // namespace

TChart::TChart(QWidget* Parent) : QCustomPlot(Parent) {
    // Tick labels use '.' like every other number of the window, whatever
    // the user's locale.
    QLocale Numbers = QLocale::c();
    Numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(Numbers);
    setBackground(Qt::white);
    axisRect()->setBackground(Qt::white);
    setFocusPolicy(Qt::StrongFocus);

    const QColor Ink = palette().color(QPalette::WindowText);
    StyleAxis(xAxis, Ink);
    xAxis->grid()->setSubGridVisible(true);
    xAxis->grid()->setSubGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    StyleAxis(yAxis, Qt::red);
    StyleAxis(yAxis2, Qt::blue);
    // Plain numbers on the vertical axes ("0.005", "1e-05"): one line of
    // text, the size the tick spacing reckons with.
    yAxis->setNumberFormat("g");
    yAxis2->setNumberFormat("g");
    yAxis2->setVisible(true);
    yAxis2->grid()->setVisible(true);
    FLogTicker = QSharedPointer<TLogTicker>::create();

    // The fit over the measured curves, dashed, so both show where they meet.
    Series1 = AddSeries(Qt::red, yAxis);
    Series2 = AddSeries(Qt::blue, yAxis2);
    Series3 = AddSeries(Fuchsia, yAxis2);
    Series3->setPen(QPen(Fuchsia, 1, Qt::DashLine));
    SetBottomAxisLogarithmic(true);

    PutLegendInRowAbove(*this);
    legend->setFont(AxisFont());
    legend->setIconSize(14, 10);
    legend->setMargins(QMargins(4, 2, 4, 0));
    NameImpedanceSeries();
    Series3->setName("X of the fit, \u03a9");

    // The notes get a row of their own below the plot while there are any,
    // so that they never cover a point.
    FNotes = new QCPTextElement(this);
    FNotes->setFont(AxisFont());
    FNotes->setTextColor(QColor(170, 0, 0));
    FNotes->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    FNotes->setMargins(QMargins(4, 0, 4, 2));
    FNotes->setVisible(false);

    FReplotTimer.setSingleShot(true);
    FReplotTimer.setInterval(ReplotIntervalMs);
    connect(&FReplotTimer, &QTimer::timeout, this, &TChart::Refresh);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TChart::ShowContextMenu);
}

QCPGraph* TChart::AddSeries(const QColor& Color, QCPAxis* ValueAxis) {
    QCPGraph* Series = addGraph(xAxis, ValueAxis);
    Series->setPen(QPen(Color, 1));
    Series->setName(" ");
    Series->setAdaptiveSampling(true);
    return Series;
}

void TChart::SetBottomAxisLogarithmic(bool Logarithmic) {
    if (Logarithmic) {
        xAxis->setScaleType(QCPAxis::stLogarithmic);
        xAxis->setTicker(FLogTicker);
        NameImpedanceSeries();
    } else {
        xAxis->setScaleType(QCPAxis::stLinear);
        xAxis->setTicker(QSharedPointer<TFourSubTicksTicker>::create());
        xAxis->setNumberFormat("g");
    }
    // Markers at the few measured points; the thousands of samples of a
    // calibration block as a plain line.
    const QCPScatterStyle Marker =
        Logarithmic ? QCPScatterStyle(QCPScatterStyle::ssCircle, MarkerPixels) : QCPScatterStyle();
    Series1->setScatterStyle(Marker);
    Series2->setScatterStyle(Marker);
    RequestReplot();
}

bool TChart::IsBottomAxisLogarithmic() const { return xAxis->scaleType() == QCPAxis::stLogarithmic; }

void TChart::SetAutomatic(QCPAxis* Axis, bool Automatic) {
    if (Axis == yAxis) FLeftAutomatic = Automatic;
    if (Axis == yAxis2) FRightAutomatic = Automatic;
    RequestReplot();
}

bool TChart::IsAutomatic(const QCPAxis* Axis) const {
    if (Axis == yAxis) return FLeftAutomatic;
    if (Axis == yAxis2) return FRightAutomatic;
    return true;
}

void TChart::ClearCurves() {
    FPoints.clear();
    FLeftOut = 0;
    for (QCPGraph* Series : {Series1, Series2, Series3}) Series->data()->clear();
    RequestReplot();
}

void TChart::AddImpedancePoint(double Freq, double Re, double Im) {
    FPoints[Freq].Re = Re;
    FPoints[Freq].Im = Im;
    RebuildImpedanceCurves();
}

void TChart::AddFitPoint(double Freq, double X) {
    FPoints[Freq].X = X;
    RebuildImpedanceCurves();
}

void TChart::SetView(TChartView View) {
    FView = View;
    if (IsBottomAxisLogarithmic()) NameImpedanceSeries();
    RebuildImpedanceCurves();
}

void TChart::NameImpedanceSeries() {
    const bool ReIm = FView == TChartView::ReIm;
    Series1->setName(ReIm ? "Re(Z), \u03a9" : "|Z|, \u03a9");
    Series2->setName(ReIm ? "Im(Z), \u03a9" : "Phase, \u00b0");
}

void TChart::SetLeftOutPoints(int Count, const QString& Reason) {
    FLeftOut = std::max(Count, 0);
    FLeftOutReason = Reason;
    RequestReplot();
}

void TChart::RebuildImpedanceCurves() {
    QVector<double> Freqs, Left, Right, FitFreqs, Fit;
    for (const auto& [Freq, Point] : FPoints) {
        Freqs << Freq;
        if (FView == TChartView::ReIm) {
            Left << Point.Re;
            Right << Point.Im;
        } else {
            Left << std::hypot(Point.Re, Point.Im);
            Right << PhaseDegrees(Point.Re, Point.Im);
        }
        if (Point.X && FView == TChartView::ReIm) {
            FitFreqs << Freq;
            Fit << *Point.X;
        }
    }
    Series1->setData(Freqs, Left, true);
    Series2->setData(Freqs, Right, true);
    Series3->setData(FitFreqs, Fit, true);
    RequestReplot();
}

void TChart::RequestReplot() {
    if (!FReplotTimer.isActive()) FReplotTimer.start();
}

void TChart::Refresh() {
    FReplotTimer.stop();
    xAxis->rescale();
    for (QCPAxis* Axis : {yAxis, yAxis2}) {
        if (!IsAutomatic(Axis) || Axis->graphs().isEmpty()) continue;
        Axis->rescale();
        Pad(Axis);
    }
    // A curve without a name has no legend entry, nor has the fit in a view
    // that does not draw it.
    for (QCPGraph* Series : {Series1, Series2, Series3}) {
        if (Series->name().trimmed().isEmpty() || (Series == Series3 && Series->data()->isEmpty()))
            Series->removeFromLegend();
        else
            Series->addToLegend();
    }
    ShowAxisTitles();
    ShowNotes();
    // The layout of this replot gives the axes' lengths the tick spacing
    // needs; a second replot draws the ticks spaced for them.
    replot();
    SpaceTicks();
    replot();
}

void TChart::ShowAxisTitles() {
    const bool AllLeft = Series2->valueAxis() == yAxis;
    QString Left, Right;
    if (!IsBottomAxisLogarithmic()) {
        Left = AllLeft ? "Channels 1 and 2, full scale" : "Channel 1, full scale";
        Right = AllLeft ? "" : "Channel 2, full scale";
    } else if (FView == TChartView::ReIm) {
        Left = AllLeft ? "Re(Z), Im(Z), X of the fit, \u03a9" : "Re(Z), \u03a9";
        Right = AllLeft ? "" : "Im(Z), X of the fit, \u03a9";
    } else {
        Left = AllLeft ? "|Z|, \u03a9; phase, \u00b0" : "|Z|, \u03a9";
        Right = AllLeft ? "" : "Phase, \u00b0";
    }
    yAxis->setLabel(Left);
    yAxis2->setLabel(Right);
}

void TChart::SpaceTicks() {
    const QFontMetrics Metrics(xAxis->tickLabelFont());
    if (IsBottomAxisLogarithmic()) {
        const QCPRange Range = xAxis->range();
        const double Decades = Range.lower > 0 ? std::log10(Range.upper / Range.lower) : 0;
        const double DecadePixels = Decades > 0 ? axisRect()->width() / Decades : axisRect()->width();
        FLogTicker->SetDensity(
            TLogTicker::DensityFor(DecadePixels, Metrics.horizontalAdvance(WidestLogLabel)));
    } else {
        const int Label = Metrics.horizontalAdvance(WidestTimeLabel) * HorizontalTickSpacing;
        xAxis->ticker()->setTickCount(std::max(axisRect()->width() / std::max(Label, 1), 2));
    }
    const int Step = Metrics.height() * VerticalTickSpacing;
    for (QCPAxis* Axis : {yAxis, yAxis2})
        Axis->ticker()->setTickCount(std::max(axisRect()->height() / Step, 2));
}

int TChart::PointsOffScale(const QCPAxis* Axis) const {
    int Count = 0;
    for (const QCPGraph* Series : {Series1, Series2, Series3}) {
        if (Series->valueAxis() != Axis) continue;
        for (const QCPGraphData& Point : *Series->data())
            Count += Axis->range().contains(Point.value) ? 0 : 1;
    }
    return Count;
}

QString TChart::Notes() const {
    QStringList Lines;
    if (FLeftOut == 1) Lines << "1 point " + FLeftOutReason + " is not shown";
    if (FLeftOut > 1) Lines << QString("%1 points %2 are not shown").arg(FLeftOut).arg(FLeftOutReason);
    int OffScale = 0;
    for (const QCPAxis* Axis : {yAxis, yAxis2})
        if (!IsAutomatic(Axis)) OffScale += PointsOffScale(Axis);
    if (OffScale == 1) Lines << "\u2195 1 point off the fixed scale";
    if (OffScale > 1) Lines << QString("\u2195 %1 points off the fixed scale").arg(OffScale);
    return Lines.join('\n');
}

void TChart::ShowNotes() {
    const QString Text = Notes();
    FNotes->setText(Text);
    const bool Shown = plotLayout()->hasElement(plotLayout()->rowCount() - 1, 0) &&
                       plotLayout()->element(plotLayout()->rowCount() - 1, 0) == FNotes;
    if (!Text.isEmpty() && !Shown) {
        plotLayout()->insertRow(plotLayout()->rowCount());
        plotLayout()->addElement(plotLayout()->rowCount() - 1, 0, FNotes);
        plotLayout()->setRowStretchFactor(plotLayout()->rowCount() - 1, 0.001);
    } else if (Text.isEmpty() && Shown) {
        plotLayout()->take(FNotes);
        plotLayout()->simplify();
    }
    FNotes->setVisible(!Text.isEmpty());
}

void TChart::resizeEvent(QResizeEvent* Event) {
    QCustomPlot::resizeEvent(Event);
    // The tick spacing follows the new size at once, not at the next data.
    RequestReplot();
}

void TChart::ShowContextMenu(const QPoint& At) {
    QMenu Menu(this);
    Menu.addAction("Save chart as PNG...", QKeySequence("Ctrl+S"), this, &TChart::SaveImageRequested);
    Menu.addAction("Save points as CSV...", QKeySequence("Ctrl+Shift+S"), this, &TChart::SaveCsvRequested);
    Menu.exec(mapToGlobal(At));
}

void TChart::keyPressEvent(QKeyEvent* Event) {
    // The menu key and Shift+F10 open the context menu at the plot's centre.
    if (Event->key() == Qt::Key_Menu ||
        (Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier)) {
        ShowContextMenu(axisRect()->rect().center());
        return;
    }
    QCustomPlot::keyPressEvent(Event);
}

// A chart with the focus has a frame in the highlight colour, as every other
// control shows its focus.
void TChart::paintEvent(QPaintEvent* Event) {
    QCustomPlot::paintEvent(Event);
    if (!hasFocus()) return;
    QPainter Painter(this);
    Painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    Painter.drawRect(rect().adjusted(1, 1, -1, -1));
}
