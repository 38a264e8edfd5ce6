// The calibration guide: the stages of a calibration as numbered steps with
// a progress bar, what to connect for the one under way, and what each
// finished stage found. Driven by the run control's calibration calls.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <array>

#include "uRunControlView.h"

class TCalibrationGuide : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MaxStageCount = 4;
    // Two stages for the described reading, three (the tone stage) or four
    // (and the sweep's) for the precise one.
    void SetStageCount(int Count);

    explicit TCalibrationGuide(QWidget* Parent = nullptr);

    // Before a calibration: what to connect, every step still to come.
    void ShowReady();
    // A stage begins: the steps before it are done (their results stay).
    void ShowStage(TCalibrationStage Stage);
    // A stage found its result: the amplitude stage's as the right input's
    // gain against the left's, the others as their summary.
    void ShowResult(TCalibrationStage Stage, const TCalibrationResult& Result);
    // The end: "Calibration complete." or "Calibration incomplete."
    void ShowEnd(bool Complete);
    bool IsRunning() const { return FRunning; }

    // "Offset calibration", "Amplitude calibration", "Tone calibration",
    // "Sweep calibration".
    static QString StageName(TCalibrationStage Stage);
    // The results found so far, one line per stage ("Offsets: ...",
    // "Gain of the right input: 1.031 at input step 16").
    QStringList Results() const;

    QProgressBar* pbStages;
    QLabel* lblStep;
    QLabel* lblConnect;
    QLabel* lblResults;

  private:
    void ShowResults();

    bool FRunning = false;
    std::array<QString, MaxStageCount> FResults;
    int FStageCount = MaxStageCount;
};
