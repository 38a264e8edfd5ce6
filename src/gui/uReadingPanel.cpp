/*
 * Keeps the last reading with its stale and held flags and redraws the labels from them.
 * ShowReading, Clear and MarkStale change that state and then call ShowTexts, which ends by
 * updating the stability mark and refitting the main font; SetHeld needs the mark alone. The
 * calibration goes its own way: SetCalibration stores it and ShowCalibration rewrites its line,
 * also on a timer because the age shown grows. Warnings and compensation steps go straight to
 * their labels and are not stored.
 */
#include "uReadingPanel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "uCalibrationText.h"
#include "uGeneralFormat.h"
#include "uReadingFormat.h"
#include "uReadingText.h"

namespace {

// The stability mark looks at the last readings of one model.
constexpr std::size_t StabilityReadings = 4;
// With fewer readings than this the mark stays at settling, however well they agree, because a
// small spread of one or two values proves little.
constexpr std::size_t SettledAfter = 3;
// Settled: the spread (max - min) of the recent main values within four
// standard uncertainties of one reading, and never tighter than 0.01 %
// (a reading without an uncertainty, or the last digit shown).
constexpr long double SpreadInUncertainties = 4;
// Relative to the mean, like the uncertainty it is compared with.
constexpr long double SmallestSpread = 1e-4L;
constexpr int AgeRefreshMs = 30000;
constexpr int SmallestMainPixels = 16;
constexpr int LargestMainPixels = 96;

const QColor Settled(0, 128, 0);
const QColor Settling(190, 110, 0);
const QColor StaleInk(150, 150, 150);

QString Text(const std::string& Utf8) { return QString::fromUtf8(Utf8.c_str()); }

QString WithUnit(const TValueText& Value, const std::string& Unit) {
    return Text(Value.Mantissa) + " " + Text(Value.Prefix) + Text(Unit);
}

QString Engineering(long double Value, const char* Unit) {
    return WithUnit(FormatEngineering(Value, 5), Unit);
}

// "5 s", "12 min", "3 h", "2 d".
QString Age(qint64 Seconds) {
    // A clock set back makes the age negative; it is then shown as 0 s.
    if (Seconds < 60) return QString("%1 s").arg(std::max<qint64>(Seconds, 0));
    // Whole units, rounded down: 119 s reads "1 min" and 7199 s reads "1 h".
    if (Seconds < 3600) return QString("%1 min").arg(Seconds / 60);
    if (Seconds < 86400) return QString("%1 h").arg(Seconds / 3600);
    return QString("%1 d").arg(Seconds / 86400);
}

// Q and D have no unit: plain numbers with 4 digits.
QString Factor(long double X) {
    // Anything that is not finite is shown as the infinity sign, for instance the Q of a part
    // without loss.
    if (!std::isfinite(X)) return "\u221e";
    return Text(FloatToGeneral(X, 4));
}

}  // namespace

TReadingPanel::TReadingPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ReadingPanel");
    const auto Make = [this](const char* Name) {
        auto* Label = new QLabel(this);
        Label->setObjectName(Name);
        Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return Label;
    };
    lblMain = Make("lblMain");
    lblUncertainty = Make("lblUncertainty");
    lblSecondary = Make("lblSecondary");
    lblQD = Make("lblQD");
    lblSpot = Make("lblSpot");
    lblModel = Make("lblModel");
    lblStability = Make("lblStability");
    lblWarnings = Make("lblWarnings");
    lblWarnings->setWordWrap(true);
    lblWarnings->setStyleSheet("color: red;");
    lblWarnings->hide();
    lblCalibration = Make("lblCalibration");
    lblCompensation = Make("lblCompensation");
    QFont Bold = lblMain->font();
    Bold.setBold(true);
    lblMain->setFont(Bold);
    // The text's width no longer sets a minimum for the panel, so a long value can't widen the
    // window; FitMainFont shrinks the font instead.
    lblMain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblMain->setMinimumWidth(0);
    for (QLabel* Line : {lblSecondary, lblQD, lblSpot})
        Line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The uncertainty right after the main value: the main label is no
    // wider than its text (FitMainFont), the rest of the row stays empty.
    auto* MainRow = new QHBoxLayout;
    MainRow->addWidget(lblMain, 1);
    MainRow->addWidget(lblUncertainty, 0, Qt::AlignBottom);
    MainRow->addStretch(0);
    auto* ModelRow = new QHBoxLayout;
    ModelRow->addWidget(lblModel);
    ModelRow->addStretch(1);
    ModelRow->addWidget(lblStability);

    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(4, 2, 4, 2);
    Column->setSpacing(1);
    Column->addLayout(MainRow, 1);
    Column->addWidget(lblSecondary);
    Column->addWidget(lblQD);
    Column->addWidget(lblSpot);
    Column->addLayout(ModelRow);
    Column->addWidget(lblWarnings);
    Column->addWidget(lblCalibration);
    Column->addWidget(lblCompensation);

    FAgeTimer.setInterval(AgeRefreshMs);
    // The calibration itself doesn't change here; each tick only works out its age again.
    connect(&FAgeTimer, &QTimer::timeout, this, &TReadingPanel::ShowCalibration);
    FAgeTimer.start();
    ShowTexts();
    ShowCalibration();
}

