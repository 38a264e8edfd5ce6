// The reading panel and the recording as the window drives them with whole
// readings: the texts of each model, the stability mark, stale and held
// readings, the calibration line; the recording's file row by row.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "uApplication.h"
#include "uDecimalSeparator.h"
#include "uReadingText.h"
#include "uRunRecords.h"
#include "uTarvik.h"

namespace {

// Sets the model, the three values and the relative uncertainty. UR, Q, D, Spot and Headline keep
// their defaults, so a test that checks one of those must fill it in itself or start from Coil().
TComponentReading Reading(TCircuitModel Model, long double R, long double L, long double C,
                          long double URel) {
    TComponentReading Result;
    Result.Model = Model;
    Result.R = R;
    Result.L = L;
    Result.C = C;
    Result.URel = URel;
    return Result;
}

// 0.99978 mH with 0.5 ohm of winding: the reading the described format wrote "Lx= 1E3 µH".
TComponentReading Coil(long double L = 0.99978e-3L) {
    // Of the fields set here, L alone follows the argument: Q, D, Spot and Headline stay those of
    // the 0.99978 mH coil whatever L is passed. A test that tells readings apart by their headline
    // has to overwrite it. The uncertainty is 2e-5 of L, about 0.020 µH for the default.
    TComponentReading Result = Reading(TCircuitModel::SeriesL, 0.5L, L, 0, 2e-5L);
    Result.Q = 12.566L;
    Result.D = 1 / 12.566L;
    Result.Spot = {.Freq = 1033.6L, .ZAbs = 6.5129L, .PhaseDeg = 85.45L, .Re = 0.5L, .Im = 6.4937L};
    // Two decimals here, while the panel formats the same value itself as 999.780 µH. The
    // difference shows whether a label took the headline or the panel's own text.
    Result.Headline = "Ls= 999.78 \u00b5H";
    return Result;
}

// Opens the file afresh on each call, so it sees what has reached the disk, even while the
// recorder still holds the file open. A file that cannot be opened gives an empty string, which
// the checks on lines and sizes then reject.
QString ReadAll(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

}  // namespace

// Drives the window's handlers (OnReading, OnState, OnCalibrationResult) directly with hand-made
// records, then reads the texts of its labels. Qt Test runs init() and cleanup() around each test
// and each data row, so no reading, history or stale mark carries over from one to the next.
class TReadingPanelTest : public QObject {
    Q_OBJECT
  private:
    // Held by pointer so that init() can build a new window and cleanup() can destroy it at a
    // chosen moment, before the decimal separator is restored.
    std::unique_ptr<TfmLCR> Window;
    TfmLCR& fm() { return *Window; }
    TReadingPanel& Panel() { return *fm().ReadingPanel; }

  private slots:
    void init() {
        Window = std::make_unique<TfmLCR>();
        Window->DelayTimer->stop();  // the display alone, without the chains
        // The handler is called by hand after the index is set, so the mode is applied whether or
        // not setting the index triggers it.
        fm().RunButtons->rgRunMode->SetItemIndex(1);
        fm().ChooseRunMode();
    }
    // Qt Test calls this after a failed check too, so a test that stops early still gives up its
    // window and leaves the separator restored for the next one.
    void cleanup() {
        Window.reset();
        RestoreDecimalSeparator();
    }

