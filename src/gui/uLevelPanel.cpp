/*
 * Turns text fields into the test level of a bound run control and steps that level through a list
 * while readings come in. Each edit is parsed, marked as accepted or refused, and passed on at
 * once. A click on the button creates FRow; from then on TakeReading drives the row, and the level
 * field is held back until the row ends, when its value becomes the target again. Volts typed for
 * an output device are remembered under its name, so switching devices brings them back.
 */
#include "uLevelPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "uFieldMark.h"
#include "uNumberText.h"
#include "uPartLevel.h"
#include "uRunControl.h"

namespace {

// Returns the widget, so that creating, naming and storing it fit in one expression.
template <class T>
T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

// Volts rms above 0 and at most 100 (no sound card gives more); none for
// anything else.
std::optional<double> ReadVolts(const QString& Text) {
    const auto Value = TryParseReal(Text.trimmed().toStdString());
    // Written as a negated comparison so that NaN is refused too.
    if (!Value || !(*Value > 0) || *Value > 100) return std::nullopt;
    return static_cast<double>(*Value);
}

// "0.1, 0.3, 1.0": two levels or more; none when any is refused.
std::optional<std::vector<double>> ReadLevels(const QString& Text) {
    std::vector<double> Levels;
    for (const QString& Part : Text.split(',')) {
        const std::optional<double> Volts = ReadVolts(Part);
        if (!Volts) return std::nullopt;
        Levels.push_back(*Volts);
    }
    if (Levels.size() < 2) return std::nullopt;
    return Levels;
}

}  // namespace

TLevelPanel::TLevelPanel(QWidget* Parent) : QGroupBox("Test level", Parent) {
    setObjectName("gbLevel");
    edOutputVolts = Named(new QLineEdit(this), "edOutputVolts");
    edOutputVolts->setToolTip(
        "The output's full-scale volts rms (a full-scale sine at full volume); empty: not known");
    edLevel = Named(new QLineEdit(this), "edLevel");
    edLevel->setToolTip("The voltage across the part to keep, volts rms; empty: none");
    edLevels = Named(new QLineEdit("0.1, 0.3, 1.0", this), "edLevels");
    edLevels->setToolTip("The levels to measure one after the other, volts rms");
    btnLevels = Named(new QPushButton("Measure levels", this), "btnLevels");
    lblLevels = Named(new QLabel(this), "lblLevels");
    lblLevels->setWordWrap(true);
    lblLevels->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // One row under the reading: the fields, the row of levels and what it found.
    const int FieldWidth = edOutputVolts->fontMetrics().horizontalAdvance("0.7750") + 12;
    edOutputVolts->setFixedWidth(FieldWidth);
    edLevel->setFixedWidth(FieldWidth);
    edLevels->setFixedWidth(edLevels->fontMetrics().horizontalAdvance("0.1, 0.3, 1.0") + 12);
    // The sentence wraps within the room left; it sets no width of its own.
    lblLevels->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(6, 2, 6, 2);
    Row->addWidget(new QLabel("Full scale V", this));
    Row->addWidget(edOutputVolts);
    Row->addSpacing(4);
    Row->addWidget(new QLabel("Level V", this));
    Row->addWidget(edLevel);
    Row->addSpacing(4);
    Row->addWidget(edLevels);
    Row->addWidget(btnLevels);
    Row->addWidget(lblLevels, 1);

    // editingFinished comes from the user's typing, not from setText, so only this path passes
    // true and records the volts for the device.
    connect(edOutputVolts, &QLineEdit::editingFinished, this, [this] { ApplyOutputVolts(true); });
    connect(edLevel, &QLineEdit::editingFinished, this, &TLevelPanel::LevelEdited);
    connect(btnLevels, &QPushButton::clicked, this, &TLevelPanel::btnLevelsClick);
}

// Run is kept by pointer and must outlive its use here. The fields' present contents are passed on
// at once, but not recorded as entered.
void TLevelPanel::Bind(TRunControl& Run) {
    FRun = &Run;
    ApplyOutputVolts(false);
    LevelEdited();
}

void TLevelPanel::ShowDevice(const std::string& Device, std::optional<double> Kept) {
    FDevice = Device;
    // An entry wins even when it holds no value: with 0.775 kept but the field emptied earlier in
    // the session, the field is shown empty.
    if (const auto Entered = FEntered.find(Device); Entered != FEntered.end()) Kept = Entered->second;
    edOutputVolts->setText(Kept ? QString::fromStdString(FormatReal(*Kept)) : QString());
    // setText does not emit editingFinished, so the new volts have to be passed on explicitly.
    ApplyOutputVolts(false);
}

