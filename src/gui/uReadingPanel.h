// The reading panel: the whole reading of the precise estimator as a
// handheld meter shows it. A large main value with its unit and ± standard
// uncertainty, the secondary value (Rs, ESR or Rp), Q and D, |Z|∠θ at the
// spot frequency and the model, with a stability mark from the spread of the
// last readings; a reading that no longer stands for the part (measuring
// stopped, the part or the resistor changed) is greyed and marked stale.
// Under the model, in red, the warnings of the signal's quality (distortion,
// hum, the clocks' offset, clipping, a dropout), when a reading raised any.
// The last lines are the state of the calibration and the compensation.
//
// The main value grows with the panel.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <optional>

#include "uComponentReading.h"
#include "uReadingRecord.h"

// The calibration the measurement uses.
struct TCalibrationState {
    std::uint32_t Sampling = 0;  // Hz
    std::uint16_t Bits = 0;
    QDateTime When;
    // The format chosen now is the calibration's.
    bool Matches = true;
};

class TReadingPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TReadingPanel(QWidget* Parent = nullptr);

    // A new reading: fresh, not stale; the stability mark takes its main value.
    void ShowReading(const TComponentReading& Reading);
    // The warnings of the reading's signal quality, one sentence a line;
    // none (or no quality) hides the line.
    void ShowQuality(const std::optional<TReadingQuality>& Quality);
    // No reading at all (a new measurement starts): the values show dashes.
    void Clear();
    // Greys the reading and says why ("measuring stopped"); nothing happens
    // without a reading or when it is stale already.
    void MarkStale(const QString& Why);
    bool IsStale() const { return FStale; }
    // Held: the window no longer passes readings on; the mark says "HOLD".
    void SetHeld(bool Held);
    bool IsHeld() const { return FHeld; }
    bool HasReading() const { return FReading.has_value(); }
    // Stable: the last readings agree within their spread (see the .cpp).
    bool IsSettled() const;

    // Empty: "Not calibrated" in red, the whole sentence of what the
    // readings then include as its tool tip.
    void SetCalibration(const std::optional<TCalibrationState>& State);
    // "Not calibrated", "Calibration of 44100 Hz, 16 bits (5 min)", ...
    QString CalibrationText() const;
    // The compensation steps the readings use ("open+short", "none").
    void SetCompensation(const QString& Steps);

    // The texts shown, for the export of the reading and the PNG.
    QString MainText() const;         // "Ls= 1.00010 mH ± 0.00020 mH"
    QStringList DetailLines() const;  // secondary, Q/D, spot, model

    QLabel* lblMain;
    QLabel* lblUncertainty;
    QLabel* lblSecondary;
    QLabel* lblQD;
    QLabel* lblSpot;
    QLabel* lblModel;
    QLabel* lblStability;
    QLabel* lblWarnings;
    QLabel* lblCalibration;
    QLabel* lblCompensation;

  protected:
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void ShowTexts();
    void ShowStability();
    void ShowCalibration();
    void FitMainFont();

    std::optional<TComponentReading> FReading;
    bool FStale = false;
    bool FHeld = false;
    QString FStaleReason;
    // Main values of the last readings of the current model, newest last.
    std::deque<long double> FRecent;
    std::optional<TCalibrationState> FCalibration;
    QTimer FAgeTimer;  // keeps the calibration's age current
};
