/*
 * Reads the sweep's settings from the fields, shows a sweep's progress and fits loudspeaker or
 * vented-box parameters to a curve. Settings gives checked limits when a sweep is to start, while
 * LimitEdited judges a field as soon as its editing ends; both use ReadLimit, which depends on the
 * rate from FSampling. ShowSweep takes in each state of a sweep and calls ShowParameters, the one
 * place from which fits are made, as do changes of the options, the selected row or the reference.
 * ShowParameters picks the curve and leaves its text in FParameters, empty when there is nothing
 * to show.
 */
#include "uSweepPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string_view>

#include "uFieldMark.h"
#include "uFloatToEng.h"
#include "uNumberText.h"
#include "uSpeakerFit.h"
#include "uSpeakerText.h"
#include "uVentedBox.h"
#include "uVentedBoxText.h"

namespace {

// A frequency as typed: a number with an optional k prefix and an optional
// "Hz" ("20k", "1.5 kHz", "10"); nullopt for anything else.
std::optional<long double> ParseFrequency(QString Text) {
    Text = Text.trimmed();
    // The unit comes off before the prefix, each in either case: "1.5 kHz" becomes "1.5 k", then
    // "1.5" with a scale of 1000, which gives 1500.
    if (Text.endsWith("hz", Qt::CaseInsensitive)) Text.chop(2);
    Text = Text.trimmed();
    long double Scale = 1;
    if (Text.endsWith('k', Qt::CaseInsensitive)) {
        Scale = 1000;
        Text.chop(1);
    }
    const std::string Number = Text.trimmed().toStdString();
    const auto Value = TryParseReal(Number);
    if (!Value) return std::nullopt;
    return *Value * Scale;
}

// Six significant digits: 1234.567 is written as 1234.57. SetSettings fills the fields with this
// text, so a limit read back from there has that precision.
QString FrequencyText(double Hz) { return QString::number(Hz, 'g', 6); }

// One limit's field: its text read as a frequency the sweep can have at
// Sampling, or nullopt with the sentence saying why not in Error.
std::optional<double> ReadLimit(const QLineEdit& Field, bool Lowest, std::uint32_t Sampling, QString& Error) {
    const QString Name = Lowest ? "the lowest tone" : "the highest tone";
    const QString Quoted = QString("Sweep: %1 '%2' ").arg(Name, Field.text().trimmed());
    const auto Hz = ParseFrequency(Field.text());
    // The spacing of the frequencies a period can hold, and so the lowest of them: a period of
    // 65536 samples at 48000 Hz would give 0.73 Hz.
    const double Bin = static_cast<double>(Sampling) / static_cast<double>(SweepLength(Sampling));
    const double Top = SweepBandTop(Sampling);
    const QString AtRate = QString("at %1 Hz").arg(Sampling);
    // The order matters: the later tests read *Hz, which exists only once the text has parsed, and
    // the test against the largest double comes before the narrowing at the end. Only the lowest
    // tone is held against the band; a highest tone above Top is returned as typed.
    if (!Hz)
        Error = Quoted + "is not a frequency (\"10\", \"20k\", \"1.5 kHz\").";
    else if (!(*Hz > 0))
        Error = Quoted + "is not a frequency above 0 Hz.";
    else if (*Hz > std::numeric_limits<double>::max())
        Error = Quoted + "is too large a number for a frequency.";
    else if (Lowest && *Hz >= Top)
        Error = Quoted + QString("is above the band %1 (up to %2 Hz).").arg(AtRate, FrequencyText(Top));
    else if (Lowest && *Hz < Bin)
        Error =
            Quoted +
            QString("is below the lowest frequency a sweep has %1 (%2 Hz).").arg(AtRate, FrequencyText(Bin));
    else
        return static_cast<double>(*Hz);
    return std::nullopt;
}

// The limits of both fields in order, or the sentence saying why not.
bool LimitsInOrder(double From, double To, QString& Error) {
    // Equal limits are refused too, as the band would have no width.
    if (From < To) return true;
    Error = QString("Sweep: the lowest tone (%1 Hz) is not below the highest (%2 Hz).")
                .arg(FrequencyText(From), FrequencyText(To));
    return false;
}

// The parameters' text as the label shows it: the figures in two columns,
// the model's line and any warnings under them.
QString FiguresHtml(const QString& Text) {
    QStringList Lines = Text.split('\n');
    // Lines are taken off the end until one holds " = "; what was taken is the model's line and
    // the warnings. Prepending keeps them in their order.
    QString Model;
    while (!Lines.isEmpty() && !Lines.back().contains(" = ")) Model.prepend(Lines.takeLast() + '\n');
    const auto Half = (Lines.size() + 1) / 2;
    QString Html = "<table cellspacing=0 cellpadding=0>";
    for (qsizetype Row = 0; Row < Half; ++Row) {
        // Escaping comes before the spaces are replaced; the other way round, the & of each
        // "&nbsp;" would be escaped and shown as text. The fixed spaces keep the figures aligned,
        // which HTML would otherwise collapse.
        const auto Cell = [&](qsizetype i) {
            return i < Lines.size() ? Lines[i].toHtmlEscaped().replace(' ', "&nbsp;") : QString();
        };
        Html +=
            "<tr><td>" + Cell(Row) + "</td><td>&nbsp;&nbsp;&nbsp;&nbsp;" + Cell(Row + Half) + "</td></tr>";
    }
    return Html + "</table>" + Model.trimmed().toHtmlEscaped().replace('\n', "<br>");
}

// The volume field: litres as m³, 0 when empty; nullopt when it holds
// anything but a volume above 0.
std::optional<double> ReadVolume(const QLineEdit& Field) {
    // An empty field and a bad one have to stay apart: empty gives 0, while a typed 0 is refused,
    // so 0 can only mean that no volume was given. "25" gives 0.025 m³.
    const QString Text = Field.text().trimmed();
    if (Text.isEmpty()) return 0.0;
    const auto Litres = TryParseReal(Text.toStdString());
    if (!Litres || !(*Litres > 0) || *Litres > std::numeric_limits<double>::max()) return std::nullopt;
    return static_cast<double>(*Litres) / 1000;
}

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
    edTo->setToolTip("The highest tone, Hz; the sweep stops at 0.45 of the sampling rate");
    sbDensity = new QSpinBox(this);
    sbDensity->setObjectName("sbDensity");
    sbDensity->setRange(12, 48);
    sbDensity->setSuffix(" per octave");
    sbDensity->setToolTip("Tones per octave");
    cbSpeaker = new QCheckBox("Loudspeaker parameters", this);
    cbSpeaker->setObjectName("cbSpeaker");
    cbSpeaker->setToolTip("Fit the loudspeaker parameters to the curve selected in the list");
    cbParameters = new QComboBox(this);
    cbParameters->setObjectName("cbParameters");
    cbParameters->addItems({"Free air", "Vented box"});
    cbParameters->setToolTip("What the parameters describe: a driver in free air or in a vented box");
    // The vented box's controls share this parent, so that one setVisible shows or hides them
    // together.
    VentedFields = new QWidget(this);
    cbFreeAirReference = new QCheckBox("Free-air curve: the reference", VentedFields);
    cbFreeAirReference->setObjectName("cbFreeAirReference");
    cbFreeAirReference->setToolTip(
        "The curve list's reference is the same driver in free air: the box's fit starts from its figures");
    cbVolumeKind = new QComboBox(VentedFields);
    cbVolumeKind->setObjectName("cbVolumeKind");
    cbVolumeKind->addItems({"Box volume", "Vas"});
    cbVolumeKind->setToolTip("The box's net volume gives Vas, the driver's Vas gives the box's volume");
    edVolume = new QLineEdit(VentedFields);
    edVolume->setObjectName("edVolume");
    edVolume->setFixedWidth(edVolume->fontMetrics().horizontalAdvance("1000.5") + 12);
    edVolume->setToolTip("Litres; empty when not known");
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
    // As the label reads its text as HTML, whatever is set on it has to be escaped first; error
    // texts and file names may hold < or &.
    lblParameters->setTextFormat(Qt::RichText);
    CurveList = new TSweepCurveList(this);
    lblStatus->setWordWrap(true);
    // With the horizontal policy Ignored, a long line does not widen the panel or raise the
    // window's smallest width.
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
    Actions->addWidget(cbParameters);
    Actions->addStretch(1);
    Actions->addWidget(btnSaveCurve);
    auto* Vented = new QHBoxLayout(VentedFields);
    Vented->setContentsMargins(0, 0, 0, 0);
    Vented->addWidget(cbFreeAirReference);
    Vented->addWidget(cbVolumeKind);
    Vented->addWidget(edVolume);
    Vented->addWidget(new QLabel("l", VentedFields));
    Vented->addStretch(1);
    // Matches the first item of cbParameters, "Free air"; the index handler below shows the fields
    // for item 1.
    VentedFields->setVisible(false);
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(4, 2, 4, 2);
    Column->setSpacing(2);
    Column->addLayout(Fields);
    Column->addLayout(Actions);
    Column->addWidget(VentedFields);
    Column->addWidget(lblStatus);
    Column->addWidget(lblParameters, 1);
    Column->addWidget(CurveList, 1);

