// The sweep chart: the curve on its axes, the cursor readout of the point
// nearest the mouse (with the decimal point under a decimal-comma locale), and
// its PNG.
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

#include "uSweepChart.h"

namespace {

// 5 Ω + 1 mH, a point per 1/12 octave from 10 Hz to 20 kHz.
std::vector<TSweepPoint> Curve() {
    std::vector<TSweepPoint> Points;
    for (long double Hz = 10; Hz <= 20000; Hz *= std::exp2(1.0L / 12))
        Points.push_back({Hz, {5, 2 * std::numbers::pi_v<long double> * Hz * 1e-3L}, 0.001L});
    return Points;
}

}  // namespace

class TSweepChartTest : public QObject {
    Q_OBJECT
  private slots:
    void showsTheCurveAndReadsThePointNearestTheCursor() {
        TSweepChart Chart;
        Chart.resize(640, 400);
        Chart.SetCurve(Curve());
        QCOMPARE(Chart.graph(0)->dataCount(), static_cast<int>(Curve().size()));
        QVERIFY(Chart.yAxis->range().contains(5) && Chart.yAxis->range().contains(125));
        // Nearest 1 kHz: 10·2^(80/12) = 1015.9 Hz, |Z| = √(25 + (2π·1.0159)²) = 8.108 Ω, 51.93°.
        Chart.ShowCursorAt(1000);
        const QString Text = Chart.CursorText();
        QVERIFY2(Text.startsWith("f = 1.02 kHz\n|Z| = 8.11 \u03a9\nphase = 51.93\u00b0"), qPrintable(Text));
        QVERIFY2(Text.endsWith("u = 1 m\u03a9"), qPrintable(Text));
        // A mouse move over the plot moves the cursor.
        Chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Chart));
        const QPoint At(static_cast<int>(Chart.xAxis->coordToPixel(100)), Chart.height() / 2);
        QTest::mouseMove(&Chart, At);
        QTRY_VERIFY2(Chart.CursorText().startsWith("f = 101 Hz"), qPrintable(Chart.CursorText()));
    }

    // A driver's |Z| spans little more than a decade: its axis is labelled
    // 1-2-5 down to the lowest decade it shows, and the legend stands
    // above the plot, clear of the curves; a resize spaces the ticks anew.
    void logAxesAreLabelledAndTheLegendStaysClear() {
        TSweepChart Chart;
        Chart.resize(640, 400);
        std::vector<TSweepPoint> Driver;
        for (long double Hz = 10; Hz <= 20000; Hz *= std::exp2(1.0L / 12))
            Driver.push_back({Hz, {6.6L + 40 / (1 + std::pow(std::log(Hz / 38) * 3, 2)), 0}, 0});
        Chart.SetCurves({{"driver", Driver, Qt::red}});
        int Labels = 0;
        for (double Tick : Chart.yAxis->tickVector()) Labels += Chart.yAxis->range().contains(Tick) ? 1 : 0;
        // 4.4 … 70 Ω: 5, 10, 20, 50.
        QVERIFY2(Labels >= 4, qPrintable(Chart.yAxis->tickVectorLabels().join(' ')));
        QVERIFY(Chart.yAxis->tickVector().contains(5));
        QVERIFY(!Chart.axisRect()->outerRect().intersects(Chart.legend->outerRect()));
        Chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Chart));
        Chart.resize(640, 140);
        QTRY_VERIFY(Chart.height() == 140);
        int Fewer = 0;
        for (double Tick : Chart.yAxis->tickVector()) Fewer += Chart.yAxis->range().contains(Tick) ? 1 : 0;
        QVERIFY2(Fewer < Labels, "the ticks follow the chart's height");
    }

    void savesAPng() {
        QTemporaryDir Folder;
        TSweepChart Chart;
        Chart.SetCurve(Curve());
        const QString Path = Folder.filePath("curve.png");
        QVERIFY(Chart.SavePng(Path, 500, 300));
        const QImage Image(Path);
        QCOMPARE(Image.size(), QSize(500, 300));
        QVERIFY(!Chart.SavePng(Folder.filePath("missing/curve.png"), 500, 300));
    }
};

QTEST_MAIN(TSweepChartTest)
#include "uSweepChartTest.moc"
