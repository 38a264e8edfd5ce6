// The main window, composed of panels that each own their widgets and
// state: the reading panel (or the calibration guide while a calibration
// is chosen, or the sweep panel) over the chart (or the sweep's chart) and
// its options; beside them the control column: the devices and their
// format, the reading options, the compensation, the circuit drawing with
// its fields, hold and record with the history, and the run buttons; the
// log below. The window keeps the composition, what joins the panels (the
// run's records shown on each, the circuit's fields applied to the
// estimator, the bench and the set-up) and the settings.
//
// The window is the view of the run control it owns (its state, log lines,
// calibration results, readings and sweeps, as records) and the log sink of
// every component (AddMessage). The output and input chains join it at the
// deferred start-up that DelayTimer triggers, half a second after creation;
// the first close request saves the settings and frees them, the second
// closes the window.
//
// Main thread only: every handler runs from the message loop.
#pragma once

#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uBenchFlawsDialog.h"
#include "uCalibrationGuide.h"
#include "uChainCalibration.h"
#include "uChart.h"
#include "uChartOptions.h"
#include "uCircuitView.h"
#include "uComparePanel.h"
#include "uCompensationPanel.h"
#include "uDevicePanel.h"
#include "uHistoryPart.h"
#include "uImpedanceEstimator.h"
#include "uLevelPanel.h"
#include "uLogPanel.h"
#include "uMeasurementConditions.h"
#include "uMeasuringSession.h"
#include "uReadingChoicesPanel.h"
#include "uReadingOptions.h"
#include "uReadingPanel.h"
#include "uRecorderPanel.h"
#include "uRunButtons.h"
#include "uRunControl.h"
#include "uRunControlView.h"
#include "uSettings.h"
#include "uSweepChart.h"
#include "uSweepPanel.h"

