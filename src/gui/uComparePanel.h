// The window's comparison with a nominal: the nominal value with its unit
// ("4.7uF", "1mH", "47ohm") and the tolerance in percent, a large verdict
// (PASS green, FAIL red, UNCERTAIN amber) with the deviation, and on request
// a sound when the verdict changes to a pass or a fail (the next part).
// Without a nominal the verdict is hidden and readings are not compared.
#pragma once

#include <QWidget>
#include <optional>

#include "uCompareVerdict.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TComparePanel : public QWidget {
    Q_OBJECT

  public:
    explicit TComparePanel(QWidget* Parent);

    // The comparison the fields ask for; none while the nominal is empty or
    // a field is refused.
    const std::optional<TCompareSettings>& Settings() const { return FSettings; }
    // Reading compared with the fields' nominal (none without one); Show
    // puts its verdict on the panel (not while the reading is held).
    std::optional<TCompareResult> Judge(const TReadingRecord& Reading, bool Show);

    QLineEdit* edNominal;
    QLineEdit* edTolerance;
    QCheckBox* cbSound;
    QLabel* lblVerdict;

  signals:
    // A field's text was refused: the line for the log.
    void Refused(const QString& Line);
    // The sound of a new pass or fail (QApplication::beep) was given.
    void Sounded(TVerdict Verdict);

  private:
    void ReadFields();
    void ShowVerdict(const std::optional<TCompareResult>& Result);

    std::optional<TCompareSettings> FSettings;
    std::optional<TVerdict> FShown;
};