// The warnings are left alone, so the caller has to pass each reading's quality to ShowQuality
// too, or the previous warnings stay up.
void TReadingPanel::ShowReading(const TComponentReading& Reading) {
    // Another model may have another main quantity, such as henries after farads, and a spread
    // over both would mean nothing. The mark starts again from settling.
    if (FReading && FReading->Model != Reading.Model) FRecent.clear();
    FReading = Reading;
    FStale = false;
    FStaleReason.clear();
    FRecent.push_back(MainValue(Reading));
    while (FRecent.size() > StabilityReadings) FRecent.pop_front();
    ShowTexts();
}

void TReadingPanel::ShowQuality(const std::optional<TReadingQuality>& Quality) {
    QStringList Lines;
    if (Quality)
        for (const TQualityWarning& Warning : Quality->Warnings) {
            const QString Text = QString::fromStdString(Warning.Text);
            // The warning becomes a sentence: "strong hum" is shown as "Strong hum."
            Lines << Text.left(1).toUpper() + Text.mid(1) + ".";
        }
    lblWarnings->setText(Lines.join('\n'));
    lblWarnings->setVisible(!Lines.isEmpty());
}

void TReadingPanel::Clear() {
    ShowQuality(std::nullopt);
    FReading.reset();
    FRecent.clear();
    FStale = false;
    FStaleReason.clear();
    ShowTexts();
}

void TReadingPanel::MarkStale(const QString& Why) {
    // The first reason stands until a new reading or Clear, so later calls can't replace the cause
    // with a consequence.
    if (!FReading || FStale) return;
    FStale = true;
    FStaleReason = Why;
    ShowTexts();
}

void TReadingPanel::SetHeld(bool Held) {
    FHeld = Held;
    ShowStability();
}

// Compares the relative spread of up to four recent main values with what the newest reading's
// uncertainty allows. For 100.0, 100.2 and 100.1 with a URel of 0.001 the spread is 0.2 / 100.1,
// about 0.002, which is within 0.004, so they are settled.
bool TReadingPanel::IsSettled() const {
    if (!FReading || FRecent.size() < SettledAfter) return false;
    const auto [Low, High] = std::minmax_element(FRecent.begin(), FRecent.end());
    const long double Mean = std::accumulate(FRecent.begin(), FRecent.end(), 0.0L) / FRecent.size();
    // A zero mean can't be divided by; the readings then agree only if they are all equal.
    if (Mean == 0) return *High == *Low;
    // A URel of 0.00001 would allow 0.00004, so the floor of 0.0001 applies instead.
    const long double Allowed = std::max(SpreadInUncertainties * std::fabs(FReading->URel), SmallestSpread);
    return (*High - *Low) / std::fabs(Mean) <= Allowed;
}

// Joins in one string what ShowTexts spreads over two labels. Both use FormatWithUncertainty on
// the same reading, so the exported text matches the screen; a change to one belongs in the other.
QString TReadingPanel::MainText() const {
    if (!FReading) return {};
    const TValueText Value = FormatWithUncertainty(MainValue(*FReading), FReading->URel);
    const std::string Unit = MainUnit(FReading->Model);
    QString Main = Text(MainSymbol(FReading->Model)) + "= " + WithUnit(Value, Unit);
    if (!Value.Uncertainty.empty())
        Main += " \u00b1 " + Text(Value.Uncertainty) + " " + Text(Value.Prefix) + Text(Unit);
    return Main;
}

// Gives four lines for a model with a secondary value and three without: the secondary line is
// left out, not left empty. The Q/D, spot and model lines follow in that order, and ShowTexts
// picks them by index.
QStringList TReadingPanel::DetailLines() const {
    if (!FReading) return {};
    const TComponentReading& R = *FReading;
    QStringList Lines;
    const std::string Secondary = SecondarySymbol(R.Model);
    if (!Secondary.empty()) {
        Lines << Text(SecondaryText(R, true));
        Lines << Text(Labelled("Q", QualityFactorText(R.Q, 4)) + "   " +
                      Labelled("D", QualityFactorText(R.D, 4)));
    } else {
        Lines << "Q= " + Factor(R.Q) + "   D= " + Factor(R.D);
    }
    Lines << "|Z|= " + Engineering(R.Spot.ZAbs, "\u03a9") + " \u2220 " +
                 QString::number(static_cast<double>(R.Spot.PhaseDeg), 'f', 2) + "\u00b0 at " +
                 Engineering(R.Spot.Freq, "Hz");
    Lines << "Model " + Text(CircuitModelName(R.Model));
    return Lines;
}