    connect(cbSpeaker, &QCheckBox::toggled, this, [this] { ShowParameters(); });
    connect(cbParameters, &QComboBox::currentIndexChanged, this, [this](int Item) {
        VentedFields->setVisible(Item == 1);
        ShowParameters();
    });
    connect(cbFreeAirReference, &QCheckBox::toggled, this, [this] { ShowParameters(); });
    connect(cbVolumeKind, &QComboBox::currentIndexChanged, this, [this] { ShowParameters(); });
    // editingFinished comes with Enter or the loss of focus, so a half-typed volume is not fitted
    // or marked.
    connect(edVolume, &QLineEdit::editingFinished, this, [this] { ShowParameters(); });
    // Another curve selected, or the reference changed.
    connect(CurveList->lwCurves, &QListWidget::currentRowChanged, this, [this] { ShowParameters(); });
    // Changed also comes for check marks, colours and each new period, none of which calls for a
    // fit here. Only a reference other than the one last read does, and new periods reach the fit
    // through ShowSweep.
    connect(CurveList, &TSweepCurveList::Changed, this, [this] {
        if (CurveList->Reference() != FReadReference) ShowParameters();
    });
    for (QLineEdit* Field : {edFrom, edTo})
        connect(Field, &QLineEdit::editingFinished, this, [this, Field] { LimitEdited(Field); });
    // Text set by the program does not emit editingFinished, so LimitEdited does not run here,
    // where FSampling is still empty.
    SetSettings(TSweepSettings());
    lblStatus->setText("Sweep: press Start (the part in series with the reference resistor).");
}

