// A small plot of the main value of the readings over the last minutes, with
// its minimum, maximum, mean and standard deviation below it. A reading of
// another quantity (an inductance after a capacitance) starts it anew.
#pragma once

#include <qcustomplot.h>

#include <QDateTime>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <deque>

class THistoryPlot : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Minutes = 5;

    explicit THistoryPlot(QWidget* Parent = nullptr);

    // Value in Unit ("H", "F", "Ω") read at When; Symbol names it ("Ls").
    void Add(const QDateTime& When, long double Value, const QString& Symbol, const QString& Unit);
    void Clear();
    int Count() const { return static_cast<int>(FValues.size()); }
    // "Ls: min 999.8 µH  max 1.0002 mH  mean 1.0000 mH  sd 120.0 nH (42)";
    // "No readings yet." without one.
    QString Statistics() const;

    QCustomPlot* Plot;
    QLabel* lblStats;

  private:
    struct TSample {
        QDateTime When;
        long double Value;
    };
    void Show();

    std::deque<TSample> FValues;
    QString FSymbol, FUnit;
};
