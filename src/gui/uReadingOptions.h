// How the estimator reads: the precise reading (exact spectrum, tone
// calibration and the whole reading) or the described one, and the precise
// reading's speed (fast, medium or slow); the described reading comes every
// second whatever the speed, so the speed is disabled with it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include "uImpedanceEstimator.h"

class TReadingOptions : public QWidget {
    Q_OBJECT
  public:
    TReadingOptions(TImpedanceEstimator& Estimator, QWidget* Parent = nullptr);

    // The estimator's mode and speed as the boxes say (also after a program
    // change of them).
    void ApplyPrecise();
    void ApplySpeed();
    bool IsPrecise() const { return cbPrecise->isChecked(); }

    QCheckBox* cbPrecise;
    QLabel* lblSpeed;
    QComboBox* cbSpeed;  // the items in the order of TReadingSpeed

  signals:
    void PreciseChanged(bool Precise);

  private:
    TImpedanceEstimator& FEstimator;
};
