// Hold, Record and the history of the readings: Hold freezes what the
// window shows of the reading (readings still reach the history and the
// recording); Record asks for a CSV file and appends every reading to it
// until a second click; the history plots each whole reading's main value
// and starts anew with each new part.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "uHistoryPart.h"
#include "uHistoryPlot.h"
#include "uMeasurementConditions.h"
#include "uReadingRecord.h"
#include "uReadingRecorder.h"

// What the panel needs of the window: the conditions of the reading on
// screen, the set-up the history tells parts apart by, a file dialog in the
// last folder (empty: cancelled), and the log (Report also on stderr).
struct TRecorderContext {
    std::function<TMeasurementConditions()> Conditions;
    std::function<THistorySetUp()> SetUp;
    std::function<QString(const QString& Title, const QString& Name, const QString& Filter)> AskForPath;
    std::function<void(const std::string& Text, bool Ok)> Message;
    std::function<void(const QString& Text)> Report;
};

class TRecorderPanel : public QWidget {
    Q_OBJECT
  public:
    TRecorderPanel(TRecorderContext Context, QWidget* Parent = nullptr);

    bool IsHeld() const { return btnHold->isChecked(); }
    // A reading: a whole one joins the history (a new part clears it first);
    // every one is a row of the recording.
    void Add(const TReadingRecord& Reading);
    // Record's first click asks for the file; this starts the recording to
    // Path (false, with a red line, when it cannot be written).
    bool StartRecording(const QString& Path);
    void StopRecording();

    QPushButton* btnHold;
    QPushButton* btnRecord;
    THistoryPlot* History;

  signals:
    void HoldClicked(bool Held);

  private:
    void RecordClicked();
    void Record(const TReadingRecord& Reading);

    TRecorderContext FContext;
    TReadingRecorder FRecorder;
    THistoryPart FHistoryPart;  // when the history starts anew
};
