// The main window: the reading panel (or the calibration guide while a
// calibration is chosen) over the chart, the device panel with the device
// and format lists, the circuit drawing, the hold and record controls with
// the history of the readings and the run controls, and the message log.
//
// The window is the view of the run control it owns (its state, log lines,
// calibration results, readings and sweeps, as records) and the log sink of
// every component (AddMessage). The
// output and input chains join it at the deferred start-up that DelayTimer
// triggers, half a second after creation; the first close request saves the
// settings and frees them, the second closes the window.
//
// Main thread only: every handler runs from the message loop.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "uBenchFlawsDialog.h"
#include "uCalibrationGuide.h"
#include "uChainCalibration.h"
#include "uChart.h"
#include "uChoiceBox.h"
#include "uCircuitView.h"
#include "uCommon.h"
#include "uCompensationPanel.h"
#include "uDataTypes.h"
#include "uHistoryPart.h"
#include "uHistoryPlot.h"
#include "uImpedanceEstimator.h"
#include "uMeasurementConditions.h"
#include "uRadioGroup.h"
#include "uReadingPanel.h"
#include "uReadingRecorder.h"
#include "uRunControl.h"
#include "uRunControlView.h"
#include "uSettings.h"
#include "uShape.h"
#include "uSweepChart.h"
#include "uSweepPanel.h"

class QCloseEvent;
class TSignalIn;
class TSignalOut;
namespace platform::sim {
class TSimCard;
}

class TfmLCR : public QWidget, public TRunControlView {
    Q_OBJECT
  public:
    // BenchCard is the simulated sound card whose bench the window wires as
    // it draws the circuit, and whose component it offers in a field while
    // the bench is the device in use; nullptr for none. It must outlive the
    // window.
    explicit TfmLCR(platform::sim::TSimCard* BenchCard = nullptr, QWidget* Parent = nullptr);
    // Frees the chains if no close request did.
    ~TfmLCR() override;

    // The log sink: appends Text (untrimmed) as a new line of reMes, red when
    // Ok is false; a text of nothing but blanks and control characters is
    // dropped. Bound as the message callback of the chains and their parts.
    void AddMessage(const std::string& Text, bool Ok);

    // The default error report for errors raised in the window's handlers: a
    // red line in the log, and the same line on stderr.
    void ReportError(const QString& Text);

    // Plots the first 10 ms of an uncorrected calibration block captured at
    // Sampling Hz, never its last sample: channel 0 as Series1, channel 1 as
    // Series2, against time in ms. Returns 0.
    std::int32_t PlotCalibrData(const TDataMatrix& Block, std::uint32_t Sampling);