    // Value is the main quantity in SI units: L, C or R as the model demands. The decimals of the
    // main text follow the uncertainty: 2e-5 of 999.78 µH is 0.020 µH, hence three decimals.
    void eachModelShowsItsValues_data() {
        QTest::addColumn<int>("Model");
        QTest::addColumn<double>("R");
        QTest::addColumn<double>("Value");
        QTest::addColumn<double>("URel");
        QTest::addColumn<QString>("Main");
        QTest::addColumn<QString>("Uncertainty");
        QTest::addColumn<QString>("Secondary");
        using M = TCircuitModel;
        QTest::newRow("Rs+Ls") << int(M::SeriesL) << 0.5 << 0.99978e-3 << 2e-5 << "Ls= 999.780 \u00b5H"
                               << "\u00b1 0.020 \u00b5H"
                               << "Rs= 500.00 m\u03a9";
        // In µH this would round to 1000.00, so the text moves up to the next unit. The
        // uncertainty moves with it: 1e-4 of 1 mH is 0.0001 mH, which sets four decimals.
        QTest::newRow("no mantissa of 1000")
            << int(M::SeriesL) << 0.5 << 0.9999996e-3 << 1e-4 << "Ls= 1.0000 mH"
            << "\u00b1 0.0001 mH"
            << "Rs= 500.00 m\u03a9";
        QTest::newRow("Rs+Cs") << int(M::SeriesC) << 0.1 << 10e-6 << 1e-4 << "Cs= 10.0000 \u00b5F"
                               << "\u00b1 0.0010 \u00b5F"
                               << "ESR= 100.00 m\u03a9";
        QTest::newRow("Rp||Cp") << int(M::ParallelC) << 1000.0 << 100e-9 << 1e-3 << "Cp= 100.00 nF"
                                << "\u00b1 0.10 nF"
                                << "Rp= 1.0000 k\u03a9";
        // A relative uncertainty of zero leaves the uncertainty label empty, and the main value is
        // then shown with five digits.
        QTest::newRow("Rp||Lp") << int(M::ParallelL) << 2e3 << 1.0 << 0.0 << "Lp= 1.0000 H"
                                << ""
                                << "Rp= 2.0000 k\u03a9";
        // A pure resistance has no second value, and its label then holds a single space, not an
        // empty text. The R column is not used in this row.
        QTest::newRow("R") << int(M::R) << 47.0 << 47.0 << 1e-5 << "Rx= 47.00000 \u03a9"
                           << "\u00b1 0.00047 \u03a9"
                           << " ";
    }
    void eachModelShowsItsValues() {
        QFETCH(int, Model);
        QFETCH(double, R);
        QFETCH(double, Value);
        QFETCH(double, URel);
        QFETCH(QString, Main);
        QFETCH(QString, Uncertainty);
        QFETCH(QString, Secondary);
        const auto M = static_cast<TCircuitModel>(Model);
        // Starting from the coil gives each row the same Q, D and spot values, so the checks of
        // those two labels hold for all the models.
        TComponentReading Shown = Coil();
        Shown.Model = M;
        Shown.R = M == TCircuitModel::R ? Value : R;
        // L and C both get the value, so it is the model that has to pick the symbol and unit: the
        // same number must read as µH in one row and µF in another.
        Shown.L = Value;
        Shown.C = Value;
        Shown.URel = URel;
        fm().OnReading(WholeReading(Shown));
        QCOMPARE(Panel().lblMain->text(), Main);
        QCOMPARE(Panel().lblUncertainty->text(), Uncertainty);
        QCOMPARE(Panel().lblSecondary->text(), Secondary);
        // Both are cut to four significant digits: 12.566 becomes 12.57, and 1/12.566 = 0.0795798
        // becomes 0.07958.
        QCOMPARE(Panel().lblQD->text(), QString("Q= 12.57   D= 0.07958"));
        QCOMPARE(Panel().lblSpot->text(), QString("|Z|= 6.5129 \u03a9 \u2220 85.45\u00b0 at 1.0336 kHz"));
        QCOMPARE(Panel().lblModel->text(), "Model " + QString::fromStdString(CircuitModelName(M)));
        QVERIFY(!Panel().IsStale());
        // The reading's headline is the chart's result text.
        QCOMPARE(fm().Circuit->lblZ->text(), QString::fromStdString(Shown.Headline));
    }

    // A loss the reading cannot tell from zero reads "≈ 0" with its
    // uncertainty, and Q and D as bounds; a visible one with its ±.
    void aLossTooSmallToSeeReadsAsNearlyZero() {
        TComponentReading Shown = Coil();
        // 4.1 µΩ lies well inside its own uncertainty of 18 µΩ, so the resistance cannot be told
        // from zero. The huge Q that follows from it is then shown as a bound and not as a number.
        Shown.R = 4.1e-6L;
        Shown.UR = 18e-6L;
        Shown.Q = 1132616;
        Shown.D = 1 / Shown.Q;
        fm().OnReading(WholeReading(Shown));
        QCOMPARE(Panel().lblSecondary->text(), QString("Rs \u2248 0 \u00b1 18 \u00b5\u03a9"));
        QCOMPARE(Panel().lblQD->text(), QString("Q > 10\u2074   D < 10\u207b\u2074"));
        Shown = Coil();
        // 0.2 mΩ against 500 mΩ: the loss is clearly visible, so the value returns with its ± and
        // Q and D return as numbers.
        Shown.UR = 0.0002L;
        fm().OnReading(WholeReading(Shown));
        QCOMPARE(Panel().lblSecondary->text(), QString("Rs= 500.00 m\u03a9 \u00b1 0.20 m\u03a9"));
        QCOMPARE(Panel().lblQD->text(), QString("Q= 12.57   D= 0.07958"));
    }

