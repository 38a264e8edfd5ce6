// The main window: the chart, the device panel with the run controls, the
// device and format lists and the circuit drawing, and the message log.
//
// The window is the view of the impedance estimator it owns and the log sink
// of every component (AddMessage). The output and input chains join it at the
// deferred start-up that DelayTimer triggers, half a second after creation.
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
#include "uDataTypes.h"
#include "uImpedanceEstimator.h"
#include "uRadioGroup.h"
#include "uRunControlView.h"
#include "uShape.h"

class TfmLCR : public QWidget, public TImpedanceView {
    Q_OBJECT
  public:
    explicit TfmLCR(QWidget* Parent = nullptr);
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
    // Series2, against time in ms. Returns 0 (the input chain's calibration
    // data callback ignores it).
    std::int32_t PlotCalibrData(const TDataMatrix& Block, std::uint32_t Sampling);

    // The estimator's output; each call asks for a gathered redraw.
    void ClearCurves() override;
    void AddImpedancePoint(double Freq, double Re, double Im) override;
    void SetFitResult(const std::string& Caption, const std::string& FitTitle) override;
    void AddFitPoint(double Freq, double X) override;

    // The controls as the run control drives them, with the signatures of
    // TRunControlView.
    void SetRunIndicator(bool Running);
    void SetStartCaption(const std::string& Caption);
    // rgRunMode, cbOut and cbIn.
    void SetRunSelectorsEnabled(bool Enabled);
    std::int32_t GetRunMode() const;
    // Chooses the item without running rgRunModeClick.
    void SetRunMode(std::int32_t ItemIndex);
    // Calibration: ShCC bridges the terminals, lblZ is hidden, the resistor
    // and its leads are dotted. Measurement: the measuring circuit.
    void ShowWiring(TRunMode Mode);
    void SetBottomAxis(bool Logarithmic, const std::string& Title);
    // Curve 0 is Series1, 1 Series2, 2 Series3; other numbers change nothing.
    void SetCurveTitle(std::int32_t Curve, const std::string& Title);
    std::optional<std::uint16_t> GetChosenBits() const;
    std::optional<std::uint32_t> GetChosenSampling() const;

    // Display handlers.
    void Chart1ClickAxis(QCPAxis* Axis);
    void cbGraphScaleClick();
    void cbFixAxisClick();
    // Draws the wiring of the chosen run mode; any other item index changes
    // nothing.
    void rgRunModeClick();
    void edRChange();
    void cbSwapClick();

    // Brings the log to the front over the whole window (the first close
    // request ends with it).
    void CoverWithLog();

    // For observers of the resistance and the channel roles in use.
    const TImpedanceEstimator& Estimator() const { return *FEstimator; }

    TChart* Chart1;
    QCheckBox* cbGraphScale;
    QCheckBox* cbFixAxis;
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
    QLineEdit* edR;
    QLabel* lblZ;
    QLabel* lblR;
    QLabel* lblLeft;
    QLabel* lblRight;
    QTextEdit* reMes;
    // Triggers the deferred start-up, once, 500 ms after creation.
    QTimer* DelayTimer;

  private:
    void CreateControls();
    QWidget* CreateDevicePanel();
    void FormCreate();
    void MarkResistorText(bool Valid);

    std::unique_ptr<TImpedanceEstimator> FEstimator;
    QWidget* FMainArea = nullptr;  // everything above the log
    bool FResistorTextValid = true;
};
