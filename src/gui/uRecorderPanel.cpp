/*
 * Passes each reading to the history plot and, while one runs, to the CSV recording, and keeps the
 * Record button in step with the recorder. Add is the way in for readings; RecordClicked leads to
 * StartRecording or StopRecording, which can also be called directly. Everything needed from the
 * window comes through the functions in the context, so those must be set.
 */
#include "uRecorderPanel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "uNamedWidget.h"
#include "uReadingText.h"

TRecorderPanel::TRecorderPanel(TRecorderContext Context, QWidget* Parent)
    : QWidget(Parent), FContext(std::move(Context)) {
    setObjectName("RecorderPanel");
    btnHold = Named(new QPushButton("Hold", this), "btnHold");
    btnHold->setCheckable(true);
    btnHold->setToolTip("Freeze the reading on screen");
    btnRecord = Named(new QPushButton("Record...", this), "btnRecord");
    btnRecord->setCheckable(true);
    btnRecord->setToolTip("Append every reading with its time and conditions to a CSV file");
    History = Named(new THistoryPlot(this), "History");
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnHold);
    Buttons->addWidget(btnRecord);
    Buttons->addStretch(1);
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(2);
    Column->addLayout(Buttons);
    Column->addWidget(History, 1);

    // Hold is just passed on as a signal; nothing here holds readings back, so the listener has to
    // freeze the display.
    connect(btnHold, &QPushButton::clicked, this, &TRecorderPanel::HoldClicked);
    connect(btnRecord, &QPushButton::clicked, this, &TRecorderPanel::RecordClicked);
}

void TRecorderPanel::Add(const TReadingRecord& Reading) {
    if (const auto& Whole = Reading.Component) {
        // Checked before the reading is plotted or recorded, so the first reading of a new part
        // opens the cleared plot and its row already has the new part number. A headline alone
        // never starts a part.
        if (FHistoryPart.StartsNewPart(FContext.SetUp(), *Whole)) {
            History->Clear();
            FRecorder.StartNewPart();
        }
        History->Add(QDateTime::currentDateTime(), MainValue(*Whole),
                     QString::fromStdString(MainSymbol(Whole->Model)),
                     QString::fromStdString(MainUnit(Whole->Model)));
    }
    Record(Reading);
}

void TRecorderPanel::Record(const TReadingRecord& Reading) {
    if (!FRecorder.IsRecording()) return;
    QString Error;
    if (FRecorder.Append(QDateTime::currentDateTime(), FContext.Conditions(), Reading.Component,
                         QString::fromStdString(Reading.Result), Error, Reading.Compare))
        return;
    // The recorder has closed the file by now but still knows its path.
    FContext.Report("Recording stopped: can not write to " + FRecorder.Path() + ": " + Error);
    // setChecked doesn't emit clicked, so this doesn't run RecordClicked again.
    btnRecord->setChecked(false);
}

void TRecorderPanel::RecordClicked() {
    // The button has already toggled when clicked arrives, so unchecked means the user wants to
    // stop.
    if (!btnRecord->isChecked()) {
        StopRecording();
        return;
    }
    const QString Path = FContext.AskForPath("Record readings", "tarvik-readings.csv", "CSV files (*.csv)");
    // A cancelled dialog gives an empty path; the button, checked by the click, is released again.
    if (Path.isEmpty() || !StartRecording(Path)) btnRecord->setChecked(false);
}

bool TRecorderPanel::StartRecording(const QString& Path) {
    QString Error;
    if (!FRecorder.Start(Path, FContext.Conditions(), Error)) {
        FContext.Report("Can not record to " + Path + ": " + Error);
        btnRecord->setChecked(false);
        return false;
    }
    btnRecord->setChecked(true);
    FContext.Message(("Recording readings to " + Path).toStdString(), true);
    return true;
}

void TRecorderPanel::StopRecording() {
    if (!FRecorder.IsRecording()) return;
    const QString Path = FRecorder.Path();
    // Read before Stop, which sets the count back to zero.
    const int Rows = FRecorder.Rows();
    FRecorder.Stop();
    btnRecord->setChecked(false);
    FContext.Message(QString("Recording ended: %1 readings in %2").arg(Rows).arg(Path).toStdString(), true);
}
