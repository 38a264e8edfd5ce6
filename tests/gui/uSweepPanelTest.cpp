// The sweep panel's limit fields: read when the user is done with them (Enter
// or leaving the field), marked and said once per text when refused, each
// fault with its own sentence; the band is the one of the chosen rate.
#include <QSignalSpy>
#include <QTest>

#include "uSweepPanel.h"

// Drives a real TSweepPanel through its two limit fields and checks three results together: the
// field's colour, the LimitRefused signal and what Settings returns. The table-driven test types
// one text into a fresh panel, presses Enter, and for refused texts goes on to leave the field and
// correct it. The second test sets texts directly and changes the sampling rate under the panel.
// Both lean on the panel's initial limits, 10 and 20000 Hz, for the field they leave alone.
class TSweepPanelTest : public QObject {
    Q_OBJECT
  private:
    // Compares with the application's palette, so any other base colour counts as a mark, whatever
    // its shade.
    static bool Marked(const QLineEdit* Field) {
        return Field->palette().color(QPalette::Base) != QApplication::palette().color(QPalette::Base);
    }

  private slots:
    void limitsAreReadWhenTheUserIsDone_data() {
        QTest::addColumn<bool>("Lowest");  // the field typed into
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Line");  // empty: taken
        const QString From = "Sweep: the lowest tone ", To = "Sweep: the highest tone ";
        QTest::newRow("from 20") << true << "20"
                                 << "";
        QTest::newRow("from 1.5k") << true << "1.5k"
                                   << "";
        QTest::newRow("from 1 Hz") << true << "1 Hz"
                                   << "";
        // Too high a highest tone is accepted, while the same 30000 as the lowest tone is refused
        // below: clipping it to 21600 Hz would leave no sweep.
        QTest::newRow("to 30000, clipped to the band") << false << "30000"
                                                       << "";
        QTest::newRow("from 0") << true << "0" << From + "'0' is not a frequency above 0 Hz.";
        QTest::newRow("from -5") << true << "-5" << From + "'-5' is not a frequency above 0 Hz.";
        // 1e400 is beyond the largest double, about 1.8e308, so it is a well-formed number that
        // still needs its own sentence.
        QTest::newRow("from 1e400") << true << "1e400"
                                    << From + "'1e400' is too large a number for a frequency.";
        QTest::newRow("from 30000") << true << "30000"
                                    << From + "'30000' is above the band at 48000 Hz (up to 21600 Hz).";
        // The limit follows the rate: 48000 / 65536 = 0.732422 Hz.
        QTest::newRow("from 0.5")
            << true << "0.5"
            << From + "'0.5' is below the lowest frequency a sweep has at 48000 Hz (0.732422 Hz).";
        QTest::newRow("from abc") << true << "abc"
                                  << From + "'abc' is not a frequency (\"10\", \"20k\", \"1.5 kHz\").";
        QTest::newRow("from 4,7") << true << "4,7"
                                  << From + "'4,7' is not a frequency (\"10\", \"20k\", \"1.5 kHz\").";
        QTest::newRow("to 0") << false << "0" << To + "'0' is not a frequency above 0 Hz.";
        QTest::newRow("to 1e400") << false << "1e400"
                                  << To + "'1e400' is too large a number for a frequency.";
        QTest::newRow("to 5, below from")
            << false << "5"
            << "Sweep: the lowest tone (10 Hz) is not below the highest (5 Hz).";
        // Equal limits are refused too: 20000 is not below the initial 20000.
        QTest::newRow("from 20k, above to")
            << true << "20k"
            << "Sweep: the lowest tone (20000 Hz) is not below the highest (20000 Hz).";
    }
    void limitsAreReadWhenTheUserIsDone() {
        QFETCH(bool, Lowest);
        QFETCH(QString, Text);
        QFETCH(QString, Line);
        TSweepPanel Panel;
        Panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Panel));
        QSignalSpy Refused(&Panel, &TSweepPanel::LimitRefused);
        QLineEdit* Field = Lowest ? Panel.edFrom : Panel.edTo;
        QLineEdit* Other = Lowest ? Panel.edTo : Panel.edFrom;
        Field->setFocus();
        Field->clear();
        QTest::keyClicks(Field, Text);
        QCOMPARE(Refused.count(), 0);  // nothing while typing
        QTest::keyClick(Field, Qt::Key_Return);
        QCOMPARE(Marked(Field), !Line.isEmpty());
        QCOMPARE(Marked(Other), false);
        QCOMPARE(Refused.count(), Line.isEmpty() ? 0 : 1);
        QString Error;
        const auto Settings = Panel.Settings(Error);
        QCOMPARE(Settings.has_value(), Line.isEmpty());
        if (Line.isEmpty()) return;
        // Taking the line out empties the spy, so the zero count further down proves that neither
        // Settings nor the focus change emitted another.
        QCOMPARE(Refused.takeFirst().at(0).toString(), Line);
        QCOMPARE(Error, Line);  // Start says the same
        // Leaving the field after Enter ends the same editing: no second line.
        Other->setFocus();
        QCOMPARE(Refused.count(), 0);
        // A good text clears the mark.
        Field->setFocus();
        Field->clear();
        // Each value fits the other field's initial limit: 100 is below 20000, and 10000 is above
        // 10.
        QTest::keyClicks(Field, Lowest ? "100" : "10000");
        QTest::keyClick(Field, Qt::Key_Return);
        QVERIFY(!Marked(Field));
        QVERIFY(Panel.Settings(Error).has_value());
    }

    void theBandIsTheChosenRates() {
        TSweepPanel Panel;
        std::uint32_t Rate = 192000;
        // The lambda captures Rate by reference, so assigning Rate later changes the band without
        // another SetSampling.
        Panel.SetSampling([&Rate] { return Rate; });
        // setText emits no editingFinished, so Settings has to read the fields itself.
        Panel.edFrom->setText("30000");
        QString Error;
        // 30000 lies inside the band at 192000 Hz; it fails only against the initial highest tone,
        // 20000.
        QVERIFY2(Panel.Settings(Error).has_value() == false, "from above to");
        Panel.edTo->setText("80000");
        const auto Settings = Panel.Settings(Error);
        QVERIFY2(Settings.has_value(), qPrintable(Error));
        QCOMPARE(Settings->From, 30000.0);
        Rate = 44100;
        // The texts are unchanged; at 44100 Hz the band ends at 0.45 * 44100 = 19845 Hz, below
        // 30000.
        QVERIFY(!Panel.Settings(Error).has_value());
        QCOMPARE(Error,
                 QString("Sweep: the lowest tone '30000' is above the band at 44100 Hz (up to 19845 Hz)."));
        // 80000 is above this band as well, but a highest tone is clipped, so only the lowest is
        // marked.
        QVERIFY(Marked(Panel.edFrom) && !Marked(Panel.edTo));
    }
};

// The .moc include must follow, because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TSweepPanelTest)
#include "uSweepPanelTest.moc"
