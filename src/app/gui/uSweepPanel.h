// The sweep's panel, in place of the reading panel while the Sweep mode is
// chosen: the sweep's limits and density, how far it has come, the
// loudspeaker parameters of the curve when asked for, the button that
// saves the curve, and the list of curves side by side.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <optional>
#include <vector>

#include "uSweepCurveList.h"
#include "uSweepEstimator.h"
#include "uSweepStimulus.h"

class TSweepPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TSweepPanel(QWidget* Parent = nullptr);

    // The limits and density as the fields give them (the rate is left at
    // its default); nullopt, with the field marked and a sentence in Error,
    // when a limit is not a frequency ("10", "20k", "1.5 kHz").
    std::optional<TSweepSettings> Settings(QString& Error);
    void SetSettings(const TSweepSettings& Settings);

    // A sweep runs: its plan, the periods taken and the curve so far; with
    // the loudspeaker box checked the parameters of the curve (or why there
    // are none) are shown too.
    void ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve, std::size_t Periods);
    // The parameters shown as plain text, a figure a line ("" for none).
    const QString& ParametersText() const { return FParameters; }

    QLineEdit* edFrom;
    QLineEdit* edTo;
    QSpinBox* sbDensity;
    QCheckBox* cbSpeaker;
    QPushButton* btnSaveCurve;
    QLabel* lblStatus;
    QLabel* lblParameters;
    TSweepCurveList* CurveList;

  private:
    void ShowParameters();

    std::vector<TSweepPoint> FCurve;
    QString FParameters;
};
