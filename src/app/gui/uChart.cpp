/*
 * Sets up a plot with one shared bottom axis and two value axes, and turns its three curves into
 * redraws, CSV text or a PNG. Changes to the axis settings only ask for a redraw; a one-shot timer
 * then leads to a single pass that rescales the axes and paints. The picture export runs that pass
 * itself, while the CSV export reads the curves' stored points and needs no redraw. Both exports
 * build their whole content in memory before writing, and report the outcome through the same
 * signal.
 */
#include "uChart.h"

#include <QBuffer>
#include <QFileDialog>
#include <QMenu>
#include <QTextStream>
#include <array>
#include <map>
#include <optional>

#include "uAtomicFile.h"

namespace {

constexpr int ReplotIntervalMs = 40;
const QColor Fuchsia(255, 0, 255);

// A linear ticker with four minor ticks between labels, whatever the step.
class TFourSubTicksTicker : public QCPAxisTicker {
  protected:
    // Four marks cut a step into five equal parts: between labels 0 and 10 they fall at 2, 4, 6
    // and 8.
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
    // A range of 0 to 100 becomes -5 to 105. The margin is linear, so this suits the value axes
    // and not a logarithmic one, where the lower end could fall to zero or below.
    const QCPRange Range = Axis->range();
    const double Margin = Range.size() * 0.05;
    Axis->setRange(Range.lower - Margin, Range.upper + Margin);
}

}  // namespace

TChart::TChart(QWidget* Parent) : QCustomPlot(Parent) {
    // Tick labels use '.' like every other number of the window, whatever
    // the user's locale.
    QLocale Numbers = QLocale::c();
    Numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(Numbers);
    setBackground(Qt::white);
    axisRect()->setBackground(Qt::white);

    const QColor Ink = palette().color(QPalette::WindowText);
    StyleAxis(xAxis, Ink);
    xAxis->grid()->setSubGridVisible(true);
    xAxis->grid()->setSubGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    StyleAxis(yAxis, Qt::red);
    StyleAxis(yAxis2, Qt::blue);
    yAxis2->setVisible(true);
    yAxis2->grid()->setVisible(true);
    // This already starts the replot timer, before its interval and slot are set below. The timer
    // fires only from the event loop, so the constructor has finished by then.
    SetBottomAxisLogarithmic(true);

    Series1 = AddSeries(Qt::red, yAxis);
    Series2 = AddSeries(Qt::blue, yAxis2);
    Series3 = AddSeries(Fuchsia, yAxis2);

    // The legend moves from inside the plot to a row of its own above it.
    legend->setVisible(true);
    legend->setFont(AxisFont());
    legend->setBorderPen(Qt::NoPen);
    legend->setIconSize(10, 10);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    axisRect()->insetLayout()->take(legend);
    // The new row 0 pushes the axis rectangle down to row 1; without it the cell for the legend
    // would be occupied.
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, legend);
    // QCustomPlot accepts only stretch factors above zero, so a tiny one leaves nearly all spare
    // height to the plot.
    plotLayout()->setRowStretchFactor(0, 0.001);
    plotLayout()->setRowSpacing(0);
    legend->setMargins(QMargins(4, 2, 4, 0));

    FReplotTimer.setSingleShot(true);
    FReplotTimer.setInterval(ReplotIntervalMs);
    connect(&FReplotTimer, &QTimer::timeout, this, &TChart::Refresh);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TChart::ShowContextMenu);
}

QCPGraph* TChart::AddSeries(const QColor& Color, QCPAxis* ValueAxis) {
    QCPGraph* Series = addGraph(xAxis, ValueAxis);
    Series->setPen(QPen(Color, 1));
    // A blank name counts as no name in CurvesCsv, which trims it and writes Series1, Series2 or
    // Series3 instead.
    Series->setName(" ");
    // Thins dense points only while drawing; the stored data stays complete for the CSV.
    Series->setAdaptiveSampling(true);
    return Series;
}

void TChart::SetBottomAxisLogarithmic(bool Logarithmic) {
    if (Logarithmic) {
        // Scale and ticker are separate settings in QCustomPlot, so both branches change them
        // together.
        xAxis->setScaleType(QCPAxis::stLogarithmic);
        auto Ticker = QSharedPointer<QCPAxisTickerLog>::create();
        Ticker->setSubTickCount(8);  // 2 .. 9 in every decade
        xAxis->setTicker(Ticker);
        xAxis->setNumberFormat("gb");
    } else {
        xAxis->setScaleType(QCPAxis::stLinear);
        xAxis->setTicker(QSharedPointer<TFourSubTicksTicker>::create());
        xAxis->setNumberFormat("g");
    }
    RequestReplot();
}

