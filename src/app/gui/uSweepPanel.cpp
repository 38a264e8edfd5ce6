/*
 * Turns the typed limits into sweep settings and shows a running sweep's progress and, on request,
 * the driver fitted to its curve. Settings and SetSettings convert between the fields and
 * TSweepSettings. ShowSweep keeps the curve and ends in ShowParameters, which the checkbox also
 * calls, so ticking the box fits the last curve without a new sweep. The fit's plain text stays in
 * FParameters, while the label gets a two-column version of it.
 */
#include "uSweepPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <string_view>

#include "uFieldMark.h"
#include "uFloatToEng.h"
#include "uNumberText.h"
#include "uSpeakerFit.h"
#include "uSpeakerText.h"

namespace {

// A frequency as typed: a number with an optional k prefix and an optional
// "Hz" ("20k", "1.5 kHz", "10"); nullopt for anything else.
std::optional<double> ParseFrequency(QString Text) {
    // Suffixes come off from the right, with blanks trimmed in between: "1.5 kHz" becomes "1.5 k",
    // then "1.5", and returns 1500.
    Text = Text.trimmed();
    if (Text.endsWith("hz", Qt::CaseInsensitive)) Text.chop(2);
    Text = Text.trimmed();
    double Scale = 1;
    if (Text.endsWith('k', Qt::CaseInsensitive)) {
        Scale = 1000;
        Text.chop(1);
    }
    const std::string Number = Text.trimmed().toStdString();
    const auto Value = TryParseReal(Number);
    if (!Value) return std::nullopt;
    return static_cast<double>(*Value) * Scale;
}

// Six significant digits: 20000.5 is kept whole, while 12345.67 is shown as 12345.7.
QString FrequencyText(double Hz) { return QString::number(Hz, 'g', 6); }

}  // namespace

TSweepPanel::TSweepPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("SweepPanel");
    edFrom = new QLineEdit(this);
    edFrom->setObjectName("edFrom");
    edTo = new QLineEdit(this);
    edTo->setObjectName("edTo");
    for (QLineEdit* Field : {edFrom, edTo})
        Field->setFixedWidth(Field->fontMetrics().horizontalAdvance("20000.5") + 12);
    edFrom->setToolTip("The lowest tone, Hz (\"10\", \"1.5k\")");
    edTo->setToolTip("The highest tone, Hz; at most 0.45 of the sampling rate");
    sbDensity = new QSpinBox(this);
    sbDensity->setObjectName("sbDensity");
    sbDensity->setRange(12, 48);
    sbDensity->setSuffix(" per octave");
    sbDensity->setToolTip("Tones per octave");
    cbSpeaker = new QCheckBox("Loudspeaker parameters", this);
    cbSpeaker->setObjectName("cbSpeaker");
    cbSpeaker->setToolTip("Fit the parameters of a driver in free air to the curve");
    btnSaveCurve = new QPushButton("Save curve...", this);
    btnSaveCurve->setObjectName("btnSaveCurve");
    btnSaveCurve->setToolTip("The curve as .zma, CSV or PNG");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblParameters = new QLabel(this);
    lblParameters->setObjectName("lblParameters");
    lblParameters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblParameters->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont Fixed("monospace");
    Fixed.setStyleHint(QFont::Monospace);
    lblParameters->setFont(Fixed);
    lblParameters->setTextFormat(Qt::RichText);
    CurveList = new TSweepCurveList(this);
    lblStatus->setWordWrap(true);
    // Ignored widths keep a long status or parameter line from widening the window.
    for (QLabel* Line : {lblStatus, lblParameters})
        Line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The limits and the density on one row, the parameters' box and the
    // save on the next, so that both fit the window's smallest width.
    auto* Fields = new QHBoxLayout;
    Fields->addWidget(new QLabel("From", this));
    Fields->addWidget(edFrom);
    Fields->addWidget(new QLabel("Hz  to", this));
    Fields->addWidget(edTo);
    Fields->addWidget(new QLabel("Hz,", this));
    Fields->addWidget(sbDensity);
    Fields->addStretch(1);
    auto* Actions = new QHBoxLayout;
    Actions->addWidget(cbSpeaker);
    Actions->addStretch(1);
    Actions->addWidget(btnSaveCurve);
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(4, 2, 4, 2);
    Column->setSpacing(2);
    Column->addLayout(Fields);
    Column->addLayout(Actions);
    Column->addWidget(lblStatus);
    Column->addWidget(lblParameters, 1);
    Column->addWidget(CurveList, 1);

    // The clicked signal comes from the user alone; a box set by setChecked shows its effect at
    // the next ShowSweep.
    connect(cbSpeaker, &QCheckBox::clicked, this, [this] { ShowParameters(); });
    SetSettings(TSweepSettings());
    lblStatus->setText("Sweep: press Start (the part in series with the reference resistor).");
}

