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
#include "uRunChart.h"
#include "uRunRecords.h"
#include "uSystem.h"
#include "uTarvik.h"

namespace {

// Reads the C library's current locale anew at each call, so the answer changes as soon as the
// separator is forced or restored. The locale belongs to the whole process, not to the window.
char DecimalPoint() { return *std::localeconv()->decimal_point; }

// Goes through snprintf on purpose: "%g" takes its decimal separator from the C locale, whereas
// QString::number would print a point under any locale. Six significant digits and an exponent fit
// well within the 32 bytes.
QString Printed(double X) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%g", X);
    return Text;
}

// The text and colour of each line of the log.
QList<QPair<QString, QColor>> LogLines(const QTextEdit* Log) {
    QList<QPair<QString, QColor>> Lines;
    // An empty document still holds one empty block. Without this return an empty log would count
    // as one line, and the tests that expect no lines would fail.
    if (Log->document()->isEmpty()) return Lines;
    for (QTextBlock Block = Log->document()->begin(); Block.isValid(); Block = Block.next()) {
        // The colour is that of the line's first fragment, which is enough as long as a message is
        // written in one colour.
        const QColor Colour = Block.begin().fragment().charFormat().foreground().color();
        Lines.append({Block.text(), Colour});
    }
    return Lines;
}

}  // namespace

// Tests of the window without a sound card. Qt Test calls the private slots that take no argument
// in the order they are declared, with init before and cleanup after each test or data row, so a
// test starts from a new window and leaves nothing to the next. A slot ending in _data fills the
// table for the test of the same name. The helpers read or drive the current window, and the tests
// compare its widgets, its log and its estimator with what is expected.
class TTarvikTest : public QObject {
    Q_OBJECT
  private:
    // Made anew by init and destroyed by cleanup. References taken through fm() or Element() are
    // good only within one test.
    std::unique_ptr<TfmLCR> Window;
    TfmLCR& fm() { return *Window; }
    QColor WindowText() { return fm().palette().color(QPalette::WindowText); }
    bool LeftGrid() { return fm().Chart->yAxis->grid()->visible(); }
    bool RightGrid() { return fm().Chart->yAxis2->grid()->visible(); }
    // Name has to be an element of the drawing, since the result is dereferenced at once.
    const TCircuitView::TElement& Element(const char* Name) { return *fm().Circuit->Element(Name); }

    // For the tests that need focus, shortcuts or real geometry; the others work on a window that
    // is not shown. A failed QVERIFY marks the test as failed but returns from this helper only,
    // not from its caller.
    void ShowWindow() {
        fm().show();
        QVERIFY(QTest::qWaitForWindowExposed(&fm()));
        fm().Chart->Refresh();
    }

  private slots:
    // Runs once, before the first window exists. When it fails, Qt Test runs none of the tests.
    void initTestCase() {
        // Has to be checked before a window is made, because a window forces the point. Under a
        // locale that has a point already, the tests of forcing and restoring would prove nothing.
        QVERIFY2(DecimalPoint() == ',', "the test needs the de_DE.UTF-8 locale (LOCPATH, LC_ALL)");
    }
    // The timer is stopped right after construction, before an event loop can deliver its timeout,
    // so nothing that hangs on it starts during a test.
    void init() {
        Window = std::make_unique<TfmLCR>();
        // The display alone: no sound card, no start-up.
        Window->DelayTimer->stop();
    }
    // The window goes first and the separator after it, so the next window again starts from the
    // comma. This runs after a failed test too, and a second time for the test that restores the
    // separator itself.
    void cleanup() {
        Window.reset();
        RestoreDecimalSeparator();
    }

    void theWindowAsCreated() {
        QCOMPARE(fm().windowTitle(), QString("Tarvik free 2 \u2014 " TARVIK_VERSION));
        QVERIFY(!fm().RunButtons->btnStart->isEnabled());
        QCOMPARE(fm().RunButtons->btnStart->text(), QString("Start"));
        // Item 0 is the first choice of the run mode; the circuit tests below rely on starting
        // from it.
        QCOMPARE(fm().RunButtons->rgRunMode->ItemIndex(), 0);
        QCOMPARE(fm().DelayTimer->interval(), 500);
        QVERIFY(fm().Log->isReadOnly());
        QVERIFY(fm().Log->document()->isEmpty());
        // isHidden() and not isVisible(): the window is not shown here, so isVisible() would be
        // false for every widget, while isHidden() tells whether this label itself is hidden.
        QVERIFY(fm().Circuit->lblR->isHidden());
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QVERIFY(LeftGrid() && !RightGrid());
        QVERIFY(fm().Chart->IsBottomAxisLogarithmic());
        // Looks the widgets up by object name through the whole tree, so renaming one or leaving
        // its name unset fails here, with the name as the message.
        for (const char* Name :
             {"Chart", "ControlColumn", "rgRunMode", "RunIndicator", "btnStart",  "cbBits", "cbSampling",
              "cbOut", "cbIn",          "cbOutSrc",  "cbInSrc",      "cbSwap",    "edR",    "lblZ",
              "lblR",  "lblLeft",       "lblRight",  "cbGraphScale", "cbFixAxis", "Log"})
            QVERIFY2(fm().findChild<QWidget*>(Name) != nullptr, Name);
    }

