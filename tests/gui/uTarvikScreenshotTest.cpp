// Renders the window in four scenes (a calibration in progress, a coil with
// its winding resistance, a resistor, a resistor read with all three
// compensation steps set) at the smallest size the window allows, at its
// start-up size, at 1600×1000 and at 1920×1200, checks that the picture
// shows the window and its curves, that no label of the window is cut,
// clipped or overlapped by another, and that the chart's tick labels
// neither overlap nor leave the chart. The pictures are
// kept in $TARVIK_SCREENSHOT_DIR (the build folder under CTest).
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <set>

#include "uApplication.h"
#include "uDecimalSeparator.h"
#include "uRunChart.h"
#include "uRunRecords.h"
#include "uTarvik.h"

namespace {

constexpr double Sampling = 44100;    // Hz
constexpr double BlockLength = 2048;  // samples

// Pixels of the chart area whose colour passes Matches.
int CountPixels(const QImage& Image, const QRect& Area, const std::function<bool(QColor)>& Matches) {
    int Count = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) Count += Matches(Image.pixelColor(x, y)) ? 1 : 0;
    return Count;
}

bool Reddish(QColor C) { return C.red() > 200 && C.green() < 90 && C.blue() < 90; }
bool Bluish(QColor C) { return C.blue() > 200 && C.red() < 90 && C.green() < 90; }
bool Fuchsia(QColor C) { return C.red() > 200 && C.blue() > 200 && C.green() < 90; }

int DistinctColours(const QImage& Image) {
    std::set<QRgb> Colours;
    for (int y = 0; y < Image.height(); y += 2)
        for (int x = 0; x < Image.width(); x += 2) Colours.insert(Image.pixel(x, y));
    return static_cast<int>(Colours.size());
}

double ToneFrequency(int k) { return Sampling / BlockLength * (1 << k); }

// Where the chart draws the tick labels of Axis, as QCustomPlot places them:
// centred on the tick, TickLabelPadding beside the axis rectangle.
QList<QRect> TickLabelRects(const QCPAxis* Axis) {
    QList<QRect> Rects;
    const QFontMetrics Metrics(Axis->tickLabelFont());
    const QRect Plot = Axis->axisRect()->rect();
    const QVector<double> Ticks = Axis->tickVector();
    const QVector<QString> Labels = Axis->tickVectorLabels();
    for (int i = 0; i < Ticks.size() && i < Labels.size(); ++i) {
        if (!Axis->range().contains(Ticks[i])) continue;
        const QSize Size = Metrics.boundingRect(Labels[i]).size();
        const int At = qRound(Axis->coordToPixel(Ticks[i]));
        const int Gap = Axis->tickLabelPadding() + Axis->offset();
        switch (Axis->axisType()) {
            case QCPAxis::atBottom:
                Rects << QRect(At - Size.width() / 2, Plot.bottom() + Gap, Size.width(), Size.height());
                break;
            case QCPAxis::atLeft:
                Rects << QRect(Plot.left() - Gap - Size.width(), At - Size.height() / 2, Size.width(),
                               Size.height());
                break;
            default:
                Rects << QRect(Plot.right() + Gap, At - Size.height() / 2, Size.width(), Size.height());
                break;
        }
    }
    return Rects;
}

}  // namespace

class TTarvikScreenshotTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<TfmLCR> Window;

    // The lists as the virtual bench fills them at start-up.
    void FillDeviceLists() {
        Window->Devices->cbOut->addItem("Virtual bench (simulated)");
        Window->Devices->cbIn->addItem("Virtual bench (simulated)");
        Window->Devices->cbOutSrc->addItem("Wave");
        Window->Devices->cbInSrc->addItem("Line In");
    }

    QImage Render(const QString& Name, QSize Size) {
        if (Size.isEmpty()) Size = Window->minimumSizeHint();
        Window->resize(Size);
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get())) return {};
        QCoreApplication::processEvents();
        Window->Chart->Refresh();
        const QImage Picture = Window->grab().toImage();
        const QString Folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR", QDir::tempPath());
        if (!Picture.save(QDir(Folder).filePath(Name))) qWarning("could not save %s", qPrintable(Name));
        return Picture;
    }

    QRect ChartArea() const { return Window->Chart->geometry(); }

    // The part of Widget's rectangle its parents leave visible, in the
    // window's coordinates.
    QRect ShownRect(const QWidget* Widget) const {
        QRect Shown(Widget->mapTo(Window.get(), QPoint(0, 0)), Widget->size());
        for (const QWidget* Parent = Widget->parentWidget(); Parent && Parent != Window.get();
             Parent = Parent->parentWidget())
            Shown &= QRect(Parent->mapTo(Window.get(), QPoint(0, 0)), Parent->size());
        return Shown & Window->rect();
    }

    // The rectangle a label's text takes, in the window's coordinates.
    QRect TextRect(const QLabel* Label) const {
        const QRect Inside = Label->contentsRect();
        const QRect Text =
            QFontMetrics(Label->font())
                .boundingRect(Inside, static_cast<int>(Label->alignment()) | Qt::TextWordWrap, Label->text());
        return QRect(Label->mapTo(Window.get(), Text.topLeft()), Text.size()) &
               QRect(Label->mapTo(Window.get(), QPoint(0, 0)), Label->size());
    }

    // The tick labels of every axis of Plot that shows them are apart and
    // inside the plot; each axis's title fits its length.
    void CheckTickLabels(const QCustomPlot& Plot) {
        const QRect Whole = Plot.rect();
        for (const QCPAxis* Axis : Plot.axisRect()->axes()) {
            if (!Axis->visible()) continue;
            QList<QRect> Rects = Axis->tickLabels() ? TickLabelRects(Axis) : QList<QRect>();
            std::sort(Rects.begin(), Rects.end(),
                      [](const QRect& A, const QRect& B) { return A.left() + A.top() < B.left() + B.top(); });
            const QString Labels = Plot.objectName() + ": " + Axis->tickVectorLabels().toList().join(' ');
            for (int i = 0; i < Rects.size(); ++i) {
                QVERIFY2(Whole.contains(Rects[i]), qPrintable(Labels));
                if (i > 0)
                    QVERIFY2(!Rects[i].adjusted(-2, -1, 2, 1).intersects(Rects[i - 1]), qPrintable(Labels));
            }
            const int Title = QFontMetrics(Axis->labelFont()).horizontalAdvance(Axis->label());
            const int Length = Axis->orientation() == Qt::Horizontal ? Axis->axisRect()->width()
                                                                     : Axis->axisRect()->height();
            QVERIFY2(Title <= Length, qPrintable(Axis->label()));
        }
    }

    // Every visible label lies whole inside its parents (none clips it), and
    // the texts of no two labels overlap.
    void CheckLabelsApart() {
        QList<const QLabel*> Labels;
        for (const QLabel* Label : Window->findChildren<QLabel*>())
            if (Label->isVisibleTo(Window.get()) && !Label->text().isEmpty() &&
                Label->textFormat() != Qt::RichText)
                Labels << Label;
        for (const QLabel* Label : Labels) {
            const QRect Whole(Label->mapTo(Window.get(), QPoint(0, 0)), Label->size());
            QVERIFY2(
                ShownRect(Label) == Whole,
                qPrintable(
                    QString("%1 \"%2\" is clipped by its parent").arg(Label->objectName(), Label->text())));
        }
        for (int i = 0; i < Labels.size(); ++i)
            for (int j = i + 1; j < Labels.size(); ++j)
                QVERIFY2(!TextRect(Labels[i]).intersects(TextRect(Labels[j])),
                         qPrintable(QString("%1 \"%2\" overlaps %3 \"%4\"")
                                        .arg(Labels[i]->objectName(), Labels[i]->text(),
                                             Labels[j]->objectName(), Labels[j]->text())));
    }

    // Every visible label shows its whole text, every button and box its
    // caption; the chart's tick labels are apart and inside it, its axis
    // titles and legend fit.
    void CheckNothingIsCut() {
        for (const QLabel* Label : Window->findChildren<QLabel*>()) {
            if (!Label->isVisibleTo(Window.get()) || Label->wordWrap() || Label->text().isEmpty()) continue;
            const int Width = QFontMetrics(Label->font()).horizontalAdvance(Label->text());
            QVERIFY2(Width <= Label->contentsRect().width(),
                     qPrintable(QString("%1 \"%2\": %3 px of text in %4 px")
                                    .arg(Label->objectName(), Label->text())
                                    .arg(Width)
                                    .arg(Label->contentsRect().width())));
        }
        // A wrapped label has the height its lines need; a field shows its
        // whole text.
        for (const QLabel* Label : Window->findChildren<QLabel*>()) {
            if (!Label->isVisibleTo(Window.get()) || !Label->wordWrap() || Label->text().isEmpty()) continue;
            QVERIFY2(Label->heightForWidth(Label->width()) <= Label->height(),
                     qPrintable(QString("%1 \"%2\": %3 px of lines in %4 px")
                                    .arg(Label->objectName(), Label->text())
                                    .arg(Label->heightForWidth(Label->width()))
                                    .arg(Label->height())));
        }
        for (const QLineEdit* Field : Window->findChildren<QLineEdit*>()) {
            if (!Field->isVisibleTo(Window.get()) || Field->text().isEmpty()) continue;
            const int Width = QFontMetrics(Field->font()).horizontalAdvance(Field->text());
            // The margins Qt keeps inside a framed line edit (a combo box's
            // own has none).
            const int Inside = Field->contentsRect().width() - (Field->hasFrame() ? 2 * 4 : 0);
            QVERIFY2(Width <= Inside, qPrintable(QString("%1 \"%2\": %3 px of text in %4 px")
                                                     .arg(Field->objectName(), Field->text())
                                                     .arg(Width)
                                                     .arg(Inside)));
        }
        for (const QAbstractButton* Button : Window->findChildren<QAbstractButton*>()) {
            if (!Button->isVisibleTo(Window.get())) continue;
            QVERIFY2(Button->sizeHint().width() <= Button->width(), qPrintable(Button->text()));
        }
        // The ten-tone chart has at least two labels on each axis.
        for (const QCPAxis* Axis : {Window->Chart->xAxis, Window->Chart->yAxis, Window->Chart->yAxis2})
            QVERIFY2(
                TickLabelRects(Axis).size() >= 2,
                qPrintable(
                    QString("axis %1 has %2 labels").arg(Axis->axisType()).arg(TickLabelRects(Axis).size())));
        for (const QCustomPlot* Plot : Window->findChildren<QCustomPlot*>())
            if (Plot->isVisibleTo(Window.get())) CheckTickLabels(*Plot);
        const TChart& Chart = *Window->Chart;
        QVERIFY(Chart.rect().contains(Chart.legend->outerRect()));
        QVERIFY(Chart.legend->minimumOuterSizeHint().width() <= Chart.legend->outerRect().width());
        CheckLabelsApart();
    }

    void CalibrationInProgress() {
        TfmLCR& fm = *Window;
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
        fm.AddMessage("Offset calibration...", true);
        fm.OnState(CalibratingState(TCalibrationStage::Offset));
        fm.OnCalibrationResult(TCalibrationStage::Offset,
                               StageDone("channel 1 0.00012207, channel 2 -0.00018311"));
        fm.AddMessage("Amplitude calibration...", true);
        fm.OnState(CalibratingState(TCalibrationStage::Amplitude));
        ShowCalibrationBlock(*fm.Chart, Block, static_cast<std::uint32_t>(Sampling));
    }

    // Points and the reading of a part of impedance Z(f).
    void Measurement(const std::function<std::complex<double>(double)>& Z, const TComponentReading& Reading) {
        TfmLCR& fm = *Window;
        fm.RunButtons->rgRunMode->SetItemIndex(1);
        fm.ChooseRunMode();
        fm.OnState(RunState(TRunActivity::Measuring, true));
        std::vector<TImpedancePoint> Points;
        std::vector<TFitPoint> Fit;
        for (int k = 1; k < 10; ++k) {
            const std::complex<double> Point = Z(ToneFrequency(k)) * (1 + 0.0003 * std::sin(3 * k));
            Points.push_back({ToneFrequency(k), Point.real(), Point.imag()});
            Fit.push_back({ToneFrequency(k), Z(ToneFrequency(k)).imag()});
        }
        TReadingRecord Whole = WholeReading(Reading);
        Whole.Points = Points;
        Whole.Fit = Fit;
        for (int i = 0; i < 3; ++i) fm.OnReading(Whole);
        fm.OnCalibrationResult(TCalibrationStage::Amplitude, CalibrationEnd(true));
        fm.AddMessage("- Creation is done. -", true);
        fm.AddMessage("Calibration done.", true);
        fm.AddMessage("Start measurement...", true);
    }

    void CoilWithItsWinding() {
        constexpr double L = 1e-3, R = 2;
        TComponentReading Reading;
        Reading.Model = TCircuitModel::SeriesL;
        Reading.R = 2.0002L;
        Reading.L = 1.00007e-3L;
        Reading.URel = 3e-5L;
        Reading.Spot = {.Freq = 1033.6L, .ZAbs = 6.8, .PhaseDeg = 72.9L, .Re = 2.0002L, .Im = 6.4943L};
        Reading.Q = 6.4943L / 2.0002L;
        Reading.D = 1 / Reading.Q;
        Reading.Headline = "Ls= 1.00007 mH";
        Measurement([](double f) { return std::complex<double>(R, 2 * std::numbers::pi * f * L); }, Reading);
    }

    void Resistor() {
        TComponentReading Reading;
        Reading.Model = TCircuitModel::R;
        Reading.R = 47.0003L;
        Reading.URel = 2e-5L;
        Reading.Spot = {.Freq = 1033.6L, .ZAbs = 47.0003L, .PhaseDeg = 0.0012L, .Re = 47.0003L, .Im = 0.001L};
        Reading.D = std::numeric_limits<long double>::infinity();
        Reading.Headline = "Rx= 47.000 \u03a9";
        Measurement([](double f) { return std::complex<double>(47, 1e-6 * f); }, Reading);
    }

    // Open, short and load steps of a fixture at the tones: 4.7 pF across
    // 1 MΩ, 40 mΩ in series with 25 nH, a 4.7 kΩ load read 10 % high and
    // 0.2 rad off (the longest result line of the three); then the resistor
    // read through them.
    void CompensatedResistor() {
        std::vector<TBinImpedance> Open, Short, Load;
        for (int k = 1; k < 10; ++k) {
            const double f = ToneFrequency(k), w = 2 * std::numbers::pi * f;
            const std::complex<double> Y(1e-6, w * 4.7e-12);
            const std::complex<double> ZOpen = 1.0 / Y;
            const std::complex<double> ZShort(0.04, w * 25e-9);
            const std::complex<double> ZLoad = std::polar(4700 * 1.1, 0.2);
            Open.push_back({f, {ZOpen.real(), ZOpen.imag()}, true});
            Short.push_back({f, {ZShort.real(), ZShort.imag()}, true});
            Load.push_back({f, {ZLoad.real(), ZLoad.imag()}, true});
        }
        TFixtureCompensation& Steps = Window->RunControl().Compensation();
        Steps.SetOpen(Open);
        Steps.SetShort(Short);
        Steps.SetLoad(Load, 4700);
        Window->Compensation->Refresh();
        Resistor();
    }

  private slots:
    void init() {
        Window = std::make_unique<TfmLCR>();
        Window->DelayTimer->stop();  // the display alone, without the chains
        FillDeviceLists();
    }
    void cleanup() {
        Window.reset();
        RestoreDecimalSeparator();
    }

    void theScenesAtEachSize_data() {
        QTest::addColumn<QString>("Scene");
        QTest::addColumn<QSize>("Size");  // empty: the window's minimum
        for (const char* Scene : {"calibration", "coil", "resistor", "compensated"}) {
            QTest::newRow(qPrintable(QString("%1 at the minimum").arg(Scene))) << Scene << QSize();
            QTest::newRow(qPrintable(QString("%1 at 960x640").arg(Scene))) << Scene << QSize(960, 640);
            QTest::newRow(qPrintable(QString("%1 at 1600x1000").arg(Scene))) << Scene << QSize(1600, 1000);
            QTest::newRow(qPrintable(QString("%1 at 1920x1200").arg(Scene))) << Scene << QSize(1920, 1200);
        }
    }
    void theScenesAtEachSize() {
        QFETCH(QString, Scene);
        QFETCH(QSize, Size);
        if (Scene == "calibration") CalibrationInProgress();
        if (Scene == "coil") CoilWithItsWinding();
        if (Scene == "resistor") Resistor();
        if (Scene == "compensated") CompensatedResistor();
        // A load of four digits in its field.
        Window->Compensation->edLoad->setText("1000");
        const QString Name =
            QString("window-%1-%2.png")
                .arg(Scene,
                     Size.isEmpty() ? "minimum" : QString("%1x%2").arg(Size.width()).arg(Size.height()));
        const QImage Picture = Render(Name, Size);
        QVERIFY(!Picture.isNull());
        if (!Size.isEmpty()) QCOMPARE(Picture.size(), Size);
        QVERIFY(DistinctColours(Picture) > 16);
        CheckNothingIsCut();
        if (QTest::currentTestFailed()) return;
        if (Scene == "calibration") {
            // The bridged inputs see the same signal: channel 2 covers channel 1,
            // whose colour shows in the legend and the left axis.
            QVERIFY(CountPixels(Picture, ChartArea(), Bluish) > 100);
            QVERIFY(CountPixels(Picture, ChartArea(), Reddish) > 10);
            QCOMPARE(Window->ReadingStack->currentWidget(), Window->CalibrationGuide);
            return;
        }
        QCOMPARE(Window->ReadingStack->currentWidget(), Window->ReadingPanel);
        QVERIFY(CountPixels(Picture, ChartArea(), Reddish) > 100);
        QVERIFY(CountPixels(Picture, ChartArea(), Bluish) > 50);
        QVERIFY(CountPixels(Picture, ChartArea(), Fuchsia) > 50);
        // The main value grows with the window.
        if (Size.height() >= 1000) QVERIFY(Window->ReadingPanel->lblMain->font().pixelSize() >= 40);
    }

    void theLegendNamesWhatIsDrawn() {
        CalibrationInProgress();
        Window->Chart->Refresh();
        QCOMPARE(Window->Chart->legend->itemCount(), 2);  // no blank third entry
        CoilWithItsWinding();
        Window->Chart->Refresh();
        QCOMPARE(Window->Chart->legend->itemCount(), 3);
        QCOMPARE(Window->Chart->yAxis2->label(), QString("Im(Z), X of the fit, \u03a9"));
    }
};

int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TTarvikScreenshotTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uTarvikScreenshotTest.moc"
