// The sweep's panel, in place of the reading panel while the Sweep mode is
// chosen: the sweep's limits and density, how far it has come, the
// loudspeaker parameters of the curve when asked for (a driver in free air
// or in a vented box), the button that saves the curve, and the list of
// curves side by side.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "uSweepCurveList.h"
#include "uSweepEstimator.h"
#include "uSweepStimulus.h"

class TSweepPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TSweepPanel(QWidget* Parent = nullptr);

    // The rate whose band the limits must fit, asked each time they are
    // read (48000 Hz until it is set).
    void SetSampling(std::function<std::uint32_t()> Sampling);

    // The limits and density as the fields give them, at the rate of
    // SetSampling; nullopt, with the field marked and a sentence in Error,
    // when a limit is not a frequency ("10", "20k", "1.5 kHz"), not above
    // 0 Hz, too large a number, the lowest tone outside the band or the
    // limits in the wrong order. The highest tone may lie above the band: the
    // sweep stops at its top.
    std::optional<TSweepSettings> Settings(QString& Error);
    void SetSettings(const TSweepSettings& Settings);

    // A sweep runs: its plan, the periods taken and the curve so far; with
    // the loudspeaker box checked the parameters of the curve (or why there
    // are none) are shown too. The curve they are read from is the one
    // selected in the curve list, or the sweep's when none is.
    void ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve, std::size_t Periods);
    // The sweep stopped: the status says so and the parameters are greyed,
    // being of the last curve taken, until the next sweep's first period.
    void MarkStopped();
    bool IsStopped() const { return FStopped; }
    // The parameters shown as plain text, a figure a line ("" for none).
    const QString& ParametersText() const { return FParameters; }
    // True when they are of the latest sweep's curve (none selected, or the
    // sweep's entry), not of another curve of the list.
    bool ParametersOfSweep() const { return FParametersOfSweep; }

    QLineEdit* edFrom;
    QLineEdit* edTo;
    QSpinBox* sbDensity;
    QCheckBox* cbSpeaker;
    // What the parameters describe: "Free air" or "Vented box" (the item
    // index is what the settings keep). With the vented box, the list's
    // reference as the driver's free-air curve when cbFreeAirReference is
    // checked, and the box's net volume or the driver's Vas (edVolume, in
    // litres; empty when not known) as cbVolumeKind says.
    QComboBox* cbParameters;
    QWidget* VentedFields;
    QCheckBox* cbFreeAirReference;
    QComboBox* cbVolumeKind;
    QLineEdit* edVolume;
    QPushButton* btnSaveCurve;
    QLabel* lblStatus;
    QLabel* lblParameters;
    TSweepCurveList* CurveList;

  signals:
    // A limit the user finished editing (Enter or leaving the field) was
    // refused: the sentence for the log, once per text.
    void LimitRefused(const QString& Line);

  private:
    void ShowParameters();
    // The vented box's reading of Curve into FParameters, or why there is none.
    void ReadVentedBox(const std::vector<TSweepPoint>& Curve);
    // Reads the field the user finished editing and marks it.
    void LimitEdited(QLineEdit* Field);

    std::vector<TSweepPoint> FCurve;
    QString FParameters;
    std::function<std::uint32_t()> FSampling = [] { return 48000u; };
    QString FRefusedLine;  // the last line LimitRefused gave
    // The list's reference when the parameters were last read: a new one is
    // read again.
    std::optional<int> FReadReference;
    bool FParametersOfSweep = true;
    bool FStopped = false;
};