    void theDecimalPointIsForcedWhileTheWindowExists() {
        QCOMPARE(DecimalPoint(), '.');
        QCOMPARE(Printed(4.7), QString("4.7"));
        // A range from 0 to 1 needs fractional ticks, so the labels must contain a separator. The
        // replot is what generates them; before it the label vector would be out of date.
        fm().Chart->yAxis->setRange(0, 1);
        fm().Chart->replot();
        const QString Labels = fm().Chart->yAxis->tickVectorLabels().toList().join(' ');
        QVERIFY2(Labels.contains('.') && !Labels.contains(','), qPrintable(Labels));
        // Restored while the window still exists, to show that the comma returns through this call
        // and does not depend on the window's destruction.
        RestoreDecimalSeparator();
        QCOMPARE(DecimalPoint(), ',');
        QCOMPARE(Printed(4.7), QString("4,7"));
    }

    // Goes from item 0 to 1 and back. In item 0 the ShCC element shows, lblZ is hidden and the
    // three resistor shapes are dotted; in item 1 each of these is reversed. The way back shows
    // that the redraw does not merely add to the drawing.
    void theRunModeRedrawsTheCircuit() {
        QVERIFY(Element("ShCC").Visible);
        QVERIFY(fm().Circuit->lblZ->isHidden());
        for (const char* Name : {"shpR", "shpRUp", "shpRGnd"}) QCOMPARE(Element(Name).Style, Qt::DotLine);

        // A real click on the button, so the path from the widget's signal to the redraw is tested
        // along with the drawing.
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
        QCOMPARE(fm().RunButtons->rgRunMode->ItemIndex(), 1);
        QVERIFY(!Element("ShCC").Visible);
        QVERIFY(!fm().Circuit->lblZ->isHidden());
        for (const char* Name : {"shpR", "shpRUp", "shpRGnd"}) QCOMPARE(Element(Name).Style, Qt::SolidLine);

        // No item chosen: the drawing stays as it is.
        fm().RunButtons->rgRunMode->SetItemIndex(-1);
        // Called directly, with index -1 in force. ShCC still has to be hidden, as item 1 left it;
        // falling back to item 0 would show it again.
        fm().ChooseRunMode();
        QVERIFY(!Element("ShCC").Visible);

        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(0), Qt::LeftButton);
        QVERIFY(Element("ShCC").Visible);
        QCOMPARE(Element("shpR").Style, Qt::DotLine);
    }

    void swapExchangesTheInputLabels() {
        // Both positions are noted before the first click, since the labels trade places and the
        // originals could not be read afterwards. They have to differ, or the exchange could not
        // be seen.
        const int Left = fm().Circuit->lblLeft->x(), Right = fm().Circuit->lblRight->x();
        QVERIFY(Left != Right);
        // Clicks 4 px from the left edge, on the check mark. The default position is the widget's
        // centre, which may lie beyond the text of a wide check box, where a click does not toggle
        // it.
        QTest::mouseClick(fm().Circuit->cbSwap, Qt::LeftButton, {},
                          QPoint(4, fm().Circuit->cbSwap->height() / 2));
        QVERIFY(fm().Circuit->cbSwap->isChecked());
        QCOMPARE(fm().Circuit->lblLeft->x(), Right);
        QCOMPARE(fm().Circuit->lblRight->x(), Left);
        QVERIFY(fm().Estimator().Swap);
        // The second click has to undo both effects, the labels' places and the estimator's flag,
        // so the two can not drift apart.
        QTest::mouseClick(fm().Circuit->cbSwap, Qt::LeftButton, {},
                          QPoint(4, fm().Circuit->cbSwap->height() / 2));
        QCOMPARE(fm().Circuit->lblLeft->x(), Left);
        QVERIFY(!fm().Estimator().Swap);
    }

    // Types Text into the resistor field, key by key, and ends with Enter.
    void EnterResistor(const QString& Text) {
        // Cleared first, or the keys would be added to the value already there. Although it stands
        // among the slots, Qt Test does not run this one as a test, because it takes an argument.
        fm().Circuit->edR->clear();
        QTest::keyClicks(fm().Circuit->edR, Text);
        QTest::keyClick(fm().Circuit->edR, Qt::Key_Return);
    }

    void theResistorFieldIsReadWhenTheUserIsDone_data() {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<double>("Resistor");  // 0: refused, 10 ohm kept
        // The log line expected, empty when the value is accepted.
        QTest::addColumn<QString>("Line");
        // The cases the settings file and tarvik-cli read alike.
        for (const TResistanceCase& Case : ResistanceCases()) {
            // The expected line quotes the text just as it was typed. A case with a fault needs 0
            // ohms in the table, because the test reads 0 as "refused" when it checks the value
            // and the field's colour.
            const QString Text = QString::fromStdString(Case.Text);
            QTest::newRow(Case.Text.c_str())
                << Text << Case.Ohms
                << (Case.Fault.empty() ? QString()
                                       : "Reference resistor: '" + Text + "' " +
                                             QString::fromStdString(Case.Fault) + "; 10 ohm kept.");
        }
        // The prefix alone is enough: 1 times 1000 gives 1000 ohm. In the next row the unit
        // follows after a space, and 2.2 times 1000 gives 2200.
        QTest::newRow("1k") << "1k" << 1000.0 << "";
        QTest::newRow("2.2 kohm") << "2.2 kohm" << 2200.0 << "";
        // A well-formed number, but 1e9 ohm is a thousand times the upper limit of 1 Mohm (1e6
        // ohm). The message therefore speaks of the range and not of the form.
        QTest::newRow("1e9") << "1e9" << 0.0
                             << "Reference resistor: '1e9' is outside 1 mohm to 1 Mohm; 10 ohm kept.";
        QTest::newRow("empty") << "" << 0.0 << "Reference resistor: '' is not a resistance; 10 ohm kept.";
    }
    // Each row types a text, checks that nothing happens before Enter, and then compares value,
    // background and log. A refused row goes on to leave the field and to enter a good value,
    // which must clear the mark.
    void theResistorFieldIsReadWhenTheUserIsDone() {
        QFETCH(QString, Text);
        QFETCH(double, Resistor);
        QFETCH(QString, Line);
        ShowWindow();
        // Taken before anything is typed: the test knows no particular warning colour, it checks
        // that the background differs from this one or equals it.
        const QColor Normal = fm().Circuit->edR->palette().color(QPalette::Base);
        fm().Circuit->edR->setFocus();
        fm().Circuit->edR->clear();
        // Key by key where the test's keyboard has the keys.
        if (std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(fm().Circuit->edR, Text);
        else
            fm().Circuit->edR->insert(Text);
        // Nothing is applied while typing.
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QVERIFY(LogLines(fm().Log).isEmpty());
        QTest::keyClick(fm().Circuit->edR, Qt::Key_Return);
        // The estimator holds a long double and the table a double, hence the cast. For a refused
        // row, marked by 0, the 10 ohm of a new window must still be in force.
        QCOMPARE(static_cast<double>(fm().Estimator().RefResistor), Resistor == 0 ? 10.0 : Resistor);
        // One comparison for both directions: the background has changed exactly when the value
        // was refused, so a mark on an accepted value fails as well.
        QCOMPARE(fm().Circuit->edR->palette().color(QPalette::Base) != Normal, Resistor == 0);
        const auto Lines = LogLines(fm().Log);
        QCOMPARE(Lines.size(), Line.isEmpty() ? 0 : 1);
        // Accepted rows end here; what follows concerns the single red line of a refusal.
        if (Line.isEmpty()) return;
        QCOMPARE(Lines[0], qMakePair(Line, QColor(Qt::red)));
        // Leaving the field after Enter ends the same editing: no second line.
        fm().Circuit->cbSwap->setFocus();
        QCOMPARE(LogLines(fm().Log).size(), 1);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // A good value clears the mark.
        EnterResistor("22");
        QCOMPARE(fm().Estimator().RefResistor, 22.0L);
        QCOMPARE(fm().Circuit->edR->palette().color(QPalette::Base), Normal);
    }

    // The sweep panel's refusals reach the log as the resistor field's do,
    // the band the one of the chosen rate.
    void aRefusedSweepLimitIsARedLine() {
        // The third run mode is chosen and the sampling rate set before the limit is typed,
        // because the message depends on the rate. At 48000 Hz the band ends at 21600 Hz, 0.45 of
        // the rate, so 30000 lies above it.
        ShowWindow();
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(2), Qt::LeftButton);
        QLineEdit* From = fm().SweepPanel->edFrom;
        fm().Devices->cbSampling->setCurrentIndex(3);  // 48000 Hz
        From->setFocus();
        From->clear();
        QTest::keyClicks(From, "30000");
        QTest::keyClick(From, Qt::Key_Return);
        // Enter has ended the editing already and the change of focus ends it once more. The
        // comparison of the whole log below shows that the refusal is still written a single time.
        fm().SweepPanel->edTo->setFocus();
        const QString Line = "Sweep: the lowest tone '30000' is above the band at 48000 Hz (up to 21600 Hz).";
        QCOMPARE(LogLines(fm().Log), (QList<QPair<QString, QColor>>{{Line, QColor(Qt::red)}}));
        // The neighbouring field was not refused, so its background serves as the normal colour.
        QVERIFY(From->palette().color(QPalette::Base) !=
                fm().SweepPanel->edTo->palette().color(QPalette::Base));
    }

    void typedFormatTextChoosesAnItemOrIsUndone() {
        QSignalSpy Changed(fm().Devices->cbBits, &TChoiceBox::Changed);
        QCOMPARE(fm().Devices->ChosenBits(), std::optional<std::uint16_t>(16));
        // setEditText changes the text without choosing an item; the choice is made when the
        // editing ends. "17" is not in the list, so Enter brings back "16" and Changed is not
        // emitted.
        fm().Devices->cbBits->setEditText("17");
        QTest::keyClick(fm().Devices->cbBits->lineEdit(), Qt::Key_Return);
        QCOMPARE(fm().Devices->cbBits->currentText(), QString("16"));
        QCOMPARE(Changed.count(), 0);

        // "8" is in the list, so the same steps now choose it and emit Changed once. The spy has
        // counted since the start, which shows that the undone "17" added nothing.
        fm().Devices->cbBits->setEditText("8");
        QTest::keyClick(fm().Devices->cbBits->lineEdit(), Qt::Key_Return);
        QCOMPARE(fm().Devices->ChosenBits(), std::optional<std::uint16_t>(8));
        QCOMPARE(Changed.count(), 1);

        fm().Devices->cbSampling->setEditText("96000");
        // Emitted by hand, so the test needs neither a shown window nor a second widget to take
        // the focus.
        emit fm().Devices->cbSampling->lineEdit()->editingFinished();  // as when the box loses the focus
        QCOMPARE(fm().Devices->ChosenSampling(), std::optional<std::uint32_t>(96000));
        // The undo returns to the last item chosen, 96000, and not to the one the window began
        // with.
        fm().Devices->cbSampling->setEditText("12345");
        emit fm().Devices->cbSampling->lineEdit()->editingFinished();
        QCOMPARE(fm().Devices->cbSampling->currentText(), QString("96000"));
    }

    void aClickOnAVerticalAxisMovesTheGridThere() {
        // Shown first, because the click positions are computed from the plot's rectangle, which
        // has its real size only after a layout.
        ShowWindow();
        const QRect Plot = fm().Chart->axisRect()->rect();
        // The rows are steps of one sequence, not separate cases: each starts from the grid the
        // one before left. The points lie 4 px outside the plot, where the axes are. The last row
        // repeats a click on the left axis to show that it selects and does not toggle.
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
            QTest::mouseClick(fm().Chart, Qt::LeftButton, {}, Click.At);
            QCOMPARE(LeftGrid(), Click.Left);
            QCOMPARE(RightGrid(), Click.Right);
        }
    }

    void leftAxisForAllTakesTheCurvesAndTheGrid() {
        TChart& Chart = *fm().Chart;
        // Puts the grid on the right first, so that its move to the left by the check box can be
        // seen.
        fm().ChartOptions->ClickAxis(Chart.yAxis2);
        QVERIFY(!LeftGrid() && RightGrid());

        QTest::mouseClick(fm().ChartOptions->cbGraphScale, Qt::LeftButton, {},
                          QPoint(4, fm().ChartOptions->cbGraphScale->height() / 2));
        QCOMPARE(Chart.Series2->valueAxis(), Chart.yAxis);
        QCOMPARE(Chart.Series3->valueAxis(), Chart.yAxis);
        QVERIFY(LeftGrid() && !RightGrid());
        // With Series2 and Series3 on it too, the left axis no longer belongs to one curve, so its
        // labels take the neutral text colour; they turn red again when the curves go back.
        QCOMPARE(Chart.yAxis->tickLabelColor(), WindowText());

        QTest::mouseClick(fm().ChartOptions->cbGraphScale, Qt::LeftButton, {},
                          QPoint(4, fm().ChartOptions->cbGraphScale->height() / 2));
        QCOMPARE(Chart.Series2->valueAxis(), Chart.yAxis2);
        QCOMPARE(Chart.Series3->valueAxis(), Chart.yAxis2);
        QVERIFY(LeftGrid() && !RightGrid());  // the grid stays on the left
        QCOMPARE(Chart.yAxis->tickLabelColor(), QColor(Qt::red));
    }

    void fixScaleKeepsTheVerticalRanges() {
        TChart& Chart = *fm().Chart;
        Chart.AddImpedancePoint(100, 1, -1);
        Chart.AddImpedancePoint(1000, 2, -2);
        Chart.Refresh();
        // Copies of the ranges fitted to the first two points, compared again after a point far
        // outside has come in.
        const QCPRange Left = Chart.yAxis->range(), Right = Chart.yAxis2->range();
        // The last condition matters: were 50 already inside the range, an unchanged scale would
        // prove nothing.
        QVERIFY(Left.contains(1) && Left.contains(2) && !Left.contains(50));

        QTest::mouseClick(fm().ChartOptions->cbFixAxis, Qt::LeftButton, {},
                          QPoint(4, fm().ChartOptions->cbFixAxis->height() / 2));
        // 50 on the left and -50 on the right axis are both far out, so either scale would have to
        // change if it were not fixed.
        Chart.AddImpedancePoint(2000, 50, -50);
        Chart.Refresh();
        QCOMPARE(Chart.yAxis->range(), Left);
        QCOMPARE(Chart.yAxis2->range(), Right);

        QTest::mouseClick(fm().ChartOptions->cbFixAxis, Qt::LeftButton, {},
                          QPoint(4, fm().ChartOptions->cbFixAxis->height() / 2));
        // No point is added after the box is cleared: the one taken in while the scale was fixed
        // is still in the curves, and the refresh widens both ranges to include it.
        Chart.Refresh();
        QVERIFY(Chart.yAxis->range().contains(50));
        QVERIFY(Chart.yAxis2->range().contains(-50));
    }

    // The second argument is true for an ordinary message and false for an error. A blank text is
    // dropped in either case, which is why the log is still empty after two calls.
    void theLogDropsBlankTextsAndColoursErrors() {
        fm().AddMessage("", true);
        fm().AddMessage(" \t\r\n", false);
        QVERIFY(fm().Log->document()->isEmpty());

        // Leading and trailing spaces stay and the tags appear as characters, so text that looks
        // like HTML is not taken for formatting.
        fm().AddMessage("  indented <b>as typed</b> ", true);
        fm().AddMessage("WaveIn: Open: failed", false);
        fm().AddMessage("SignalIn: Created.", true);
        const auto Lines = LogLines(fm().Log);
        QCOMPARE(Lines.size(), 3);
        QCOMPARE(Lines[0].first, QString("  indented <b>as typed</b> "));
        QCOMPARE(Lines[0].second, WindowText());
        QCOMPARE(Lines[1].second, QColor(Qt::red));
        QCOMPARE(Lines[2].second, WindowText());
    }

    void theNewestLogLineStaysInView() {
        ShowWindow();
        fm().Circuit->edR->setFocus();
        // Forty lines are more than the log can show. The check that the maximum is above 0 comes
        // first, because without a scroll range the comparison after it would hold trivially as 0
        // = 0.
        for (int i = 0; i < 40; ++i) fm().AddMessage("line " + std::to_string(i), true);
        const QScrollBar* Bar = fm().Log->verticalScrollBar();
        QVERIFY(Bar->maximum() > 0);
        QCOMPARE(Bar->value(), Bar->maximum());
        QVERIFY(fm().Circuit->edR->hasFocus());  // typing in the field goes on
    }

    void anErrorInAHandlerBecomesARedLine() {
        auto* Application = qobject_cast<TTarvikApplication*>(QCoreApplication::instance());
        // Routes the application's error reports to this window, so that an exception leaving an
        // event handler ends up in its log.
        Application->SetErrorReport([this](const QString& Text) { fm().ReportError(Text); });
        // A timer of 0 ms fires from the event loop, so the exception is thrown inside an event
        // handler and not in the test itself, where Qt Test would see it. The loop runs while
        // QTRY_COMPARE waits.
        QTimer::singleShot(0, &fm(), [] { throw std::runtime_error("Invalid floating point operation"); });
        QTRY_COMPARE(LogLines(fm().Log).size(), 1);
        QCOMPARE(LogLines(fm().Log)[0].first, QString("Invalid floating point operation"));
        QCOMPARE(LogLines(fm().Log)[0].second, QColor(Qt::red));
        // The application outlives the window. The report has to be taken back before cleanup
        // destroys the window it writes to.
        Application->SetErrorReport({});
    }

    void theEstimatorsOutputIsDrawn() {
        TChart& Chart = *fm().Chart;
        fm().OnState(RunState(TRunActivity::Measuring, true));
        // The points arrive with 1000 Hz before 100 Hz. The curves sort by frequency, so index 1
        // below is the point given first: 0.5 on Series1 and 6.28 on Series2.
        fm().OnReading(DescribedReading("Lx= 1 mH", {{1000, 0.5, 6.28}, {100, 0.4, 0.63}},
                                        {{100, 0.628}, {1000, 6.283}}));
        QCOMPARE(Chart.Series1->data()->size(), 2);
        QCOMPARE(Chart.Series1->data()->at(0)->key, 100.0);  // kept in ascending order
        QCOMPARE(Chart.Series1->data()->at(1)->value, 0.5);
        QCOMPARE(Chart.Series2->data()->at(1)->value, 6.28);
        QCOMPARE(Chart.Series3->data()->size(), 2);
        QCOMPARE(Chart.Series3->name(), QString("X of the fit, \u03a9"));
        QCOMPARE(fm().Circuit->lblZ->text(), QString("Lx= 1 mH"));
        // The label has to grow with its text, or a long result would be cut off.
        QVERIFY(fm().Circuit->lblZ->width() >= fm().Circuit->lblZ->sizeHint().width());

        // A reading without points or fit replaces the previous one: its curves are emptied, not
        // kept, and the fit's name in the legend becomes a blank.
        fm().OnReading(DescribedReading("Lx, Cx= ?"));
        for (QCPGraph* Series : {Chart.Series1, Chart.Series2, Chart.Series3})
            QVERIFY(Series->data()->isEmpty());
        QCOMPARE(Chart.Series3->name(), QString(" "));
    }

    void pointsLeftOutAndOffTheScaleAreNoted() {
        fm().OnState(RunState(TRunActivity::Measuring, true));
        // An output of Points of the nine tones, the others left out.
        const auto Output = [this](int Points) {
            // Tone k lies at 100 << k Hz, so nine points run from 100 to 25600 Hz. Output(7) gives
            // 100 to 6400 Hz and reports 9 - 7 = 2 points left out.
            std::vector<TImpedancePoint> Shown;
            for (int k = 0; k < Points; ++k) Shown.push_back({double(100 << k), 1.0 + k, 2.0 + k});
            fm().OnReading(DescribedReading("Lx= 1 mH", Shown, {}, static_cast<std::size_t>(9 - Points)));
            fm().Chart->Refresh();
        };
        Output(9);
        QCOMPARE(fm().Chart->Notes(), QString());
        Output(7);
        QCOMPARE(fm().Chart->Notes(), QString("2 points below the noise are not shown"));
        Output(8);
        QCOMPARE(fm().Chart->Notes(), QString("1 point below the noise is not shown"));
        // The note stands below the plot, never over its points.
        const QCPLayoutGrid& Layout = *fm().Chart->plotLayout();
        QCOMPARE(Layout.rowCount(), 3);  // legend, plot, notes
        // Row 2 is the notes' row; its rectangle must not overlap that of the plot.
        QVERIFY(!fm().Chart->axisRect()->outerRect().intersects(Layout.element(2, 0)->outerRect()));
        Output(9);
        // With nothing left out the row itself disappears, not just its text, and the plot gets
        // the space back.
        QCOMPARE(fm().Chart->plotLayout()->rowCount(), 2);

        // Drawn before the scale is fixed, so the fixed ranges are those of the full set: real
        // parts 1 to 9, imaginary parts 2 to 10.
        Output(9);
        QTest::mouseClick(fm().ChartOptions->cbFixAxis, Qt::LeftButton, {},
                          QPoint(4, fm().ChartOptions->cbFixAxis->height() / 2));
        std::vector<TImpedancePoint> Shown;
        // The same nine tones with two outliers: a real part of 100 at k = 3 (800 Hz) and an
        // imaginary part of -50 at k = 4 (1600 Hz). One leaves each vertical axis, at different
        // tones, so the note has to count 2.
        for (int k = 0; k < 9; ++k)
            Shown.push_back({double(100 << k), k == 3 ? 100.0 : 1.0 + k, k == 4 ? -50.0 : 2.0 + k});
        fm().OnReading(DescribedReading("Lx= 1 mH", Shown));
        fm().Chart->Refresh();
        QCOMPARE(fm().Chart->Notes(), QString("\u2195 2 points off the fixed scale"));
    }

    void theChartViewShowsZAndPhase() {
        fm().OnState(RunState(TRunActivity::Measuring, true));
        // Chosen for round results: 3 + 4j has the magnitude 5, and 1 - 1j has the phase -45
        // degrees.
        fm().Chart->AddImpedancePoint(100, 3, 4);
        fm().Chart->AddImpedancePoint(200, 1, -1);
        fm().Chart->AddFitPoint(100, 4);
        fm().ChartOptions->cbChartView->setCurrentIndex(1);
        // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the
        // test emits it itself.
        emit fm().ChartOptions->cbChartView->activated(1);
        fm().Chart->Refresh();
        QCOMPARE(fm().Chart->Series1->data()->at(0)->value, 5.0);
        QCOMPARE(fm().Chart->Series2->data()->at(1)->value, -45.0);
        QVERIFY(fm().Chart->Series3->data()->isEmpty());
        QCOMPARE(fm().Chart->yAxis->label(), QString("|Z|, \u03a9"));
        QCOMPARE(fm().Chart->yAxis2->label(), QString("Phase, \u00b0"));
        // The legend names the curves of this view, and the fit is not one.
        QCOMPARE(fm().Chart->Series1->name(), QString("|Z|, \u03a9"));
        QCOMPARE(fm().Chart->Series2->name(), QString("Phase, \u00b0"));
        QCOMPARE(fm().Chart->legend->itemCount(), 2);
        emit fm().ChartOptions->cbChartView->activated(0);
        fm().ChartOptions->cbChartView->setCurrentIndex(0);
        emit fm().ChartOptions->cbChartView->activated(0);
        fm().Chart->Refresh();
        // Back in the first view the imaginary part 4 and the fit point are there again, though
        // neither was added anew: changing the view does not lose the points.
        QCOMPARE(fm().Chart->Series2->data()->at(0)->value, 4.0);
        QCOMPARE(fm().Chart->Series3->data()->size(), 1);
        QCOMPARE(fm().Chart->Series1->name(), QString("Re(Z), \u03a9"));
    }

    void tabFollowsTheVisualOrderToStart() {
        // The order expected, from the chart through the option, device, compensation, circuit and
        // recorder controls to the start button. A control added or moved in the window has to be
        // placed here too.
        const QList<QWidget*> Expected{fm().Chart,
                                       fm().ChartOptions->cbChartView,
                                       fm().ChartOptions->cbGraphScale,
                                       fm().ChartOptions->cbFixAxis,
                                       fm().Devices->cbOut,
                                       fm().Devices->cbIn,
                                       fm().Devices->cbOutSrc,
                                       fm().Devices->cbInSrc,
                                       fm().Devices->cbBits,
                                       fm().Devices->cbSampling,
                                       fm().Compensation->btnOpen,
                                       fm().Compensation->btnClearOpen,
                                       fm().Compensation->btnShort,
                                       fm().Compensation->btnClearShort,
                                       fm().Compensation->btnLoad,
                                       fm().Compensation->edLoad,
                                       fm().Compensation->btnClearLoad,
                                       fm().Circuit->cbSwap,
                                       fm().Circuit->edBench,
                                       fm().Circuit->edR,
                                       fm().Recorder->btnHold,
                                       fm().Recorder->btnRecord,
                                       fm().RunButtons->rgRunMode->Button(0),
                                       fm().RunButtons->rgRunMode->Button(1),
                                       fm().RunButtons->btnStart};
        QList<QWidget*> Chain;
        QWidget* At = fm().Chart;
        // Qt's focus chain also holds labels and containers, so widgets outside the list are
        // passed over. The walk ends when the chain returns to the chart or when as many widgets
        // as expected are found; a missing or misplaced one then shows in the comparison.
        do {
            if (Expected.contains(At)) Chain << At;
            At = At->nextInFocusChain();
        } while (At != fm().Chart && Chain.size() < Expected.size());
        QCOMPARE(Chain, Expected);
        // Being in the chain is not enough: Tab stops at a widget only if its focus policy
        // includes TabFocus.
        for (QWidget* Control : Expected)
            QVERIFY2(Control->focusPolicy() & Qt::TabFocus, qPrintable(Control->objectName()));
    }

    void theChartsMenuIsReachedFromTheKeyboard() {
        ShowWindow();
        fm().Chart->setFocus();
        QVERIFY(fm().Chart->hasFocus());
        bool Shown = false;
        // Set up before the key is sent, because the menu's own event loop holds up keyClick until
        // the menu closes. This closes it from inside that loop.
        QTimer::singleShot(100, [&Shown] {
            QMenu* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(Menu != nullptr);
            Shown = true;
            QCOMPARE(Menu->actions().size(), 2);
            QCOMPARE(Menu->actions()[1]->text(), QString("Save points as CSV..."));
            Menu->close();
        });
        QTest::keyClick(fm().Chart, Qt::Key_Menu);
        // Proves that the lambda ran and found a menu. Its own checks return from the lambda
        // alone, and without a menu Shown stays false.
        QVERIFY(Shown);
    }

    // The points expected are the smaller of Samples - 1 and the samples in 10 ms (Sampling /
    // 100). For 441 samples at 44100 Hz that is min(440, 441) = 440, for 2000 samples min(1999,
    // 441) = 441. Fewer than two channels or a rate of 0 draw nothing.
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
        TChart& Chart = *fm().Chart;
        // A leftover of an earlier drawing, which has to be gone after the block is shown, even
        // where the block itself gives no points.
        Chart.AddFitPoint(1, 1);  // replaced, not extended
        TDataMatrix Block(static_cast<std::size_t>(Channels), TDataVector(static_cast<std::size_t>(Samples)));
        // The channel's number comes from its address within the block, 1 for the first and 2 for
        // the second. Sample i is thus 0.001 * i in channel 1 and 0.002 * i in channel 2, and
        // exchanged channels would be noticed.
        for (int i = 0; i < Samples; ++i)
            for (auto& Channel : Block)
                Channel[static_cast<std::size_t>(i)] = (&Channel - Block.data() + 1) * 0.001L * i;

        ShowCalibrationBlock(*fm().Chart, Block, static_cast<std::uint32_t>(Sampling));
        QCOMPARE(Chart.Series1->data()->size(), Points);
        QCOMPARE(Chart.Series2->data()->size(), Points);
        QVERIFY(Chart.Series3->data()->isEmpty());
        if (Points == 0) return;
        // Milliseconds per sample, the unit of the horizontal axis. At 44100 Hz it is about
        // 0.0227, so the last of 441 points stands at 440 * Dt, about 9.98 ms, just inside the 10
        // ms.
        const double Dt = 1000.0 / Sampling;
        QCOMPARE(Chart.Series1->data()->at(Points - 1)->key, (Points - 1) * Dt);
        QCOMPARE(Chart.Series2->data()->at(Points - 1)->value, 0.002 * (Points - 1));
    }

    // The run state drives the indicator, the button's caption, the
    // selectors, the chosen mode and the chart's axes.
    void theRunStateDrivesTheControls() {
        fm().OnState(CalibratingState(TCalibrationStage::Offset));
        QCOMPARE(fm().RunButtons->RunIndicator->BrushColor(), QColor(Qt::red));
        QCOMPARE(fm().RunButtons->btnStart->text(), QString("Stop"));
        // The run mode and both devices are locked during a run, while the sources, the format and
        // the resistor, checked next, stay open to change.
        QVERIFY(!fm().RunButtons->rgRunMode->isEnabled() && !fm().Devices->cbOut->isEnabled() &&
                !fm().Devices->cbIn->isEnabled());
        QVERIFY(fm().Devices->cbOutSrc->isEnabled() && fm().Devices->cbBits->isEnabled() &&
                fm().Circuit->edR->isEnabled());
        // A calibration is drawn over time, so the axis is linear and in ms; measuring brings back
        // the logarithmic one in Hz.
        QVERIFY(!fm().Chart->IsBottomAxisLogarithmic());
        QCOMPARE(fm().Chart->xAxis->label(), QString("ms"));
        QCOMPARE(fm().Chart->Series1->name(), QString("Channel 1"));
        QCOMPARE(fm().Chart->Series2->name(), QString("Channel 2"));
        QVERIFY(Element("ShCC").Visible);

        fm().OnState(RunState(TRunActivity::Idle, false));
        QCOMPARE(fm().RunButtons->RunIndicator->BrushColor(), fm().palette().color(QPalette::Button));
        QCOMPARE(fm().RunButtons->btnStart->text(), QString("Start"));
        QVERIFY(fm().RunButtons->rgRunMode->isEnabled() && fm().Devices->cbOut->isEnabled() &&
                fm().Devices->cbIn->isEnabled());
        // No button was clicked: the state itself has moved the choice from item 0 to 1, and the
        // drawing has followed, with ShCC hidden.
        QCOMPARE(fm().RunButtons->rgRunMode->ItemIndex(), 1);
        QVERIFY(!Element("ShCC").Visible);

        fm().OnState(RunState(TRunActivity::Measuring, true));
        QVERIFY(fm().Chart->IsBottomAxisLogarithmic());
        QCOMPARE(fm().Chart->xAxis->label(), QString("Hz"));
        QCOMPARE(fm().Chart->Series1->name(), QString("Re(Z), \u03a9"));
        QCOMPARE(fm().Chart->Series2->name(), QString("Im(Z), \u03a9"));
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
        // The file ends with a line break, so the split leaves an empty last element, which the
        // expected list below includes.
        const QStringList Lines = QString::fromUtf8(File.readAll()).split('\n');
        // The conditions, then the points with |Z| and the phase.
        QVERIFY2(Lines[0].startsWith("# Date: " + QDate::currentDate().toString("yyyy-MM-dd")),
                 qPrintable(Lines[0]));
        // A filter that finds exactly one line fails both when a condition is missing and when it
        // is written twice.
        for (const char* Condition :
             {"# Output: ", "# Input: ", "# Sampling: 44100 Hz", "# Bits: 16", "# Resistor: 10 ohm",
              "# Estimator: described", "# Calibration: Not calibrated", "# Compensation: none"})
            QVERIFY2(Lines.filter(Condition).size() == 1, Condition);
        QVERIFY(Lines.filter("# Bench part").isEmpty());
        // The column heads separate the conditions from the points. Their index is searched for,
        // so the number of condition lines may change without touching this test.
        const int Head = static_cast<int>(Lines.indexOf("f_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,fit_x_ohm"));
        QVERIFY(Head > 0);
        // For 0.5 + 0.27j the magnitude is sqrt(0.25 + 0.0729) = 0.5682 and the phase atan(0.54) =
        // 28.37 degrees. There is no fit at 43.07 Hz, so the last field stays empty and the line
        // ends in a comma; 86.13 Hz has its fit value 0.541.
        QCOMPARE(Lines.mid(Head + 1), QStringList({"43.07,0.5,0.27,0.568242905807015,28.3690462932786,",
                                                   "86.13,0.5,-0.5,0.707106781186548,-45,0.541", ""}));

        const QString Png = Folder.filePath("chart.png");
        QVERIFY(fm().SaveChartImage(Png));
        const QImage Picture(Png);
        QVERIFY(!Picture.isNull());
        // The reading and the conditions in a band above the chart.
        QVERIFY(Picture.height() > fm().Chart->height() + 30);
        // As wide as its longest line needs (the chart is 360 px here): the
        // band's last column is blank, no text runs off the picture.
        QVERIFY(Picture.width() >= fm().Chart->width());
        // What the picture has in height beyond the chart is the band with the text. A text
        // running past the right edge would leave a pixel in its last column that is not white.
        const int Band = Picture.height() - fm().Chart->height();
        for (int y = 0; y < Band; ++y)
            QCOMPARE(Picture.pixelColor(Picture.width() - 1, y), QColor(Qt::white));
        // One line for each of the two files saved. The failures below add theirs, and so the
        // tests look at the last line.
        QCOMPARE(LogLines(fm().Log).size(), 2);

        // The folder does not exist and is not created: the save returns false and gives the
        // reason in red.
        QVERIFY(!fm().SaveChartCsv(Folder.filePath("missing/points.csv")));
        QCOMPARE(LogLines(fm().Log).last().second, QColor(Qt::red));
        // The system's reason, and no part of a file on a full disk.
        QVERIFY(!fm().SaveChartImage("/dev/full"));
        // On Linux /dev/full can be opened, but writing to it fails with ENOSPC. This covers an
        // error that comes after a successful open, unlike the missing folder above.
        QCOMPARE(LogLines(fm().Log).last().first,
                 QString("Can not save the chart: Can not write /dev/full: ") + std::strerror(ENOSPC));
    }

    void noPointsNoFile() {
        ShowWindow();
        QTemporaryDir Folder;
        fm().OnState(RunState(TRunActivity::Measuring, true));
        // The run state is that of a measurement, but the curves are empty: the points decide
        // whether there is something to save, not the state.
        fm().Chart->ClearCurves();
        const QString Csv = Folder.filePath("points.csv");
        QVERIFY(!fm().SaveChartCsv(Csv));
        QVERIFY(!QFile::exists(Csv));
        QCOMPARE(LogLines(fm().Log).last(),
                 qMakePair(QString("No points to save: the chart is empty."), QColor(Qt::red)));
        // The keyboard's save asks for no file either.
        QTest::keyClick(&fm(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The shortcut gives the same refusal as the direct call, hence a second line, and it does
        // so before a file dialog would open.
        QCOMPARE(LogLines(fm().Log).size(), 2);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void theLogCanCoverTheWindow() {
        ShowWindow();
        fm().CoverWithLog();
        // Retried, since the new layout may take effect only once events are processed. The log
        // must then take more than nine tenths of the window's height.
        QTRY_VERIFY(fm().Log->height() > fm().height() * 9 / 10);
        QVERIFY(!fm().Chart->isVisible());
        QVERIFY(fm().Log->hasFocus());
    }

    // The log keeps five lines at the smallest size and the default one, and
    // a taller window gives it more; the main area keeps the larger share.
    void theLogGrowsWithTheWindow() {
        ShowWindow();
        const int Line = fm().Log->fontMetrics().lineSpacing();
        // Activating the layout applies the new size at once, without waiting for events. The
        // first height is the text's area, which decides how many lines fit; the second is the
        // whole widget with its frame, which is its share of the window.
        const auto LogAt = [this](QSize Size) {
            fm().resize(Size);
            fm().layout()->activate();
            return std::pair{fm().Log->viewport()->height(), fm().Log->height()};
        };
        // The larger of the minimum set on the window and the one its layout asks for, in width
        // and height separately.
        const QSize Smallest = fm().minimumSize().expandedTo(fm().minimumSizeHint());
        for (const QSize Size : {Smallest, QSize(960, 640)}) {
            const auto [Viewport, Height] = LogAt(Size);
            QVERIFY2(Viewport >= 5 * Line,
                     qPrintable(
                         QString("%1 px of %2 at height %3").arg(Viewport).arg(5 * Line).arg(fm().height())));
            QVERIFY(Height < fm().height() / 4);
        }
        // Measured again at 960 x 640 as the base for the comparison. At a height of 1200 the log
        // must gain at least three lines and still stay below 1200 / 4 = 300 px.
        const int Default = LogAt(QSize(960, 640)).second;
        const auto [Viewport, Tall] = LogAt(QSize(1920, 1200));
        QVERIFY2(Tall >= Default + 3 * Line,
                 qPrintable(QString("%1 px, %2 px at 640").arg(Tall).arg(Default)));
        QVERIFY(Tall < fm().height() / 4);
    }

    // The button and F1 open it without blocking; it names the files the
    // window uses.
    void theAboutBoxTellsVersionLicenceAndFiles() {
        ShowWindow();
        const QString Settings = QString::fromStdString(ProgramFilePath(platform::ExecutablePath(), ".ini"));
        // Two passes, first by the button and then by F1, with the same checks on the box.
        for (const bool ByKey : {false, true}) {
            if (ByKey) {
                // A window shortcut needs the window active.
                fm().activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&fm()));
                QTest::keyClick(&fm(), Qt::Key_F1);
            } else {
                fm().ChartOptions->btnAbout->click();
            }
            QMessageBox* Box = nullptr;
            // The search is repeated until the box exists, and the assignment inside the condition
            // keeps the pointer for the checks that follow.
            QTRY_VERIFY2((Box = fm().findChild<QMessageBox*>("AboutBox")) != nullptr,
                         ByKey ? "F1" : "button");
            QVERIFY(Box->isVisible());
            QVERIFY2(Box->text().startsWith("Tarvik " TARVIK_VERSION "\n"), qPrintable(Box->text()));
            QVERIFY(Box->text().contains("GPL-3.0-or-later"));
            // The line break belongs to the text searched for: the path has to end the line, so a
            // longer path that merely begins the same does not pass.
            QVERIFY2(Box->text().contains("Settings: " + Settings + "\n"), qPrintable(Box->text()));
            // Where the window keeps and finds its calibrations (the bench
            // test's kept calibration is read back from that same file).
            const QString Calibrations =
                QString::fromStdString(CalibrationFilePath(platform::ExecutablePath()));
            QVERIFY2(Box->text().contains("\nCalibrations: " + Calibrations + "\n"), qPrintable(Box->text()));
            Box->accept();
            // Waits until the closed box is destroyed, not just hidden. Otherwise the second pass
            // could find the first box and pass without F1 having opened one.
            QTRY_VERIFY(fm().findChild<QMessageBox*>("AboutBox") == nullptr);
        }
    }
};

// The application is built before the test object and outlives it, as Qt's widgets need one
// throughout. The result of qExec, 0 when no test failed, becomes the exit code.
int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TTarvikTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uTarvikTest.moc"
