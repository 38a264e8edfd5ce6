// The window's "Test level" group: the output device's full-scale volts
// (kept per device), the voltage across the part to keep, and a row of
// levels measured one after the other with the change of the main value
// ("L falls 2.4 % from 0.1 V to 1.0 V"). The fields go to the run control's
// test level as they are entered; an empty field is "not known" or "none".
#pragma once

#include <QGroupBox>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "uLevelDependence.h"
#include "uReadingRecord.h"
#include "uSettings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TRunControl;

class TLevelPanel : public QGroupBox {
    Q_OBJECT

  public:
    // Readings taken at each level of a row: the level is reached within
    // them and the last one counts.
    static constexpr int ReadingsPerLevel = 3;

    explicit TLevelPanel(QWidget* Parent);

    // The run control whose test level the fields set; until then they set
    // nothing.
    void Bind(TRunControl& Run);
    // The output device now in use and the volts kept for it (none: not
    // known); what was entered for it in this session comes first, an
    // emptied field too (not known).
    void ShowDevice(const std::string& Device, std::optional<double> Kept);
    // The volts entered in this session, per device, for the settings.
    std::vector<TDeviceVolts> EnteredVolts() const;
    // A measurement's reading: a row of levels steps on with it.
    void TakeReading(const TReadingRecord& Reading);
    bool MeasuringLevels() const { return FRow.has_value(); }

    QLineEdit* edOutputVolts;
    QLineEdit* edLevel;
    QLineEdit* edLevels;
    QPushButton* btnLevels;
    QLabel* lblLevels;  // the row's state, then the change it found

  private:
    // The output volts field to the run control; Entered: typed by the
    // user, kept for the device.
    void ApplyOutputVolts(bool Entered);
    void LevelEdited();
    void btnLevelsClick();
    // The level field's target, none when it is empty or refused.
    std::optional<double> LevelField() const;

    TRunControl* FRun = nullptr;
    std::string FDevice;
    // The volts entered per device; none: the field was emptied.
    std::map<std::string, std::optional<double>> FEntered;
    // The row of levels under way: the levels, the one measured now, its
    // readings so far and the values found.
    struct TRow {
        std::vector<double> Levels;
        std::size_t Index = 0;
        int Readings = 0;
        std::vector<TLevelValue> Values;
        std::string Letter;
    };
    std::optional<TRow> FRow;
};