std::vector<TDeviceVolts> TLevelPanel::EnteredVolts() const {
    std::vector<TDeviceVolts> Devices;
    // Emptied fields are listed too, without a value, so that the caller can tell "forgotten" from
    // "never touched".
    for (const auto& [Device, Volts] : FEntered) Devices.push_back({Device, Volts});
    return Devices;
}

void TLevelPanel::ApplyOutputVolts(bool Entered) {
    const QString Text = edOutputVolts->text().trimmed();
    const std::optional<double> Volts = ReadVolts(Text);
    MarkField(*edOutputVolts, Text.isEmpty() || Volts);
    // An emptied field forgets the device's volts; a refused one keeps them.
    if (Entered && (Volts || Text.isEmpty()) && !FDevice.empty()) FEntered[FDevice] = Volts;
    // A refused text sets the run control to "not known", although the device's earlier entry
    // stays in FEntered.
    if (FRun) FRun->Level.OutputVolts = Volts;
}

std::optional<double> TLevelPanel::LevelField() const { return ReadVolts(edLevel->text()); }

void TLevelPanel::LevelEdited() {
    const QString Text = edLevel->text().trimmed();
    MarkField(*edLevel, Text.isEmpty() || LevelField());
    // While a row runs, the target belongs to the row; an edit is only marked now and takes effect
    // when the row ends and reads the field again.
    if (FRun && !FRow) FRun->Level.Target = LevelField();
}

void TLevelPanel::btnLevelsClick() {
    const std::optional<std::vector<double>> Levels = ReadLevels(edLevels->text());
    MarkField(*edLevels, Levels.has_value());
    if (!FRun) return;
    if (!Levels) {
        lblLevels->setText("Give two levels or more, volts rms: \"0.1, 0.3, 1.0\".");
        return;
    }
    // A row needs known output volts; this also covers a text that was refused, since that leaves
    // OutputVolts empty.
    if (!FRun->Level.OutputVolts) {
        lblLevels->setText("Enter the output's full-scale volts first.");
        return;
    }
    // A click during a row replaces it, so counting starts again at the first level with no
    // values. FRow is set before Start, so the row is already in place for the first reading.
    FRow = TRow{*Levels, 0, 0, {}, ""};
    FRun->Level.Target = Levels->front();
    lblLevels->setText("Measuring at " + QString::fromStdString(LevelVolts(Levels->front())) + "...");
    // A measurement already running is carried on with the new target instead of being started
    // again.
    if (FRun->State().Activity != TRunActivity::Measuring) FRun->Start(TRunMode::Measurement);
}

void TLevelPanel::TakeReading(const TReadingRecord& Reading) {
    if (!FRow || !FRun) return;
    // A stop is noticed here, at the next reading passed in; until then MeasuringLevels stays
    // true.
    if (FRun->State().Activity != TRunActivity::Measuring) {
        FRow.reset();
        FRun->Level.Target = LevelField();
        lblLevels->setText("The row of levels stopped with the measurement.");
        return;
    }
    // With ReadingsPerLevel at 3, the first two readings at a level only count up and the third is
    // evaluated.
    if (++FRow->Readings < ReadingsPerLevel) return;
    // A level whose reading has no main value adds nothing, so Values can be shorter than Levels.
    if (const auto At = LevelReading(Reading)) {
        FRow->Values.push_back(At->At);
        FRow->Letter = At->Letter;
    }
    // The index moves on before the test: with three levels it becomes 3 after the ninth reading,
    // which ends the row.
    if (++FRow->Index < FRow->Levels.size()) {
        FRow->Readings = 0;
        FRun->Level.Target = FRow->Levels[FRow->Index];
        lblLevels->setText("Measuring at " + QString::fromStdString(LevelVolts(FRow->Levels[FRow->Index])) +
                           "...");
        return;
    }
    const std::optional<std::string> Change = LevelDependenceText(FRow->Letter, FRow->Values);
    lblLevels->setText(Change ? QString::fromStdString(*Change)
                              : "No change to tell: no main value at the levels.");
    // The row is dropped only after its letter and values have been used; then the level field
    // rules the target again.
    FRow.reset();
    FRun->Level.Target = LevelField();
}
