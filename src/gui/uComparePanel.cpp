/*
 * Turns the typed nominal, tolerance and bands into one comparison setting, judges readings
 * against it and shows the outcome as a coloured label. Finishing an edit, or putting stored
 * fields back, runs the same parse, which either sets FSettings as a whole or leaves it empty.
 * Judge works from FSettings alone, so text still being typed has no effect on it. FShown
 * remembers the verdict on display, and the sound depends on how it changes.
 */
#include "uComparePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "uBinsText.h"
#include "uFieldMark.h"
#include "uNominalText.h"
#include "uNumberText.h"
#include "uReadingFormat.h"

namespace {

// The verdict's look: large and bold, white on its colour.
constexpr int VerdictPoints = 14;

// Uncertain leaves the switch and shares the final return, so a value outside the three cases
// would also get amber and the function returns a string on every path.
const char* VerdictColour(TVerdict Verdict) {
    switch (Verdict) {
        case TVerdict::Pass:
            return "#1e8c32";
        case TVerdict::Fail:
            return "#c8281e";
        case TVerdict::Uncertain:
            break;
    }
    return "#b47800";
}

}  // namespace

TComparePanel::TComparePanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("PnlCompare");
    auto* lblNominal = new QLabel("Nominal:", this);
    edNominal = new QLineEdit(this);
    edNominal->setObjectName("edNominal");
    edNominal->setPlaceholderText("4.7uF");
    edNominal->setToolTip("The part's nominal value with its unit (4.7uF, 1mH, 47ohm); empty: no comparison");
    // The width is measured in the field's own font from a long sample text, so it follows the
    // font size; the 12 pixels are extra room around the text.
    edNominal->setFixedWidth(edNominal->fontMetrics().horizontalAdvance("100.00 kohm") + 12);
    auto* lblTolerance = new QLabel("\u00b1", this);
    edTolerance = new QLineEdit("1", this);
    edTolerance->setObjectName("edTolerance");
    edTolerance->setToolTip("The tolerance in percent; empty: the widest of the bins");
    edTolerance->setFixedWidth(edTolerance->fontMetrics().horizontalAdvance("10.00") + 12);
    auto* lblPercent = new QLabel("%", this);
    auto* lblBins = new QLabel("Bins:", this);
    edBins = new QLineEdit(this);
    edBins->setObjectName("edBins");
    edBins->setPlaceholderText("1,2,5");
    edBins->setToolTip(
        "Sorting bands in percent, ascending (1,2,5): the verdict gives the first the reading passes in; "
        "empty: no sorting");
    edBins->setFixedWidth(edBins->fontMetrics().horizontalAdvance("0.5,1,2,5") + 12);
    auto* lblBinsPercent = new QLabel("%", this);
    cbSound = new QCheckBox("Sound", this);
    cbSound->setObjectName("cbSound");
    cbSound->setToolTip("A sound when the verdict changes to PASS or FAIL");
    lblVerdict = new QLabel(this);
    lblVerdict->setObjectName("lblVerdict");
    lblVerdict->setAlignment(Qt::AlignCenter);
    QFont Large = lblVerdict->font();
    Large.setPointSize(VerdictPoints);
    Large.setBold(true);
    lblVerdict->setFont(Large);
    lblVerdict->setMinimumWidth(0);
    // Its room is kept while hidden: a verdict that comes moves nothing.
    QSizePolicy Kept = lblVerdict->sizePolicy();
    Kept.setRetainSizeWhenHidden(true);
    // Ignored keeps the length of the verdict text out of the layout's width, so a long verdict
    // cannot push the row wider. The label gets its width from the stretch of 1 it has in the row.
    Kept.setHorizontalPolicy(QSizePolicy::Ignored);
    lblVerdict->setSizePolicy(Kept);
    lblVerdict->hide();

    // One row: the fields, then the verdict in the room that is left.
    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(lblNominal);
    Row->addWidget(edNominal);
    Row->addWidget(lblTolerance);
    Row->addWidget(edTolerance);
    Row->addWidget(lblPercent);
    Row->addWidget(lblBins);
    Row->addWidget(edBins);
    Row->addWidget(lblBinsPercent);
    Row->addWidget(cbSound);
    Row->addWidget(lblVerdict, 1);

    // Read when the user is done with the text, never a part of it.
    connect(edNominal, &QLineEdit::editingFinished, this, &TComparePanel::ReadFields);
    connect(edTolerance, &QLineEdit::editingFinished, this, &TComparePanel::ReadFields);
    connect(edBins, &QLineEdit::editingFinished, this, &TComparePanel::ReadFields);
}

TCompareFields TComparePanel::Fields() const {
    return {.Nominal = edNominal->text().toStdString(),
            .Tolerance = edTolerance->text().toStdString(),
            .Bins = edBins->text().toStdString(),
            .Sound = cbSound->isChecked()};
}

