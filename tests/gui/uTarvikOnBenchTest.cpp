// The whole window on the virtual bench, in virtual time: the deferred
// start-up and its messages, the settings file as the window reads and writes
// it, the two close requests (also one asked for while an operation waits on
// the message loop), the bench's field and wiring, and a calibration
// and a measurement driven by clicks on the Start button. Runs under a locale
// whose decimal separator is a comma.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../core/uVentedBoxModel.h"
#include "uApplication.h"
#include "uCurveFiles.h"
#include "uDecimalSeparator.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uMessagePump.h"
#include "uProgramFiles.h"
#include "uSimCard.h"
#include "uSimMixer.h"
#include "uSystem.h"
#include "uTarvik.h"

namespace {

using namespace std::chrono_literals;
using platform::sim::TClockMode;
using platform::sim::TFixture;

char DecimalPoint() { return *std::localeconv()->decimal_point; }

std::string SettingsPath() { return ProgramFilePath(platform::ExecutablePath(), ".ini"); }
std::string DumpPath() { return ProgramFilePath(platform::ExecutablePath(), ".txt"); }
std::string CalibrationsPath() { return CalibrationFilePath(platform::ExecutablePath()); }

std::string ReadFile(const std::string& Path) {
    std::ostringstream Text;
    Text << std::ifstream(Path).rdbuf();
    return Text.str();
}

QStringList LogTexts(const QTextEdit* Log) {
    QStringList Lines;
    if (Log->document()->isEmpty()) return Lines;
    for (QTextBlock Block = Log->document()->begin(); Block.isValid(); Block = Block.next())
        Lines << Block.text();
    return Lines;
}

QColor LineColour(const QTextEdit* Log, const QString& Text) {
    for (QTextBlock Block = Log->document()->begin(); Block.isValid(); Block = Block.next())
        if (Block.text() == Text) return Block.begin().fragment().charFormat().foreground().color();
    return {};
}

// The position of the first line that begins with Prefix; -1 when none does.
int LineIndex(const QStringList& Lines, const QString& Prefix) {
    const auto Found = std::find_if(Lines.begin(), Lines.end(),
                                    [&](const QString& Line) { return Line.startsWith(Prefix); });
    return Found == Lines.end() ? -1 : static_cast<int>(Found - Lines.begin());
}

}  // namespace

class TTarvikOnBenchTest;
// An operation of the window that waits on the platform's message loop with
// a chain's code underneath; it asks for the close just before it waits.
using TWaitingOperation = void (*)(TTarvikOnBenchTest& Test);
Q_DECLARE_METATYPE(TWaitingOperation)

class TTarvikOnBenchTest : public QObject {
    Q_OBJECT
  private:
    // A second card, registered before the window's bench, when a test needs
    // two devices in each list.
    std::unique_ptr<platform::sim::TSimCard> OtherCard;
    std::unique_ptr<platform::sim::TSimMixer> OtherMixer;
    std::unique_ptr<platform::sim::TSimCard> Card;
    std::unique_ptr<platform::sim::TSimMixer> Mixer;
    std::unique_ptr<TfmLCR> Window;

    TfmLCR& fm() { return *Window; }
    platform::sim::TSimBench& Bench() { return Card->Bench(); }
    QStringList Log() { return LogTexts(fm().Log); }
    bool Logged(const QString& Text) { return Log().contains(Text); }

    void AddOtherCard() {
        OtherCard = std::make_unique<platform::sim::TSimCard>(TClockMode::Virtual);
        OtherMixer = std::make_unique<platform::sim::TSimMixer>(*OtherCard);
    }

    // Creates the bench and the window on it; the start-up is still to come.
    void CreateWindow() {
        Card = std::make_unique<platform::sim::TSimCard>(TClockMode::Virtual);
        Mixer = std::make_unique<platform::sim::TSimMixer>(*Card);
        Card->SetFreeRunning(true);
        Window = std::make_unique<TfmLCR>(Card.get());
        fm().show();
    }

    // Runs the message loop (the bench's clock with it) until the deferred
    // start-up has run, successfully or not.
    bool WaitForStartup() {
        return platform::RunUntil([this] { return !fm().DelayTimer->isActive(); }, 5s);
    }

    void StartWindow() {
        CreateWindow();
        QVERIFY(WaitForStartup());
        QVERIFY(fm().RunButtons->btnStart->isEnabled());
    }

    // Both close requests, the window and its bench freed, and the window
    // started again on a new bench.
    void RestartWindow() {
        QVERIFY(!fm().close());
        QVERIFY(fm().close());
        Window.reset();
        Mixer.reset();
        Card.reset();
        StartWindow();
    }

    bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound = 30s) {
        return platform::RunUntil(Done, Bound);
    }

    void ClickStart() { QTest::mouseClick(fm().RunButtons->btnStart, Qt::LeftButton); }

    // Stops the run and the recording at Path; the recording's rows after its head.
    QStringList StopAndReadRows(const QString& Path) {
        ClickStart();
        if (!RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; })) return {};
        fm().Recorder->btnRecord->click();
        QFile File(Path);
        if (!File.open(QIODevice::ReadOnly)) return {};
        const QStringList Lines = QString::fromUtf8(File.readAll()).split('\n', Qt::SkipEmptyParts);
        return Lines.mid(Lines.indexOf(TReadingRecorder::Columns) + 1);
    }

    // Asks for the window's close from the next round of Qt's events, which
    // is the one inside the next wait.
    bool CloseAsked = false;
    void AskForCloseInTheNextWait() {
        CloseAsked = false;
        QMetaObject::invokeMethod(
            &fm(),
            [this] {
                CloseAsked = true;
                fm().close();
            },
            Qt::QueuedConnection);
    }

  private slots:
    void initTestCase() {
        QVERIFY2(DecimalPoint() == ',', "the test needs the de_DE.UTF-8 locale (LOCPATH, LC_ALL)");
    }
    void init() {
        std::filesystem::remove_all(SettingsPath());
        std::filesystem::remove(DumpPath());
        std::filesystem::remove(CalibrationsPath());
    }
    void cleanup() {
        Window.reset();
        Mixer.reset();
        Card.reset();
        OtherMixer.reset();
        OtherCard.reset();
        RestoreDecimalSeparator();
    }

    void theStartupRunsInOrderHalfASecondAfterCreation() {
        CreateWindow();
        QVERIFY(!fm().RunButtons->btnStart->isEnabled());
        QVERIFY(fm().DelayTimer->isActive());
        QVERIFY(fm().DelayTimer->isSingleShot());
        // A close request before the start-up has ended does nothing at all.
        QVERIFY(!fm().close());
        QVERIFY(fm().isVisible());
        QVERIFY(Log().isEmpty());
        QCOMPARE(DecimalPoint(), '.');

        QVERIFY(WaitForStartup());
        QVERIFY(fm().RunButtons->btnStart->isEnabled());
        const QStringList Lines = Log();
        QCOMPARE(Lines.first(), QString("SaveMixerToFile"));
        QCOMPARE(Lines.last(), QString("- Creation is done. -"));
        const int OutputCreated = Lines.indexOf("SignalOut: Created.");
        const int InputCreated = Lines.indexOf("SignalIn: Created.");
        QVERIFY2(OutputCreated > 0 && InputCreated > OutputCreated, qPrintable(Lines.join('\n')));
        QVERIFY(LineIndex(Lines, "WaveOut") > 0 && LineIndex(Lines, "WaveOut") < OutputCreated);
        QVERIFY(LineIndex(Lines, "WaveIn") > OutputCreated && LineIndex(Lines, "WaveIn") < InputCreated);
        QVERIFY(LineIndex(Lines, "Sound card not found.") < 0);
        QVERIFY(ReadFile(DumpPath()).find("Virtual bench (simulated)") != std::string::npos);

        // The lists show the devices, lines and format the chains chose.
        QCOMPARE(fm().Devices->cbOut->count(), 1);
        QCOMPARE(fm().Devices->cbOut->currentText(), QString("Virtual bench (simulated)"));
        QCOMPARE(fm().Devices->cbIn->currentIndex(), 0);
        QVERIFY(fm().Devices->cbOutSrc->count() > 0 && fm().Devices->cbOutSrc->currentIndex() >= 0);
        QVERIFY(fm().Devices->cbInSrc->count() > 0 && fm().Devices->cbInSrc->currentIndex() >= 0);
        QCOMPARE(fm().Devices->cbBits->currentText(), QString("16"));
        QCOMPARE(fm().Devices->cbSampling->currentText(), QString("48000"));
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QVERIFY(!fm().Circuit->cbSwap->isChecked());
    }

    void theFirstCloseRequestSavesAndFreesTheSecondCloses() {
        StartWindow();
        fm().Circuit->edR->setText("4.7");
        emit fm().Circuit->edR->editingFinished();
        QVERIFY(!fm().close());
        QVERIFY(fm().isVisible());
        QCOMPARE(ReadFile(SettingsPath()),
                 std::string("[Tarvik]\nOutput=0\nSourceOut=") +
                     std::to_string(fm().Devices->cbOutSrc->currentIndex()) +
                     "\nInput=0\nSourceIn=" + std::to_string(fm().Devices->cbInSrc->currentIndex()) +
                     "\nIdBits=1\nIdSampling=3\nReference resistor=4.7\nSwap L<->R=0\nRun mode=0\n\n"
                     "[Estimator]\nPrecise=1\nSpeed=slow\n\n[VirtualBench]\nComponent=1mH\nFixture=0\n"
                     "Hum=\nClock ppm=\nDistortion dBc=\n\n"
                     "[Sweep]\nFrom=10\nTo=20000\nDensity=24\nLoudspeaker=0\nParameters=0\n\n" +
                     "[Window]\nWidth=" + std::to_string(fm().normalGeometry().width()) +
                     "\nHeight=" + std::to_string(fm().normalGeometry().height()) +
                     "\nMaximized=0\n\n[Compensation]\nLoad value=10\n\n"
                     "[Reading]\nTest frequency=1000\nDisplay=auto\nAverage=1\n\n"
                     "[Compare]\nNominal=\nTolerance=1\nBins=\nSound=0\n");

        const QStringList Lines = Log();
        // The log over the whole window says what the second request does.
        QCOMPARE(Lines.mid(Lines.size() - 2),
                 QStringList({"- Destruction is done. -", "Settings saved. Close again to exit."}));
        const int Input = Lines.indexOf("WaveIn destroyed."), Output = Lines.indexOf("WaveOut destroyed.");
        QVERIFY(Input > Lines.indexOf("- Creation is done. -") && Output > Input);
        QTRY_VERIFY(fm().Log->height() > fm().height() * 9 / 10);
        QCOMPARE(DecimalPoint(), ',');

        // Nothing reaches the freed chains any more.
        QVERIFY(!fm().RunButtons->btnStart->isEnabled() && !fm().Devices->cbOut->isEnabled() &&
                !fm().Devices->cbBits->isEnabled());
        fm().RunButtons->btnStart->click();
        fm().Devices->ChooseOutput();
        fm().ApplyChosenFormat();
        QCOMPARE(Log().last(), QString("Settings saved. Close again to exit."));

        QVERIFY(fm().close());
        QVERIFY(!fm().isVisible());
        QCOMPARE(Log().last(), QString("Settings saved. Close again to exit."));
    }

    void storedSettingsWithTheirEdgeCases() {
        AddOtherCard();
        {
            std::ofstream(SettingsPath())
                << "[Other]\nA=1\n\n[tarvik]\nOutput=0x1\nReference resistor=abc\nSwap L<->R=2\n"
                   "IdSampling=9\nRun mode=1\nExtra=keep\n\n[VirtualBench]\nComponent=2ohm+1mH\nFixture=1\n";
        }
        StartWindow();
        QCOMPARE(fm().Devices->cbOut->count(), 2);
        QCOMPARE(fm().Devices->cbOut->currentIndex(), 1);  // 0x1: the window's bench
        QCOMPARE(fm().Devices->cbIn->currentIndex(), 0);
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QCOMPARE(fm().Circuit->edR->text(), QString("10"));
        QVERIFY(fm().Circuit->cbSwap->isChecked());
        QVERIFY(fm().Estimator().Swap);
        QVERIFY(Bench().GetInputsSwapped());
        QVERIFY(fm().Circuit->cbBenchFixture->isChecked());
        QVERIFY(Bench().GetBenchFixture());
        QCOMPARE(fm().Devices->cbSampling->currentText(),
                 QString("48000"));  // outside the list: the device's rate
        QCOMPARE(fm().RunButtons->rgRunMode->ItemIndex(), 0);
        QVERIFY(fm().Circuit->Element("ShCC")->Visible);
        QCOMPARE(Bench().GetComponentText(), std::string("2ohm+1mH"));
        // The bench plays but another card records: no field for the bench.
        QVERIFY(fm().Circuit->edBench->isHidden());
        QVERIFY(fm().Circuit->cbBenchFixture->isHidden());

        QVERIFY(!fm().close());
        const std::string Text = ReadFile(SettingsPath());
        // A stored value the window could not use stays as it was.
        for (const char* Kept :
             {"[Other]\nA=1\n", "Extra=keep\n", "Output=1\n", "Run mode=0\n", "Reference resistor=abc\n",
              "IdSampling=9\n", "Swap L<->R=1\n", "Component=2ohm+1mH\n", "Fixture=1\n"})
            QVERIFY2(Text.find(Kept) != std::string::npos, Kept);
    }

    // The window's size and the load value come back at the next start; a
    // stored size beyond the screen is fitted to it.
    void theWindowSizeAndTheLoadValueAreKept() {
        StartWindow();
        // Within the test's screen (800×800) and above the window's minimum.
        const QSize Chosen = fm().minimumSizeHint().expandedTo(QSize(800, 700));
        QVERIFY(Chosen != fm().size());
        fm().resize(Chosen);
        fm().Compensation->edLoad->setText("1000");
        RestartWindow();
        QCOMPARE(fm().size(), Chosen);
        QCOMPARE(fm().Compensation->edLoad->text(), QString("1000"));
        QVERIFY(ReadFile(SettingsPath()).find("[Compensation]\nLoad value=1000\n") != std::string::npos);

        // A text that is no resistance is not kept: the last one stays.
        fm().Compensation->edLoad->setText("ten");
        RestartWindow();
        QCOMPARE(fm().Compensation->edLoad->text(), QString("1000"));

        { std::ofstream(SettingsPath(), std::ios::trunc) << "[Window]\nWidth=90000\nHeight=90000\n"; }
        Window.reset();
        Mixer.reset();
        Card.reset();
        StartWindow();
        const QSize Screen = fm().screen()->availableGeometry().size().expandedTo(fm().minimumSizeHint());
        QVERIFY2(fm().width() <= Screen.width() && fm().height() <= Screen.height(),
                 qPrintable(QString("%1x%2").arg(fm().width()).arg(fm().height())));
    }

    // The window closed at the first request without a word before.
    void settingsThatCannotBeWrittenAreARedLineAndTheWindowStays() {
        StartWindow();
        std::filesystem::create_directory(SettingsPath());
        QVERIFY(!fm().close());
        QVERIFY(fm().isVisible());
        const QString Line = "The settings were not saved (the file is as it was): Can not read " +
                             QString::fromStdString(SettingsPath()) + ": it is a folder, not a regular file";
        QVERIFY2(Logged(Line), qPrintable(Log().join('\n')));
        QCOMPARE(LineColour(fm().Log, Line), QColor(Qt::red));
        QCOMPARE(Log().last(), QString("Close again to exit."));
        QVERIFY(std::filesystem::is_directory(SettingsPath()));
        QVERIFY(fm().close());
        QCOMPARE(DecimalPoint(), ',');
        std::filesystem::remove(SettingsPath());
    }

    // A settings file made read-only is the user's choice: it stays as it is.
    void aReadOnlySettingsFileIsLeftAsItIs() {
        std::ofstream(SettingsPath()) << "[Tarvik]\nSwap L<->R=1\n";
        std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
        StartWindow();
        QVERIFY(!fm().close());
        const QString Line =
            "The settings were not saved (the file is as it was): The settings file is read-only; nothing "
            "saved.";
        QVERIFY2(Logged(Line), qPrintable(Log().join('\n')));
        QCOMPARE(ReadFile(SettingsPath()), std::string("[Tarvik]\nSwap L<->R=1\n"));
        QVERIFY(fm().close());
        std::filesystem::remove(SettingsPath());
    }

    // A named pipe in the calibration file's place would block a read until
    // something wrote to it: the start-up ends, says so and leaves the pipe.
    void aPipeForTheCalibrationFileDoesNotHoldTheStartUp() {
        std::filesystem::create_directories(std::filesystem::path(CalibrationsPath()).parent_path());
        QCOMPARE(mkfifo(CalibrationsPath().c_str(), 0644), 0);
        StartWindow();
        const QString Line = "The calibration file " + QString::fromStdString(CalibrationsPath()) +
                             " cannot be read (it is a named pipe, not a regular file); it is left as it is.";
        QVERIFY2(Logged(Line), qPrintable(Log().join('\n')));
        QVERIFY(!fm().close());
        QVERIFY(fm().close());
        QVERIFY(std::filesystem::is_fifo(CalibrationsPath()));
        std::filesystem::remove(CalibrationsPath());
    }

    void storedValuesTheMeterCannotUseAreMarked() {
        {
            std::ofstream(SettingsPath())
                << "[Tarvik]\nReference resistor=-10\n[VirtualBench]\nComponent=" << std::string(40000, '(')
                << "\n";
        }
        StartWindow();
        QCOMPARE(fm().Estimator().RefResistor, 10.0L);
        QCOMPARE(fm().Circuit->edR->text(), QString("10"));
        const QString Resistor =
            "Settings: Reference resistor=-10 is not a resistance above 0 ohm; 10 ohm is used.";
        QVERIFY2(Logged(Resistor), qPrintable(Log().join('\n')));
        QCOMPARE(LineColour(fm().Log, Resistor), QColor(Qt::red));
        QVERIFY(fm().Circuit->edR->palette().color(QPalette::Base) != fm().palette().color(QPalette::Base));
        // The whole text is judged, not the part the field could take.
        QVERIFY2(Logged("Virtual bench: \"" + QString(80, '(') +
                        "...\": Can not read the component: its text has 40000 characters, more than 1000."),
                 qPrintable(Log().join('\n')));
        QCOMPARE(Bench().GetComponentText(), std::string("1mH"));
    }

    void aDeviceThatCannotBeUsedLeavesTheListOnTheOneKept() {
        AddOtherCard();
        OtherCard->Output().Formats = 0;  // plays no format at all
        StartWindow();
        QCOMPARE(fm().Devices->cbOut->count(), 2);
        QCOMPARE(fm().Devices->cbOut->currentIndex(), 1);  // the first usable device
        const QString Line = fm().Devices->cbOutSrc->currentText();
        fm().Devices->cbOut->setCurrentIndex(0);
        emit fm().Devices->cbOut->activated(0);
        QCOMPARE(fm().Devices->cbOut->currentIndex(), 1);
        QCOMPARE(fm().Devices->cbOutSrc->currentText(), Line);
    }

    void aStartupThatFailedClosesAtOnce() {
        Card = std::make_unique<platform::sim::TSimCard>(TClockMode::Virtual);
        Mixer = std::make_unique<platform::sim::TSimMixer>(*Card);
        Card->SetFreeRunning(true);
        Card->OutputFaults()[platform::sim::TWaveCall::Open].FailFrom(platform::MMSYSERR_ALLOCATED);
        Window = std::make_unique<TfmLCR>(Card.get());
        fm().show();
        QVERIFY(WaitForStartup());
        QVERIFY(!fm().RunButtons->btnStart->isEnabled());
        QVERIFY(!Logged("- Creation is done. -"));
        QVERIFY(fm().Devices->cbIn->count() == 0);

        QVERIFY(fm().close());
        QVERIFY(!std::filesystem::exists(SettingsPath()));
        QCOMPARE(DecimalPoint(), ',');
    }

    void theBenchFollowsTheFieldTheResistorAndTheRunMode() {
        StartWindow();
        QVERIFY(!fm().Circuit->edBench->isHidden());
        QCOMPARE(fm().Circuit->edBench->text(), QString("1mH"));
        QCOMPARE(Bench().GetFixture(), TFixture::Calibration);

        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
        QCOMPARE(Bench().GetFixture(), TFixture::Measurement);
        QVERIFY(!fm().Circuit->Element("ShCC")->Visible);
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(0), Qt::LeftButton);
        QCOMPARE(Bench().GetFixture(), TFixture::Calibration);
        QVERIFY(fm().Circuit->Element("ShCC")->Visible);

        fm().Circuit->edR->setText("22");
        QCOMPARE(Bench().GetRefResistor(), 10.0L);  // not while typing
        emit fm().Circuit->edR->editingFinished();
        QCOMPARE(Bench().GetRefResistor(), 22.0L);

        QVERIFY(!fm().Circuit->cbBenchFixture->isHidden());
        QVERIFY(!fm().Circuit->cbBenchFixture->isChecked() && !Bench().GetBenchFixture());
        QTest::mouseClick(fm().Circuit->cbBenchFixture, Qt::LeftButton);
        QVERIFY(Bench().GetBenchFixture());
        QTest::mouseClick(fm().Circuit->cbBenchFixture, Qt::LeftButton);
        QVERIFY(!Bench().GetBenchFixture());
        QVERIFY(!Bench().GetInputsSwapped());
        QTest::mouseClick(fm().Circuit->cbSwap, Qt::LeftButton);
        QVERIFY(Bench().GetInputsSwapped());
        QTest::mouseClick(fm().Circuit->cbSwap, Qt::LeftButton);
        QVERIFY(!Bench().GetInputsSwapped());

        const QColor Normal = fm().Circuit->edBench->palette().color(QPalette::Base);
        fm().Circuit->edBench->setText("1mX");
        emit fm().Circuit->edBench->editingFinished();
        emit fm().Circuit->edBench->editingFinished();  // Enter, then leaving the field: one line
        const QStringList Lines = Log();
        QCOMPARE(Lines.filter("Virtual bench: ").size(), 1);
        QVERIFY2(Lines.last().startsWith("Virtual bench: ") && Lines.last().contains("1mX"),
                 qPrintable(Lines.last()));
        QCOMPARE(LineColour(fm().Log, Lines.last()), QColor(Qt::red));
        QCOMPARE(Bench().GetComponentText(), std::string("1mH"));
        QVERIFY(fm().Circuit->edBench->palette().color(QPalette::Base) != Normal);

        fm().Circuit->edBench->setText(" 10uF ");
        emit fm().Circuit->edBench->editingFinished();
        QCOMPARE(Bench().GetComponentText(), std::string("10uF"));
        QCOMPARE(fm().Circuit->edBench->palette().color(QPalette::Base), Normal);
        QCOMPARE(Log().filter("Virtual bench: ").size(), 1);
    }

    void theBenchsSignalFlawsAreSetInTheirDialogAndKept() {
        StartWindow();
        const platform::sim::TImperfections Before = Bench().GetImperfections();
        QVERIFY(!fm().Circuit->btnBenchFlaws->isHidden());
        TBenchFlawsDialog& Dialog = *fm().dlgBenchFlaws;
        QTest::mouseClick(fm().Circuit->btnBenchFlaws, Qt::LeftButton);
        QVERIFY(Dialog.isVisible());
        QVERIFY(!Dialog.cbHum->isChecked() && !Dialog.spHumLevel->isEnabled());
        Dialog.cbHum->setChecked(true);
        Dialog.spHumLevel->setValue(-40);
        Dialog.spHumHz->setValue(60);
        Dialog.cbDistortion->setChecked(true);  // from -70 dBc
        Dialog.accept();
        platform::sim::TImperfections Flaws = Bench().GetImperfections();
        QCOMPARE(static_cast<double>(Flaws.HumLevel), 0.01);
        QCOMPARE(static_cast<double>(Flaws.HumHz), 60.0);
        QCOMPARE(static_cast<double>(Flaws.ClockPpm), 0.0);
        QCOMPARE(static_cast<double>(Flaws.Harmonic3[1]), std::pow(10.0, -3.5));
        QCOMPARE(Flaws.Gain[1], Before.Gain[1]);  // the bench's other imperfections stay
        QCOMPARE(Flaws.NoiseRms, Before.NoiseRms);

        // A cancelled dialog changes nothing and shows the flaws in use again.
        Dialog.open();
        Dialog.cbClock->setChecked(true);
        Dialog.cbHum->setChecked(false);
        Dialog.reject();
        QCOMPARE(static_cast<double>(Bench().GetImperfections().ClockPpm), 0.0);
        QVERIFY(!Dialog.cbClock->isChecked() && Dialog.cbHum->isChecked());

        // Kept like the bench's other settings, and on the bench at the next start.
        RestartWindow();
        const std::string Text = ReadFile(SettingsPath());
        for (const char* Kept : {"Hum=-40@60\n", "Clock ppm=\n", "Distortion dBc=-70\n"})
            QVERIFY2(Text.find(Kept) != std::string::npos, Kept);
        QVERIFY(fm().dlgBenchFlaws->cbHum->isChecked());
        QCOMPARE(static_cast<double>(Bench().GetImperfections().HumLevel), 0.01);
        QCOMPARE(static_cast<double>(Bench().GetImperfections().Harmonic2[0]), std::pow(10.0, -3.5));

        // Off again, and a figure outside its option's limits is not taken
        // (its text kept in the file).
        QVERIFY(!fm().close());
        QVERIFY(fm().close());
        Window.reset();
        std::ofstream(SettingsPath()) << "[VirtualBench]\nHum=\nClock ppm=5000\nDistortion dBc=-90\n";
        Mixer.reset();
        Card.reset();
        StartWindow();
        const platform::sim::TImperfections Read = Bench().GetImperfections();
        QCOMPARE(static_cast<double>(Read.HumLevel), 0.0);
        QCOMPARE(static_cast<double>(Read.ClockPpm), 0.0);
        QCOMPARE(static_cast<double>(Read.Harmonic2[0]), std::pow(10.0, -4.5));
        QVERIFY(!fm().close());
        QVERIFY(ReadFile(SettingsPath()).find("Clock ppm=5000\n") != std::string::npos);
    }

    void aCalibrationThenAMeasurementByClicks() {
        StartWindow();
        // Without its input stages (skew, coupling corners), which move the
        // described reading off the "1 mH" this flow looks for.
        Bench().SetImperfections(platform::sim::TImperfections::RealisticWithoutInputStages());
        // The described reading: two calibration stages, the "Lx= " result.
        QVERIFY(fm().ReadingOptions->cbPrecise->isChecked());
        fm().ReadingOptions->cbPrecise->click();
        QVERIFY(fm().Estimator().Mode == TEstimatorMode::Described);

        QCOMPARE(fm().ReadingPanel->lblCalibration->text(), QString("Not calibrated"));
        ClickStart();
        QVERIFY(Logged("Offset calibration..."));
        QCOMPARE(fm().ReadingStack->currentWidget(), fm().CalibrationGuide);
        QCOMPARE(fm().CalibrationGuide->lblStep->text(), QString("Step 1 of 2: Offset calibration..."));
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Stop"; }));
        QVERIFY(!fm().RunButtons->rgRunMode->isEnabled() && !fm().Devices->cbOut->isEnabled());
        QCOMPARE(fm().RunButtons->RunIndicator->BrushColor(), QColor(Qt::red));
        QVERIFY(!fm().Chart->IsBottomAxisLogarithmic());
        QCOMPARE(fm().Chart->xAxis->label(), QString("ms"));
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        const QStringList Calibration = Log();
        // The guide stays in front with what each stage found, also in the log.
        QCOMPARE(fm().ReadingStack->currentWidget(), fm().CalibrationGuide);
        QCOMPARE(fm().CalibrationGuide->lblStep->text(), QString("Calibration complete."));
        QVERIFY(fm().CalibrationGuide->lblConnect->text().startsWith("Next: remove the bridge"));
        const QStringList Results = fm().CalibrationGuide->Results();
        QCOMPARE(Results.size(), 2);
        QVERIFY2(Results[0].startsWith("Offsets: channel 1 ") && Results[0].contains(", channel 2 "),
                 qPrintable(Results[0]));
        // The bench's right input reads 0.97 of the left: the calibration
        // corrects it by 1/0.97.
        QVERIFY2(Results[1].startsWith("Gain of the right input: 1.031 at input step"),
                 qPrintable(Results[1]));
        QCOMPARE(LineIndex(Calibration, "Amplitude calibration: channel 1 ") >
                     Calibration.indexOf("Amplitude calibration..."),
                 true);
        QVERIFY(fm().Calibration().has_value());
        QVERIFY2(fm().ReadingPanel->lblCalibration->text().startsWith("Calibration of 48000 Hz, 16 bits ("),
                 qPrintable(fm().ReadingPanel->lblCalibration->text()));
        QVERIFY(Calibration.indexOf("Amplitude calibration...") >
                Calibration.indexOf("Offset calibration..."));
        QVERIFY(LineIndex(Calibration, "Saturation") < 0);
        QVERIFY(!fm().Chart->Series1->data()->isEmpty());  // the last calibration block
        QCOMPARE(fm().RunButtons->rgRunMode->ItemIndex(), 1);
        QCOMPARE(Bench().GetFixture(), TFixture::Measurement);
        QVERIFY(!fm().Circuit->Element("ShCC")->Visible);
        QCOMPARE(fm().RunButtons->btnStart->text(), QString("Start"));
        QVERIFY(fm().RunButtons->rgRunMode->isEnabled());

        ClickStart();
        QVERIFY(Logged("Start measurement..."));
        QVERIFY(
            !Logged("Not calibrated: the reading is not corrected. Calibrate first (Calibration, Start)."));
        QCOMPARE(fm().ReadingStack->currentWidget(), fm().ReadingPanel);
        QVERIFY(fm().Chart->IsBottomAxisLogarithmic());
        QCOMPARE(fm().Chart->xAxis->label(), QString("Hz"));
        // A first reading, and then two seconds more of bench time, so that
        // the one shown comes from blocks captured at settled levels.
        QVERIFY(RunUntil([this] { return fm().Circuit->lblZ->text().startsWith("Lx"); }));
        const double FirstReading = platform::TimeOfDay();
        QVERIFY(RunUntil([&] { return (platform::TimeOfDay() - FirstReading) * 86400 >= 2; }));
        QVERIFY(fm().Chart->Series3->dataCount() > 0);
        QCOMPARE(fm().Circuit->lblZ->text(), QString("Lx= 1 mH"));
        QVERIFY(!fm().Circuit->lblZ->isHidden());
        QCOMPARE(fm().Chart->Series1->name(), QString("Re(Z), \u03a9"));
        QCOMPARE(fm().Chart->Series3->name(), QString("X of the fit, \u03a9"));
        QCOMPARE(fm().RunButtons->btnStart->text(), QString("Stop"));

        QCOMPARE(fm().Circuit->lblZ->styleSheet(), QString());
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));
        QVERIFY(Logged("Stop measurement."));
        // The reading stays, greyed: it no longer stands for what is connected.
        QCOMPARE(fm().Circuit->lblZ->text(), QString("Lx= 1 mH"));
        QCOMPARE(fm().Circuit->lblZ->styleSheet(), QString("color: gray;"));
        QVERIFY(fm().RunButtons->rgRunMode->isEnabled() && fm().Devices->cbIn->isEnabled());
        QCOMPARE(fm().RunButtons->RunIndicator->BrushColor(), fm().palette().color(QPalette::Button));
        QCOMPARE(fm().RunButtons->rgRunMode->ItemIndex(), 1);
    }

    // The precise reading, the window's default: the tone stage ends the
    // calibration, and the result is the headline of the fitted model.
    void aPreciseCalibrationAndMeasurementByClicks() {
        StartWindow();
        Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        QVERIFY(fm().Estimator().Mode == TEstimatorMode::Precise);
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        const QStringList Calibration = Log();
        QVERIFY(Calibration.indexOf("Tone calibration...") > Calibration.indexOf("Amplitude calibration..."));
        QVERIFY(LineIndex(Calibration, "Tone calibration: gain ") > 0);
        QVERIFY(fm().Estimator().ToneRatios.has_value());

        ClickStart();
        QVERIFY(RunUntil([this] { return fm().Circuit->lblZ->text().startsWith("Ls= "); }));
        const double FirstReading = platform::TimeOfDay();
        QVERIFY(RunUntil([&] { return (platform::TimeOfDay() - FirstReading) * 86400 >= 2; }));
        QVERIFY(fm().Circuit->lblZ->text() == "Ls= 1.0000 mH" ||
                fm().Circuit->lblZ->text() == "Ls= 999.99 \u00B5H");
        QCOMPARE(fm().Chart->Series3->name(), QString("X of the fit, \u03A9"));
        QCOMPARE(fm().CalibrationGuide->lblStep->text(), QString("Calibration complete."));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));
    }

    // The test level group: the bench's own full-scale volts, a row of levels
    // on a saturating core started by its button, the level on the reading
    // panel, and volts entered for the output kept for the next start.
    void theTestLevelRowOnASaturatingCoreAndTheOutputVoltsKept() {
        StartWindow();
        TLevelPanel& Panel = *fm().Level;
        QCOMPARE(Panel.edOutputVolts->text(), QString("2"));
        fm().Circuit->edBench->setText("core(l=1mH,isat=10mA)");
        fm().ApplyBenchField();
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        Panel.edLevels->setText("0.02, 0.05, 0.1");
        QTest::mouseClick(Panel.btnLevels, Qt::LeftButton);
        QVERIFY(Panel.MeasuringLevels());
        QVERIFY(RunUntil([&] { return !Panel.MeasuringLevels(); }));
        QVERIFY2(Panel.lblLevels->text().startsWith("L falls "), qPrintable(Panel.lblLevels->text()));
        QVERIFY2(Panel.lblLevels->text().endsWith(" % from 0.02 V to 0.10 V"),
                 qPrintable(Panel.lblLevels->text()));
        QVERIFY2(fm().ReadingPanel->lblLevel->text().startsWith("Level "),
                 qPrintable(fm().ReadingPanel->lblLevel->text()));
        QVERIFY(fm().ReadingPanel->lblLevel->text().endsWith(" mA"));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));

        // A field that reads as no volts is marked and sets nothing.
        Panel.edOutputVolts->setText("loud");
        QMetaObject::invokeMethod(Panel.edOutputVolts, "editingFinished");
        QCOMPARE(Panel.edOutputVolts->palette().color(QPalette::Base), QColor(255, 214, 214));
        Panel.edOutputVolts->setText("1.5");
        QMetaObject::invokeMethod(Panel.edOutputVolts, "editingFinished");
        RestartWindow();
        QCOMPARE(fm().Level->edOutputVolts->text(), QString("1.5"));
        QVERIFY(ReadFile(SettingsPath()).find("[Output volts]\nVirtual bench (simulated)=1.5\n") !=
                std::string::npos);
        // Emptied, the volts are not known; the next start has the bench's own.
        fm().Level->edOutputVolts->clear();
        QMetaObject::invokeMethod(fm().Level->edOutputVolts, "editingFinished");
        QVERIFY(!fm().RunControl().Level.OutputVolts);
        RestartWindow();
        QCOMPARE(fm().Level->edOutputVolts->text(), QString("2"));
    }

    // A nominal, a tolerance and sorting bins: the bench's 4.7 µF passes in
    // bin 1, green, the 5 µF that replaces it fails in no bin, red, with one
    // sound at each new verdict, and the recording has the verdict and bin of
    // every reading; an empty tolerance is the widest bin; a refused nominal
    // or list of bins is marked and said, and compares nothing; the fields
    // are kept for the next start.
    void aNominalGivesEveryReadingItsVerdict() {
        StartWindow();
        Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        fm().Circuit->edBench->setText("4.7uF");
        emit fm().Circuit->edBench->editingFinished();
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));

        TComparePanel& Compare = *fm().ComparePanel;
        Compare.edNominal->setText("4.7uF");
        emit Compare.edNominal->editingFinished();
        Compare.edTolerance->setText("1");
        emit Compare.edTolerance->editingFinished();
        Compare.edBins->setText("0.5,1");
        emit Compare.edBins->editingFinished();
        Compare.cbSound->setChecked(true);
        QList<TVerdict> Sounds;
        connect(&Compare, &TComparePanel::Sounded, this, [&Sounds](TVerdict Verdict) { Sounds << Verdict; });
        QTemporaryDir Folder;
        const QString Path = Folder.filePath("readings.csv");
        QVERIFY(fm().Recorder->StartRecording(Path));
        ClickStart();
        QVERIFY(RunUntil([&] { return fm().Recorder->History->Count() >= 2; }));
        QVERIFY(Compare.lblVerdict->isVisible());
        QVERIFY2(Compare.lblVerdict->text().startsWith("PASS  "), qPrintable(Compare.lblVerdict->text()));
        QVERIFY(std::fabs(Compare.lblVerdict->text().section(' ', 2, 2).toDouble()) < 0.02);
        QVERIFY2(Compare.lblVerdict->text().endsWith(" %  bin 1"), qPrintable(Compare.lblVerdict->text()));
        QVERIFY(Compare.lblVerdict->styleSheet().contains("#1e8c32"));

        fm().Circuit->edBench->setText("5uF");
        emit fm().Circuit->edBench->editingFinished();
        QVERIFY(RunUntil([&] { return Compare.lblVerdict->text().startsWith("FAIL  +6.38"); }));
        QVERIFY2(Compare.lblVerdict->text().endsWith(" %  no bin"), qPrintable(Compare.lblVerdict->text()));
        QVERIFY(Compare.lblVerdict->styleSheet().contains("#c8281e"));
        QCOMPARE(Sounds, (QList<TVerdict>{TVerdict::Pass, TVerdict::Fail}));
        const QStringList Rows = StopAndReadRows(Path);
        // The comparison's columns come last but the part's; a quoted text
        // before them may hold commas.
        const auto FromTheEnd = [](const QString& Row, int Back) {
            const QStringList Fields = Row.split(',');
            return Fields[Fields.size() - Back];
        };
        QVERIFY(QString(TReadingRecorder::Columns).endsWith(",nominal,deviation_pct,verdict,bin,part"));
        QVERIFY(Rows.size() >= 3);
        for (const QString& Row : Rows) {
            QCOMPARE(FromTheEnd(Row, 5).toDouble(), 4.7e-6);
            QVERIFY2(QStringList({"pass", "fail"}).contains(FromTheEnd(Row, 3)), qPrintable(Row));
        }
        QCOMPARE(FromTheEnd(Rows.first(), 3), QString("pass"));
        QCOMPARE(FromTheEnd(Rows.first(), 2), QString("1"));
        QCOMPARE(FromTheEnd(Rows.last(), 3), QString("fail"));
        QCOMPARE(FromTheEnd(Rows.last(), 2), QString());

        Compare.edTolerance->clear();
        Compare.edBins->setText("1, 2, 5");
        emit Compare.edBins->editingFinished();
        QVERIFY(Compare.Settings());
        QCOMPARE(static_cast<double>(Compare.Settings()->TolerancePct), 5.0);
        Compare.edBins->clear();
        emit Compare.edBins->editingFinished();
        QVERIFY(Logged("Tolerance: give the tolerance in percent (or sorting bins)."));
        QVERIFY(!Compare.Settings());
        Compare.edTolerance->setText("2");
        Compare.edBins->setText("2,1");
        emit Compare.edBins->editingFinished();
        QVERIFY(Logged(
            "Bins: \"2,1\" is not a list of ascending percentages above 0 and up to 100 (\"1,2,5\")."));
        QCOMPARE(Compare.edBins->palette().color(QPalette::Base), QColor(255, 214, 214));
        QVERIFY(!Compare.Settings());
        Compare.edBins->setText("1,2");
        emit Compare.edBins->editingFinished();
        QVERIFY(Compare.Settings());

        Compare.edNominal->setText("4.7u");
        emit Compare.edNominal->editingFinished();
        QVERIFY(Logged("Nominal: \"4.7u\" has no unit (ohm, H or F)."));
        QVERIFY(!Compare.Settings());
        QVERIFY(!Compare.lblVerdict->isVisible());

        Compare.edNominal->setText("10 mH");
        emit Compare.edNominal->editingFinished();
        RestartWindow();
        QCOMPARE(fm().ComparePanel->Fields(),
                 (TCompareFields{.Nominal = "10 mH", .Tolerance = "2", .Bins = "1,2", .Sound = true}));
        QVERIFY(fm().ComparePanel->Settings());
        QCOMPARE(static_cast<double>(fm().ComparePanel->Settings()->Nominal.Value), 0.01);
    }

    // The "Speed" choice beside the estimator: fast readings on the chart,
    // the display and the history, five a second of the bench's audio (two
    // periods of the precise table);
    // kept for the next start; off with the described reading.
    void theSpeedChoiceSetsTheReadingRateAndIsKept() {
        StartWindow();
        QCOMPARE(fm().ReadingOptions->cbSpeed->currentText(), QString("Slow"));
        fm().ReadingOptions->cbSpeed->setCurrentIndex(fm().ReadingOptions->cbSpeed->findText("Fast"));
        QVERIFY(fm().Estimator().Speed == TReadingSpeed::Fast);
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().Circuit->lblZ->text().startsWith("Ls= "); }));
        const int First = fm().Recorder->History->Count();
        const double FirstReading = platform::TimeOfDay();
        QVERIFY(RunUntil([&] { return (platform::TimeOfDay() - FirstReading) * 86400 >= 2; }));
        QVERIFY2(fm().Recorder->History->Count() - First >= 8,
                 qPrintable(QString::number(fm().Recorder->History->Count())));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));

        fm().ReadingOptions->cbPrecise->click();
        QVERIFY(!fm().ReadingOptions->cbSpeed->isEnabled());
        fm().ReadingOptions->cbPrecise->click();
        QVERIFY(fm().ReadingOptions->cbSpeed->isEnabled());
        RestartWindow();
        QCOMPARE(fm().ReadingOptions->cbSpeed->currentText(), QString("Fast"));
        QVERIFY(fm().Estimator().Speed == TReadingSpeed::Fast);
    }

    // The "Compensation" group: a step run by its button with the bench's
    // clips following it and the part put back, and the step cleared on its
    // own.
    void aCompensationStepByItsButtonAndClearedOnItsOwn() {
        StartWindow();
        TCompensationPanel& Panel = *fm().Compensation;
        QCOMPARE(Panel.lblShort->text(), QString("Short: not set."));
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        // The steps' buttons are disabled while the calibration runs.
        QVERIFY(RunUntil([&] { return Panel.btnShort->isEnabled(); }, 2s));

        Panel.btnShort->click();
        QCOMPARE(Panel.lblShort->text(), QString("Short: measuring..."));
        QVERIFY(Bench().GetClips() == platform::sim::TBenchClips::Short);
        QVERIFY(!Panel.btnOpen->isEnabled());
        QVERIFY(RunUntil([&] { return Panel.lblShort->text().endsWith("H."); }));
        QVERIFY(Panel.lblShort->text().startsWith("Short: "));
        QVERIFY(LineIndex(Log(), "Short: short the clips together.") >= 0);
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));
        QVERIFY(Bench().GetClips() == platform::sim::TBenchClips::Part);
        QCOMPARE(Panel.lblOpen->text(), QString("Open: not set."));

        Panel.edLoad->setText("ten");
        Panel.btnLoad->click();
        QVERIFY(LineIndex(Log(), "Load: the load resistor's value is needed") >= 0);
        QCOMPARE(Panel.lblLoad->text(), QString("Load: not set."));

        Panel.btnClearShort->click();
        QCOMPARE(Panel.lblShort->text(), QString("Short: not set."));
    }

    // Compensation belongs to the set-up it was made in: steps taken at
    // R = 1000 with the fixture neither follow the change back to R = 10
    // nor are filed under it, the panel says which steps the readings use,
    // and a restart finds each set-up's own.
    void compensationStaysWithItsSetUp() {
        StartWindow();
        Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        fm().Circuit->edBench->setText("15uH");
        fm().ApplyBenchField();
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        TCompensationPanel& Panel = *fm().Compensation;
        QVERIFY(RunUntil([&] { return Panel.btnShort->isEnabled(); }, 2s));
        const auto EntryOfTenOhms = [this] {
            // The entry of 10 ohm without the fixture, line by line.
            const std::string Kept = ReadFile(CalibrationsPath());
            const std::size_t Key = Kept.find("Reference resistor=10\nBench=realistic\n");
            if (Key == std::string::npos) return std::string();
            const std::size_t Begin = Kept.rfind("Output device=", Key);
            return Kept.substr(Begin, Kept.find("\n[", Key) - Begin);
        };
        const std::string TenOhms = EntryOfTenOhms();
        QVERIFY(!TenOhms.empty());

        const auto SetResistor = [this](const char* Text) {
            fm().Circuit->edR->setText(Text);
            fm().ApplyResistorField();
        };
        const auto ToggleFixture = [this] {
            QTest::mouseClick(fm().Circuit->cbBenchFixture, Qt::LeftButton, {},
                              QPoint(4, fm().Circuit->cbBenchFixture->height() / 2));
        };
        ToggleFixture();
        QVERIFY(Logged("No compensation for this set-up."));
        SetResistor("1000");
        fm().Circuit->edBench->setText("4.7nF");
        fm().ApplyBenchField();
        const auto Step = [&](QPushButton* Button) {
            Button->click();
            QVERIFY(RunUntil(
                [&] { return fm().RunButtons->btnStart->text() == "Start" && Panel.btnOpen->isEnabled(); }));
        };
        Step(Panel.btnOpen);
        Step(Panel.btnShort);
        QVERIFY(Logged(
            "Short: use a reference resistor near the short's impedance (10 ohm) for a precise short."));
        Panel.edLoad->setText("1000");
        Step(Panel.btnLoad);
        QCOMPARE(fm().ReadingPanel->lblCompensation->text(), QString("Compensation: open+short+load"));

        // Back to 10 ohm without the fixture: that set-up's own entry,
        // which has no steps, and the part reads true.
        SetResistor("10");
        QCOMPARE(fm().ReadingPanel->lblCompensation->text(), QString("Compensation: none"));
        ToggleFixture();
        QCOMPARE(fm().ReadingPanel->lblCompensation->text(), QString("Compensation: none"));
        fm().Circuit->edBench->setText("15uH");
        fm().ApplyBenchField();
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().Circuit->lblZ->text().startsWith("Ls= 15"); }));
        const QString Headline = fm().Circuit->lblZ->text();  // "Ls= 15.003 µH"
        const double Microhenries = Headline.mid(4, Headline.indexOf(' ', 4) - 4).toDouble();
        QVERIFY2(Headline.endsWith("\u00b5H") && std::fabs(Microhenries / 15 - 1) < 5e-4,
                 qPrintable(Headline));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));
        QCOMPARE(fm().ReadingPanel->lblCompensation->text(), QString("Compensation: none"));
        QCOMPARE(EntryOfTenOhms(), TenOhms);

        // The steps are where they were made: back at 1000 ohm with the
        // fixture they are in use again, also after a restart.
        SetResistor("1000");
        ToggleFixture();
        QVERIFY(Logged("Compensation for this set-up: open+short+load."));
        RestartWindow();
        QCOMPARE(fm().ReadingPanel->lblCompensation->text(), QString("Compensation: open+short+load"));
        SetResistor("10");
        ToggleFixture();
        QCOMPARE(fm().ReadingPanel->lblCompensation->text(), QString("Compensation: none"));
        QVERIFY(!fm().close());
        QVERIFY(fm().close());
        QCOMPARE(EntryOfTenOhms(), TenOhms);
    }

    // A calibration made in the window is kept: the next start applies it
    // and says so.
    void aCalibrationIsKeptForTheNextStart() {
        StartWindow();
        Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        QVERIFY(std::filesystem::exists(CalibrationsPath()));
        RestartWindow();
        QVERIFY2(LineIndex(Log(), "Calibration of ") >= 0, qPrintable(Log().join('\n')));
        QVERIFY(fm().Estimator().ToneRatios.has_value());
        QVERIFY(fm().ReadingPanel->lblCalibration->text().startsWith("Calibration of "));

        // The entry's set-up is the command line's for the same bench.
        const std::string Kept = ReadFile(CalibrationsPath());
        for (const char* Part : {"Virtual bench (simulated)", "48000", "realistic"})
            QVERIFY2(Kept.find(Part) != std::string::npos, Part);
    }

    // The Sweep mode by clicks after the precise calibration (four steps, the
    // sweep's last): its panel and chart, the curve refined period by
    // period, the loudspeaker parameters, the curve saved as .zma, CSV and
    // PNG; the fields and the sweep calibration are there at the next start.
    void aSweepByClicksAfterThePreciseCalibration() {
        StartWindow();
        Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        std::string Error;
        QVERIFY(Bench().SetComponent("speaker(re=6.2,le=0.5mH,fs=38,qms=3.1,qes=0.42)", Error));
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }, 60s));
        QVERIFY(Log().indexOf("Sweep calibration...") > Log().indexOf("Tone calibration..."));
        QCOMPARE(fm().CalibrationGuide->pbStages->value(), 4);
        QVERIFY(fm().CalibrationGuide->lblResults->text().contains("Sweep ratios: gain "));
        QCOMPARE(Log().filter("Sweep calibration: gain ").size(), 1);

        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(2), Qt::LeftButton);
        QCOMPARE(fm().ReadingStack->currentWidget(), static_cast<QWidget*>(fm().SweepPanel));
        QCOMPARE(fm().ChartStack->currentWidget(), static_cast<QWidget*>(fm().SweepChart));
        QVERIFY(!fm().ChartOptions->cbChartView->isEnabled());
        QVERIFY(!fm().SaveSweepCurve(QDir::temp().filePath("none.zma")));
        QVERIFY(Logged("No sweep curve to save: run a sweep first."));
        QTest::mouseClick(fm().SweepPanel->cbSpeaker, Qt::LeftButton);
        ClickStart();
        QVERIFY(LineIndex(Log(), "Start sweep: ") >= 0);
        QVERIFY(Log().filter("No sweep calibration").isEmpty());
        QVERIFY(RunUntil([this] { return fm().SweepPanel->lblStatus->text().endsWith("3 periods averaged"); },
                         60s));
        const QString Parameters = fm().SweepPanel->ParametersText();
        QVERIFY2(Parameters.startsWith("Re  = 6.2") && Parameters.contains("fs  = 38"),
                 qPrintable(Parameters));
        QVERIFY(fm().SweepChart->CursorText().startsWith("f = "));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));
        QVERIFY(Logged("Stop sweep."));
        // What is shown is of the last curve taken, and says so.
        QVERIFY(RunUntil([this] { return fm().SweepPanel->IsStopped(); }, 2s));
        QVERIFY(fm().SweepPanel->lblStatus->text().endsWith("; stopped"));
        QVERIFY(!fm().SweepPanel->lblParameters->isEnabled());

        QDir Folder(QDir::temp().filePath("tarvik-sweep-window"));
        Folder.removeRecursively();
        QVERIFY(QDir().mkpath(Folder.path()));
        QVERIFY(fm().SaveSweepCurve(Folder.filePath("driver.zma")));
        std::vector<TSweepPoint> Curve;
        const std::string Zma = ReadFile(Folder.filePath("driver.zma").toStdString());
        QVERIFY2(ReadZma(Zma, Curve, Error), Error.c_str());
        QVERIFY(Curve.size() > 240);
        // The file says what it holds, in comments its readers skip: the
        // conditions, the sweep and the parameters.
        QVERIFY2(Zma.starts_with("* Date: "), Zma.substr(0, 200).c_str());
        QVERIFY(Zma.find("\n* Sweep: ") != std::string::npos);
        QVERIFY(Zma.find("\n* Re  = 6.2") != std::string::npos);
        // The curve loaded back as a reference beside the sweep: both
        // overlaid, the readout a line each; over the reference the sweep
        // reads a ratio of 1; any curve exported.
        TSweepCurveList& Curves = *fm().SweepPanel->CurveList;
        QString Why;
        QVERIFY(!Curves.Load(Folder.filePath("missing.zma"), Why));
        QVERIFY2(Why.endsWith("missing.zma: cannot be read"), qPrintable(Why));
        QVERIFY2(Curves.Load(Folder.filePath("driver.zma"), Why), qPrintable(Why));
        QCOMPARE(Curves.Count(), 2);
        QCOMPARE(fm().SweepChart->graphCount(), 4);
        fm().SweepChart->ShowCursorAt(38);
        const QString Readout = fm().SweepChart->CursorText();
        QVERIFY2(Readout.contains("\nSweep 1: |Z| = ") && Readout.contains("\ndriver: |Z| = "),
                 qPrintable(Readout));
        Curves.SetReference(1);
        Curves.SetDifference(true);
        QCOMPARE(fm().SweepChart->graphCount(), 2);
        fm().SweepChart->ShowCursorAt(38);
        const QString Ratio = fm().SweepChart->CursorText();
        QVERIFY2(Ratio.contains("|Z|/|Zref| = 1 \n") && Ratio.endsWith("0.00\u00b0"), qPrintable(Ratio));
        Curves.SetDifference(false);
        Curves.SetShown(0, false);
        QCOMPARE(fm().SweepChart->graphCount(), 2);
        QVERIFY2(Curves.Export(1, Folder.filePath("again.csv"), Why), qPrintable(Why));
        QVERIFY(ReadFile(Folder.filePath("again.csv").toStdString()).starts_with("freq_hz,"));
        QVERIFY(fm().SaveSweepCurve(Folder.filePath("driver.csv")));
        const std::string Csv = ReadFile(Folder.filePath("driver.csv").toStdString());
        QVERIFY(Csv.starts_with("# Date: ") && Csv.find("\n# Re  = 6.2") != std::string::npos);
        QVERIFY(Csv.find("\nfreq_hz,re_ohm,") != std::string::npos);
        QVERIFY(fm().SaveSweepCurve(Folder.filePath("driver.png")));
        QVERIFY(QImage(Folder.filePath("driver.png")).width() >= 1200);
        QVERIFY(QImage(Folder.filePath("driver.png")).height() > 800);  // the lines above the chart
        // With the loaded curve selected the panel reads that one, and the
        // sweep's file carries no parameters but its own.
        Curves.lwCurves->setCurrentRow(1);
        QVERIFY(fm().SweepPanel->ParametersText().startsWith("Re  = 6.2"));
        QVERIFY(!fm().SweepPanel->ParametersOfSweep());
        QVERIFY(fm().SaveSweepCurve(Folder.filePath("other.zma")));
        QVERIFY(ReadFile(Folder.filePath("other.zma").toStdString()).find("\n* Re  = ") == std::string::npos);
        Curves.lwCurves->setCurrentRow(0);
        QVERIFY(!fm().SaveSweepCurve(Folder.filePath("missing/driver.zma")));
        QVERIFY(LineIndex(Log(), "Can not save the curve to ") >= 0);
        Folder.removeRecursively();

        fm().SweepPanel->edFrom->setText("20");
        fm().SweepPanel->sbDensity->setValue(12);
        RestartWindow();
        QCOMPARE(fm().SweepPanel->edFrom->text(), QString("20"));
        QCOMPARE(fm().SweepPanel->sbDensity->value(), 12);
        QVERIFY(fm().SweepPanel->cbSpeaker->isChecked());
        Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(2), Qt::LeftButton);
        ClickStart();
        QVERIFY(LineIndex(Log(), "Start sweep: ") >= 0);
        QVERIFY2(Log().filter("No sweep calibration").isEmpty(), qPrintable(Log().join('\n')));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));

        // A limit that is no frequency is refused at Start.
        fm().SweepPanel->edTo->setText("loud");
        ClickStart();
        QVERIFY(Logged("Sweep: the highest tone 'loud' is not a frequency (\"10\", \"20k\", \"1.5 kHz\")."));
        QCOMPARE(fm().RunButtons->btnStart->text(), QString("Start"));
    }

    // The vented-box reading in the Sweep panel, of analytic curves loaded
    // into the curve list (a driver in a 30 l box tuned to 35 Hz and the same
    // driver in free air): the two peaks and fb, with the free-air curve as
    // the list's reference and the box's volume Vas; a curve with one peak
    // says why; the choice is there at the next start.
    void aVentedBoxReadFromLoadedCurves() {
        StartWindow();
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(2), Qt::LeftButton);
        QDir Folder(QDir::temp().filePath("tarvik-vented-window"));
        Folder.removeRecursively();
        QVERIFY(QDir().mkpath(Folder.path()));
        const TBox Box;
        TBox Free = Box;
        Free.Boxed = false;
        std::ofstream(Folder.filePath("box.zma").toStdString()) << ZmaText(Box.Curve(0.0005, 1));
        std::ofstream(Folder.filePath("free.zma").toStdString()) << ZmaText(Free.Curve(0.0005, 2));
        TSweepPanel& Panel = *fm().SweepPanel;
        TSweepCurveList& Curves = *Panel.CurveList;
        QString Why;
        QVERIFY2(Curves.Load(Folder.filePath("box.zma"), Why), qPrintable(Why));
        QVERIFY2(Curves.Load(Folder.filePath("free.zma"), Why), qPrintable(Why));
        Folder.removeRecursively();

        // The figure after "Name = " on the reading's line that starts so.
        const auto Figure = [&Panel](const QString& Name) {
            for (const QString& Line : Panel.ParametersText().split('\n'))
                if (Line.startsWith(Name + " = "))
                    return Line.mid(Name.size() + 3).section(' ', 0, 0).toDouble();
            return 0.0;
        };
        QTest::mouseClick(Panel.cbSpeaker, Qt::LeftButton);
        Curves.lwCurves->setCurrentRow(0);
        QVERIFY2(Panel.ParametersText().startsWith("Re  = "), qPrintable(Panel.ParametersText()));
        QVERIFY(!Panel.VentedFields->isVisible());
        Panel.cbParameters->setFocus();
        QTest::keyClick(Panel.cbParameters, Qt::Key_Down);
        QCOMPARE(Panel.cbParameters->currentText(), QString("Vented box"));
        QVERIFY(Panel.VentedFields->isVisible());
        QVERIFY2(Panel.ParametersText().startsWith("Peaks: Fl = "), qPrintable(Panel.ParametersText()));
        const std::vector<double> Peaks = Box.Peaks();
        QCOMPARE(Peaks.size(), 2u);
        QVERIFY2(std::fabs(Figure("fb ") / Box.Fb - 1) < 0.01, qPrintable(Panel.ParametersText()));
        QVERIFY(!Panel.ParametersText().contains("Vas = "));

        // The free-air curve as the reference and the box's volume: Vas.
        QTest::mouseClick(Panel.cbFreeAirReference, Qt::LeftButton);
        QCOMPARE(Panel.ParametersText(),
                 QString("No vented-box reading: no reference is chosen in the curve list as the free-air "
                         "curve."));
        Curves.SetReference(1);
        QTest::keyClicks(Panel.edVolume, "30");
        QTest::keyClick(Panel.edVolume, Qt::Key_Return);
        QVERIFY2(Panel.ParametersText().contains("Model: Re + ") &&
                     Panel.ParametersText().contains(", from the free-air fit"),
                 qPrintable(Panel.ParametersText()));
        QVERIFY2(std::fabs(Figure("Vas") / (1000 * Box.Vas()) - 1) < 0.03,
                 qPrintable(Panel.ParametersText()));
        QVERIFY2(Panel.ParametersText().contains("Vb  = 30 l (given)"), qPrintable(Panel.ParametersText()));
        // Or the driver's Vas: the box's volume.
        Panel.cbVolumeKind->setCurrentIndex(1);
        Panel.edVolume->setText(QString::number(1000 * Box.Vas()));
        Panel.edVolume->setFocus();
        QTest::keyClick(Panel.edVolume, Qt::Key_Return);
        QVERIFY2(std::fabs(Figure("Vb ") / (1000 * Box.Vb) - 1) < 0.03, qPrintable(Panel.ParametersText()));
        Panel.edVolume->setText("lots");
        QTest::keyClick(Panel.edVolume, Qt::Key_Return);
        QCOMPARE(Panel.ParametersText(),
                 QString("No vented-box reading: 'lots' is not a volume in litres above 0."));
        Panel.edVolume->clear();
        QTest::keyClick(Panel.edVolume, Qt::Key_Return);

        // The free-air curve read as a box: one peak.
        Curves.lwCurves->setCurrentRow(1);
        QCOMPARE(Panel.ParametersText(),
                 QString("No vented-box reading: not a vented box's curve: the curve has 1 resonance "
                         "peak(s); 2 expected."));

        RestartWindow();
        QCOMPARE(fm().SweepPanel->cbParameters->currentText(), QString("Vented box"));
        QVERIFY(fm().SweepPanel->cbSpeaker->isChecked());
    }

    void F5StartsAndStops() {
        StartWindow();
        QTest::keyClick(&fm(), Qt::Key_F5);
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Stop"; }));
        QTest::keyClick(&fm(), Qt::Key_F5);
        QVERIFY(RunUntil([this] { return Logged("Calibration aborted."); }));
        QTest::keyClick(&fm(), Qt::Key_F5);
        QVERIFY(RunUntil([this] { return Log().filter("Offset calibration...").size() == 2; }));
    }

    void aFormatChangeOrNoCalibrationIsSaid() {
        StartWindow();
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
        ClickStart();
        QCOMPARE(
            Log()
                .filter("Not calibrated: the reading is not corrected. Calibrate first (Calibration, Start).")
                .size(),
            1);
        QCOMPARE(LineColour(fm().Log, Log().filter("Not calibrated").first()), QColor(Qt::red));
        // A format chosen while the devices are open is not the one in use.
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Stop"; }));
        fm().Devices->cbSampling->setCurrentIndex(
            fm().Devices->cbSampling->findText("44100"));  // the list's change
        QCOMPARE(Log().filter("Recalibrate to use 44100 Hz, 16 bits.").size(), 1);
        fm().Devices->cbSampling->setCurrentIndex(fm().Devices->cbSampling->findText("48000"));
        QCOMPARE(Log().filter("Recalibrate to use").size(), 1);
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));

        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(0), Qt::LeftButton);
        ClickStart();
        QVERIFY(RunUntil([this] { return Logged("Calibration done."); }));
        QVERIFY(fm().Calibration()->Matches);

        // Another rate: the calibration no longer matches, once said.
        fm().Devices->cbSampling->setCurrentIndex(fm().Devices->cbSampling->findText("96000"));
        emit fm().Devices->cbSampling->Changed();
        QCOMPARE(Log().filter("Recalibrate to use 96000 Hz, 16 bits.").size(), 1);
        QVERIFY(!fm().Calibration()->Matches);
        QVERIFY(fm().ReadingPanel->lblCalibration->text().endsWith(": not the chosen format"));
        fm().Devices->cbBits->setCurrentIndex(fm().Devices->cbBits->findText("8"));
        emit fm().Devices->cbBits->Changed();
        QVERIFY(Log().filter("Recalibrate to use 96000 Hz, 8 bits.").isEmpty());
        ClickStart();  // a measurement: said again
        QVERIFY(Logged("The calibration is of 48000 Hz, 16 bits: recalibrate to use the chosen format."));
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }));

        // Back to the calibration's format: it matches again.
        fm().Devices->cbBits->setCurrentIndex(fm().Devices->cbBits->findText("16"));
        emit fm().Devices->cbBits->Changed();
        fm().Devices->cbSampling->setCurrentIndex(fm().Devices->cbSampling->findText("48000"));
        emit fm().Devices->cbSampling->Changed();
        QVERIFY(fm().Calibration()->Matches);
        QCOMPARE(fm().ReadingPanel->lblCalibration->styleSheet(), QString());
    }

    // Every display choice shows its pair in the reading panel, at the test
    // frequency; auto shows the fitted model's value with its uncertainty.
    // The test frequency and the averaging reach the estimator, a frequency
    // that does not read marks its field, and all three are kept.
    void theReadingChoicesShowTheirPairAndAreKept() {
        StartWindow();
        TReadingChoicesPanel& Choices = *fm().ReadingChoices;
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().Recorder->History->Count() >= 1; }));
        TReadingPanel& Panel = *fm().ReadingPanel;
        QVERIFY2(Panel.lblMain->text().startsWith("Ls= "), qPrintable(Panel.lblMain->text()));
        QVERIFY(!Panel.lblUncertainty->text().isEmpty());
        const struct {
            TDisplayChoice Choice;
            const char* Primary;
            const char* Secondary;
        } Cases[] = {
            {TDisplayChoice::LsQ, "Ls= ", "Q"},
            {TDisplayChoice::LsRs, "Ls= ", "Rs= "},
            {TDisplayChoice::CsD, "Cs= ", "D"},
            {TDisplayChoice::CsEsr, "Cs= ", "ESR= "},
            {TDisplayChoice::CpD, "Cp= ", "D"},
            {TDisplayChoice::CpRp, "Cp= ", "Rp= "},
            {TDisplayChoice::ZTheta, "|Z|= ", "\u03b8= "},
            {TDisplayChoice::RX, "R= ", "X= "},
        };
        for (const auto& Case : Cases) {
            const auto Item = std::find(DisplayChoices().begin(), DisplayChoices().end(), Case.Choice);
            Choices.cbDisplay->setCurrentIndex(static_cast<int>(Item - DisplayChoices().begin()));
            const QString Main = Panel.lblMain->text(), Secondary = Panel.lblSecondary->text();
            QVERIFY2(Main.startsWith(QString::fromUtf8(Case.Primary)), qPrintable(Main));
            QVERIFY2(Secondary.startsWith(QString::fromUtf8(Case.Secondary)) && Secondary.contains(" at "),
                     qPrintable(Secondary));
            QVERIFY(Panel.lblUncertainty->text().isEmpty());
            QCOMPARE(Panel.MainText(), Main);
        }

        Choices.cbFrequency->setCurrentText("2,5 kHz");
        emit Choices.cbFrequency->lineEdit()->editingFinished();
        QCOMPARE(fm().Estimator().SpotFrequency, 2500.0L);
        Choices.cbFrequency->setCurrentText("loud");
        emit Choices.cbFrequency->lineEdit()->editingFinished();
        QCOMPARE(fm().Estimator().SpotFrequency, 2500.0L);
        QVERIFY(Choices.cbFrequency->lineEdit()->palette().color(QPalette::Base) !=
                QApplication::palette().color(QPalette::Base));
        Choices.cbFrequency->setCurrentIndex(1);  // 120 Hz
        QCOMPARE(fm().Estimator().SpotFrequency, 120.0L);
        Choices.seAverage->setValue(3);
        QCOMPARE(fm().Estimator().Average, 3u);
        ClickStart();  // stop
        RestartWindow();
        const TReadingChoices Kept = fm().ReadingChoices->Choices();
        QCOMPARE(Kept.Frequency, 120.0);
        QVERIFY(Kept.Display == TDisplayChoice::RX);
        QCOMPARE(Kept.Average, 3);
        QCOMPARE(fm().Estimator().SpotFrequency, 120.0L);
    }

    // Without a calibration the readings come marked red; another part on
    // the bench starts the history anew while the recording goes on, its
    // rows numbering the parts.
    void anUncalibratedRunIsMarkedAndTheHistoryHoldsOnePart() {
        StartWindow();
        QTemporaryDir Folder;
        const QString Path = Folder.filePath("readings.csv");
        QVERIFY(fm().Recorder->StartRecording(Path));
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().Recorder->History->Count() >= 3; }));
        QVERIFY(fm().ReadingPanel->HasReading());
        QCOMPARE(fm().ReadingPanel->lblCalibration->text(), QString("Not calibrated"));
        QCOMPARE(fm().ReadingPanel->lblCalibration->styleSheet(), QString("color: red;"));
        QCOMPARE(fm().ReadingPanel->lblCalibration->toolTip(),
                 QString("Not calibrated: the readings include the inputs' mismatch."));
        // About 1 mH, the inputs' mismatch left in (999.97 µH).
        const QString Statistics = fm().Recorder->History->Statistics();
        QVERIFY2(Statistics.startsWith("Ls: min ") &&
                     (Statistics.contains(" mean 1.0000 mH") || Statistics.contains(" mean 999.")),
                 qPrintable(Statistics));

        fm().Circuit->edBench->setText("15uH");
        emit fm().Circuit->edBench->editingFinished();
        // min and max of the 15 µH alone (below 100 µH, unlike the 1 mH's
        // 999.97 µH), however the window across the change read.
        const auto RangeOfTheNewPart = [this] {
            const QString Stats = fm().Recorder->History->Statistics();
            const QString Range = Stats.left(Stats.indexOf("mean"));
            const double Min = Range.section(' ', 2, 2).toDouble();
            return Range.count("\u00b5H") == 2 && Min < 100 && fm().Recorder->History->Count() >= 2;
        };
        QVERIFY2(RunUntil(RangeOfTheNewPart), qPrintable(fm().Recorder->History->Statistics()));
        const QStringList Rows = StopAndReadRows(Path);
        QVERIFY(Rows.size() >= 5);
        QCOMPARE(Rows.first().split(',').last(), QString("1"));
        QVERIFY2(Rows.last().split(',').last().toInt() >= 2, qPrintable(Rows.last()));
        for (const QString& Row : Rows) QVERIFY2(Row.contains(",Not calibrated,"), qPrintable(Row));
    }

    void aCloseAskedForInsideAWaitIsHandledAfterIt_data() {
        QTest::addColumn<TWaitingOperation>("Operation");
        QTest::newRow("format test of the chosen output device") << +[](TTarvikOnBenchTest& T) {
            T.AskForCloseInTheNextWait();
            emit T.fm().Devices->cbOut->activated(T.fm().Devices->cbOut->currentIndex());
        };
        QTest::newRow("capture test of another output line") << +[](TTarvikOnBenchTest& T) {
            QVERIFY(T.fm().Devices->cbOutSrc->count() > 1);
            T.fm().Devices->cbOutSrc->setCurrentIndex(T.fm().Devices->cbOutSrc->currentIndex() == 0 ? 1 : 0);
            T.AskForCloseInTheNextWait();
            emit T.fm().Devices->cbOutSrc->activated(T.fm().Devices->cbOutSrc->currentIndex());
        };
        QTest::newRow("a start that waits for the closing devices") << +[](TTarvikOnBenchTest& T) {
            QTest::mouseClick(T.fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
            T.ClickStart();
            QVERIFY(T.RunUntil([&T] { return T.fm().RunButtons->btnStart->text() == "Stop"; }));
            T.ClickStart();
            T.AskForCloseInTheNextWait();
            T.ClickStart();
            QCOMPARE(T.Log().filter("Start measurement...").size(), 2);
        };
    }

    void aCloseAskedForInsideAWaitIsHandledAfterIt() {
        QFETCH(TWaitingOperation, Operation);
        StartWindow();
        Operation(*this);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(CloseAsked, "the operation did not wait");
        // The chains outlived the wait; the request then takes its first stage.
        QVERIFY(!Logged("- Destruction is done. -"));
        QTRY_VERIFY(Logged("- Destruction is done. -"));
        QCOMPARE(Log().last(), QString("Settings saved. Close again to exit."));
        QVERIFY(fm().isVisible());
        QVERIFY(fm().close());
    }

    void closingDuringAMeasurementStopsIt() {
        StartWindow();
        QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
        ClickStart();
        QVERIFY(RunUntil([this] { return fm().RunButtons->btnStart->text() == "Stop"; }));
        QVERIFY(!fm().close());
        QVERIFY(Logged("- Destruction is done. -"));
        QVERIFY(Log().contains("WaveIn destroyed."));
        QVERIFY(fm().close());
    }
};

int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TMessagePump Pump;
    TTarvikOnBenchTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uTarvikOnBenchTest.moc"
