/*
 * Replaces QCustomPlot's choice of ticks with one based on decades. The density is set from
 * outside; createTickVector places the labelled ticks by it and stores the range, which
 * createSubTickVector then uses to fill in the rest, so the two must run in that order. Both cover
 * whole decades and so may reach beyond the visible range.
 */
#include "uLogTicker.h"

#include <cmath>

#include "uReadingText.h"

namespace {

// The narrowest step of a 1-2-5 decade, 1 to 2, is 0.301 of it: a decade of
// this many label widths leaves a third of a label between those two.
constexpr double OneTwoFiveWidths = 4.5;
constexpr double DecadeWidths = 1.6;

// Rounds outwards together with LastDecade: a range of 20 to 20000 gives decades 1 to 5.
int FirstDecade(const QCPRange& Range) { return static_cast<int>(std::floor(std::log10(Range.lower))); }
int LastDecade(const QCPRange& Range) { return static_cast<int>(std::ceil(std::log10(Range.upper))); }

}  // namespace

TLogTicker::TDensity TLogTicker::DensityFor(double DecadePixels, double LabelPixels) {
    // With labels 30 pixels wide, 1-2-5 needs decades of at least 135 pixels and plain decades at
    // least 48.
    if (DecadePixels >= OneTwoFiveWidths * LabelPixels) return TDensity::OneTwoFive;
    if (DecadePixels >= DecadeWidths * LabelPixels) return TDensity::Decades;
    return TDensity::EveryOtherDecade;
}

double TLogTicker::getTickStep(const QCPRange&) { return 1; }

int TLogTicker::getSubTickCount(double) { return 8; }

QString TLogTicker::getTickLabel(double Tick, const QLocale&, QChar, int) {
    const TValueText Text = FormatEngineering(Tick, 1);
    return QString::fromUtf8((Text.Mantissa + Text.Prefix).c_str());
}

QVector<double> TLogTicker::createTickVector(double, const QCPRange& Range) {
    QVector<double> Ticks;
    FRange = Range;
    // The logarithm needs positive bounds; the negated tests also turn away NaN.
    if (!(Range.lower > 0) || !(Range.upper > Range.lower)) return Ticks;
    for (int Decade = FirstDecade(Range); Decade <= LastDecade(Range); ++Decade) {
        const double Power = std::pow(10.0, Decade);
        // Only even exponents are kept, such as 1, 100 and 10k.
        if (FDensity == TDensity::EveryOtherDecade && Decade % 2 != 0) continue;
        Ticks << Power;
        if (FDensity == TDensity::OneTwoFive) Ticks << 2 * Power << 5 * Power;
    }
    return Ticks;
}

QVector<double> TLogTicker::createSubTickVector(int, const QVector<double>& Ticks) {
    QVector<double> SubTicks;
    if (!(FRange.lower > 0) || !(FRange.upper > FRange.lower)) return SubTicks;
    for (int Decade = FirstDecade(FRange); Decade <= LastDecade(FRange); ++Decade)
        for (int Digit = 1; Digit <= 9; ++Digit) {
            const double Tick = Digit * std::pow(10.0, Decade);
            // The exact comparison works because both functions compute a tick by the same
            // multiplication of the same power.
            if (!Ticks.contains(Tick)) SubTicks << Tick;
        }
    return SubTicks;
}