    // The warnings of a reading's signal quality show in red under the
    // model, one a line; a reading without any hides them.
    void theQualityWarningsShowWhileAReadingRaisesThem() {
        TReadingRecord Warned = WholeReading(Coil());
        // Each warning is a key and a text. The label shows the text with a capital first letter
        // and a closing full stop; the key does not appear.
        Warned.Quality = TReadingQuality{};
        Warned.Quality->Warnings = {{"distortion", "the signal distorts: lower the level"},
                                    {"clock", "the output and input clocks differ by +100 ppm"}};
        fm().OnReading(Warned);
        // The window is never shown in this test, so isVisible() would be false in either case.
        // isVisibleTo() asks whether the label would show if the panel did.
        QVERIFY(Panel().lblWarnings->isVisibleTo(&Panel()));
        QCOMPARE(Panel().lblWarnings->text(), QString("The signal distorts: lower the level.\n"
                                                      "The output and input clocks differ by +100 ppm."));
        QCOMPARE(Panel().lblWarnings->styleSheet(), QString("color: red;"));
        TReadingRecord Clean = WholeReading(Coil());
        // The quality is present but its list of warnings is empty, which must hide the label just
        // shown.
        Clean.Quality = TReadingQuality{};
        fm().OnReading(Clean);
        QVERIFY(!Panel().lblWarnings->isVisibleTo(&Panel()));
    }

    void theMarkSaysWhetherTheReadingHasSettled() {
        // Within 0.01 % over the last four readings (the coil's 2e-5 allows no less).
        const long double Values[] = {1.0100e-3L,  1.0000e-3L,  1.00003e-3L,
                                      0.99998e-3L, 1.00001e-3L, 1.00002e-3L};
        // The first four readings still include 1.0100 mH, 1 % off. At the fifth it has left the
        // window: 1.00000, 1.00003, 0.99998 and 1.00001 mH span 0.00005 mH, or 0.005 %, so the
        // mark turns to settled.
        const bool Settled[] = {false, false, false, false, true, true};
        for (int i = 0; i < 6; ++i) {
            fm().OnReading(WholeReading(Coil(Values[i])));
            QCOMPARE(Panel().IsSettled(), Settled[i]);
            // The text for an unsettled reading must therefore not end in "settled" either, as
            // "unsettled" would.
            QCOMPARE(Panel().lblStability->text().endsWith("settled"), Settled[i]);
        }
        // Another model starts anew.
        fm().OnReading(WholeReading(Reading(TCircuitModel::R, 47, 0, 0, 1e-5L)));
        QVERIFY(!Panel().IsSettled());
    }

    void aReadingGoesStaleWhenItNoLongerStandsForThePart() {
        fm().OnReading(WholeReading(Coil()));
        // Taken while the reading is fresh, to compare with the colour once it is stale.
        const QColor Ink = Panel().lblMain->palette().color(QPalette::WindowText);
        // Capturing has to be seen on before it goes off: it is the end of a running capture that
        // makes the reading stale, not the start of one.
        fm().OnState(RunState(TRunActivity::Measuring, true));
        QVERIFY(!Panel().IsStale());
        fm().OnState(RunState(TRunActivity::Measuring, false));  // the capture ended
        QVERIFY(Panel().IsStale());
        QCOMPARE(Panel().lblStability->text(), QString("stale: measuring stopped"));
        QVERIFY(Panel().lblMain->palette().color(QPalette::WindowText) != Ink);
        QVERIFY(Panel().lblMain->font().italic());
        QCOMPARE(Panel().lblMain->text(), QString("Ls= 999.780 \u00b5H"));  // still there, greyed

        // A fresh reading lifts the stale mark, so the next reason is seen by itself and not left
        // over from the last one.
        fm().OnReading(WholeReading(Coil()));
        QVERIFY(!Panel().IsStale());
        fm().Circuit->edR->setText("22");
        // Setting the text from code does not count as a finished edit, so the signal is sent by
        // hand.
        emit fm().Circuit->edR->editingFinished();
        QCOMPARE(Panel().lblStability->text(), QString("stale: the resistor changed"));
        fm().OnReading(WholeReading(Coil()));
        // A check box reacts to clicks on its box and its text. In a wide one the default click at
        // the centre can miss both, so this one aims at the left edge.
        QTest::mouseClick(fm().Circuit->cbSwap, Qt::LeftButton, {},
                          QPoint(4, fm().Circuit->cbSwap->height() / 2));
        QCOMPARE(Panel().lblStability->text(), QString("stale: the wiring changed"));

        // A new measurement clears it.
        Panel().Clear();
        // After Clear() there is no reading, so the same end of a capture that marked one stale
        // above has nothing to act on.
        QCOMPARE(Panel().lblMain->text(), QString("No reading"));
        fm().OnState(RunState(TRunActivity::Measuring, true));
        fm().OnState(RunState(TRunActivity::Measuring, false));
        QVERIFY(!Panel().IsStale());  // nothing to mark
    }

