// A benchmark of the window on the realistic virtual bench in real time
// (48000 Hz, 1 mH, fast readings): how long a calibration takes from the
// click on Start, how long after the next click the first reading shows, and
// with a kept calibration the first reading after the click in a window
// started anew. Prints each figure, five runs and their median; it asserts
// the flow, never a time.
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "uApplication.h"
#include "uMessagePump.h"
#include "uProgramFiles.h"
#include "uSimCard.h"
#include "uSimMixer.h"
#include "uSystem.h"
#include "uTarvik.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int Runs = 5;

double Seconds(TClock::time_point From) {
    return std::chrono::duration<double>(TClock::now() - From).count();
}

// "NAME: a b c d e s; median m s".
void Print(const char* Name, std::vector<double> Times) {
    QString Line = QString(Name) + ":";
    for (const double Time : Times) Line += QString(" %1").arg(Time, 0, 'f', 3);
    std::sort(Times.begin(), Times.end());
    Line += QString(" s; median %1 s").arg(Times[Times.size() / 2], 0, 'f', 3);
    qInfo().noquote() << Line;
}

}  // namespace

class TTarvikTimingTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<platform::sim::TSimCard> Card;
    std::unique_ptr<platform::sim::TSimMixer> Mixer;
    std::unique_ptr<TfmLCR> Window;

    TfmLCR& fm() { return *Window; }

    bool Logged(const QString& Text) {
        for (QTextBlock Block = fm().Log->document()->begin(); Block.isValid(); Block = Block.next())
            if (Block.text() == Text) return true;
        return false;
    }

    // A window on a new real-time bench, started up, reading 1 mH fast.
    void StartWindow() {
        Window.reset();
        Mixer.reset();
        Card.reset();
        Card = std::make_unique<platform::sim::TSimCard>(platform::sim::TClockMode::RealTime);
        Mixer = std::make_unique<platform::sim::TSimMixer>(*Card);
        Window = std::make_unique<TfmLCR>(Card.get());
        fm().show();
        QVERIFY(platform::RunUntil([this] { return !fm().DelayTimer->isActive(); }, 5s));
        QVERIFY(fm().RunButtons->btnStart->isEnabled());
        Card->Bench().SetImperfections(platform::sim::TImperfections::Realistic());
        fm().Circuit->edBench->setText("1mH");
        emit fm().Circuit->edBench->editingFinished();
        fm().ReadingOptions->cbSpeed->setCurrentIndex(static_cast<int>(TReadingSpeed::Fast));
        QCOMPARE(fm().Devices->cbSampling->currentText(), QString("48000"));
    }

    // Clicks Start and waits for the first reading; its time from the click.
    double FirstReading() {
        const TClock::time_point Click = TClock::now();
        fm().RunButtons->btnStart->click();
        if (!platform::RunUntil([this] { return fm().Circuit->lblZ->text().startsWith("Ls= "); }, 10s))
            return -1;
        const double Time = Seconds(Click);
        fm().RunButtons->btnStart->click();
        platform::RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }, 5s);
        return Time;
    }

  private slots:
    void init() { std::filesystem::remove(CalibrationFilePath(platform::ExecutablePath())); }
    void cleanup() {
        Window.reset();
        Mixer.reset();
        Card.reset();
        std::filesystem::remove(CalibrationFilePath(platform::ExecutablePath()));
    }

    void calibrationAndFirstReadingTimes() {
        std::vector<double> Calibrations, FreshReadings, KeptReadings;
        for (int Run = 0; Run < Runs; ++Run) {
            StartWindow();
            const TClock::time_point Click = TClock::now();
            fm().RunButtons->btnStart->click();
            QVERIFY(platform::RunUntil([this] { return Logged("Calibration done."); }, 20s));
            Calibrations.push_back(Seconds(Click));
            QVERIFY(platform::RunUntil([this] { return fm().RunButtons->btnStart->text() == "Start"; }, 5s));
            FreshReadings.push_back(FirstReading());
            QVERIFY(FreshReadings.back() > 0);
        }
        for (int Run = 0; Run < Runs; ++Run) {
            StartWindow();
            QVERIFY(fm().Calibration().has_value());
            QTest::mouseClick(fm().RunButtons->rgRunMode->Button(1), Qt::LeftButton);
            KeptReadings.push_back(FirstReading());
            QVERIFY(KeptReadings.back() > 0);
        }
        Print("calibration, from the click", Calibrations);
        Print("first reading after the calibration, from the click", FreshReadings);
        Print("kept calibration: first reading from the click", KeptReadings);
    }
};

int main(int argc, char** argv) {
    TTarvikApplication Application(argc, argv);
    TMessagePump Pump;
    TTarvikTimingTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "uTarvikTimingTest.moc"