std::optional<TSweepSettings> TSweepPanel::Settings(QString& Error) {
    TSweepSettings Result;
    const auto From = ParseFrequency(edFrom->text());
    const auto To = ParseFrequency(edTo->text());
    // Both fields are marked before either can end the call, so two bad limits show together,
    // though Error names only the first.
    MarkField(*edFrom, From.has_value());
    MarkField(*edTo, To.has_value());
    if (!From || !To) {
        Error = QString("Sweep: '%1' is not a frequency.").arg(!From ? edFrom->text() : edTo->text());
        return std::nullopt;
    }
    // Only the form of the limits is judged here, not their order or range.
    Result.From = *From;
    Result.To = *To;
    Result.Density = sbDensity->value();
    return Result;
}

void TSweepPanel::SetSettings(const TSweepSettings& Settings) {
    edFrom->setText(FrequencyText(Settings.From));
    edTo->setText(FrequencyText(Settings.To));
    // The spin box clamps to its 12 to 48: a density of 60 would be shown, and read back, as 48.
    sbDensity->setValue(static_cast<int>(std::lround(Settings.Density)));
    MarkField(*edFrom, true);
    MarkField(*edTo, true);
}

void TSweepPanel::ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve,
                            std::size_t Periods) {
    FCurve = Curve;
    // Seconds in a period: 96000 samples at 48000 Hz last 2 s.
    const double Period = static_cast<double>(Plan.Length) / Plan.Sampling;
    QString Text = QString("Sweep: %1 tones").arg(Plan.Bins.size());
    // Without tones there is no first or last one, and size() - 1 would wrap round.
    if (!Plan.Bins.empty())
        Text += QString::fromStdString(", " + FloatToEng(Plan.Frequency(0)) + "Hz \u2026 " +
                                       FloatToEng(Plan.Frequency(Plan.Bins.size() - 1)) + "Hz");
    Text += QString(", crest factor %1, %2 s a period; ")
                .arg(static_cast<double>(Plan.CrestFactor), 0, 'f', 2)
                .arg(Period, 0, 'f', 2);
    Text += Periods == 0 ? QString("settling...")
                         : QString("%1 period%2 averaged").arg(Periods).arg(Periods == 1 ? "" : "s");
    lblStatus->setText(Text);
    ShowParameters();
}

void TSweepPanel::ShowParameters() {
    // Cleared first, so that no early way out leaves the figures of an earlier curve behind.
    FParameters.clear();
    if (!cbSpeaker->isChecked() || FCurve.empty()) {
        lblParameters->clear();
        return;
    }
    TSpeakerParameters Parameters;
    std::string Error;
    if (!FitSpeaker(FCurve, Parameters, Error)) {
        FParameters = QString::fromStdString("No loudspeaker parameters: " + Error + ".");
        // The label reads rich text, so an angle bracket or ampersand in the message has to be
        // escaped.
        lblParameters->setText(FParameters.toHtmlEscaped());
        return;
    }
    FParameters = QString::fromStdString(SpeakerParametersText(Parameters, std::nullopt)).trimmed();
    // The figures in two columns, the model's line and any warnings under
    // them.
    QStringList Lines = FParameters.split('\n');
    // Lines without " = " are taken from the end, up to the last figure; prepending each one
    // restores their order.
    QString Model;
    while (!Lines.isEmpty() && !Lines.back().contains(" = ")) Model.prepend(Lines.takeLast() + '\n');
    // Rounded up, so the left column takes the odd line: 7 figures make 4 and 3, and the last
    // right cell stays empty.
    const auto Half = (Lines.size() + 1) / 2;
    QString Html = "<table cellspacing=0 cellpadding=0>";
    for (qsizetype Row = 0; Row < Half; ++Row) {
        // Escaping comes first, as afterwards it would spoil the no-break blanks put in here.
        // Those blanks keep runs of spaces, and with them the alignment of the monospaced figures.
        const auto Cell = [&](qsizetype i) {
            return i < Lines.size() ? Lines[i].toHtmlEscaped().replace(' ', "&nbsp;") : QString();
        };
        Html +=
            "<tr><td>" + Cell(Row) + "</td><td>&nbsp;&nbsp;&nbsp;&nbsp;" + Cell(Row + Half) + "</td></tr>";
    }
    Html += "</table>" + Model.trimmed().toHtmlEscaped().replace('\n', "<br>");
    lblParameters->setText(Html);
}