    void holdFreezesTheReading() {
        fm().OnReading(WholeReading(Coil()));
        // A described result changes the chart's text but not the panel's main value. The two
        // labels thus hold different texts before the hold, and each is checked to stay as it was.
        fm().OnReading(DescribedReading("Lx= 1E3 \u00b5H"));
        QTest::mouseClick(fm().Recorder->btnHold, Qt::LeftButton);
        QVERIFY(fm().Recorder->btnHold->isChecked());
        // Hold stops the display, not the history. This change from a coil to a resistor starts
        // the history anew, so the count is 1 and not 2.
        fm().OnReading(WholeReading(Reading(TCircuitModel::R, 47, 0, 0, 1e-5L)));
        fm().OnReading(DescribedReading("Lx, Cx= ?"));
        QCOMPARE(Panel().lblMain->text(), QString("Ls= 999.780 \u00b5H"));
        QCOMPARE(fm().Circuit->lblZ->text(), QString("Lx= 1E3 \u00b5H"));
        QCOMPARE(Panel().lblStability->text(), QString("HOLD"));
        QCOMPARE(fm().Recorder->History->Count(), 1);  // the history goes on: a new quantity began it anew
        QTest::mouseClick(fm().Recorder->btnHold, Qt::LeftButton);
        // The new value is checked after one more reading; the test does not settle whether
        // releasing the button by itself brings the display up to date.
        fm().OnReading(WholeReading(Reading(TCircuitModel::R, 47, 0, 0, 1e-5L)));
        QCOMPARE(Panel().lblMain->text(), QString("Rx= 47.00000 \u03a9"));
    }

    void theHistoryKeepsItsStatistics() {
        // Readings of one noisy part (10 % uncertainty): no jump beyond their noise.
        for (const long double L : {1.0e-3L, 1.2e-3L, 0.8e-3L}) {
            TComponentReading Noisy = Coil(L);
            // With the coil's own 2e-5 these 20 % steps would count as another part and restart
            // the history. At 10 % the uncertainty is about 0.1 mH, and the largest step, 1.2 to
            // 0.8 mH, stays near it.
            Noisy.URel = 0.1L;
            fm().OnReading(WholeReading(Noisy));
        }
        // numpy: mean 1e-3, sample sd 2e-4.
        QCOMPARE(fm().Recorder->History->Statistics(),
                 QString("Ls: min 800.00 \u00b5H  max 1.2000 mH  mean 1.0000 mH  sd 200.00 \u00b5H (3)"));
    }

    // The windows of a compensation step read the open clips or the short:
    // the chart shows them, nothing that stands for the part does.
    void compensationStepReadingsStayOffThePartsViews() {
        fm().OnReading(WholeReading(Coil()));
        fm().OnState(RunState(TRunActivity::Compensating, true));
        TComponentReading Short = Coil(25e-9L);
        // Coil() would keep its usual headline, and the check of the chart's text below would then
        // pass even if this reading had got through.
        Short.Headline = "Ls= 25.000 nH";
        fm().OnReading(WholeReading(Short));
        QCOMPARE(fm().Circuit->lblZ->text(), QString::fromStdString(Coil().Headline));
        QCOMPARE(Panel().lblMain->text(), QString("Ls= 999.780 \u00b5H"));
        QCOMPARE(fm().Recorder->History->Count(), 1);
        fm().OnState(RunState(TRunActivity::Measuring, true));
        fm().OnReading(WholeReading(Coil()));
        // The compensation neither added to the history nor restarted it: the coil read before it
        // and the one read after it count as the same part.
        QCOMPARE(fm().Recorder->History->Count(), 2);
    }

