/*
 * Writes the user's choice of reading mode and speed straight into the estimator it was given by
 * reference. ApplyPrecise sets the mode, greys the speed controls when they don't count and
 * announces the change; ApplySpeed sets the speed alone. The estimator must outlive this widget.
 */
#include "uReadingOptions.h"

#include <QHBoxLayout>
#include <algorithm>

#include "uNamedWidget.h"

TReadingOptions::TReadingOptions(TImpedanceEstimator& Estimator, QWidget* Parent)
    : QWidget(Parent), FEstimator(Estimator) {
    setObjectName("ReadingOptions");
    cbPrecise = Named(new QCheckBox("Precise", this), "cbPrecise");
    cbPrecise->setChecked(true);
    cbPrecise->setToolTip("Precise reading: exact spectrum, tone calibration and the whole reading");
    lblSpeed = Named(new QLabel("Speed:", this), "lblSpeed");
    cbSpeed = Named(new QComboBox(this), "cbSpeed");
    cbSpeed->addItems({"Fast", "Medium", "Slow"});
    // The index doubles as the enum value here and in ApplySpeed, so the items must stay in the
    // order of TReadingSpeed.
    cbSpeed->setCurrentIndex(static_cast<int>(TReadingSpeed::Slow));
    cbSpeed->setToolTip(
        "How often the precise reading comes: fast about every 0.1 s, medium every 0.5 s, "
        "slow every second");
    // No taller than the box it stands beside: the column keeps its height.
    cbSpeed->setMaximumHeight(std::max(cbPrecise->sizeHint().height(), fontMetrics().height() + 4));

    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(cbPrecise);
    Row->addStretch(1);
    Row->addWidget(lblSpeed);
    Row->addWidget(cbSpeed);

    // Connected after the initial values are set, so construction writes nothing to the estimator.
    // The clicked signal doesn't fire on setChecked, so after a program change ApplyPrecise must
    // be called by hand.
    connect(cbPrecise, &QCheckBox::clicked, this, &TReadingOptions::ApplyPrecise);
    connect(cbSpeed, &QComboBox::currentIndexChanged, this, &TReadingOptions::ApplySpeed);
}

void TReadingOptions::ApplyPrecise() {
    FEstimator.Mode = IsPrecise() ? TEstimatorMode::Precise : TEstimatorMode::Described;
    lblSpeed->setEnabled(IsPrecise());
    cbSpeed->setEnabled(IsPrecise());
    emit PreciseChanged(IsPrecise());
}

void TReadingOptions::ApplySpeed() {
    const int Item = cbSpeed->currentIndex();
    // A combo box without a selection gives -1, which must not be cast; the speed then stays as it
    // was.
    if (Item >= 0) FEstimator.Speed = static_cast<TReadingSpeed>(Item);
}