// Has to be called before Settings or any editing of the limits: both call FSampling, and an empty
// std::function throws when called.
void TSweepPanel::SetSampling(std::function<std::uint32_t()> Sampling) { FSampling = std::move(Sampling); }

std::optional<TSweepSettings> TSweepPanel::Settings(QString& Error) {
    // Each field gets its own error text, so that both can be judged and marked in one pass before
    // one sentence is chosen.
    QString FromError, ToError;
    const auto From = ReadLimit(*edFrom, true, FSampling(), FromError);
    const auto To = ReadLimit(*edTo, false, FSampling(), ToError);
    const bool InOrder = From && To && LimitsInOrder(*From, *To, Error);
    // A field is marked for its own text, or for the order when both hold limits. From 200 to 100
    // marks both; "abc" to 100 marks only the first, since without it there is no order to judge.
    MarkField(*edFrom, From.has_value() && (InOrder || !To));
    MarkField(*edTo, To.has_value() && (InOrder || !From));
    // With both fields bad the lowest tone's sentence is the one given. When both can be read,
    // Error keeps what LimitsInOrder wrote, if anything.
    if (!From || !To) Error = !From ? FromError : ToError;
    if (!InOrder) return std::nullopt;
    TSweepSettings Result;
    Result.From = *From;
    Result.To = *To;
    Result.Density = sbDensity->value();
    return Result;
}