    // The history holds one part: a change of model, set-up or a jump far
    // beyond the uncertainty starts it anew; drift and noise do not.
    void theHistoryRestartsWithEachPart_data() {
        QTest::addColumn<int>("Model");
        QTest::addColumn<double>("Value");
        QTest::addColumn<double>("URel");
        QTest::addColumn<QString>("Resistor");
        QTest::addColumn<bool>("Swap");
        QTest::addColumn<bool>("Restarts");
        using M = TCircuitModel;
        // After three readings of 15 µH ± 0.02 % at 10 ohm.
        QTest::newRow("another part: 100 mH") << int(M::SeriesL) << 100e-3 << 2e-4 << "10" << false << true;
        // The step is 0.225 µH, while 2e-4 of 15 µH is 0.003 µH: some 75 times the uncertainty.
        QTest::newRow("1.5 % off, far beyond u")
            << int(M::SeriesL) << 15.225e-6 << 2e-4 << "10" << false << true;
        QTest::newRow("drift of 5 u") << int(M::SeriesL) << 15.0015e-6 << 2e-4 << "10" << false << false;
        // The step is 3 µH, but the new reading is itself uncertain by half of 18 µH, or 9 µH, so
        // it may still be the same part.
        QTest::newRow("20 % off within its own u")
            << int(M::SeriesL) << 18e-6 << 0.5 << "10" << false << false;
        QTest::newRow("same value, parallel model")
            << int(M::ParallelL) << 15e-6 << 2e-4 << "10" << false << true;
        QTest::newRow("another resistor") << int(M::SeriesL) << 15e-6 << 2e-4 << "100" << false << true;
        // "10" and "10.0" are the same resistance: the set-up is compared by value and not by the
        // text typed.
        QTest::newRow("same resistor, other text")
            << int(M::SeriesL) << 15e-6 << 2e-4 << "10.0" << false << false;
        QTest::newRow("inputs swapped") << int(M::SeriesL) << 15e-6 << 2e-4 << "10" << true << true;
    }
    void theHistoryRestartsWithEachPart() {
        QFETCH(int, Model);
        QFETCH(double, Value);
        QFETCH(double, URel);
        QFETCH(QString, Resistor);
        QFETCH(bool, Swap);
        QFETCH(bool, Restarts);
        QTemporaryDir Folder;
        const QString Path = Folder.filePath("readings.csv");
        // Recording starts before the first reading, so the file holds a row for each of the four
        // readings.
        QVERIFY(fm().Recorder->StartRecording(Path));
        const TComponentReading Small = Reading(TCircuitModel::SeriesL, 0.1L, 15e-6L, 0, 2e-4L);
        for (int i = 0; i < 3; ++i) fm().OnReading(WholeReading(Small));
        QCOMPARE(fm().Recorder->History->Count(), 3);

        // The set-up changes before the reading that follows it, and the history is checked after
        // that reading.
        fm().Circuit->edR->setText(Resistor);
        emit fm().Circuit->edR->editingFinished();
        if (Swap) fm().Circuit->cbSwap->click();
        const auto M = static_cast<TCircuitModel>(Model);
        // A parallel loss resistance is large where a series one is small, hence 1 kΩ in place of
        // 0.1 Ω.
        const bool Parallel = M == TCircuitModel::ParallelL;
        fm().OnReading(WholeReading(Reading(M, Parallel ? 1e3L : 0.1L, Value, 0, URel)));
        QCOMPARE(fm().Recorder->History->Count(), Restarts ? 1 : 4);
        // The recording goes on, its last column numbering the parts.
        const QStringList Lines = ReadAll(Path).split('\n', Qt::SkipEmptyParts);
        // Counts the rows below the column titles: three small readings and the one under test. It
        // is four whether or not the history restarted, so a new part does not begin a new file.
        QCOMPARE(Lines.size() - Lines.indexOf(TReadingRecorder::Columns) - 1, 4);
        // The last but one row is the third small reading, which must keep part number 1 even when
        // the next one opens part 2.
        QCOMPARE(Lines[Lines.size() - 2].split(',').last(), QString("1"));
        QCOMPARE(Lines.last().split(',').last(), QString(Restarts ? "2" : "1"));
    }

