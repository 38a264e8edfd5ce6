/*
 * Holds the three choices for a reading and reports changes through ChoicesChanged. The display
 * and average are read from their controls when Choices is called, whereas the frequency lives in
 * FFrequency, because its field can hold text that does not parse. FrequencyEdited lets only a
 * valid, different number into FFrequency; SetChoices writes it directly and then updates the
 * controls.
 */
#include "uReadingChoicesPanel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

#include "uDisplayPair.h"
#include "uFieldMark.h"
#include "uSpotParameters.h"

namespace {

// The test frequencies of a bench meter.
constexpr double FixedFrequencies[] = {100, 120, 1000, 10000};

QString FrequencyText(double Hz) { return QString::fromStdString(CompactFrequencyText(Hz)); }

}  // namespace

std::optional<double> ParseFrequencyField(const QString& Text) {
    // A number with a point or comma, then an optional k and an optional Hz, in either case:
    // "1,5k" gives 1.5 * 1000 = 1500. Signs and exponents do not match.
    static const QRegularExpression Pattern(R"(^\s*([0-9]+(?:[.,][0-9]*)?)\s*(k?)\s*(?:hz)?\s*$)",
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch Match = Pattern.match(Text);
    if (!Match.hasMatch()) return std::nullopt;
    bool Ok = false;
    const double Number = Match.captured(1).replace(',', '.').toDouble(&Ok);
    const double Hz = Number * (Match.captured(2).isEmpty() ? 1 : 1000);
    // A long run of digits can overflow, in the conversion or in the multiplication by 1000; zero
    // is refused as well.
    if (!Ok || !(Hz > 0) || !std::isfinite(Hz)) return std::nullopt;
    return Hz;
}

TReadingChoicesPanel::TReadingChoicesPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ReadingChoices");
    lblFrequency = new QLabel("Frequency:", this);
    cbFrequency = new QComboBox(this);
    cbFrequency->setObjectName("cbFrequency");
    cbFrequency->setEditable(true);
    cbFrequency->setInsertPolicy(QComboBox::NoInsert);
    for (const double Hz : FixedFrequencies) cbFrequency->addItem(FrequencyText(Hz));
    // Set before the signals are connected, so filling the controls reports no change.
    cbFrequency->setCurrentText(FrequencyText(FFrequency));
    cbFrequency->setToolTip(
        "The test frequency: the precise reading gives the values of the point there beside the model "
        "fitted over the band (a typed frequency in Hz or kHz is read at the tone nearest it)");
    lblDisplay = new QLabel("Display:", this);
    cbDisplay = new QComboBox(this);
    cbDisplay->setObjectName("cbDisplay");
    // Items are added in the order of DisplayChoices, because Choices and SetChoices use the
    // item's index as the index into that list.
    for (const TDisplayChoice Choice : DisplayChoices())
        cbDisplay->addItem(QString::fromStdString(DisplayChoiceCaption(Choice)));
    cbDisplay->setToolTip(
        "The pair of parameters shown: auto shows the fitted model's, the others the "
        "values at the test frequency");
    lblAverage = new QLabel("Average:", this);
    seAverage = new QSpinBox(this);
    seAverage->setObjectName("seAverage");
    seAverage->setRange(1, static_cast<int>(MaxAverage));
    seAverage->setToolTip("Readings of the speed pooled into each one shown");
    lblFrequency->setObjectName("lblFrequency");
    lblDisplay->setObjectName("lblDisplay");
    lblAverage->setObjectName("lblAverage");

    // No taller than a line of text: the reading panel keeps its height for
    // the value and the chart below it.
    const int LineHeight = fontMetrics().height() + 4;
    for (QWidget* Field : std::initializer_list<QWidget*>{cbFrequency, cbDisplay, seAverage})
        Field->setMaximumHeight(LineHeight);
    // One row.
    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(4);
    Row->addWidget(lblFrequency);
    Row->addWidget(cbFrequency);
    Row->addSpacing(8);
    Row->addWidget(lblDisplay);
    Row->addWidget(cbDisplay);
    Row->addSpacing(8);
    Row->addWidget(lblAverage);
    Row->addWidget(seAverage);

    // Picking an item and finishing a typed text arrive by different signals. Both may come for
    // one change; FrequencyEdited ignores the second because the value is then equal.
    connect(cbFrequency, &QComboBox::currentIndexChanged, this, &TReadingChoicesPanel::FrequencyEdited);
    connect(cbFrequency->lineEdit(), &QLineEdit::editingFinished, this,
            &TReadingChoicesPanel::FrequencyEdited);
    connect(cbDisplay, &QComboBox::currentIndexChanged, this, &TReadingChoicesPanel::ChoicesChanged);
    connect(seAverage, &QSpinBox::valueChanged, this, &TReadingChoicesPanel::ChoicesChanged);
}

TReadingChoices TReadingChoicesPanel::Choices() const {
    // The index is -1 when nothing is selected; that must not reach the list and falls back to
    // Auto.
    const int Item = cbDisplay->currentIndex();
    return {.Frequency = FFrequency,
            .Display = Item >= 0 ? DisplayChoices()[static_cast<std::size_t>(Item)] : TDisplayChoice::Auto,
            .Average = seAverage->value()};
}

void TReadingChoicesPanel::SetChoices(const TReadingChoices& Choices) {
    // Takes the number itself, without reading it back from the field's text.
    FFrequency = Choices.Frequency;
    {
        const QSignalBlocker Quiet(cbFrequency);
        cbFrequency->setCurrentText(FrequencyText(Choices.Frequency));
    }
    // FrequencyEdited is not run here, so a mark left by an earlier refused text has to be taken
    // off by hand.
    MarkField(*cbFrequency->lineEdit(), true);
    const auto& All = DisplayChoices();
    for (std::size_t i = 0; i < All.size(); ++i)
        if (All[i] == Choices.Display) cbDisplay->setCurrentIndex(static_cast<int>(i));
    // The spin box limits the value to 1 up to MaxAverage, so Choices may return another average
    // than was given.
    seAverage->setValue(Choices.Average);
    // The display and average controls already emit when they change, so one call can bring
    // several signals; this last one comes when all three choices are in place, and also when
    // nothing but the frequency changed.
    emit ChoicesChanged();
}

void TReadingChoicesPanel::FrequencyEdited() {
    const std::optional<double> Hz = ParseFrequencyField(cbFrequency->currentText());
    MarkField(*cbFrequency->lineEdit(), Hz.has_value());
    // After a refused text the last valid frequency stays in force, and Choices goes on returning
    // it while the field is marked.
    if (!Hz || *Hz == FFrequency) return;
    FFrequency = *Hz;
    emit ChoicesChanged();
}