void TSweepPanel::LimitEdited(QLineEdit* Field) {
    const bool Lowest = Field == edFrom;
    QString Error;
    const auto Limit = ReadLimit(*Field, Lowest, FSampling(), Error);
    // In order with the other field when that one holds a limit.
    QString Ignored;
    // The other field's own error is dropped: it is not the one being edited, and while it holds
    // no limit there is no order to check.
    const auto Other = ReadLimit(Lowest ? *edTo : *edFrom, !Lowest, FSampling(), Ignored);
    const bool Good =
        Limit && (!Other || LimitsInOrder(Lowest ? *Limit : *Other, Lowest ? *Other : *Limit, Error));
    MarkField(*Field, Good);
    // A good pair clears the other field's mark for the order too.
    if (Good && Other) MarkField(Lowest ? *edTo : *edFrom, true);
    // FRefusedLine holds the last sentence sent. Enter followed by the loss of focus ends the
    // editing twice, and the same refusal should be reported once; a good value clears it, so that
    // a later repeat of the mistake is reported again.
    if (Good) FRefusedLine.clear();
    if (Good || Error == FRefusedLine) return;
    FRefusedLine = Error;
    emit LimitRefused(Error);
}

// Takes the settings without checking them and clears both marks. The density is rounded to a
// whole number and held by the spin box within its range: 24.4 becomes 24, and 60 becomes 48.
void TSweepPanel::SetSettings(const TSweepSettings& Settings) {
    edFrom->setText(FrequencyText(Settings.From));
    edTo->setText(FrequencyText(Settings.To));
    sbDensity->setValue(static_cast<int>(std::lround(Settings.Density)));
    MarkField(*edFrom, true);
    MarkField(*edTo, true);
}

void TSweepPanel::ShowSweep(const TSweepPlan& Plan, const std::vector<TSweepPoint>& Curve,
                            std::size_t Periods) {
    // The copy serves the fit only while no row is selected; otherwise ShowParameters reads the
    // selected entry in CurveList. UpdateMeasured therefore has to come before this call if the
    // fit is to see the newest period.
    FCurve = Curve;
    // Length counts samples, so this is in seconds: 65536 samples at 48000 Hz last 1.37 s.
    const double Period = static_cast<double>(Plan.Length) / Plan.Sampling;
    QString Text = QString("Sweep: %1 tones").arg(Plan.Bins.size());
    if (!Plan.Bins.empty())
        Text += QString::fromStdString(", " + FloatToEng(Plan.Frequency(0)) + "Hz \u2026 " +
                                       FloatToEng(Plan.Frequency(Plan.Bins.size() - 1)) + "Hz");
    Text += QString(", crest factor %1, %2 s a period; ")
                .arg(static_cast<double>(Plan.CrestFactor), 0, 'f', 2)
                .arg(Period, 0, 'f', 2);
    Text += Periods == 0 ? QString("settling...")
                         : QString("%1 period%2 averaged").arg(Periods).arg(Periods == 1 ? "" : "s");
    lblStatus->setText(Text);
    // New data ends the stopped state, which had greyed the figures out.
    FStopped = false;
    lblParameters->setEnabled(true);
    ShowParameters();
}

