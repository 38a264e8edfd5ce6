/*
 * Keeps a sliding window of timed values and redraws the chart and the statistics line from it
 * after every change. Add and Clear alter the window and end in Show, which rebuilds the curve
 * from scratch and asks Statistics for the text. The samples stay in the unit's base size; scaling
 * to a prefix is done only for display. Samples have to be added in order of time, since both the
 * trimming and the plotting rely on it.
 */
#include "uHistoryPlot.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "uReadingText.h"

namespace {

constexpr int PlotHeight = 70;

// The prefix is joined to the unit and set off from the number, as in "999.8 µH"; it is read as
// UTF-8 because of signs such as µ.
QString Value(long double X, const QString& Unit) {
    const TValueText Text = FormatEngineering(X, 5);
    return QString::fromUtf8((Text.Mantissa + " " + Text.Prefix).c_str()) + Unit;
}

}  // namespace

THistoryPlot::THistoryPlot(QWidget* Parent) : QWidget(Parent) {
    setObjectName("HistoryPlot");
    Plot = new QCustomPlot(this);
    Plot->setObjectName("HistoryChart");
    Plot->setMinimumHeight(PlotHeight);
    Plot->setLocale(QLocale::c());
    QFont Small = font();
    Small.setPointSize(7);
    for (QCPAxis* Axis : {Plot->xAxis, Plot->yAxis}) {
        Axis->setTickLabelFont(Small);
        Axis->ticker()->setTickCount(3);
    }
    Plot->xAxis->setTickLabels(false);
    Plot->xAxis->setLabel(QString("last %1 min").arg(Minutes));
    Plot->xAxis->setLabelFont(Small);
    Plot->yAxis->setNumberFormat("g");
    Plot->yAxis->setLabelFont(Small);
    // Show writes to graph 0 and to lblStats, so both must exist before the constructor calls it.
    Plot->addGraph();
    Plot->graph(0)->setPen(QPen(QColor(0, 90, 160), 1));
    Plot->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    lblStats = new QLabel(this);
    lblStats->setObjectName("lblStats");
    lblStats->setWordWrap(true);
    lblStats->setFont(Small);
    lblStats->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(1);
    Column->addWidget(Plot, 1);
    Column->addWidget(lblStats);
    Show();
}

void THistoryPlot::Add(const QDateTime& When, long double X, const QString& Symbol, const QString& Unit) {
    // Values of different quantities share no axis or mean, so a change of symbol or unit empties
    // the window first.
    if (Symbol != FSymbol || Unit != FUnit) FValues.clear();
    FSymbol = Symbol;
    FUnit = Unit;
    // The new sample has an age of 0 and so survives the trimming that follows; the age is counted
    // from the newest sample, not from the clock, so old values stay while no reading comes.
    FValues.push_back({When, X});
    while (!FValues.empty() && FValues.front().When.secsTo(When) > Minutes * 60) FValues.pop_front();
    Show();
}

void THistoryPlot::Clear() {
    FValues.clear();
    Show();
}

QString THistoryPlot::Statistics() const {
    if (FValues.empty()) return "No readings yet.";
    // Starting from the first value needs the empty case handled above; front() of an empty deque
    // is undefined.
    long double Low = FValues.front().Value, High = Low, Sum = 0;
    for (const TSample& Sample : FValues) {
        Low = std::min(Low, Sample.Value);
        High = std::max(High, Sample.Value);
        Sum += Sample.Value;
    }
    const long double Mean = Sum / FValues.size();
    // The sample standard deviation, divided by n - 1: for 1, 2 and 3 the mean is 2, Squares is 2
    // and the result is sqrt(2 / 2) = 1.
    long double Squares = 0;
    for (const TSample& Sample : FValues) Squares += (Sample.Value - Mean) * (Sample.Value - Mean);
    // Equal values have no spread, whatever the rounding of their mean.
    const long double Sd = FValues.size() > 1 && High > Low ? std::sqrt(Squares / (FValues.size() - 1)) : 0;
    return QString("%1: min %2  max %3  mean %4  sd %5 (%6)")
        .arg(FSymbol, Value(Low, FUnit), Value(High, FUnit), Value(Mean, FUnit), Value(Sd, FUnit))
        .arg(FValues.size());
}

// The values in the prefix of their latest one ("mH"), so the axis has short
// plain labels.
void THistoryPlot::Show() {
    QVector<double> Seconds, Values;
    long double Scale = 1;
    QString Prefix;
    if (!FValues.empty()) {
        const TValueText Last = FormatEngineering(FValues.back().Value, 5);
        Prefix = QString::fromUtf8(Last.Prefix.c_str());
        // One scale, taken from the latest value, serves the whole curve: with an exponent of -3,
        // a sample of 0.0012 is drawn as 1.2.
        Scale = std::pow(10.0L, Last.Exponent);
        const QDateTime Newest = FValues.back().When;
        for (const TSample& Sample : FValues) {
            // Seconds before the newest sample, so 0 or negative: one taken 90 s earlier lies at
            // -90, within the axis of -300 to 0.
            Seconds << Newest.msecsTo(Sample.When) / 1000.0;
            Values << static_cast<double>(Sample.Value / Scale);
        }
    }
    // The last argument tells QCustomPlot that the keys are already sorted, which holds as long as
    // samples come in order of time.
    Plot->graph(0)->setData(Seconds, Values, true);
    Plot->xAxis->setRange(-Minutes * 60.0, 0);
    Plot->yAxis->setLabel(Prefix + FUnit);
    if (!Values.isEmpty()) {
        const auto [Low, High] = std::minmax_element(Values.begin(), Values.end());
        // A flat history still gets a readable span: 0.01 % of its value.
        const double Half = std::max((*High - *Low) * 0.55, std::max(std::fabs(*High) * 1e-4, 1e-12));
        const double Centre = (*High + *Low) / 2;
        // Half is normally 0.55 of the spread, which leaves a margin of 5 % at each end: values
        // from 1.0 to 1.2 give an axis from 0.99 to 1.21.
        Plot->yAxis->setRange(Centre - Half, Centre + Half);
    }
    Plot->replot();
    lblStats->setText(Statistics());
}
