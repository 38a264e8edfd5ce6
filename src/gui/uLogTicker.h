// Tick marks of a logarithmic axis that never crowd their labels: labels at
// 1-2-5 in every decade when the decade is wide enough for them, else at the
// decades, else at every other decade; a minor tick at each of 1 .. 9 times
// a power of ten between them. Labels are short engineering numbers: "20",
// "500", "1k", "20k".
#pragma once

#include <qcustomplot.h>

class TLogTicker : public QCPAxisTicker {
  public:
    enum class TDensity { OneTwoFive, Decades, EveryOtherDecade };

    // The density for a decade of DecadePixels when the widest label takes
    // LabelPixels, with room for a gap of one label height between labels.
    static TDensity DensityFor(double DecadePixels, double LabelPixels);
    void SetDensity(TDensity Density) { FDensity = Density; }
    TDensity Density() const { return FDensity; }

  protected:
    double getTickStep(const QCPRange& Range) override;
    int getSubTickCount(double TickStep) override;
    QString getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar, int Precision) override;
    QVector<double> createTickVector(double TickStep, const QCPRange& Range) override;
    QVector<double> createSubTickVector(int SubTickCount, const QVector<double>& Ticks) override;

  private:
    TDensity FDensity = TDensity::Decades;
    QCPRange FRange;  // of the last tick vector, for the minor ticks
};