    // The run control's records. The state: the indicator, the button's
    // caption, the run-mode selector and the device lists (disabled while
    // capturing), the chart's axes, the circuit drawn (the virtual bench
    // wired to match) and the calibration guide's stage.
    void OnState(const TRunState& State) override;
    void OnLog(TLogKind Kind, TSeverity Severity, const std::string& Text) override;
    // The guide shows each stage's result and logs the offset and amplitude
    // stages' (the run control logs the others); a calibration that ends
    // complete becomes the calibration in use, for the format the chains use.
    void OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) override;
    // The reading: the chart (points, fit, the tones left out), lblZ (unless
    // held), and with a whole reading the reading panel (unless held) and the
    // history; every reading goes to the recording.
    void OnReading(const TReadingRecord& Reading) override;
    // The sweep's curve on its chart and its progress on its panel.
    void OnSweep(const TSweepProgress& Progress) override;
    // At the input chain's sampling rate.
    void OnCalibrationBlock(const TDataMatrix& Block) override;
    std::optional<std::uint16_t> GetChosenBits() const;
    std::optional<std::uint32_t> GetChosenSampling() const;

    // Display handlers.
    void Chart1ClickAxis(QCPAxis* Axis);
    void cbGraphScaleClick();
    void cbFixAxisClick();
    void cbChartViewChange();
    // Chooses the run the Start button starts and draws its wiring; any
    // other item index changes nothing.
    void rgRunModeClick();

    // The deferred start-up: the mixer dump, both chains, the device and
    // source lists, the run control's wiring, the settings; Start is enabled
    // at its end. Runs once.
    void OnDelayTimer();
    // The two-stage close. Before the start-up has ended nothing happens; the
    // first request after it saves the settings, frees the chains and shows
    // the log over the whole window; the next one closes. A start-up that
    // failed, or settings that cannot be written, close at once.
    void FormCloseQuery(void* Sender, bool& CanClose);

    // The selection handlers keep the lists in step with the chains: each
    // list shows what its chain really uses.
    void cbOutChange();
    void cbInChange();
    void cbOutSrcChange();
    void cbInSrcChange();
    // Applies the chosen format; a format other than the calibration's marks
    // it as not matching with "Recalibrate to use 96000 Hz, 8 bits.".
    void cbBitsSamplingChange();
    // The resistor field, when the user is done with it (Enter or leaving
    // it): a resistance above 0 ("10", "4.7", "1k", "2.2 kohm") is the one
    // in use (and the bench's); any other text is a red line naming the
    // field and the value kept, once per text, and the field is marked.
    void edRChange();
    void cbSwapClick();
    // The estimator's reading: precise when checked, described otherwise.
    void cbPreciseClick();
    void cbSpeedChange();
    // Puts the component text of edBench on the virtual bench; a text the
    // bench cannot read is a red line, the field is marked and the bench
    // keeps its component.
    void edBenchChange();
    // Switches the virtual bench's fixture as cbBenchFixture says.
    void cbBenchFixtureClick();
    // Puts the flaws the dialog accepted on the virtual bench.
    void BenchFlawsAccepted();

    // The About box: version, licence, where the files are kept (also F1).
    void btnAboutClick();

    // Brings the log to the front over the whole window (the first close
    // request ends with it).
    void CoverWithLog();

    // The button's click: Stop while a run goes on, else Start of the chosen
    // mode. A measurement started without a calibration made for the chosen
    // format says so in red; a new measurement clears the reading and shows
    // the reading panel.
    void btnStartClick();
    // Hold freezes the reading panel and lblZ; readings still reach the
    // history and the recording.
    void btnHoldClick();
    // Record asks for a CSV file (in the last folder) and appends every
    // reading to it; a second click ends the recording.
    void btnRecordClick();
    bool StartRecording(const QString& Path);
    void StopRecording();

    // The conditions of the reading on screen.
    TMeasurementConditions MeasurementConditions() const;
    // What a reading is read with, as the history tells parts apart.
    THistorySetUp HistorySetUp() const;
    // The stored geometry applied to the window.
    void ApplyWindowGeometry(const TWindowGeometry& Geometry);
    // The calibration in use (the run control's), as the reading panel shows it.
    std::optional<TCalibrationState> Calibration() const;
    // The saves of the chart's menu, Ctrl+S and Ctrl+Shift+S: a file dialog
    // in the last folder, then the file. No points: no file, and a line
    // saying so.
    void AskAndSaveImage();
    void AskAndSaveCsv();
    bool SaveChartImage(const QString& Path);
    bool SaveChartCsv(const QString& Path);
    QString LastFolder() const { return FLastFolder; }
    // The sweep panel's save: a file dialog, then the curve as .zma, CSV or
    // PNG by the name's suffix (any other suffix: .zma). No curve: no file,
    // and a line saying so.
    void AskAndSaveSweep();
    bool SaveSweepCurve(const QString& Path);

    // For observers of the resistance and the channel roles in use.
    const TImpedanceEstimator& Estimator() const { return *FEstimator; }

    QStackedWidget* ReadingStack;  // the reading panel, the calibration guide or the sweep panel
    TReadingPanel* ReadingPanel;
    TCalibrationGuide* CalibrationGuide;
    TSweepPanel* SweepPanel;
    QStackedWidget* ChartStack;  // Chart1, or the sweep's chart in the Sweep mode
    TChart* Chart1;
    TSweepChart* SweepChart;
    QCheckBox* cbGraphScale;
    QCheckBox* cbFixAxis;
    QPushButton* btnAbout;
    QComboBox* cbChartView;  // "Re(Z), Im(Z)" or "|Z|, phase"
    QPushButton* btnHold;
    QPushButton* btnRecord;
    THistoryPlot* History;
    QWidget* PnlDeviceConnection;
    TRadioGroup* rgRunMode;
    TShape* shLED;
    QPushButton* btnStart;
    QLabel* Label11;
    QLabel* Label9;
    QLabel* Label10;
    TChoiceBox* cbBits;
    TChoiceBox* cbSampling;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* cbOut;
    QComboBox* cbIn;
    QComboBox* cbOutSrc;
    QComboBox* cbInSrc;
    TCircuitView* Circuit;
    // Placed in the drawing, which owns them.
    QCheckBox* cbSwap;
    QCheckBox* cbPrecise;
    // Beside it: the precise reading's "Speed", fast, medium or slow.
    QLabel* lblSpeed;
    QComboBox* cbSpeed;
    TCompensationPanel* gbCompensation;
    QLineEdit* edR;
    QLabel* lblZ;
    QLabel* lblR;
    QLabel* lblLeft;
    QLabel* lblRight;
    QLabel* lblBench;
    QLineEdit* edBench;
    QCheckBox* cbBenchFixture;
    TBenchFlawsDialog* dlgBenchFlaws;
    QTextEdit* reMes;
    // Triggers the deferred start-up, once, 500 ms after creation.
    QTimer* DelayTimer;

  protected:
    // Runs FormCloseQuery. While a component waits on the platform's message
    // loop (TMessagePump::IsWaiting) a request after the start-up is put off
    // until the wait has returned; before it, the request does nothing anyway.
    void closeEvent(QCloseEvent* Event) override;

  private:
    // Pending until the deferred start-up has ended, at its last step (Ready)
    // or earlier (Failed).
    enum class TStartup { Pending, Ready, Failed };

    void CreateControls();
    QWidget* CreateDevicePanel();
    QWidget* CreateRecorderPanel(QWidget* Parent);
    void SetTabOrder();
    void FormCreate();
    // The steps of OnDelayTimer; false when a chain could not be created.
    bool RunStartup();
    void LoadSettings();
    // The kept calibration of the set-up in use (the calibration file the
    // command-line program shares): applied at start in the precise mode,
    // and the calibration in use, with the compensation, kept after each
    // calibration and at the first close request.
    TCalibrationKey SetUpKey() const;
    TCalibrationMessage CalibrationSink();
    void LoadKeptCalibration();
    void KeepCalibration();
    // The resistor or the bench's fixture changed: the compensation of the
    // new set-up takes over (SwitchSetUp).
    void SwitchToSetUp();
    // The panel's line of the compensation steps in use.
    void ShowCompensation();
    bool IsOnBench() const;
    // False, with the reason in Error, when the settings file could not be
    // written; the old file is then as it was.
    bool SaveSettings(std::string& Error);
    // The first close request: saves the settings (a failure is a red line),
    // frees the chains and covers the window with the log.
    void SaveAndRelease();
    // Puts Text on the virtual bench (see edBenchChange).
    void ApplyBenchText(const std::string& Text);
    void FreeChains();
    TMessageCallback MessageSink();
    void ShowBenchField();
    // The reading on screen no longer stands for the part: greyed, saying why.
    void MarkReadingStale(const QString& Why);
    // Compares the chosen format with the calibration's; true when they match.
    bool CheckCalibrationFormat();
    // Calibration: ShCC bridges the terminals, lblZ is hidden, the resistor
    // and its leads are dotted. Measurement: the measuring circuit. The
    // chart and the panel follow the chosen mode.
    void ShowWiring(TRunMode Mode);
    // The wiring State needs, drawn, and on the virtual bench.
    void ShowWiringOf(const TRunState& State);
    void SetRunSelectorsEnabled(bool Enabled);
    // The chart's bottom axis and curve names for the calibration's blocks
    // or the measurement's points.
    void ShowChartFor(TRunActivity Activity);
    // The recording's row for a reading (see OnReading).
    void RecordReading(const TReadingRecord& Reading);
    void ShowCalibrationEnd(bool Complete);
    // The file dialog's answer remembered as the last folder.
    QString AskForPath(const QString& Title, const QString& Name, const QString& Filter);

    platform::sim::TSimCard* const FBenchCard;
    std::unique_ptr<TImpedanceEstimator> FEstimator;
    std::unique_ptr<TRunControl> FRunControl;
    std::unique_ptr<TSignalOut> FSignalOut;
    std::unique_ptr<TSignalIn> FSignalIn;  // created after FSignalOut, freed before it
    bool FChainsOk = false;                // both chains were created with Ok true
    TStartup FStartup = TStartup::Pending;
    bool FClosing = false;
    QWidget* FMainArea = nullptr;                  // everything above the log
    std::optional<QString> FRejectedResistorText;  // the last resistor text refused
    std::string FRejectedBenchText;                // the last component text the bench could not read
    bool FFormatMatched = false;  // the chosen format was the calibration's, when last compared
    QString FLastFolder;
    std::vector<TSweepPoint> FSweepCurve;  // the last sweep's curve so far
    TReadingRecorder FRecorder;
    THistoryPart FHistoryPart;      // when the history starts anew
    TRunState FRunState;            // as the run control last reported it
    bool FPreciseReadings = false;  // the estimator sends whole readings
    bool FResultShown = false;      // lblZ holds a described result, not its caption "Zx"
    // The guide stays in front from a calibration's start until the user
    // chooses a mode or starts a measurement, so its results stay in view.
    bool FKeepGuide = false;
};
