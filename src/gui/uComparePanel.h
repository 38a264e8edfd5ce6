// The window's comparison with a nominal: the nominal value with its unit
// ("4.7uF", "1mH", "47ohm"), the tolerance and the sorting bands in percent
// ("1,2,5"), a large verdict (PASS green, FAIL red, UNCERTAIN amber) with the
// deviation and the bin, and on request a sound when the verdict changes to
// a pass or a fail (the next part). Without a nominal the verdict is hidden
// and readings are not compared. The fields are read as tarvik-cli reads
// --nominal, --tolerance and --bins: an empty tolerance is the widest band.
#pragma once

#include <QWidget>
#include <optional>

#include "uCompareVerdict.h"
#include "uSettings.h"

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

    // The fields as typed, for the settings; SetFields puts them back and
    // reads them.
    TCompareFields Fields() const;
    void SetFields(const TCompareFields& Fields);

    QLineEdit* edNominal;
    QLineEdit* edTolerance;
    QLineEdit* edBins;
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
