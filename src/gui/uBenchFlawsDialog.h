// The virtual bench's signal flaws as the window sets them: mains hum on
// both inputs, a clock offset of the capture against the playback, and the
// input converters' distortion, each switched on with its figure (the
// meanings and limits of measure's --bench-hum, --bench-clock-ppm and
// --bench-distortion).
#pragma once

#include <QDialog>

#include "uBenchFlaws.h"

class QCheckBox;
class QDoubleSpinBox;

class TBenchFlawsDialog : public QDialog {
    Q_OBJECT

  public:
    explicit TBenchFlawsDialog(QWidget* Parent = nullptr);

    // The flaws last accepted (or set); a cancelled dialog shows them again.
    const TBenchFlaws& Flaws() const { return FFlaws; }
    void SetFlaws(const TBenchFlaws& Flaws);

    void accept() override;
    void reject() override;

    QCheckBox* cbHum;
    QDoubleSpinBox* spHumLevel;  // dBFS
    QDoubleSpinBox* spHumHz;
    QCheckBox* cbClock;
    QDoubleSpinBox* spClockPpm;
    QCheckBox* cbDistortion;
    QDoubleSpinBox* spDistortion;  // dBc

  private:
    // The fields as Flaws says, each figure's field enabled with its box.
    void ShowFlaws(const TBenchFlaws& Flaws);
    void EnableFields();

    TBenchFlaws FFlaws;
};
