// The window's display: the circuit drawing per run mode, the chart's axis
// handlers, the log, the estimator's view, the resistor and format fields.
// Runs under a locale whose decimal separator is a comma.
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "../app/uResistanceCases.h"
#include "uApplication.h"
#include "uDecimalSeparator.h"
#include "uProgramFiles.h"
#include "uRunRecords.h"
#include "uSystem.h"
#include "uTarvik.h"

namespace {

char DecimalPoint() { return *std::localeconv()->decimal_point; }

QString Printed(double X) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%g", X);
    return Text;
}

// The text and colour of each line of the log.
QList<QPair<QString, QColor>> LogLines(const QTextEdit* Log) {
    QList<QPair<QString, QColor>> Lines;
    if (Log->document()->isEmpty()) return Lines;
    for (QTextBlock Block = Log->document()->begin(); Block.isValid(); Block = Block.next()) {
        const QColor Colour = Block.begin().fragment().charFormat().foreground().color();
        Lines.append({Block.text(), Colour});
    }
    return Lines;
}

}  // namespace

class TTarvikTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<TfmLCR> Window;
    TfmLCR& fm() { return *Window; }
    QColor WindowText() { return fm().palette().color(QPalette::WindowText); }
    bool LeftGrid() { return fm().Chart1->yAxis->grid()->visible(); }
    bool RightGrid() { return fm().Chart1->yAxis2->grid()->visible(); }
    const TCircuitView::TElement& Element(const char* Name) { return *fm().Circuit->Element(Name); }

    void ShowWindow() {
        fm().show();
        QVERIFY(QTest::qWaitForWindowExposed(&fm()));
        fm().Chart1->Refresh();
    }

  private slots:
    void initTestCase() {
        QVERIFY2(DecimalPoint() == ',', "the test needs the de_DE.UTF-8 locale (LOCPATH, LC_ALL)");
    }
    void init() {
        Window = std::make_unique<TfmLCR>();
        // The display alone: no sound card, no start-up.
        Window->DelayTimer->stop();
    }
    void cleanup() {
        Window.reset();
        RestoreDecimalSeparator();
    }

    void theWindowAsCreated() {
        QCOMPARE(fm().windowTitle(), QString("Tarvik free 2 \u2014 " TARVIK_VERSION));
        QVERIFY(!fm().btnStart->isEnabled());
        QCOMPARE(fm().btnStart->text(), QString("Start"));
        QCOMPARE(fm().rgRunMode->ItemIndex(), 0);
        QCOMPARE(fm().DelayTimer->interval(), 500);
        QVERIFY(fm().reMes->isReadOnly());
        QVERIFY(fm().reMes->document()->isEmpty());
        QVERIFY(fm().lblR->isHidden());
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QVERIFY(LeftGrid() && !RightGrid());
        QVERIFY(fm().Chart1->IsBottomAxisLogarithmic());
        for (const char* Name : {"Chart1",     "PnlDeviceConnection",
                                 "rgRunMode",  "shLED",
                                 "btnStart",   "cbBits",
                                 "cbSampling", "cbOut",
                                 "cbIn",       "cbOutSrc",
                                 "cbInSrc",    "cbSwap",
                                 "edR",        "lblZ",
                                 "lblR",       "lblLeft",
                                 "lblRight",   "cbGraphScale",
                                 "cbFixAxis",  "reMes"})
            QVERIFY2(fm().findChild<QWidget*>(Name) != nullptr, Name);
    }

    void theDecimalPointIsForcedWhileTheWindowExists() {
        QCOMPARE(DecimalPoint(), '.');
        QCOMPARE(Printed(4.7), QString("4.7"));
        fm().Chart1->yAxis->setRange(0, 1);
        fm().Chart1->replot();
        const QString Labels = fm().Chart1->yAxis->tickVectorLabels().toList().join(' ');
        QVERIFY2(Labels.contains('.') && !Labels.contains(','), qPrintable(Labels));
        RestoreDecimalSeparator();
        QCOMPARE(DecimalPoint(), ',');
        QCOMPARE(Printed(4.7), QString("4,7"));
    }

    void theRunModeRedrawsTheCircuit() {
        QVERIFY(Element("ShCC").Visible);
        QVERIFY(fm().lblZ->isHidden());
        for (const char* Name : {"shpR", "shpRUp", "shpRGnd"}) QCOMPARE(Element(Name).Style, Qt::DotLine);

        QTest::mouseClick(fm().rgRunMode->Button(1), Qt::LeftButton);
        QCOMPARE(fm().rgRunMode->ItemIndex(), 1);
        QVERIFY(!Element("ShCC").Visible);
        QVERIFY(!fm().lblZ->isHidden());
        for (const char* Name : {"shpR", "shpRUp", "shpRGnd"}) QCOMPARE(Element(Name).Style, Qt::SolidLine);

        // No item chosen: the drawing stays as it is.
        fm().rgRunMode->SetItemIndex(-1);
        fm().rgRunModeClick();
        QVERIFY(!Element("ShCC").Visible);

        QTest::mouseClick(fm().rgRunMode->Button(0), Qt::LeftButton);
        QVERIFY(Element("ShCC").Visible);
        QCOMPARE(Element("shpR").Style, Qt::DotLine);
    }

    void swapExchangesTheInputLabels() {
        const int Left = fm().lblLeft->x(), Right = fm().lblRight->x();
        QVERIFY(Left != Right);
        QTest::mouseClick(fm().cbSwap, Qt::LeftButton, {}, QPoint(4, fm().cbSwap->height() / 2));
        QVERIFY(fm().cbSwap->isChecked());
        QCOMPARE(fm().lblLeft->x(), Right);
        QCOMPARE(fm().lblRight->x(), Left);
        QVERIFY(fm().Estimator().Swap);
        QTest::mouseClick(fm().cbSwap, Qt::LeftButton, {}, QPoint(4, fm().cbSwap->height() / 2));
        QCOMPARE(fm().lblLeft->x(), Left);
        QVERIFY(!fm().Estimator().Swap);
    }

    // Types Text into the resistor field, key by key, and ends with Enter.
    void EnterResistor(const QString& Text) {
        fm().edR->clear();
        QTest::keyClicks(fm().edR, Text);
        QTest::keyClick(fm().edR, Qt::Key_Return);
    }

    void theResistorFieldIsReadWhenTheUserIsDone_data() {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<double>("Resistor");  // 0: refused, 10 ohm kept
        QTest::addColumn<QString>("Line");
        // The cases the settings file and tarvik-cli read alike.
        for (const TResistanceCase& Case : ResistanceCases()) {
            const QString Text = QString::fromStdString(Case.Text);
            QTest::newRow(Case.Text.c_str())
                << Text << Case.Ohms
                << (Case.Fault.empty() ? QString()
                                       : "Reference resistor: '" + Text + "' " +
                                             QString::fromStdString(Case.Fault) + "; 10 ohm kept.");
        }
        QTest::newRow("1k") << "1k" << 1000.0 << "";
        QTest::newRow("2.2 kohm") << "2.2 kohm" << 2200.0 << "";
        QTest::newRow("1e9") << "1e9" << 0.0
                             << "Reference resistor: '1e9' is outside 1 mohm to 1 Mohm; 10 ohm kept.";
        QTest::newRow("empty") << "" << 0.0 << "Reference resistor: '' is not a resistance; 10 ohm kept.";
    }
    void theResistorFieldIsReadWhenTheUserIsDone() {
        QFETCH(QString, Text);
        QFETCH(double, Resistor);
        QFETCH(QString, Line);
        ShowWindow();
        const QColor Normal = fm().edR->palette().color(QPalette::Base);
        fm().edR->setFocus();
        fm().edR->clear();
        // Key by key where the test's keyboard has the keys.
        if (std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(fm().edR, Text);
        else
            fm().edR->insert(Text);
        // Nothing is applied while typing.
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QVERIFY(LogLines(fm().reMes).isEmpty());
        QTest::keyClick(fm().edR, Qt::Key_Return);
        QCOMPARE(static_cast<double>(fm().Estimator().RefResistor), Resistor == 0 ? 10.0 : Resistor);
        QCOMPARE(fm().edR->palette().color(QPalette::Base) != Normal, Resistor == 0);
        const auto Lines = LogLines(fm().reMes);
        QCOMPARE(Lines.size(), Line.isEmpty() ? 0 : 1);
        if (Line.isEmpty()) return;
        QCOMPARE(Lines[0], qMakePair(Line, QColor(Qt::red)));
        // Leaving the field after Enter ends the same editing: no second line.
        fm().cbSwap->setFocus();
        QCOMPARE(LogLines(fm().reMes).size(), 1);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // A good value clears the mark.
        EnterResistor("22");
        QCOMPARE(fm().Estimator().RefResistor, 22.0L);
        QCOMPARE(fm().edR->palette().color(QPalette::Base), Normal);
    }

    // The sweep panel's refusals reach the log as the resistor field's do,
    // the band the one of the chosen rate.
    void aRefusedSweepLimitIsARedLine() {
        ShowWindow();
        QTest::mouseClick(fm().rgRunMode->Button(2), Qt::LeftButton);
        QLineEdit* From = fm().SweepPanel->edFrom;
        fm().cbSampling->setCurrentIndex(3);  // 48000 Hz
        From->setFocus();
        From->clear();
        QTest::keyClicks(From, "30000");
        QTest::keyClick(From, Qt::Key_Return);
        fm().SweepPanel->edTo->setFocus();
        const QString Line = "Sweep: the lowest tone '30000' is above the band at 48000 Hz (up to 21600 Hz).";
        QCOMPARE(LogLines(fm().reMes), (QList<QPair<QString, QColor>>{{Line, QColor(Qt::red)}}));
        QVERIFY(From->palette().color(QPalette::Base) !=
                fm().SweepPanel->edTo->palette().color(QPalette::Base));
    }

    void typedFormatTextChoosesAnItemOrIsUndone() {
        QSignalSpy Changed(fm().cbBits, &TChoiceBox::Changed);
        QCOMPARE(fm().GetChosenBits(), std::optional<std::uint16_t>(16));
        fm().cbBits->setEditText("17");
        QTest::keyClick(fm().cbBits->lineEdit(), Qt::Key_Return);
        QCOMPARE(fm().cbBits->currentText(), QString("16"));
        QCOMPARE(Changed.count(), 0);

        fm().cbBits->setEditText("8");
        QTest::keyClick(fm().cbBits->lineEdit(), Qt::Key_Return);
        QCOMPARE(fm().GetChosenBits(), std::optional<std::uint16_t>(8));
        QCOMPARE(Changed.count(), 1);

        fm().cbSampling->setEditText("96000");
        emit fm().cbSampling->lineEdit()->editingFinished();  // as when the box loses the focus
        QCOMPARE(fm().GetChosenSampling(), std::optional<std::uint32_t>(96000));
        fm().cbSampling->setEditText("12345");
        emit fm().cbSampling->lineEdit()->editingFinished();
        QCOMPARE(fm().cbSampling->currentText(), QString("96000"));
    }

    void aClickOnAVerticalAxisMovesTheGridThere() {
        ShowWindow();
        const QRect Plot = fm().Chart1->axisRect()->rect();
        const struct {
            QPoint At;
            bool Left, Right;
        } Clicks[] = {
            {{Plot.right() + 4, Plot.center().y()}, false, true},
            {{Plot.center().x(), Plot.bottom() + 4}, false, true},  // the bottom axis changes nothing
            {{Plot.left() - 4, Plot.center().y()}, true, false},
            {{Plot.left() - 4, Plot.center().y()}, true, false},
        };
        for (const auto& Click : Clicks) {
            QTest::mouseClick(fm().Chart1, Qt::LeftButton, {}, Click.At);
            QCOMPARE(LeftGrid(), Click.Left);
            QCOMPARE(RightGrid(), Click.Right);
        }
    }

    void leftAxisForAllTakesTheCurvesAndTheGrid() {
        TChart& Chart = *fm().Chart1;
        fm().Chart1ClickAxis(Chart.yAxis2);
        QVERIFY(!LeftGrid() && RightGrid());

        QTest::mouseClick(fm().cbGraphScale, Qt::LeftButton, {}, QPoint(4, fm().cbGraphScale->height() / 2));
        QCOMPARE(Chart.Series2->valueAxis(), Chart.yAxis);
        QCOMPARE(Chart.Series3->valueAxis(), Chart.yAxis);
        QVERIFY(LeftGrid() && !RightGrid());
        QCOMPARE(Chart.yAxis->tickLabelColor(), WindowText());

        QTest::mouseClick(fm().cbGraphScale, Qt::LeftButton, {}, QPoint(4, fm().cbGraphScale->height() / 2));
        QCOMPARE(Chart.Series2->valueAxis(), Chart.yAxis2);
        QCOMPARE(Chart.Series3->valueAxis(), Chart.yAxis2);
        QVERIFY(LeftGrid() && !RightGrid());  // the grid stays on the left
        QCOMPARE(Chart.yAxis->tickLabelColor(), QColor(Qt::red));
    }

    void fixScaleKeepsTheVerticalRanges() {
        TChart& Chart = *fm().Chart1;
        Chart.AddImpedancePoint(100, 1, -1);
        Chart.AddImpedancePoint(1000, 2, -2);
        Chart.Refresh();
        const QCPRange Left = Chart.yAxis->range(), Right = Chart.yAxis2->range();
        QVERIFY(Left.contains(1) && Left.contains(2) && !Left.contains(50));

        QTest::mouseClick(fm().cbFixAxis, Qt::LeftButton, {}, QPoint(4, fm().cbFixAxis->height() / 2));
        Chart.AddImpedancePoint(2000, 50, -50);
        Chart.Refresh();
        QCOMPARE(Chart.yAxis->range(), Left);
        QCOMPARE(Chart.yAxis2->range(), Right);

        QTest::mouseClick(fm().cbFixAxis, Qt::LeftButton, {}, QPoint(4, fm().cbFixAxis->height() / 2));
        Chart.Refresh();
        QVERIFY(Chart.yAxis->range().contains(50));
        QVERIFY(Chart.yAxis2->range().contains(-50));
    }

    void theLogDropsBlankTextsAndColoursErrors() {
        fm().AddMessage("", true);
        fm().AddMessage(" \t\r\n", false);
        QVERIFY(fm().reMes->document()->isEmpty());

        fm().AddMessage("  indented <b>as typed</b> ", true);
        fm().AddMessage("WaveIn: Open: failed", false);
        fm().AddMessage("SignalIn: Created.", true);
        const auto Lines = LogLines(fm().reMes);
        QCOMPARE(Lines.size(), 3);
        QCOMPARE(Lines[0].first, QString("  indented <b>as typed</b> "));
        QCOMPARE(Lines[0].second, WindowText());
        QCOMPARE(Lines[1].second, QColor(Qt::red));
        QCOMPARE(Lines[2].second, WindowText());
    }

    void theNewestLogLineStaysInView() {
        ShowWindow();
        fm().edR->setFocus();
        for (int i = 0; i < 40; ++i) fm().AddMessage("line " + std::to_string(i), true);
        const QScrollBar* Bar = fm().reMes->verticalScrollBar();
        QVERIFY(Bar->maximum() > 0);
        QCOMPARE(Bar->value(), Bar->maximum());
        QVERIFY(fm().edR->hasFocus());  // typing in the field goes on
    }

    void anErrorInAHandlerBecomesARedLine() {
        auto* Application = qobject_cast<TTarvikApplication*>(QCoreApplication::instance());
        Application->SetErrorReport([this](const QString& Text) { fm().ReportError(Text); });
        QTimer::singleShot(0, &fm(), [] { throw std::runtime_error("Invalid floating point operation"); });
        QTRY_COMPARE(LogLines(fm().reMes).size(), 1);
        QCOMPARE(LogLines(fm().reMes)[0].first, QString("Invalid floating point operation"));
        QCOMPARE(LogLines(fm().reMes)[0].second, QColor(Qt::red));
        Application->SetErrorReport({});
    }

    void theEstimatorsOutputIsDrawn() {
        TChart& Chart = *fm().Chart1;
        fm().OnState(RunState(TRunActivity::Measuring, true));
        fm().OnReading(DescribedReading("Lx= 1 mH", {{1000, 0.5, 6.28}, {100, 0.4, 0.63}},
                                        {{100, 0.628}, {1000, 6.283}}));
        QCOMPARE(Chart.Series1->data()->size(), 2);
        QCOMPARE(Chart.Series1->data()->at(0)->key, 100.0);  // kept in ascending order
        QCOMPARE(Chart.Series1->data()->at(1)->value, 0.5);
        QCOMPARE(Chart.Series2->data()->at(1)->value, 6.28);
        QCOMPARE(Chart.Series3->data()->size(), 2);
        QCOMPARE(Chart.Series3->name(), QString("X of the fit, \u03a9"));
        QCOMPARE(fm().lblZ->text(), QString("Lx= 1 mH"));
        QVERIFY(fm().lblZ->width() >= fm().lblZ->sizeHint().width());

        fm().OnReading(DescribedReading("Lx, Cx= ?"));
        for (QCPGraph* Series : {Chart.Series1, Chart.Series2, Chart.Series3})
            QVERIFY(Series->data()->isEmpty());
        QCOMPARE(Chart.Series3->name(), QString(" "));
    }

    void pointsLeftOutAndOffTheScaleAreNoted() {
        fm().OnState(RunState(TRunActivity::Measuring, true));
        // An output of Points of the nine tones, the others left out.
        const auto Output = [this](int Points) {
            std::vector<TImpedancePoint> Shown;
            for (int k = 0; k < Points; ++k) Shown.push_back({double(100 << k), 1.0 + k, 2.0 + k});
            fm().OnReading(DescribedReading("Lx= 1 mH", Shown, {}, static_cast<std::size_t>(9 - Points)));
            fm().Chart1->Refresh();
        };
        Output(9);
        QCOMPARE(fm().Chart1->Notes(), QString());
        Output(7);
        QCOMPARE(fm().Chart1->Notes(), QString("2 points below the noise are not shown"));
        Output(8);
        QCOMPARE(fm().Chart1->Notes(), QString("1 point below the noise is not shown"));
        // The note stands below the plot, never over its points.
        const QCPLayoutGrid& Layout = *fm().Chart1->plotLayout();
        QCOMPARE(Layout.rowCount(), 3);  // legend, plot, notes
        QVERIFY(!fm().Chart1->axisRect()->outerRect().intersects(Layout.element(2, 0)->outerRect()));
        Output(9);
        QCOMPARE(fm().Chart1->plotLayout()->rowCount(), 2);

        Output(9);
        QTest::mouseClick(fm().cbFixAxis, Qt::LeftButton, {}, QPoint(4, fm().cbFixAxis->height() / 2));
        std::vector<TImpedancePoint> Shown;
        for (int k = 0; k < 9; ++k)
            Shown.push_back({double(100 << k), k == 3 ? 100.0 : 1.0 + k, k == 4 ? -50.0 : 2.0 + k});
        fm().OnReading(DescribedReading("Lx= 1 mH", Shown));
        fm().Chart1->Refresh();
        QCOMPARE(fm().Chart1->Notes(), QString("\u2195 2 points off the fixed scale"));
    }

    void theChartViewShowsZAndPhase() {
        fm().OnState(RunState(TRunActivity::Measuring, true));
        fm().Chart1->AddImpedancePoint(100, 3, 4);
        fm().Chart1->AddImpedancePoint(200, 1, -1);
        fm().Chart1->AddFitPoint(100, 4);
        fm().cbChartView->setCurrentIndex(1);
        emit fm().cbChartView->activated(1);
        fm().Chart1->Refresh();
        QCOMPARE(fm().Chart1->Series1->data()->at(0)->value, 5.0);
        QCOMPARE(fm().Chart1->Series2->data()->at(1)->value, -45.0);
        QVERIFY(fm().Chart1->Series3->data()->isEmpty());
        QCOMPARE(fm().Chart1->yAxis->label(), QString("|Z|, \u03a9"));
        QCOMPARE(fm().Chart1->yAxis2->label(), QString("Phase, \u00b0"));
        // The legend names the curves of this view, and the fit is not one.
        QCOMPARE(fm().Chart1->Series1->name(), QString("|Z|, \u03a9"));
        QCOMPARE(fm().Chart1->Series2->name(), QString("Phase, \u00b0"));
        QCOMPARE(fm().Chart1->legend->itemCount(), 2);
        emit fm().cbChartView->activated(0);
        fm().cbChartView->setCurrentIndex(0);
        emit fm().cbChartView->activated(0);
        fm().Chart1->Refresh();
        QCOMPARE(fm().Chart1->Series2->data()->at(0)->value, 4.0);
        QCOMPARE(fm().Chart1->Series3->data()->size(), 1);
        QCOMPARE(fm().Chart1->Series1->name(), QString("Re(Z), \u03a9"));
    }

    void tabFollowsTheVisualOrderToStart() {
        const QList<QWidget*> Expected{fm().Chart1,
                                       fm().cbChartView,
                                       fm().cbGraphScale,
                                       fm().cbFixAxis,
                                       fm().cbOut,
                                       fm().cbIn,
                                       fm().cbOutSrc,
                                       fm().cbInSrc,
                                       fm().cbBits,
                                       fm().cbSampling,
                                       fm().cbSwap,
                                       fm().edBench,
                                       fm().edR,
                                       fm().btnHold,
                                       fm().btnRecord,
                                       fm().rgRunMode->Button(0),
                                       fm().rgRunMode->Button(1),
                                       fm().btnStart};
        QList<QWidget*> Chain;
        QWidget* At = fm().Chart1;
        do {
            if (Expected.contains(At)) Chain << At;
            At = At->nextInFocusChain();
        } while (At != fm().Chart1 && Chain.size() < Expected.size());
        QCOMPARE(Chain, Expected);
        for (QWidget* Control : Expected)
            QVERIFY2(Control->focusPolicy() & Qt::TabFocus, qPrintable(Control->objectName()));
    }

    void theChartsMenuIsReachedFromTheKeyboard() {
        ShowWindow();
        fm().Chart1->setFocus();
        QVERIFY(fm().Chart1->hasFocus());
        bool Shown = false;
        QTimer::singleShot(100, [&Shown] {
            QMenu* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(Menu != nullptr);
            Shown = true;
            QCOMPARE(Menu->actions().size(), 2);
            QCOMPARE(Menu->actions()[1]->text(), QString("Save points as CSV..."));
            Menu->close();
        });
        QTest::keyClick(fm().Chart1, Qt::Key_Menu);
        QVERIFY(Shown);
    }

    void calibrationBlocksPlotTheirFirst10ms_data() {
        QTest::addColumn<int>("Samples");
        QTest::addColumn<int>("Channels");
        QTest::addColumn<int>("Sampling");
        QTest::addColumn<int>("Points");
        QTest::newRow("10 samples") << 10 << 2 << 44100 << 9;
        QTest::newRow("offset block") << 441 << 2 << 44100 << 440;
        QTest::newRow("amplitude block") << 2000 << 2 << 44100 << 441;
        QTest::newRow("96 kHz") << 9600 << 2 << 96000 << 960;
        QTest::newRow("one channel") << 100 << 1 << 44100 << 0;
        QTest::newRow("no rate") << 100 << 2 << 0 << 0;
    }
    void calibrationBlocksPlotTheirFirst10ms() {
        QFETCH(int, Samples);
        QFETCH(int, Channels);
        QFETCH(int, Sampling);
        QFETCH(int, Points);
        TChart& Chart = *fm().Chart1;
        Chart.AddFitPoint(1, 1);  // replaced, not extended
        TDataMatrix Block(static_cast<std::size_t>(Channels), TDataVector(static_cast<std::size_t>(Samples)));
        for (int i = 0; i < Samples; ++i)
            for (auto& Channel : Block)
                Channel[static_cast<std::size_t>(i)] = (&Channel - Block.data() + 1) * 0.001L * i;

        QCOMPARE(fm().PlotCalibrData(Block, static_cast<std::uint32_t>(Sampling)), 0);
        QCOMPARE(Chart.Series1->data()->size(), Points);
        QCOMPARE(Chart.Series2->data()->size(), Points);
        QVERIFY(Chart.Series3->data()->isEmpty());
        if (Points == 0) return;
        const double Dt = 1000.0 / Sampling;
        QCOMPARE(Chart.Series1->data()->at(Points - 1)->key, (Points - 1) * Dt);
        QCOMPARE(Chart.Series2->data()->at(Points - 1)->value, 0.002 * (Points - 1));
    }

    // The run state drives the indicator, the button's caption, the
    // selectors, the chosen mode and the chart's axes.
    void theRunStateDrivesTheControls() {
        fm().OnState(CalibratingState(TCalibrationStage::Offset));
        QCOMPARE(fm().shLED->BrushColor(), QColor(Qt::red));
        QCOMPARE(fm().btnStart->text(), QString("Stop"));
        QVERIFY(!fm().rgRunMode->isEnabled() && !fm().cbOut->isEnabled() && !fm().cbIn->isEnabled());
        QVERIFY(fm().cbOutSrc->isEnabled() && fm().cbBits->isEnabled() && fm().edR->isEnabled());
        QVERIFY(!fm().Chart1->IsBottomAxisLogarithmic());
        QCOMPARE(fm().Chart1->xAxis->label(), QString("ms"));
        QCOMPARE(fm().Chart1->Series1->name(), QString("Channel 1"));
        QCOMPARE(fm().Chart1->Series2->name(), QString("Channel 2"));
        QVERIFY(Element("ShCC").Visible);

        fm().OnState(RunState(TRunActivity::Idle, false));
        QCOMPARE(fm().shLED->BrushColor(), fm().palette().color(QPalette::Button));
        QCOMPARE(fm().btnStart->text(), QString("Start"));
        QVERIFY(fm().rgRunMode->isEnabled() && fm().cbOut->isEnabled() && fm().cbIn->isEnabled());
        QCOMPARE(fm().rgRunMode->ItemIndex(), 1);
        QVERIFY(!Element("ShCC").Visible);

        fm().OnState(RunState(TRunActivity::Measuring, true));
        QVERIFY(fm().Chart1->IsBottomAxisLogarithmic());
        QCOMPARE(fm().Chart1->xAxis->label(), QString("Hz"));
        QCOMPARE(fm().Chart1->Series1->name(), QString("Re(Z), \u03a9"));
        QCOMPARE(fm().Chart1->Series2->name(), QString("Im(Z), \u03a9"));
    }

    void theChartsPointsAndPictureAreSaved() {
        QTemporaryDir Folder;
        fm().OnState(RunState(TRunActivity::Measuring, true));
        fm().OnReading(
            DescribedReading("Lx= 1 mH", {{43.07, 0.5, 0.27}, {86.13, 0.5, -0.5}}, {{86.13, 0.541}}));

        const QString Csv = Folder.filePath("points.csv");
        QVERIFY(fm().SaveChartCsv(Csv));
        QFile File(Csv);
        QVERIFY(File.open(QIODevice::ReadOnly));
        const QStringList Lines = QString::fromUtf8(File.readAll()).split('\n');
        // The conditions, then the points with |Z| and the phase.
        QVERIFY2(Lines[0].startsWith("# Date: " + QDate::currentDate().toString("yyyy-MM-dd")),
                 qPrintable(Lines[0]));
        for (const char* Condition :
             {"# Output: ", "# Input: ", "# Sampling: 44100 Hz", "# Bits: 16", "# Resistor: 10 ohm",
              "# Estimator: described", "# Calibration: Not calibrated", "# Compensation: none"})
            QVERIFY2(Lines.filter(Condition).size() == 1, Condition);
        QVERIFY(Lines.filter("# Bench part").isEmpty());
        const int Head = static_cast<int>(Lines.indexOf("f_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,fit_x_ohm"));
        QVERIFY(Head > 0);
        QCOMPARE(Lines.mid(Head + 1), QStringList({"43.07,0.5,0.27,0.568242905807015,28.3690462932786,",
                                                   "86.13,0.5,-0.5,0.707106781186548,-45,0.541", ""}));

        const QString Png = Folder.filePath("chart.png");
        QVERIFY(fm().SaveChartImage(Png));
        const QImage Picture(Png);
        QVERIFY(!Picture.isNull());
        // The reading and the conditions in a band above the chart.
        QVERIFY(Picture.height() > fm().Chart1->height() + 30);
        // As wide as its longest line needs (the chart is 360 px here): the
        // band's last column is blank, no text runs off the picture.
        QVERIFY(Picture.width() >= fm().Chart1->width());
        const int Band = Picture.height() - fm().Chart1->height();
        for (int y = 0; y < Band; ++y)
            QCOMPARE(Picture.pixelColor(Picture.width() - 1, y), QColor(Qt::white));
        QCOMPARE(LogLines(fm().reMes).size(), 2);

        QVERIFY(!fm().SaveChartCsv(Folder.filePath("missing/points.csv")));
        QCOMPARE(LogLines(fm().reMes).last().second, QColor(Qt::red));
        // The system's reason, and no part of a file on a full disk.
        QVERIFY(!fm().SaveChartImage("/dev/full"));
        QCOMPARE(LogLines(fm().reMes).last().first,
                 QString("Can not save the chart: Can not write /dev/full: ") + std::strerror(ENOSPC));
    }

    void noPointsNoFile() {
        ShowWindow();
        QTemporaryDir Folder;
        fm().OnState(RunState(TRunActivity::Measuring, true));
        fm().Chart1->ClearCurves();
        const QString Csv = Folder.filePath("points.csv");
        QVERIFY(!fm().SaveChartCsv(Csv));
        QVERIFY(!QFile::exists(Csv));
        QCOMPARE(LogLines(fm().reMes).last(),
                 qMakePair(QString("No points to save: the chart is empty."), QColor(Qt::red)));
        // The keyboard's save asks for no file either.
        QTest::keyClick(&fm(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(LogLines(fm().reMes).size(), 2);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void theLogCanCoverTheWindow() {
        ShowWindow();
        fm().CoverWithLog();
        QTRY_VERIFY(fm().reMes->height() > fm().height() * 9 / 10);
        QVERIFY(!fm().Chart1->isVisible());
        QVERIFY(fm().reMes->hasFocus());
    }

    // The button and F1 open it without blocking; it names the files the
    // window uses.
    void theAboutBoxTellsVersionLicenceAndFiles() {
        ShowWindow();
        const QString Settings = QString::fromStdString(ProgramFilePath(platform::ExecutablePath(), ".ini"));
        for (const bool ByKey : {false, true}) {
            if (ByKey) {
                // A window shortcut needs the window active.
                fm().activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&fm()));
                QTest::keyClick(&fm(), Qt::Key_F1);
            } else {
                fm().btnAbout->click();
            }
            QMessageBox* Box = nullptr;
            QTRY_VERIFY2((Box = fm().findChild<QMessageBox*>("AboutBox")) != nullptr,
                         ByKey ? "F1" : "button");
            QVERIFY(Box->isVisible());
            QVERIFY2(Box->text().startsWith("Tarvik " TARVIK_VERSION "\n"), qPrintable(Box->text()));
            QVERIFY(Box->text().contains("GPL-3.0-or-later"));
            QVERIFY2(Box->text().contains("Settings: " + Settings + "\n"), qPrintable(Box->text()));
            QVERIFY(Box->text().contains("Calibrations: "));
            Box->accept();
            QTRY_VERIFY(fm().findChild<QMessageBox*>("AboutBox") == nullptr);
        }
    }
};

int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TTarvikTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uTarvikTest.moc"