void TComparePanel::SetFields(const TCompareFields& Fields) {
    edNominal->setText(QString::fromStdString(Fields.Nominal));
    edTolerance->setText(QString::fromStdString(Fields.Tolerance));
    edBins->setText(QString::fromStdString(Fields.Bins));
    cbSound->setChecked(Fields.Sound);
    // setText does not emit editingFinished, so the fields have to be read here explicitly.
    ReadFields();
}

void TComparePanel::ReadFields() {
    // Cleared first, so a refused field leaves no comparison instead of the previous one, and a
    // receiver of Refused already finds none.
    FSettings.reset();
    const std::string NominalText = edNominal->text().trimmed().toStdString();
    std::string Fault;
    const auto Nominal = NominalText.empty() ? std::nullopt : ParseNominal(NominalText, Fault);
    MarkField(*edNominal, NominalText.empty() || Nominal);
    if (!NominalText.empty() && !Nominal)
        emit Refused("Nominal: \"" + edNominal->text() + "\" " + QString::fromStdString(Fault) + ".");

    const QString BinsText = edBins->text().trimmed();
    // Empty text gives a present but empty list, meaning no sorting; nullopt is left to mean that
    // the text was refused.
    const auto Bins =
        BinsText.isEmpty() ? std::optional(std::vector<long double>()) : ParseBins(BinsText.toStdString());
    MarkField(*edBins, Bins.has_value());
    if (!Bins) emit Refused("Bins: \"" + edBins->text() + "\" " + BinsFault + ".");

    // An empty tolerance is the widest band; with neither there is no band.
    const QString ToleranceText = edTolerance->text().trimmed();
    std::optional<long double> Tolerance = TryParseReal(ToleranceText.toStdString());
    // The bands ascend, so the last is the widest: with "1,2,5" and no tolerance typed, 5 is used.
    // The check for an empty list must stay, as back() on an empty vector is undefined.
    if (ToleranceText.isEmpty() && Bins && !Bins->empty()) Tolerance = Bins->back();
    const bool ToleranceValid = Tolerance && IsTolerancePct(*Tolerance);
    // An empty tolerance matters only once there is a readable nominal. Text that was typed is
    // checked even without one, so a bad tolerance is marked at once.
    const bool ToleranceNeeded = !ToleranceText.isEmpty() || Nominal;
    MarkField(*edTolerance, ToleranceValid || !ToleranceNeeded);
    if (!ToleranceValid && ToleranceNeeded)
        emit Refused(ToleranceText.isEmpty()
                         ? QString("Tolerance: give the tolerance in percent (or sorting bins).")
                         : "Tolerance: \"" + edTolerance->text() +
                               "\" is not a percentage above 0 and up to 100.");
    if (Nominal && ToleranceValid && Bins) FSettings = TCompareSettings{*Nominal, *Tolerance, *Bins};
    // The verdict on display was judged with the earlier fields, so it is hidden. This also
    // empties FShown, so the next pass or fail counts as a change and can sound again.
    ShowVerdict(std::nullopt);
}

// The result is returned whether or not it is shown. With Show false the label and FShown stay
// untouched, so such a reading neither sounds nor affects when the next sound is due.
std::optional<TCompareResult> TComparePanel::Judge(const TReadingRecord& Reading, bool Show) {
    if (!FSettings) return std::nullopt;
    const TCompareResult Result = CompareReading(Reading, *FSettings);
    if (Show) ShowVerdict(Result);
    return Result;
}

void TComparePanel::ShowVerdict(const std::optional<TCompareResult>& Result) {
    // Kept before FShown is overwritten, since the sound below needs both the old and the new
    // verdict.
    const std::optional<TVerdict> Before = FShown;
    FShown = Result ? std::optional(Result->Verdict) : std::nullopt;
    lblVerdict->setVisible(Result.has_value());
    if (!Result) return;
    QString Text = QString::fromStdString(VerdictCaption(Result->Verdict));
    // Only a plus is added here, for zero and above; a negative number gets no extra sign.
    if (Result->DeviationPct)
        Text += QString("  %1%2 %")
                    .arg(*Result->DeviationPct >= 0 ? "+" : "")
                    .arg(QString::fromStdString(FormatFixed(*Result->DeviationPct, 3)));
    // "no bin" appears only when sorting was asked for and no band fitted; without sorting nothing
    // is added.
    if (Result->Sorted) Text += Result->Bin ? QString("  bin %1").arg(*Result->Bin) : QString("  no bin");
    lblVerdict->setText(Text);
    lblVerdict->setToolTip(QString::fromStdString(CompareText(*Result)));
    lblVerdict->setStyleSheet(QString("QLabel { color: white; background: %1; border-radius: 4px; }")
                                  .arg(VerdictColour(Result->Verdict)));
    // Pass after pass stays silent, as does a change to uncertain; pass, uncertain, pass sounds
    // twice, because the uncertain verdict in between is remembered too. FShown holds a value
    // here, as the empty case returned above.
    if (cbSound->isChecked() && FShown != Before && *FShown != TVerdict::Uncertain) {
        QApplication::beep();
        emit Sounded(*FShown);
    }
}