    void theCalibrationLineSaysWhichOneIsInUse() {
        QCOMPARE(Panel().lblCalibration->text(), QString("Not calibrated"));
        QCOMPARE(Panel().lblCalibration->styleSheet(), QString("color: red;"));
        fm().OnState(CalibratingState(TCalibrationStage::Offset));
        fm().OnCalibrationResult(TCalibrationStage::Offset, StageDone("channel 1 0.001, channel 2 -0.002"));
        fm().OnState(CalibratingState(TCalibrationStage::Amplitude));
        // One stage is finished and the second has begun, so the bar stands at 1: it counts
        // completed stages.
        QCOMPARE(fm().CalibrationGuide->pbStages->value(), 1);
        // An end that is not complete: the guide says so, and the panel's line must not claim a
        // calibration.
        fm().OnCalibrationResult(TCalibrationStage::Amplitude, CalibrationEnd(false));
        QCOMPARE(fm().CalibrationGuide->lblStep->text(), QString("Calibration incomplete."));
        QCOMPARE(Panel().lblCalibration->text(), QString("Not calibrated"));
        fm().OnState(RunState(TRunActivity::Idle, false));
        fm().OnState(CalibratingState(TCalibrationStage::Offset));
        QVERIFY(fm().CalibrationGuide->Results().isEmpty());  // a new calibration starts clean
        // The same stage with a complete end: the guide must no longer call the calibration
        // incomplete.
        fm().OnCalibrationResult(TCalibrationStage::Offset, CalibrationEnd(true));
        QVERIFY(fm().CalibrationGuide->lblStep->text() != QString("Calibration incomplete."));
        // The line names the run control's calibration in use (the bench
        // test's calibration by clicks shows one made); without chains none
        // was made.
        QCOMPARE(Panel().lblCalibration->text(), QString("Not calibrated"));
    }

    void recordingWritesAndFlushesEveryReading() {
        QTemporaryDir Folder;
        const QString Path = Folder.filePath("readings.csv");
        QVERIFY(fm().Recorder->StartRecording(Path));
        QVERIFY(fm().Recorder->btnRecord->isChecked());
        // The file ends with a line break, so split() yields an empty last piece. The last real
        // line is therefore at size() - 2, here and for the rows below.
        const QStringList Head = ReadAll(Path).split('\n');
        QVERIFY(Head[0].startsWith("# Date: "));
        QVERIFY(Head.contains("# Resistor: 10 ohm"));
        QCOMPARE(Head[Head.size() - 2], QString(TReadingRecorder::Columns));

        fm().OnReading(WholeReading(Coil()));
        // On disk before the next reading comes, and before the recording ends.
        QStringList Lines = ReadAll(Path).split('\n');
        // One reading adds exactly one line.
        QCOMPARE(Lines.size(), Head.size() + 1);
        QStringList Row = Lines[Lines.size() - 2].split(',');
        // Splitting at commas works because no field contains one: the numbers are written with a
        // decimal point.
        QCOMPARE(Row.size(), 23);
        QCOMPARE(Row.mid(1, 3), QStringList({"10", "44100", "16"}));
        // The recording carries the same words as the panel's calibration line.
        QCOMPARE(Row[5], QString("Not calibrated"));
        // Six leading fields and these seventeen make the 23. The four empty ones are values this
        // reading does not have, and the last is the part number.
        QCOMPARE(Row.mid(6),
                 QStringList({"Ls= 999.78 \u00b5H", "Rs+Ls", "0.00099978", "2e-05", "0.5", "0.00099978", "0",
                              "12.566", "0.079579818558", "1033.6", "6.5129", "85.45", "", "", "", "", "1"}));

        // A described result alone.
        fm().OnReading(DescribedReading("Cx= 4.7 \u00b5F"));
        QCOMPARE(ReadAll(Path).split('\n').size(), Head.size() + 2);
        Row = ReadAll(Path).split('\n');
        // The result text stands alone, and the fields after it stay empty because there is no
        // component reading to fill them.
        QVERIFY(Row[Row.size() - 2].contains(",Cx= 4.7 \u00b5F,,,,"));

        fm().Recorder->btnRecord->click();  // ends it
        QVERIFY(!fm().Recorder->btnRecord->isChecked());
        fm().OnReading(WholeReading(Coil()));
        // Still two rows more than the header: the reading after the end of the recording was not
        // written.
        QCOMPARE(ReadAll(Path).split('\n').size(), Head.size() + 2);
        // The folder does not exist and is not created, so the start fails and the button must not
        // stay pressed.
        QVERIFY(!fm().Recorder->StartRecording(Folder.filePath("missing/readings.csv")));
        QVERIFY(!fm().Recorder->btnRecord->isChecked());
    }
};

// Written out instead of using QTEST_MAIN because the window needs this application class. The
// application is built before the test object and so outlives it and the windows it makes, as Qt
// requires of widgets.
int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TReadingPanelTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uReadingPanelTest.moc"
