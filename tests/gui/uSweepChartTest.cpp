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