void TSweepPanel::MarkStopped() {
    // The flag keeps a second call from adding "; stopped" twice, and without any curve there are
    // no results to mark.
    if (FStopped || FCurve.empty()) return;
    FStopped = true;
    lblStatus->setText(lblStatus->text() + "; stopped");
    lblParameters->setEnabled(false);
}

void TSweepPanel::ShowParameters() {
    // Cleared before any of the early returns, so that FParameters never keeps the text of an
    // earlier curve or option.
    FParameters.clear();
    // Noted even when no fit follows, because the handler of Changed compares against it and would
    // otherwise call this again at every change.
    FReadReference = CurveList->Reference();
    const auto Selected = CurveList->Selected();
    // With no row selected the curve is FCurve, the sweep last shown, so that case counts as the
    // sweep's too.
    FParametersOfSweep = !Selected || Selected == CurveList->Measured();
    const std::vector<TSweepPoint>& Curve = Selected ? CurveList->Points(*Selected) : FCurve;
    if (!cbSpeaker->isChecked() || Curve.empty()) {
        lblParameters->clear();
        return;
    }
    if (cbParameters->currentIndex() == 1) {
        ReadVentedBox(Curve);
        return;
    }
    TSpeakerParameters Parameters;
    std::string Error;
    if (!FitSpeaker(Curve, Parameters, Error)) {
        // The reason takes the place of the figures, so those of another curve do not stay on
        // view.
        FParameters = QString::fromStdString("No loudspeaker parameters: " + Error + ".");
        lblParameters->setText(FParameters.toHtmlEscaped());
        return;
    }
    FParameters = QString::fromStdString(SpeakerParametersText(Parameters, std::nullopt)).trimmed();
    lblParameters->setText(FiguresHtml(FParameters));
}

void TSweepPanel::ReadVentedBox(const std::vector<TSweepPoint>& Curve) {
    // Each refusal goes through here and ends the reading, so the label holds either a result or
    // one sentence saying why there is none.
    const auto Refused = [this](const QString& Why) {
        FParameters = "No vented-box reading: " + Why + ".";
        lblParameters->setText(FParameters.toHtmlEscaped());
    };
    const auto Volume = ReadVolume(*edVolume);
    // Marked on each reading, which also clears the mark once the volume is right or the field is
    // emptied.
    MarkField(*edVolume, Volume.has_value());
    if (!Volume)
        return Refused(QString("'%1' is not a volume in litres above 0").arg(edVolume->text().trimmed()));
    // The one typed volume goes to BoxVolume or to Vas, by the kind chosen; an empty field passes
    // on 0.
    TVentedBoxKnown Known;
    (cbVolumeKind->currentIndex() == 0 ? Known.BoxVolume : Known.Vas) = *Volume;
    // Declared outside the branch that fills it, because Known.FreeAir points to it and it has to
    // live until FitVentedBox returns.
    TSpeakerParameters FreeAir;
    std::string Error;
    const auto Reference = CurveList->Reference();
    if (cbFreeAirReference->isChecked()) {
        if (!Reference) return Refused("no reference is chosen in the curve list as the free-air curve");
        // The free-air curve gets the same fit as in the "Free air" view, and a failure ends the
        // reading rather than going on without the figures asked for.
        if (!FitSpeaker(CurveList->Points(*Reference), FreeAir, Error))
            return Refused(QString("the free-air curve %1 has no loudspeaker parameters: %2")
                               .arg(CurveList->Name(*Reference), QString::fromStdString(Error)));
        Known.FreeAir = &FreeAir;
    }
    TVentedBox Box;
    if (!FitVentedBox(Curve, Known, Box, Error)) return Refused(QString::fromStdString(Error));
    FParameters = QString::fromStdString(VentedBoxText(Box)).trimmed();
    // One column here, without FiguresHtml: after the escaping, fixed spaces keep the alignment
    // and <br> the line breaks.
    lblParameters->setText(FParameters.toHtmlEscaped().replace(' ', "&nbsp;").replace('\n', "<br>"));
}
