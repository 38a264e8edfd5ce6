// The recording of readings: a CSV file the user chose, with the conditions
// at its head and then one row per reading with its time and the conditions
// it was taken under. Each row is written and flushed to the system as it
// comes, so a recording survives a crash of the program up to its last
// reading. The last column numbers the parts the history has shown since the
// recording began (1 at first, one more at each restart of the history), so
// the rows of one part can be told from the next one's. A reading compared
// with a nominal has its nominal, deviation, verdict and bin before it.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <optional>

#include "uCompareResult.h"
#include "uComponentReading.h"
#include "uMeasurementConditions.h"

class TReadingRecorder {
  public:
    // The columns of every row.
    static const char* const Columns;

    // Creates (or empties) Path and writes the head; false with Error when
    // the file cannot be written. A recording already open is closed first.
    bool Start(const QString& Path, const TMeasurementConditions& Conditions, QString& Error);
    void Stop();
    bool IsRecording() const { return FFile.isOpen(); }
    QString Path() const { return FFile.fileName(); }
    int Rows() const { return FRows; }

    // One reading: the whole reading when the estimator gives one, else its
    // headline alone, and its comparison when there is one. False with Error
    // when the row could not be written (the recording then stops).
    bool Append(const QDateTime& When, const TMeasurementConditions& Conditions,
                const std::optional<TComponentReading>& Reading, const QString& Headline, QString& Error,
                const std::optional<TCompareResult>& Compare = std::nullopt);
    // The history restarted: the rows from the next one on belong to a new
    // part (a recording that has no row yet keeps its first).
    void StartNewPart();
    int Part() const { return FPart; }

  private:
    bool WriteFlushed(const QString& Text, QString& Error);

    QFile FFile;
    int FRows = 0;
    int FPart = 1;
    bool FPartHasRows = false;
};
