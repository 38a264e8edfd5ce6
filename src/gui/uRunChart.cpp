/*
 * Fills the ten-tone chart for each stage of a run through free functions that keep no state of
 * their own. ShowChartFor sets up the axis and curve names, after which ShowCalibrationBlock or
 * ShowReadingPoints clears the curves and puts in new data.
 */
#include "uRunChart.h"

#include <QVector>
#include <algorithm>
#include <cmath>

void ShowChartFor(TChart& Chart, TRunActivity Activity) {
    if (Activity == TRunActivity::Calibrating) {
        Chart.SetBottomAxisLogarithmic(false);
        Chart.xAxis->setLabel("ms");
        Chart.Series1->setName("Channel 1");
        Chart.Series2->setName("Channel 2");
        Chart.Series3->setName(" ");
    } else if (Activity == TRunActivity::Measuring || Activity == TRunActivity::Compensating) {
        Chart.SetBottomAxisLogarithmic(true);
        Chart.xAxis->setLabel("Hz");
    }
    Chart.RequestReplot();
}

void ShowCalibrationBlock(TChart& Chart, const TDataMatrix& Block, std::uint32_t Sampling) {
    Chart.ClearCurves();
    // The old curves are already gone here, so a block of one channel leaves none of them; the
    // test for a zero rate guards the division below.
    if (Block.size() < 2 || Sampling == 0) return;
    const long double Dt = 1000.0L / Sampling;
    const auto Length = static_cast<long long>(std::min(Block[0].size(), Block[1].size()));
    // At 48000 Hz, Dt is 1/48 ms and 10 / Dt gives 480 samples; channels of 256 samples give 255.
    // An empty channel gives -1, and the loop does not run.
    const long long Count = std::min(static_cast<long long>(std::nearbyint(10 / Dt)), Length - 1);
    QVector<double> Times, Left, Right;
    for (long long i = 0; i < Count; ++i) {
        Times << static_cast<double>(i * Dt);
        Left << static_cast<double>(Block[0][i]);
        Right << static_cast<double>(Block[1][i]);
    }
    Chart.Series1->setData(Times, Left, true);
    Chart.Series2->setData(Times, Right, true);
}

void ShowReadingPoints(TChart& Chart, const TReadingRecord& Reading) {
    Chart.ClearCurves();
    for (const TImpedancePoint& P : Reading.Points) Chart.AddImpedancePoint(P.Freq, P.Re, P.Im);
    for (const TFitPoint& P : Reading.Fit) Chart.AddFitPoint(P.Freq, P.X);
    Chart.SetLeftOutPoints(static_cast<int>(Reading.LeftOut), QString::fromStdString(Reading.LeftOutReason));
    // Either kind of fit names the third curve; without one its name is a single space.
    const bool Fitted = Reading.Model.has_value() || Reading.Component.has_value();
    Chart.Series3->setName(Fitted ? "X of the fit, \u03a9" : " ");
    Chart.RequestReplot();
}
