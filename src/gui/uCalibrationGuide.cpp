/*
 * Turns the calls of a calibration run into label texts, a progress bar and one stored line per
 * stage. A run goes through ShowStage and ShowResult for its stages and finishes with ShowEnd;
 * ShowReady resets the display before it. The stage's number indexes the result names and FResults
 * and also sets the bar. FRunning keeps a change of the stage count from wiping a run's display.
 */
#include "uCalibrationGuide.h"

#include <QVBoxLayout>
#include <algorithm>

namespace {

// Every stage runs on the calibration wiring: the inputs on the driven end.
const char* const Wiring =
    "Connect: bridge the component terminals (Zx shorted), no reference resistor needed. "
    "Keep the wiring until the last step is done.";

// After a complete calibration: the measuring circuit.
const char* const NextAfterCalibration =
    "Next: remove the bridge, put the reference resistor back and connect the part, then choose "
    "Measurement (or Sweep) and press Start.";

// What the results of each stage are called.
const char* const ResultNames[] = {"Offsets", "Gains", "Tone ratios", "Sweep ratios"};
// The stages' short names, in their order.
const char* const StageList[] = {"offset", "amplitude", "tone", "sweep"};

// Serves as index into ResultNames and FResults, so the enumerators must run from 0 in the order
// of those names, at most MaxStageCount of them.
std::size_t IndexOf(TCalibrationStage Stage) { return static_cast<std::size_t>(Stage); }

}  // namespace

TCalibrationGuide::TCalibrationGuide(QWidget* Parent) : QWidget(Parent) {
    setObjectName("CalibrationGuide");
    pbStages = new QProgressBar(this);
    pbStages->setObjectName("pbStages");
    pbStages->setRange(0, FStageCount);
    pbStages->setFormat("%v of %m steps");
    lblStep = new QLabel(this);
    lblStep->setObjectName("lblStep");
    QFont Bold = lblStep->font();
    Bold.setBold(true);
    lblStep->setFont(Bold);
    lblConnect = new QLabel(Wiring, this);
    lblConnect->setObjectName("lblConnect");
    lblConnect->setWordWrap(true);
    lblResults = new QLabel(this);
    lblResults->setObjectName("lblResults");
    lblResults->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblResults->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblResults->setWordWrap(true);
    // Ignoring the width hint keeps a long line from widening the panel; the wrapped labels grow
    // in height instead.
    for (QLabel* Line : {lblStep, lblConnect, lblResults})
        Line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(4, 2, 4, 2);
    Column->setSpacing(2);
    Column->addWidget(lblStep);
    Column->addWidget(pbStages);
    Column->addWidget(lblConnect);
    Column->addWidget(lblResults, 1);
    ShowReady();
}

QString TCalibrationGuide::StageName(TCalibrationStage Stage) {
    switch (Stage) {
        case TCalibrationStage::Offset:
            return "Offset calibration";
        case TCalibrationStage::Amplitude:
            return "Amplitude calibration";
        case TCalibrationStage::Tone:
            return "Tone calibration";
        case TCalibrationStage::Sweep:
            return "Sweep calibration";
    }
    return {};
}

void TCalibrationGuide::SetStageCount(int Count) {
    // The upper limit keeps ShowReady's loop inside StageList: 7 becomes 4.
    FStageCount = std::clamp(Count, 1, MaxStageCount);
    pbStages->setRange(0, FStageCount);
    if (!FRunning) ShowReady();
}

void TCalibrationGuide::ShowReady() {
    FRunning = false;
    lblConnect->setText(Wiring);
    FResults.fill(QString());
    pbStages->setValue(0);
    QStringList Stages;
    for (int i = 0; i < FStageCount; ++i) Stages << StageList[i];
    lblStep->setText(
        QString("Calibration: %1 steps (%2); press Start").arg(FStageCount).arg(Stages.join(", ")));
    ShowResults();
}

void TCalibrationGuide::ShowStage(TCalibrationStage Stage) {
    // The offset stage opens a new run, so the last run's lines go; later stages keep what is
    // there.
    if (Stage == TCalibrationStage::Offset) FResults.fill(QString());
    lblConnect->setText(Wiring);
    FRunning = true;
    const int Index = static_cast<int>(IndexOf(Stage));
    // The index equals the number of steps done: for the tone stage the bar stands at 2 while the
    // label reads step 3.
    pbStages->setValue(Index);
    lblStep->setText(QString("Step %1 of %2: %3...").arg(Index + 1).arg(FStageCount).arg(StageName(Stage)));
    ShowResults();
}

void TCalibrationGuide::ShowResult(TCalibrationStage Stage, const TCalibrationResult& Result) {
    // Only the amplitude stage has a gain line; when that text is empty, the summary is shown as
    // for the others.
    const std::string Gains = Stage == TCalibrationStage::Amplitude ? RightInputGainText(Result.Gains) : "";
    FResults[IndexOf(Stage)] = Gains.empty() ? QString("%1: %2").arg(ResultNames[IndexOf(Stage)],
                                                                     QString::fromStdString(Result.Summary))
                                             : QString::fromStdString(Gains);
    pbStages->setValue(static_cast<int>(IndexOf(Stage)) + 1);
    ShowResults();
}

void TCalibrationGuide::ShowEnd(bool Complete) {
    FRunning = false;
    // An incomplete run leaves the bar at the last step reached, and the results found stay
    // readable.
    if (Complete) pbStages->setValue(FStageCount);
    lblStep->setText(Complete ? "Calibration complete." : "Calibration incomplete.");
    // What to do next: the measuring wiring, or the same wiring again.
    lblConnect->setText(Complete ? NextAfterCalibration : Wiring);
    ShowResults();
}

QStringList TCalibrationGuide::Results() const {
    QStringList Lines;
    // Stages without a result are skipped, so the lines may be fewer than the stages.
    for (std::size_t i = 0; i < FResults.size(); ++i)
        if (!FResults[i].isEmpty()) Lines << FResults[i];
    return Lines;
}

void TCalibrationGuide::ShowResults() { lblResults->setText(Results().join('\n')); }