bool TChart::IsBottomAxisLogarithmic() const { return xAxis->scaleType() == QCPAxis::stLogarithmic; }

// Fixing an axis freezes the range it has now; making it automatic replaces that range at the next
// refresh. Any other axis is ignored here and reported as automatic by IsAutomatic.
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

void TChart::RequestReplot() {
    // A running timer is not restarted, so a steady stream of requests can't postpone the redraw:
    // requests at 0, 10 and 30 ms share the one due at 40 ms.
    if (!FReplotTimer.isActive()) FReplotTimer.start();
}

void TChart::Refresh() {
    // This redraw also serves a request still waiting.
    FReplotTimer.stop();
    xAxis->rescale();
    for (QCPAxis* Axis : {yAxis, yAxis2}) {
        if (!IsAutomatic(Axis) || Axis->graphs().isEmpty()) continue;
        Axis->rescale();
        Pad(Axis);
    }
    replot();
}

QString TChart::CurvesCsv() const {
    std::array<QCPGraph*, 3> Curves{Series1, Series2, Series3};
    // Merges the curves by exactly equal X and sorts the rows. With (100, 5) and (200, 6) in
    // Series1 and (100, -1) in Series2, the rows are "100,5,-1" and "200,6,".
    std::map<double, std::array<std::optional<double>, 3>> Rows;
    QString Header = xAxis->label().trimmed().isEmpty() ? QString("x") : xAxis->label().trimmed();
    std::array<bool, 3> Used{};
    for (std::size_t c = 0; c < Curves.size(); ++c) {
        for (const QCPGraphData& Point : *Curves[c]->data()) Rows[Point.key][c] = Point.value;
        Used[c] = !Curves[c]->data()->isEmpty();
        if (!Used[c]) continue;
        const QString Title = Curves[c]->name().trimmed();
        Header += "," + (Title.isEmpty() ? QString("Series%1").arg(c + 1) : Title);
    }
    QString Text = Header + "\n";
    for (const auto& [Key, Values] : Rows) {
        Text += QString::number(Key, 'g', 15);
        for (std::size_t c = 0; c < Values.size(); ++c) {
            // The header skipped the same curves, which keeps titles and values in line.
            if (!Used[c]) continue;
            Text += ",";
            if (Values[c]) Text += QString::number(*Values[c], 'g', 15);
        }
        Text += "\n";
    }
    return Text;
}

// Both exports are written in one piece: a failed write leaves an older
// file of that name whole.
bool TChart::SaveCurvesCsv(const QString& Path) {
    const QByteArray Text = CurvesCsv().toUtf8();
    std::string Error;
    const bool Ok =
        platform::WriteFileAtomically(Path.toStdString(), std::string_view(Text.data(), Text.size()), Error);
    emit Message(Ok ? "Points saved to " + Path : "Can not save the points: " + QString::fromStdString(Error),
                 Ok);
    return Ok;
}

bool TChart::SaveImage(const QString& Path) {
    // Brings in points that still wait for the timer, so the picture shows them.
    Refresh();
    QByteArray Png;
    QBuffer Buffer(&Png);
    bool Ok = Buffer.open(QIODevice::WriteOnly) && toPixmap(width(), height()).save(&Buffer, "PNG");
    std::string Error = "the picture could not be made";
    // If making the picture failed, the write is skipped and the text set above remains as the
    // reason.
    Ok = Ok &&
         platform::WriteFileAtomically(Path.toStdString(), std::string_view(Png.data(), Png.size()), Error);
    emit Message(Ok ? "Chart saved to " + Path : "Can not save the chart: " + QString::fromStdString(Error),
                 Ok);
    return Ok;
}

void TChart::ShowContextMenu(const QPoint& At) {
    QMenu Menu(this);
    Menu.addAction("Save chart as PNG...", this, &TChart::AskAndSaveImage);
    Menu.addAction("Save points as CSV...", this, &TChart::AskAndSaveCsv);
    Menu.exec(mapToGlobal(At));
}

void TChart::AskAndSaveImage() {
    const QString Path =
        QFileDialog::getSaveFileName(this, "Save chart", "tarvik-chart.png", "PNG images (*.png)");
    // The path is empty when the dialog was cancelled.
    if (!Path.isEmpty()) SaveImage(Path);
}

void TChart::AskAndSaveCsv() {
    const QString Path =
        QFileDialog::getSaveFileName(this, "Save points", "tarvik-points.csv", "CSV files (*.csv)");
    if (!Path.isEmpty()) SaveCurvesCsv(Path);
}
