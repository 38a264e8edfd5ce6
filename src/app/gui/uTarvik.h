// The main window: the chart, the device panel with the run controls, the
// device and format lists and the circuit drawing, and the message log.
//
// The window is the view of the impedance estimator it owns, the view of the
// run control it owns, and the log sink of every component (AddMessage). The
// output and input chains join it at the deferred start-up that DelayTimer
// triggers, half a second after creation; the first close request saves the
// settings and frees them, the second closes the window.
//
// Main thread only: every handler runs from the message loop.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uChart.h"
#include "uChoiceBox.h"
#include "uCircuitView.h"
#include "uCompensationPanel.h"
#include "uCommon.h"
#include "uDataTypes.h"
#include "uImpedanceEstimator.h"
#include "uRadioGroup.h"
#include "uRunControl.h"
#include "uRunControlView.h"
#include "uShape.h"

class QCloseEvent;
class TSignalIn;
class TSignalOut;
namespace platform::sim {
class TSimCard;
}

class TfmLCR : public QWidget, public TImpedanceView, public TRunControlView {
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
    void AddMessage(const std::string& Text, bool Ok) override;

    // The default error report for errors raised in the window's handlers: a
    // red line in the log, and the same line on stderr.
    void ReportError(const QString& Text);

    // Plots the first 10 ms of an uncorrected calibration block captured at
    // Sampling Hz, never its last sample: channel 0 as Series1, channel 1 as
    // Series2, against time in ms. Returns 0 (the input chain's calibration
    // data callback ignores it).
    std::int32_t PlotCalibrData(const TDataMatrix& Block, std::uint32_t Sampling);
    // At the input chain's sampling rate.
    std::int32_t PlotCalibrData(TDataMatrix& Block) override;

    // The estimator's output; each call asks for a gathered redraw.
    void ClearCurves() override;
    void AddImpedancePoint(double Freq, double Re, double Im) override;
    void SetFitResult(const std::string& Caption, const std::string& FitTitle) override;
    void AddFitPoint(double Freq, double X) override;

    // The controls as the run control drives them.
    void SetRunIndicator(bool Running) override;
    void SetStartCaption(const std::string& Caption) override;
    // rgRunMode, cbOut and cbIn.
    void SetRunSelectorsEnabled(bool Enabled) override;
    std::int32_t GetRunMode() const override;
    // Chooses the item without running rgRunModeClick.
    void SetRunMode(std::int32_t ItemIndex) override;
    // Calibration: ShCC bridges the terminals, lblZ is hidden, the resistor
    // and its leads are dotted. Measurement: the measuring circuit. The
    // virtual bench is rewired to match.
    void ShowWiring(TRunMode Mode) override;
    // On the virtual bench the clips follow the step.
    void ShowCompensationWiring(TCompensationStep Step, long double LoadOhms) override;
    void SetBottomAxis(bool Logarithmic, const std::string& Title) override;
    // Curve 0 is Series1, 1 Series2, 2 Series3; other numbers change nothing.
    void SetCurveTitle(std::int32_t Curve, const std::string& Title) override;
    std::optional<std::uint16_t> GetChosenBits() const override;
    std::optional<std::uint32_t> GetChosenSampling() const override;

    // Display handlers.
    void Chart1ClickAxis(QCPAxis* Axis);
    void cbGraphScaleClick();
    void cbFixAxisClick();
    // Binds the Start button to the run of the chosen mode and draws its
    // wiring; any other item index changes nothing.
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
    void cbBitsSamplingChange();
    void edRChange();
    void cbSwapClick();
    // The estimator's reading: precise when checked, described otherwise.
    void cbPreciseClick();
    // Puts the component text of edBench on the virtual bench; a text the
    // bench cannot read is a red line, the field is marked and the bench
    // keeps its component.
    void edBenchChange();
    // Switches the virtual bench's fixture as cbBenchFixture says.
    void cbBenchFixtureClick();

    // The About box: version, licence, where the files are kept (also F1).
    void btnAboutClick();

    // Brings the log to the front over the whole window (the first close
    // request ends with it).
    void CoverWithLog();

    // For observers of the resistance and the channel roles in use.
    const TImpedanceEstimator& Estimator() const { return *FEstimator; }

    TChart* Chart1;
    QCheckBox* cbGraphScale;
    QCheckBox* cbFixAxis;
    QPushButton* btnAbout;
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
    TCompensationPanel* gbCompensation;
    QLineEdit* edR;
    QLabel* lblZ;
    QLabel* lblR;
    QLabel* lblLeft;
    QLabel* lblRight;
    QLabel* lblBench;
    QLineEdit* edBench;
    QCheckBox* cbBenchFixture;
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
    void FormCreate();
    // The steps of OnDelayTimer; false when a chain could not be created.
    bool RunStartup();
    void LoadSettings();
    // False when the settings file refuses a write.
    bool SaveSettings();
    // The first close request: false when it failed and the window is to
    // close at once.
    bool SaveAndRelease();
    void FreeChains();
    TMessageCallback MessageSink();
    void ShowBenchField();
    // A field whose text was refused gets a reddish background.
    void MarkField(QLineEdit& Field, bool Valid);

    platform::sim::TSimCard* const FBenchCard;
    std::unique_ptr<TImpedanceEstimator> FEstimator;
    std::unique_ptr<TRunControl> FRunControl;
    std::unique_ptr<TSignalOut> FSignalOut;
    std::unique_ptr<TSignalIn> FSignalIn;  // created after FSignalOut, freed before it
    bool FChainsOk = false;                // both chains were created with Ok true
    TStartup FStartup = TStartup::Pending;
    bool FClosing = false;
    QWidget* FMainArea = nullptr;  // everything above the log
    bool FResistorTextValid = true;
    QString FRejectedBenchText;
    bool FClipsShown = false;  // a compensation step's clips are on the bench  // the last component text the bench could not read
};