void TReadingPanel::ShowTexts() {
    if (!FReading) {
        lblMain->setText("No reading");
        lblUncertainty->clear();
        // The lines are blanked and not hidden, so they keep their rows in the layout.
        for (QLabel* Line : {lblSecondary, lblQD, lblSpot, lblModel}) Line->setText(" ");
    } else {
        const TValueText Value = FormatWithUncertainty(MainValue(*FReading), FReading->URel);
        const std::string Unit = MainUnit(FReading->Model);
        lblMain->setText(Text(MainSymbol(FReading->Model)) + "= " + WithUnit(Value, Unit));
        lblUncertainty->setText(Value.Uncertainty.empty() ? QString()
                                                          : "\u00b1 " + Text(Value.Uncertainty) + " " +
                                                                Text(Value.Prefix) + Text(Unit));
        const QStringList Lines = DetailLines();
        const bool HasSecondary = !SecondarySymbol(FReading->Model).empty();
        lblSecondary->setText(HasSecondary ? Lines[0] : " ");
        // Without a secondary value the lines move up by one: Q/D is at 0 instead of 1 and the
        // spot at 1 instead of 2. The model is last either way.
        lblQD->setText(Lines[HasSecondary ? 1 : 0]);
        lblSpot->setText(Lines[HasSecondary ? 2 : 1]);
        lblModel->setText(Lines.last());
    }
    // Read from the panel's own palette, not the label's, which may still hold the stale grey from
    // an earlier call.
    const QColor Ink = FStale || !FReading ? StaleInk : palette().color(QPalette::WindowText);
    for (QLabel* Line : {lblMain, lblUncertainty, lblSecondary, lblQD, lblSpot, lblModel}) {
        QPalette Colours = Line->palette();
        Colours.setColor(QPalette::WindowText, Ink);
        Line->setPalette(Colours);
    }
    QFont Main = lblMain->font();
    Main.setItalic(FStale);
    lblMain->setFont(Main);
    ShowStability();
    // Has to come last: it measures the main text, the uncertainty's width and the italic style,
    // all set above.
    FitMainFont();
}

void TReadingPanel::ShowStability() {
    QString Mark;
    QColor Colour = StaleInk;
    // Hold outranks stale, and stale outranks settled or settling. A held reading that goes stale
    // shows both, as "HOLD (stale: ...)". With no reading and no hold the mark is empty.
    if (FHeld) {
        Mark = "HOLD";
        Colour = QColor(0, 70, 160);
        if (FStale) Mark += " (stale: " + FStaleReason + ")";
    } else if (FStale) {
        Mark = "stale: " + FStaleReason;
    } else if (FReading) {
        const bool Stable = IsSettled();
        Mark = Stable ? "\u25cf settled" : "\u25cb settling";
        Colour = Stable ? Settled : Settling;
    }
    lblStability->setText(Mark);
    lblStability->setStyleSheet(QString("color: %1;").arg(Colour.name()));
}

void TReadingPanel::SetCalibration(const std::optional<TCalibrationState>& State) {
    FCalibration = State;
    ShowCalibration();
}

QString TReadingPanel::CalibrationText() const {
    if (!FCalibration) return "Not calibrated";
    QString Line =
        QString("Calibration of %1 Hz, %2 bits").arg(FCalibration->Sampling).arg(FCalibration->Bits);
    // A calibration without a valid time is shown without an age.
    if (FCalibration->When.isValid())
        Line += " (" + Age(FCalibration->When.secsTo(QDateTime::currentDateTime())) + ")";
    if (!FCalibration->Matches) Line += ": not the chosen format";
    return Line;
}

void TReadingPanel::SetCompensation(const QString& Steps) {
    lblCompensation->setText("Compensation: " + Steps);
}

void TReadingPanel::ShowCalibration() {
    lblCalibration->setText(CalibrationText());
    // Red covers both a missing calibration and one of another format, but the tool tip explains
    // the missing one alone.
    const bool Good = FCalibration && FCalibration->Matches;
    lblCalibration->setStyleSheet(Good ? QString() : QString("color: red;"));
    lblCalibration->setToolTip(FCalibration ? QString() : QString(NotCalibrated));
}

void TReadingPanel::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FitMainFont();
}

// The main value takes what the other lines leave of the height, as long as
// its text fits the width beside the uncertainty.
void TReadingPanel::FitMainFont() {
    // Room for five lines of normal text plus margins. With a line spacing of 16 that is 88
    // pixels, so a panel 200 high gives (200 - 88) * 3 / 4 = 84 pixels for the main font, before
    // the limits of 16 and 96.
    const int Others = 5 * fontMetrics().lineSpacing() + 8;
    const int Width = std::max(width() - lblUncertainty->sizeHint().width() - 16, 1);
    int Pixels = std::clamp((height() - Others) * 3 / 4, SmallestMainPixels, LargestMainPixels);
    QFont Main = lblMain->font();
    // Goes down one pixel at a time until the text fits. The smallest size is taken without
    // measuring, so a very long value can still be cut off there.
    for (; Pixels > SmallestMainPixels; --Pixels) {
        Main.setPixelSize(Pixels);
        if (QFontMetrics(Main).horizontalAdvance(lblMain->text()) <= Width) break;
    }
    Main.setPixelSize(Pixels);
    lblMain->setFont(Main);
    lblMain->setMaximumWidth(QFontMetrics(Main).horizontalAdvance(lblMain->text()) + 2 * lblMain->margin() +
                             4);
}
