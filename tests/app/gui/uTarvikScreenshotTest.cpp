// Renders the window in both run modes, with the curves a measurement of a
// 1 mH coil and an amplitude calibration put on the chart, and checks that
// the picture really shows the window and its curves. The pictures are kept
// in $TARVIK_SCREENSHOT_DIR (the build folder under CTest).
#include <QDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

#include "uApplication.h"
#include "uDecimalSeparator.h"
#include "uTarvik.h"

namespace {

constexpr double Inductance = 1e-3;   // H
constexpr double Resistance = 0.5;    // ohms, the coil's winding
constexpr double Sampling = 44100;    // Hz
constexpr double BlockLength = 2048;  // samples

// Pixels of the chart area whose colour passes Matches.
int CountPixels(const QImage& Image, const QRect& Area, const std::function<bool(QColor)>& Matches) {
    int Count = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) Count += Matches(Image.pixelColor(x, y)) ? 1 : 0;
    return Count;
}

// The three colour tests exclude one another: a fuchsia pixel has blue above 200, so Reddish
// rejects it, and red above 200, so Bluish rejects it. Pixels blended half with white at a curve's
// edge, such as (255, 128, 128), fail as well, so the counts come from nearly pure colour.
bool Reddish(QColor C) { return C.red() > 200 && C.green() < 90 && C.blue() < 90; }
bool Bluish(QColor C) { return C.blue() > 200 && C.red() < 90 && C.green() < 90; }
bool Fuchsia(QColor C) { return C.red() > 200 && C.blue() > 200 && C.green() < 90; }

// Samples every second pixel in both directions, a quarter of the picture. That is enough to tell
// a drawn window from a blank one.
int DistinctColours(const QImage& Image) {
    std::set<QRgb> Colours;
    for (int y = 0; y < Image.height(); y += 2)
        for (int x = 0; x < Image.width(); x += 2) Colours.insert(Image.pixel(x, y));
    return static_cast<int>(Colours.size());
}

}  // namespace

class TTarvikScreenshotTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<TfmLCR> Window;

    // The lists as the virtual bench fills them at start-up.
    void FillDeviceLists() {
        Window->cbOut->addItem("Virtual bench (simulated)");
        Window->cbIn->addItem("Virtual bench (simulated)");
        Window->cbOutSrc->addItem("Wave");
        Window->cbInSrc->addItem("Line In");
    }

    QImage Render(const QString& Name) {
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get())) return {};
        Window->Chart1->Refresh();
        const QImage Picture = Window->grab().toImage();
        const QString Folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR", QDir::tempPath());
        if (!Picture.save(QDir(Folder).filePath(Name))) qWarning("could not save %s", qPrintable(Name));
        return Picture;
    }

    QRect ChartArea() const { return Window->Chart1->geometry(); }

  private slots:
    // Runs before each data row as well as before each plain test, so no scene inherits curves,
    // messages or sizes from another row.
    void init() {
        Window = std::make_unique<TfmLCR>();
        Window->DelayTimer->stop();  // the display alone, without the chains
        FillDeviceLists();
    }
    void cleanup() {
        // The window is destroyed before the decimal separator is restored, so it never outlives
        // the setting it ran under.
        Window.reset();
        RestoreDecimalSeparator();
    }

    void measurementOfA1mHCoil() {
        TfmLCR& fm = *Window;
        fm.SetRunMode(1);
        fm.rgRunModeClick();
        fm.SetBottomAxis(true, "Hz");
        fm.SetCurveTitle(0, "Re(Z) Ohm ");
        fm.SetCurveTitle(1, "Im(Z) Ohm ");
        fm.ClearCurves();
        for (int k = 1; k < 10; ++k) {
            const double Freq = Sampling / BlockLength * (1 << k);
            const double Reactance = 2 * std::numbers::pi * Freq * Inductance;
            fm.AddImpedancePoint(Freq, Resistance * (1 + 0.004 * k + 0.003 * std::sin(k)),
                                 Reactance * (1 + 0.01 * std::cos(k)));
        }
        fm.SetFitResult("Lx= 1 mH", "Lx");
        for (int k = 1; k < 10; ++k) {
            const double Freq = Sampling / BlockLength * (1 << k);
            fm.AddFitPoint(Freq, 2 * std::numbers::pi * Freq * Inductance);
        }
        fm.AddMessage("- Creation is done. -", true);
        fm.AddMessage("Start measurement...", true);
        fm.AddMessage("Saturation. Channel: 1", false);

        const QImage Picture = Render("window-measurement.png");
        QVERIFY(!Picture.isNull());
        QVERIFY(DistinctColours(Picture) > 16);
        QVERIFY(CountPixels(Picture, ChartArea(), Reddish) > 100);
        QVERIFY(CountPixels(Picture, ChartArea(), Bluish) > 100);
        QVERIFY(CountPixels(Picture, ChartArea(), Fuchsia) > 100);
    }

    void amplitudeCalibration() {
        TfmLCR& fm = *Window;
        fm.SetBottomAxis(false, "ms");
        fm.SetCurveTitle(0, "Channel 1");
        fm.SetCurveTitle(1, "Channel 2");
        fm.SetCurveTitle(2, " ");
        // The trapezium: 0.1 ms ramps, 1 ms plateaus, at both channels with a
        // small gain mismatch.
        TDataMatrix Block(2, TDataVector(4410));
        const double Period = 2 * (2 * 0.1e-3 + 1e-3);
        for (std::size_t i = 0; i < Block[0].size(); ++i) {
            const double Phase = std::fmod(i / Sampling, Period) / Period;
            const double Wave = std::clamp(std::sin(2 * std::numbers::pi * Phase) * 3.2, -1.0, 1.0);
            Block[0][i] = 0.9 * Wave;
            Block[1][i] = 0.84 * Wave;
        }
        fm.PlotCalibrData(Block, static_cast<std::uint32_t>(Sampling));
        fm.AddMessage("Offset calibration...", true);
        fm.AddMessage("Amplitude calibration...", true);

        const QImage Picture = Render("window-calibration.png");
        QVERIFY(!Picture.isNull());
        QVERIFY(DistinctColours(Picture) > 16);
        // The bridged inputs see the same signal: channel 2 covers channel 1,
        // whose colour shows in the legend and the left axis.
        QVERIFY(CountPixels(Picture, ChartArea(), Bluish) > 100);
        QVERIFY(CountPixels(Picture, ChartArea(), Reddish) > 10);
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any widget is created, and it outlives the test
    // object. The exit code is the result of qExec, nonzero when a test fails.
    TTarvikApplication Application(argc, argv);
    TTarvikScreenshotTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uTarvikScreenshotTest.moc"