class QCloseEvent;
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

    // The log sink (see TLogPanel::AddMessage). Bound as the message
    // callback of the chains and their parts.
    void AddMessage(const std::string& Text, bool Ok);

    // The default error report for errors raised in the window's handlers: a
    // red line in the log, and the same line on stderr.
    void ReportError(const QString& Text);

    // The run control's records. The state: the run buttons, the device
    // lists (disabled while capturing), the chart's axes, the circuit drawn
    // (the virtual bench wired to match) and the calibration guide's stage.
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

    // Chooses the run the Start button starts and draws its wiring; no
    // item chosen changes nothing.
    void ChooseRunMode();
    // The Start button's click: Stop while a run goes on, else Start of the
    // chosen mode. A measurement started without a calibration made for the
    // chosen format says so in red; a new measurement clears the reading and
    // shows the reading panel.
    void StartOrStop();

    // The deferred start-up: the mixer dump, both chains, the device and
    // source lists, the run control's wiring, the settings; Start is enabled
    // at its end. Runs once.
    void OnDelayTimer();
    // The two-stage close. Before the start-up has ended nothing happens; the
    // first request after it saves the settings, frees the chains and shows
    // the log over the whole window; the next one closes. A start-up that
    // failed, or settings that cannot be written, close at once.
    void FormCloseQuery(void* Sender, bool& CanClose);

    // Applies the chosen format; a format other than the calibration's marks
    // it as not matching with "Recalibrate to use 96000 Hz, 8 bits.".
    void ApplyChosenFormat();
    // The resistor field, when the user is done with it (Enter or leaving
    // it): a resistance above 0 ("10", "4.7", "1k", "2.2 kohm") is the one
    // in use (and the bench's); any other text is a red line naming the
    // field and the value kept, once per text, and the field is marked.
    void ApplyResistorField();
    void ApplySwap();
    // Puts the component text of the bench field on the virtual bench; a
    // text the bench cannot read is a red line, the field is marked and the
    // bench keeps its component.
    void ApplyBenchField();
    // Switches the virtual bench's fixture as its box says.
    void ApplyBenchFixture();
    // Puts the flaws the dialog accepted on the virtual bench.
    void ApplyBenchFlaws();

    // The About box: version, licence, where the files are kept (also F1).
    void ShowAbout();

    // Brings the log to the front over the whole window (the first close
    // request ends with it).
    void CoverWithLog();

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
    // The run control the window's panels drive and show.
    TRunControl& RunControl() { return *FRunControl; }

    // The panels, as the window composes them.
    QStackedWidget* ReadingStack;  // the reading panel, the calibration guide or the sweep panel
    TReadingPanel* ReadingPanel;
    TReadingChoicesPanel* ReadingChoices;  // test frequency, display pair, averaging
    TCalibrationGuide* CalibrationGuide;
    TSweepPanel* SweepPanel;
    QStackedWidget* ChartStack;  // the ten-tone chart, or the sweep's chart in the Sweep mode
    TChart* Chart;
    TSweepChart* SweepChart;
    TChartOptions* ChartOptions;
    TDevicePanel* Devices;
    TReadingOptions* ReadingOptions;
    TCompensationPanel* Compensation;
    TComparePanel* ComparePanel;
    TLevelPanel* Level;  // the test level row under the reading
    TCircuitView* Circuit;
    TBenchFlawsDialog* dlgBenchFlaws;
    TRecorderPanel* Recorder;
    TRunButtons* RunButtons;
    TLogPanel* Log;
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

    void CreatePanels();
    // The right-hand column of controls, top to bottom as the user goes.
    QWidget* CreateControlColumn();
    void ConnectPanels();
    void SetTabOrder();
    void FormCreate();
    // The steps of OnDelayTimer; false when a chain could not be created.
    bool RunStartup();
    void LoadSettings();
    // The chosen format as the settings and the input device give it.
    void LoadFormat(const TSettingsFile& Settings);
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
    // Puts Text on the virtual bench (see ApplyBenchField).
    void ApplyBenchText(const std::string& Text);
    void FreeChains();
    std::function<void(const std::string& Text, bool Ok)> MessageSink();
    void ShowBenchField();
    // The output device's full-scale volts into the level panel: those kept
    // for it, else the virtual bench's own.
    void ShowOutputVolts();
    // The reading on screen no longer stands for the part: greyed, saying why.
    void MarkReadingStale(const QString& Why);
    // Compares the chosen format with the calibration's; true when they match.
    bool CheckCalibrationFormat();
    // Calibration: the drawing bridges the terminals, lblZ is hidden, the
    // resistor and its leads are dotted. Measurement: the measuring circuit.
    // The chart and the panel follow the chosen mode.
    void ShowWiring(TRunMode Mode);
    // The wiring State needs, drawn, and on the virtual bench.
    void ShowWiringOf(const TRunState& State);
    void ShowCalibrationEnd(bool Complete);
    // The file dialog's answer remembered as the last folder.
    QString AskForPath(const QString& Title, const QString& Name, const QString& Filter);

    platform::sim::TSimCard* const FBenchCard;
    std::unique_ptr<TImpedanceEstimator> FEstimator;
    std::unique_ptr<TRunControl> FRunControl;
    TMeasuringSession FSession;  // the chains; closed before the run control goes
    bool FChainsOk = false;      // both chains were made
    TStartup FStartup = TStartup::Pending;
    bool FClosing = false;
    QWidget* FMainArea = nullptr;                  // everything above the log
    std::optional<QString> FRejectedResistorText;  // the last resistor text refused
    std::string FRejectedBenchText;                // the last component text the bench could not read
    bool FFormatMatched = false;  // the chosen format was the calibration's, when last compared
    QString FLastFolder;
    std::vector<TSweepPoint> FSweepCurve;  // the last sweep's curve so far
    TRunState FRunState;                   // as the run control last reported it
    bool FPreciseReadings = false;         // the estimator sends whole readings
    bool FResultShown = false;             // lblZ holds a described result, not its caption "Zx"
    // The guide stays in front from a calibration's start until the user
    // chooses a mode or starts a measurement, so its results stay in view.
    bool FKeepGuide = false;
};
