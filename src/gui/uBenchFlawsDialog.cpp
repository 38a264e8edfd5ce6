/*
 * Edits a set of optional figures, where an empty one means the flaw is off. FFlaws holds the
 * accepted state and the widgets a draft of it: ShowFlaws copies the state to the widgets, accept
 * copies back, and reject overwrites the draft. The check boxes alone decide which figures are
 * stored, and EnableFields keeps the fields usable to match.
 */
#include "uBenchFlawsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The figure a flaw starts from when it is first switched on: the levels
// at which real benches show it.
constexpr double FirstHumDbfs = -35;
constexpr double FirstClockPpm = 100;
constexpr double FirstDistortionDbc = -70;

QDoubleSpinBox* FigureField(QWidget* Parent, const char* Name, double Min, double Max, int Decimals,
                            const QString& Suffix) {
    auto* Field = new QDoubleSpinBox(Parent);
    Field->setObjectName(Name);
    // setValue clamps to this range, so a flaw set outside it shows the nearest limit, for
    // instance -20 dBc for -10.
    Field->setRange(Min, Max);
    Field->setDecimals(Decimals);
    Field->setSuffix(Suffix);
    return Field;
}

}  // namespace

TBenchFlawsDialog::TBenchFlawsDialog(QWidget* Parent) : QDialog(Parent) {
    setObjectName("dlgBenchFlaws");
    setWindowTitle("Virtual bench: signal flaws");
    cbHum = new QCheckBox("Mains hum on both inputs", this);
    cbHum->setObjectName("cbHum");
    spHumLevel = FigureField(this, "spHumLevel", -200, 0, 1, " dBFS");
    spHumHz = FigureField(this, "spHumHz", 0.1, 1000, 1, " Hz");
    cbClock = new QCheckBox("Clock offset of the capture", this);
    cbClock->setObjectName("cbClock");
    cbClock->setToolTip(
        "The capture's clock runs this much fast against the playback's, as with two devices");
    spClockPpm = FigureField(this, "spClockPpm", -1000, 1000, 1, " ppm");
    cbDistortion = new QCheckBox("Converter distortion", this);
    cbDistortion->setObjectName("cbDistortion");
    cbDistortion->setToolTip(
        "Both input converters make 2nd and 3rd harmonics this far below a full-scale sine");
    spDistortion = FigureField(this, "spDistortion", -200, -20, 1, " dBc");

    auto* Grid = new QGridLayout;
    Grid->addWidget(cbHum, 0, 0);
    Grid->addWidget(spHumLevel, 0, 1);
    Grid->addWidget(new QLabel("at", this), 0, 2);
    Grid->addWidget(spHumHz, 0, 3);
    Grid->addWidget(cbClock, 1, 0);
    Grid->addWidget(spClockPpm, 1, 1);
    Grid->addWidget(cbDistortion, 2, 0);
    Grid->addWidget(spDistortion, 2, 1);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TBenchFlawsDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TBenchFlawsDialog::reject);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Grid);
    Layout->addWidget(Buttons);

    for (QCheckBox* Box : {cbHum, cbClock, cbDistortion})
        connect(Box, &QCheckBox::toggled, this, &TBenchFlawsDialog::EnableFields);
    // Needs all the fields and boxes above, as it writes to each of them.
    ShowFlaws(FFlaws);
}

void TBenchFlawsDialog::SetFlaws(const TBenchFlaws& Flaws) {
    FFlaws = Flaws;
    ShowFlaws(FFlaws);
}

void TBenchFlawsDialog::accept() {
    // Starting from a default set leaves an unticked flaw without a figure and puts HumHz back to
    // its default. With only the clock box ticked at 250 ppm, ClockPpm becomes 250 and the other
    // two stay empty.
    FFlaws = {};
    if (cbHum->isChecked()) {
        FFlaws.HumDbfs = spHumLevel->value();
        FFlaws.HumHz = spHumHz->value();
    }
    if (cbClock->isChecked()) FFlaws.ClockPpm = spClockPpm->value();
    if (cbDistortion->isChecked()) FFlaws.DistortionDbc = spDistortion->value();
    QDialog::accept();
}

void TBenchFlawsDialog::reject() {
    // Restored before closing because the same dialog object may be shown again; Escape also ends
    // here.
    ShowFlaws(FFlaws);
    QDialog::reject();
}

void TBenchFlawsDialog::ShowFlaws(const TBenchFlaws& Flaws) {
    cbHum->setChecked(Flaws.HumDbfs.has_value());
    // A flaw that is off shows its starting figure, so -35 dBFS for hum, and not one typed
    // earlier.
    spHumLevel->setValue(Flaws.HumDbfs.value_or(FirstHumDbfs));
    spHumHz->setValue(Flaws.HumHz);
    cbClock->setChecked(Flaws.ClockPpm.has_value());
    spClockPpm->setValue(Flaws.ClockPpm.value_or(FirstClockPpm));
    cbDistortion->setChecked(Flaws.DistortionDbc.has_value());
    spDistortion->setValue(Flaws.DistortionDbc.value_or(FirstDistortionDbc));
    // Called outright because toggled fires only on a change: boxes already unticked would leave
    // their fields enabled when the dialog is built.
    EnableFields();
}

void TBenchFlawsDialog::EnableFields() {
    spHumLevel->setEnabled(cbHum->isChecked());
    spHumHz->setEnabled(cbHum->isChecked());
    spClockPpm->setEnabled(cbClock->isChecked());
    spDistortion->setEnabled(cbDistortion->isChecked());
}
