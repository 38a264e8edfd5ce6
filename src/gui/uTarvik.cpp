/*
 * Builds the measuring window and ties its panels to the sound card session, the run control and
 * the impedance estimator. The constructor lays out the panels and connects their signals; a
 * one-shot timer then opens the chains, loads the settings and takes up a kept calibration. User
 * actions go through slots to the run control or the estimator, and the On... methods bring
 * states, readings, sweep curves and log lines back to the panels, the charts and the recorder.
 * When a virtual bench card is given, the resistor, the wiring and the part are passed on to it as
 * well. Closing takes two requests after a good start-up: the first saves and frees the chains,
 * the second lets the window go.
 */
#include "uTarvik.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "uAboutBox.h"
#include "uBenchClips.h"
#include "uChainCalibration.h"
#include "uChartExport.h"
#include "uCompensationSummary.h"
#include "uCurveFiles.h"
#include "uDecimalSeparator.h"
#include "uEchoText.h"
#include "uFieldMark.h"
#include "uKeptCalibration.h"
#include "uMessagePump.h"
#include "uMixerFile.h"
#include "uNamedWidget.h"
#include "uNumberText.h"
#include "uProgramFiles.h"
#include "uResistanceText.h"
#include "uRunChart.h"
#include "uSettings.h"
// The bench card the window is given is the program's sound cards' own
// (TSoundCards::Card).
#include "uSoundCards.h"
#include "uSpotParameters.h"
#include "uWholeFile.h"

namespace {

// The load resistor's field as a resistance: a positive finite number of ohms.
std::optional<double> LoadFieldOhms(const QLineEdit& Field) {
    // The test is written as a negated "greater than" so that a NaN, for which every comparison is
    // false, is refused along with 0 and negative values. Finiteness is asked after the conversion
    // to double, so a number too large for a double is refused as well.
    const auto Ohms = TryParseReal(Field.text().trimmed().toStdString());
    if (!Ohms || !(*Ohms > 0) || !std::isfinite(static_cast<double>(*Ohms))) return std::nullopt;
    return static_cast<double>(*Ohms);
}

// The pause between FormCreate and the start-up in OnDelayTimer. Until it has passed and the
// start-up has ended, close requests are refused.
constexpr int DelayIntervalMs = 500;
// The window's height beyond the minimum goes to the main area and the log
// in this ratio, the log never below its minimum.
constexpr int MainAreaStretch = 7;
constexpr int LogStretch = 1;
constexpr int WindowFontPoints = 8;
// The chart keeps room for its legend, both axes' titles and a few ticks.
constexpr int ChartMinimumWidth = 360;
constexpr int ChartMinimumHeight = 220;
// The chart column shares its height in this ratio as far as the minimum sizes allow: of 700 spare
// pixels the reading stack gets 200 and the chart stack 500.
constexpr int ReadingStretch = 2;
constexpr int ChartStretch = 5;
// The size of a saved sweep image.
constexpr int SweepImageWidth = 1200;
constexpr int SweepImageHeight = 800;

QString Ohms(long double R) { return QString::fromStdString(FormatReal(static_cast<double>(R))) + " ohm"; }

QString FormatText(std::uint32_t Sampling, std::uint16_t Bits) {
    return QString("%1 Hz, %2 bits").arg(Sampling).arg(Bits);
}

// The index of Value among Items; -1 when it is none of them.
int ItemOf(const auto& Items, std::uint32_t Value) {
    // With a value that occurs twice the first index is given. LoadFormat tests for -1 and then
    // leaves its list as it is.
    const auto Found = std::find(Items.begin(), Items.end(), Value);
    return Found == Items.end() ? -1 : static_cast<int>(Found - Items.begin());
}

}  // namespace

// BenchCard may be null, and each use of the bench tests for that. The estimator is made in the
// initialiser list because CreatePanels already hands a reference to it to the reading options.
// FormCreate comes second: it binds panels that must exist by then.
TfmLCR::TfmLCR(platform::sim::TSimCard* BenchCard, QWidget* Parent)
    : QWidget(Parent), FBenchCard(BenchCard), FEstimator(std::make_unique<TImpedanceEstimator>()) {
    CreatePanels();
    FormCreate();
}

TfmLCR::~TfmLCR() {
    // A text field with the focus ends its editing here, while the window
    // can still read it; QWidget's destructor would move the focus when only
    // its own part is left, and the field's handler would call into the gone.
    if (QWidget* Focused = focusWidget()) Focused->clearFocus();
    // After a normal close SaveAndRelease has done this already, so it runs a second time here. It
    // matters for a window destroyed without its close requests, whose chains are still open.
    FreeChains();
    RestoreDecimalSeparator();
}

// The panels as the window is designed, before FormCreate. A new panel is
// made here, placed in its column and connected in ConnectPanels.
void TfmLCR::CreatePanels() {
    setObjectName("fmLCR");
    QFont Small = font();
    Small.setPointSize(WindowFontPoints);
    setFont(Small);

    ReadingPanel = Named(new TReadingPanel(this), "ReadingPanel");
    ReadingChoices = new TReadingChoicesPanel(this);
    ReadingPanel->SetChoices(ReadingChoices);
    CalibrationGuide = Named(new TCalibrationGuide(this), "CalibrationGuide");
    SweepPanel = Named(new TSweepPanel(this), "SweepPanel");
    ReadingStack = Named(new QStackedWidget(this), "ReadingStack");
    // A stacked widget shows the first page added until another is chosen, so the reading panel is
    // what the window opens with. ShowWiring, OnState and StartOrStop switch the pages later.
    ReadingStack->addWidget(ReadingPanel);
    ReadingStack->addWidget(CalibrationGuide);
    ReadingStack->addWidget(SweepPanel);
    Chart = Named(new TChart(this), "Chart");
    Chart->setMinimumSize(ChartMinimumWidth, ChartMinimumHeight);
    SweepChart = Named(new TSweepChart(this), "SweepChart");
    ChartStack = Named(new QStackedWidget(this), "ChartStack");
    ChartStack->addWidget(Chart);
    ChartStack->addWidget(SweepChart);
    ChartOptions = new TChartOptions(*Chart, this);
    Log = new TLogPanel(this);
    DelayTimer = Named(new QTimer(this), "DelayTimer");
    DelayTimer->setSingleShot(true);

    auto* ChartColumn = new QVBoxLayout;
    ChartColumn->setContentsMargins(0, 0, 0, 0);
    ChartColumn->addWidget(ReadingStack, ReadingStretch);
    ComparePanel = new TComparePanel(this);
    ChartColumn->addWidget(ComparePanel);
    Level = new TLevelPanel(this);
    ChartColumn->addWidget(Level);
    ChartColumn->addWidget(ChartStack, ChartStretch);
    ChartColumn->addWidget(ChartOptions);

    // Holds everything but the log, so that SaveAndRelease can disable the controls and
    // CoverWithLog can hide them with one call each, while the log stays readable.
    FMainArea = new QWidget(this);
    auto* MainLayout = new QHBoxLayout(FMainArea);
    MainLayout->setContentsMargins(0, 0, 0, 0);
    MainLayout->addLayout(ChartColumn, 1);
    MainLayout->addWidget(CreateControlColumn());

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(4, 4, 4, 4);
    Root->setSpacing(4);
    Root->addWidget(FMainArea, MainAreaStretch);
    Root->addWidget(Log, LogStretch);

    // Both calls dereference panels made above and in CreateControlColumn, so they come after the
    // last panel is made.
    ConnectPanels();
    SetTabOrder();
    resize(960, 640);
    // Centres the window without its frame. On a free area of 1920 x 1080 at the origin the
    // centres are (959, 539) and (479, 319), so the window of 960 x 640 moves to (480, 220).
    if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
}

// Makes the control column's panels as well as laying them out. The recorder is given callbacks
// into the window in place of a pointer to it. Those for the conditions and the set-up read
// FRunControl, which FormCreate makes only later, so they must not be called before that. The
// bench flaws dialog belongs to the window, not to the column.
QWidget* TfmLCR::CreateControlColumn() {
    auto* Column = Named(new QWidget(this), "ControlColumn");
    Devices = new TDevicePanel(Column);
    ReadingOptions = new TReadingOptions(*FEstimator, Column);
    Compensation = new TCompensationPanel(Column);
    Circuit = Named(new TCircuitView(Column), "Circuit");
    dlgBenchFlaws = new TBenchFlawsDialog(this);
    Recorder = new TRecorderPanel(
        {.Conditions = [this] { return MeasurementConditions(); },
         .SetUp = [this] { return HistorySetUp(); },
         .AskForPath = [this](const QString& Title, const QString& Name,
                              const QString& Filter) { return AskForPath(Title, Name, Filter); },
         .Message = [this](const std::string& Text, bool Ok) { AddMessage(Text, Ok); },
         .Report = [this](const QString& Text) { ReportError(Text); }},
        Column);
    RunButtons = new TRunButtons(Column);

    // Top to bottom as the user goes: the devices and their format, the
    // reading options, the compensation, the circuit with its fields, hold
    // and record, and the run last.
    auto* Layout = new QVBoxLayout(Column);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(6);
    Layout->addWidget(Devices);
    Layout->addWidget(ReadingOptions);
    Layout->addWidget(Compensation);
    Layout->addWidget(Circuit);
    Layout->addWidget(Recorder, 1);
    Layout->addWidget(RunButtons);
    // The width is fixed at the wider of the two hints, so the circuit drawing is not squeezed and
    // the chart column takes any change of the window's width.
    Column->setFixedWidth(std::max(Circuit->sizeHint().width(), Layout->sizeHint().width()));
    return Column;
}

void TfmLCR::ConnectPanels() {
    connect(Chart, &TChart::SaveImageRequested, this, &TfmLCR::AskAndSaveImage);
    connect(Chart, &TChart::SaveCsvRequested, this, &TfmLCR::AskAndSaveCsv);
    connect(ChartOptions, &TChartOptions::AboutClicked, this, &TfmLCR::ShowAbout);
    connect(new QShortcut(QKeySequence("Ctrl+S"), this), &QShortcut::activated, this,
            &TfmLCR::AskAndSaveImage);
    connect(new QShortcut(QKeySequence("Ctrl+Shift+S"), this), &QShortcut::activated, this,
            &TfmLCR::AskAndSaveCsv);
    // F5 is the button's click, whichever control has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] {
        // The shortcut belongs to the window and fires even when the button is disabled, so the
        // button's state is asked here. The main area is disabled once SaveAndRelease begins, and
        // no run may start on freed chains.
        if (RunButtons->btnStart->isEnabled() && FMainArea->isEnabled()) StartOrStop();
    });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &TfmLCR::ShowAbout);
    connect(RunButtons, &TRunButtons::ModeClicked, this, &TfmLCR::ChooseRunMode);
    connect(RunButtons, &TRunButtons::StartClicked, this, &TfmLCR::StartOrStop);
    connect(Recorder, &TRecorderPanel::HoldClicked, ReadingPanel, &TReadingPanel::SetHeld);
    connect(SweepPanel->btnSaveCurve, &QPushButton::clicked, this, &TfmLCR::AskAndSaveSweep);
    connect(SweepPanel, &TSweepPanel::LimitRefused, this, &TfmLCR::ReportError);
    connect(ComparePanel, &TComparePanel::Refused, this, &TfmLCR::ReportError);
    // Passed as a function because the chosen rate can change between two readings of the limits.
    // With no rate chosen the limits are checked against 48000 Hz.
    SweepPanel->SetSampling([this] { return Devices->ChosenSampling().value_or(48000u); });
    // The sweep chart gets its curves only by this path: OnSweep updates the list, and the list's
    // signal redraws the chart. A curve the user shows or hides takes the same way.
    connect(SweepPanel->CurveList, &TSweepCurveList::Changed, this, [this] {
        SweepChart->SetCurves(SweepPanel->CurveList->Shown(), SweepPanel->CurveList->RatioShown());
    });
    connect(Devices, &TDevicePanel::FormatChanged, this, &TfmLCR::ApplyChosenFormat);
    connect(Devices, &TDevicePanel::DeviceChosen, this, &TfmLCR::ShowBenchField);
    connect(Devices, &TDevicePanel::DeviceChosen, this, &TfmLCR::ShowOutputVolts);
    // The guide counts four calibration stages with the precise estimator and two without. The
    // reading's choices can be used only with the precise one.
    connect(ReadingOptions, &TReadingOptions::PreciseChanged, this, [this](bool Precise) {
        CalibrationGuide->SetStageCount(Precise ? 4 : 2);
        ReadingChoices->setEnabled(Precise);
    });
    // The choices are written straight into the estimator, while the display choice concerns only
    // the panel.
    connect(ReadingChoices, &TReadingChoicesPanel::ChoicesChanged, this, [this] {
        const TReadingChoices Choices = ReadingChoices->Choices();
        FEstimator->SpotFrequency = Choices.Frequency;
        FEstimator->Average = static_cast<std::uint32_t>(Choices.Average);
        ReadingPanel->SetDisplay(Choices.Display);
    });
    // Read when the user is done with the text, never a part of it.
    connect(Circuit->edR, &QLineEdit::editingFinished, this, &TfmLCR::ApplyResistorField);
    // The clicked signal comes from the user's click and not from setChecked. LoadSettings
    // therefore calls ApplySwap, and for the fixture box ApplyBenchFixture, itself after setting
    // the boxes.
    connect(Circuit->cbSwap, &QCheckBox::clicked, this, &TfmLCR::ApplySwap);
    connect(Circuit->edBench, &QLineEdit::editingFinished, this, &TfmLCR::ApplyBenchField);
    connect(Circuit->cbBenchFixture, &QCheckBox::clicked, this, &TfmLCR::ApplyBenchFixture);
    connect(Circuit->btnBenchFlaws, &QPushButton::clicked, dlgBenchFlaws, &QDialog::open);
    // The flaws reach the bench only when the dialog is accepted; a cancelled dialog leaves the
    // bench and the calibration in use alone.
    connect(dlgBenchFlaws, &QDialog::accepted, this, &TfmLCR::ApplyBenchFlaws);
    connect(DelayTimer, &QTimer::timeout, this, &TfmLCR::OnDelayTimer);
}

void TfmLCR::ShowAbout() {
    ShowAboutBox(this, {ProgramFilePath(".ini"), ProgramFilePath(".txt"), CalibrationFilePath()});
}

// The visual order: the reading's choices, the chart and its options, then
// the control column from top to bottom, ending at Start.
void TfmLCR::SetTabOrder() {
    const QList<QWidget*> Order{ReadingChoices->cbFrequency,
                                ReadingChoices->cbDisplay,
                                ReadingChoices->seAverage,
                                Chart,
                                ChartOptions->cbChartView,
                                ChartOptions->cbGraphScale,
                                ChartOptions->cbFixAxis,
                                ChartOptions->btnAbout,
                                Devices->cbOut,
                                Devices->cbIn,
                                Devices->cbOutSrc,
                                Devices->cbInSrc,
                                Devices->cbBits,
                                Devices->cbSampling,
                                ReadingOptions->cbPrecise,
                                ReadingOptions->cbSpeed,
                                Compensation->btnOpen,
                                Compensation->btnClearOpen,
                                Compensation->btnShort,
                                Compensation->btnClearShort,
                                Compensation->btnLoad,
                                Compensation->edLoad,
                                Compensation->btnClearLoad,
                                Circuit->cbSwap,
                                Circuit->edBench,
                                Circuit->btnBenchFlaws,
                                Circuit->cbBenchFixture,
                                Circuit->edR,
                                Recorder->btnHold,
                                Recorder->btnRecord,
                                ComparePanel->edNominal,
                                ComparePanel->edTolerance,
                                ComparePanel->edBins,
                                ComparePanel->cbSound,
                                RunButtons->rgRunMode->Button(0),
                                RunButtons->rgRunMode->Button(1),
                                RunButtons->rgRunMode->Button(2),
                                RunButtons->btnStart};
    // Each call puts one widget right after its predecessor, so the pairs must be chained from the
    // front: first with second, then second with third. A widget added to the list needs no other
    // change here.
    for (int i = 1; i < Order.size(); ++i) setTabOrder(Order[i - 1], Order[i]);
}

void TfmLCR::FormCreate() {
    // The run control gets the window for its notifications and the estimator it works with. It
    // must exist before the two Bind calls and before ApplyResistorField and ChooseRunMode, which
    // reach it directly or through the methods they call.
    FRunControl = std::make_unique<TRunControl>(*this, *FEstimator);
    FRunControl->CalibrateSweep = true;
    FRunControl->SetUpKey = [this] { return SetUpKey(); };
    Compensation->Bind(*FRunControl);
    Level->Bind(*FRunControl);
    setWindowTitle(QString::fromStdString(WindowCaption()));
    DelayTimer->setInterval(DelayIntervalMs);
    DelayTimer->start();
    // Set before the resistor field is parsed below, so that numbers are read and written with a
    // point. RestoreDecimalSeparator undoes it at closing and in the destructor.
    ForceDecimalPoint();
    Chart->legend->setBrush(palette().color(QPalette::Button));
    // Brings the estimator, and the bench if there is one, to the value the resistor field was
    // designed with. LoadSettings replaces it later by the stored one.
    ApplyResistorField();
    ChooseRunMode();
    // Drops whatever the steps above have logged, so the visible log begins with the start-up.
    Log->clear();
    FClosing = false;
}

// Leaves the Pending state in every case, also when the start-up throws. FormCloseQuery refuses to
// close while it is pending, so a start-up that never settled would leave a window that cannot be
// closed.
void TfmLCR::OnDelayTimer() {
    DelayTimer->stop();
    try {
        FStartup = RunStartup() ? TStartup::Ready : TStartup::Failed;
    } catch (...) {
        // The application's error report shows it; the window must still close.
        FStartup = TStartup::Failed;
        throw;
    }
}

// The order matters. The chains are opened first, the device lists are bound to them, and only
// then can LoadSettings select stored devices. The kept calibration comes after the settings,
// because its key is made of the devices, the resistor and the bench's flaws that they select.
// False means that the chains did not open; the settings are then neither read nor, at closing,
// written.
bool TfmLCR::RunStartup() {
    AddMessage("SaveMixerToFile", true);
    SaveMixerDescription(ProgramFilePath(".txt"), MessageSink());

    // A chain that could not be made has said why in the log.
    TChainSide Failed = TChainSide::Output;
    if (std::string Held; !FSession.Open(MessageSink(), Failed, Held)) return false;
    // From here on calibrations may be kept and switched and the settings saved; the methods for
    // these test this flag first. FreeChains clears it.
    FChainsOk = true;
    Devices->Bind(FSession);
    FSession.Attach(*FRunControl);
    if (Devices->cbIn->count() == 0 || Devices->cbOut->count() == 0) {
        RunButtons->btnStart->setEnabled(false);
        AddMessage("Sound card not found.", false);
    }
    LoadSettings();
    LoadKeptCalibration();
    AddMessage("- Creation is done. -", true);
    RunButtons->btnStart->setEnabled(true);
    // Space or Enter runs the mode chosen, the next Tab leads back to the chart.
    RunButtons->btnStart->setFocus();
    return true;
}

std::function<void(const std::string& Text, bool Ok)> TfmLCR::MessageSink() {
    return [this](const std::string& Text, bool Ok) { AddMessage(Text, Ok); };
}

// Each read is applied at once: the defaults of the later keys are what the
// earlier ones selected.
void TfmLCR::LoadSettings() {
    const TSettingsFile Settings(ProgramFilePath(".ini"));
    // The source read next takes the chosen device's own source as its default, which is right
    // only after the device has been selected. The same holds for the input below.
    Devices->SelectOutput(Settings.ReadOutput(FSession.DeviceIndex(TChainSide::Output)));
    Devices->SelectOutputSource(Settings.ReadSourceOut(FSession.Source(TChainSide::Output)));
    Devices->SelectInput(Settings.ReadInput(FSession.DeviceIndex(TChainSide::Input)));
    Devices->SelectInputSource(Settings.ReadSourceIn(FSession.Source(TChainSide::Input)));

    // An unusable stored value still leaves a value to work with: the field shows the number in
    // use, marked as refused, and the log quotes the stored text with its fault.
    const TStoredResistor Resistor = Settings.ReadRefResistor(static_cast<double>(FEstimator->RefResistor));
    FEstimator->RefResistor = Resistor.Value;
    Circuit->edR->setText(QString::fromStdString(FormatReal(Resistor.Value)));
    if (!Resistor.Usable) {
        AddMessage("Settings: Reference resistor=" + Resistor.Text + " " + Resistor.Fault + "; " +
                       FormatReal(Resistor.Value) + " ohm is used.",
                   false);
        MarkField(*Circuit->edR, false);
    }
    FLastFolder = QString::fromStdString(Settings.ReadLastFolder());
    Circuit->cbSwap->setChecked(Settings.ReadSwap(Circuit->cbSwap->isChecked()));
    // Setting the box does not emit clicked, so the swap is carried to the drawing, the estimator
    // and the bench by hand. The precise and speed choices below are applied in the same way.
    ApplySwap();
    ReadingOptions->cbPrecise->setChecked(Settings.ReadPrecise(ReadingOptions->IsPrecise()));
    ReadingOptions->ApplyPrecise();
    ReadingOptions->cbSpeed->setCurrentIndex(static_cast<int>(Settings.ReadSpeed(FEstimator->Speed)));
    ReadingOptions->ApplySpeed();
    ReadingChoices->SetChoices(Settings.ReadReadingChoices(ReadingChoices->Choices()));
    ComparePanel->SetFields(Settings.ReadCompareFields(ComparePanel->Fields()));
    const TSweepFields Sweep = Settings.ReadSweep({});
    SweepPanel->SetSettings(
        {.From = Sweep.From, .To = Sweep.To, .Density = static_cast<double>(Sweep.Density)});
    SweepPanel->cbSpeaker->setChecked(Sweep.Loudspeaker);
    SweepPanel->cbParameters->setCurrentIndex(Sweep.Parameters);
    // The default is what the field already holds, or 10 ohm when that is no positive number: an
    // empty field with nothing stored becomes 10.
    Compensation->edLoad->setText(QString::fromStdString(
        FormatReal(Settings.ReadLoadValue(LoadFieldOhms(*Compensation->edLoad).value_or(10)))));
    ApplyWindowGeometry(
        Settings.ReadWindow({.Width = width(), .Height = height(), .Maximized = isMaximized()}));
    LoadFormat(Settings);

    if (FBenchCard) {
        // The bench reads the whole text: one longer than the field takes is
        // refused by its length, not cut.
        const std::string Text = Settings.ReadBenchComponent(FBenchCard->Bench().GetComponentText());
        Circuit->edBench->setText(QString::fromStdString(Text));
        // The field keeps the stored text as it is, while the bench gets it without the spaces
        // around it, just as ApplyBenchField does for typed text.
        ApplyBenchText(QString::fromStdString(Text).trimmed().toStdString());
        dlgBenchFlaws->SetFlaws(Settings.ReadBenchFlaws({}));
        PutBenchFlaws(dlgBenchFlaws->Flaws(), FBenchCard->Bench());
        Circuit->cbBenchFixture->setChecked(Settings.ReadBenchFixture(FBenchCard->Bench().GetBenchFixture()));
        // Comes after the flaws are set in the dialog and in the bench. ApplyBenchFixture switches
        // to the set-up's calibration, and the key it looks for must contain the flaws and the
        // fixture together.
        ApplyBenchFixture();
    }
}

void TfmLCR::LoadFormat(const TSettingsFile& Settings) {
    {
        // The lists take the device's format first and the stored items
        // after; both are applied together at the end.
        TChoiceBox& Bits = *Devices->cbBits;
        TChoiceBox& Sampling = *Devices->cbSampling;
        // Without the blockers each index set below could emit FormatChanged, and
        // ApplyChosenFormat would pass on a pair made of one new and one old item. They end with
        // this block, before the single call that applies both.
        const QSignalBlocker QuietBits(Bits), QuietSampling(Sampling);
        // A format of the device that the list does not offer leaves the current item. That item
        // is then the default for the stored index.
        if (const int Item = ItemOf(BitsItems, FSession.Bits()); Item >= 0) Bits.setCurrentIndex(Item);
        if (const int Item = ItemOf(SamplingItems, FSession.Sampling()); Item >= 0)
            Sampling.setCurrentIndex(Item);
        FSession.FollowInputFormat();
        Bits.setCurrentIndex(Settings.ReadIdBits(Bits.currentIndex()));
        Sampling.setCurrentIndex(Settings.ReadIdSampling(Sampling.currentIndex()));
    }
    ApplyChosenFormat();
}

// A stored size larger than the screen or smaller than the window's
// minimum is fitted to them; the window stays centred.
void TfmLCR::ApplyWindowGeometry(const TWindowGeometry& Geometry) {
    // The minimum is applied first and the screen last, so the screen wins if both cannot be met.
    // A stored 3000 x 200 with a minimum of 900 x 600 on a free area of 1920 x 1040 becomes 3000 x
    // 600 and then 1920 x 600.
    QSize Size = QSize(Geometry.Width, Geometry.Height).expandedTo(minimumSizeHint());
    if (const QScreen* Screen = screen()) Size = Size.boundedTo(Screen->availableGeometry().size());
    resize(Size);
    if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
    // Maximised only after the normal size and place are set, so that the window has them to
    // return to.
    if (Geometry.Maximized) showMaximized();
}

// Reads the devices and sources from the session, so it must run before FreeChains. False comes
// with the reason in Error.
bool TfmLCR::SaveSettings(std::string& Error) {
    TSettingsFile Settings(ProgramFilePath(".ini"));
    // Fields that do not read as frequencies keep the last sweep's.
    QString FieldError;
    const TSweepSettings Sweep = SweepPanel->Settings(FieldError).value_or(FRunControl->SweepSettings);
    // Values are taken from where they are in use, not from the fields: the resistor from the
    // estimator and the part from the bench, so a refused text is not stored. The density is
    // rounded to a whole number, 12.5 becoming 13. The size is that of the normal window even
    // while it is maximised. The bench entries are empty without a bench card.
    const TSettingsValues Values{
        .Output = FSession.DeviceIndex(TChainSide::Output),
        .SourceOut = FSession.Source(TChainSide::Output),
        .Input = FSession.DeviceIndex(TChainSide::Input),
        .SourceIn = FSession.Source(TChainSide::Input),
        .IdBits = Devices->cbBits->currentIndex(),
        .IdSampling = Devices->cbSampling->currentIndex(),
        .RefResistor = static_cast<double>(FEstimator->RefResistor),
        .Swap = Circuit->cbSwap->isChecked(),
        .RunMode = RunButtons->rgRunMode->ItemIndex(),
        .Precise = ReadingOptions->IsPrecise(),
        .Speed = FEstimator->Speed,
        .BenchComponent = FBenchCard ? std::optional(FBenchCard->Bench().GetComponentText()) : std::nullopt,
        .BenchFixture = FBenchCard ? std::optional(FBenchCard->Bench().GetBenchFixture()) : std::nullopt,
        .BenchFlaws = FBenchCard ? std::optional(dlgBenchFlaws->Flaws()) : std::nullopt,
        .LastFolder = FLastFolder.isEmpty() ? std::nullopt : std::optional(FLastFolder.toStdString()),
        .Sweep = {.From = Sweep.From,
                  .To = Sweep.To,
                  .Density = static_cast<std::int32_t>(std::lround(Sweep.Density)),
                  .Loudspeaker = SweepPanel->cbSpeaker->isChecked(),
                  .Parameters = SweepPanel->cbParameters->currentIndex()},
        .Window = {.Width = normalGeometry().width(),
                   .Height = normalGeometry().height(),
                   .Maximized = isMaximized()},
        .LoadValue = LoadFieldOhms(*Compensation->edLoad),
        .Reading = ReadingChoices->Choices(),
        .Compare = ComparePanel->Fields(),
        .OutputVolts = Level->EnteredVolts()};
    return Settings.Write(Values, Error);
}

void TfmLCR::closeEvent(QCloseEvent* Event) {
    // Stays false while a component still waits, so this request is refused and a queued one
    // follows. If the wait is still on when that one arrives, it takes the same branch again.
    bool CanClose = false;
    if (FStartup != TStartup::Pending && TMessagePump::IsWaiting())
        // A component below still waits on the message loop, inside the
        // chains the request would free: ask again once the wait has returned.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    else
        FormCloseQuery(this, CanClose);
    Event->setAccepted(CanClose);
}

// FClosing tells the first request from the second. After a good start-up the first one saves,
// leaves FClosing false for CanClose and sets it at the end; the next skips the saving and gets
// true. The log with the result of the saving thus stays readable in between. While the start-up
// is pending nothing is changed, so such a request does not count as the first.
void TfmLCR::FormCloseQuery(void*, bool& CanClose) {
    CanClose = false;
    if (FStartup == TStartup::Pending) return;
    if (!FClosing) {
        SaveAndRelease();
        // After a failed start-up the first request closes.
        FClosing = FStartup == TStartup::Failed;
    }
    RestoreDecimalSeparator();
    CanClose = FClosing;
    FClosing = true;
}

void TfmLCR::SaveAndRelease() {
    // Covered by the log, the controls could still be reached; nothing may
    // act on the chains once they are freed.
    FMainArea->setEnabled(false);
    // The compensation steps made since are kept with the calibration.
    KeepCalibration();
    // After a failed start-up the first operand is false, so nothing is written, no error is
    // reported and the closing line does not claim that settings were saved. This must stay ahead
    // of FreeChains, since SaveSettings asks the session for its devices.
    bool Saved = false;
    if (std::string Error; FChainsOk && !SaveSettings(Error))
        ReportError(QString::fromStdString("The settings were not saved (the file is as it was): " + Error));
    else
        Saved = FChainsOk;
    // The recording ends while the session is still open, because the conditions the recorder can
    // ask for are read from it.
    Recorder->StopRecording();
    FreeChains();
    CoverWithLog();
    AddMessage("- Destruction is done. -", true);
    AddMessage(Saved ? "Settings saved. Close again to exit." : "Close again to exit.", true);
}

// The device panel lets go of the session before the session closes. Called both by SaveAndRelease
// and by the destructor, so each step has to bear being repeated.
void TfmLCR::FreeChains() {
    Devices->Release();
    FChainsOk = false;
    FSession.Close();
}

// The chosen format reaches the chains only while their devices are closed
// and is calibrated only by a calibration: either way the user is told when
// the choice is not what the next measurement uses.
void TfmLCR::ApplyChosenFormat() {
    const auto Bits = Devices->ChosenBits();
    const auto Sampling = Devices->ChosenSampling();
    FRunControl->ChooseFormat(Bits, Sampling);
    if (!Bits || !Sampling) return;
    // The earlier state is copied first, because CheckCalibrationFormat overwrites FFormatMatched.
    const bool Matched = FFormatMatched;
    const bool Matches = CheckCalibrationFormat();
    const bool InUse = !FSession.IsOpen() || (FSession.Bits() == *Bits && FSession.Sampling() == *Sampling);
    // Tells the user once when the choice leaves the calibrated format. Calibrated at 48000 Hz,
    // choosing 96000 gives the line; going on to 44100 does not, as the formats no longer matched
    // before. Without a calibration the line comes for each choice that differs from the format of
    // the open session.
    if ((Matched && !Matches) || (!Calibration() && !InUse))
        AddMessage(("Recalibrate to use " + FormatText(*Sampling, *Bits) + ".").toStdString(), false);
}

// Translates the run control's calibration into what the panel shows, made afresh on each call.
// Matches compares against optional choices, so a format not yet chosen counts as no match.
std::optional<TCalibrationState> TfmLCR::Calibration() const {
    const std::optional<TCalibration> InUse = FRunControl->Calibration();
    if (!InUse) return std::nullopt;
    TCalibrationState State;
    State.Sampling = InUse->Key.Sampling;
    State.Bits = static_cast<std::uint16_t>(InUse->Key.Bits);
    State.When = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(InUse->Made));
    State.Matches = Devices->ChosenBits() == State.Bits && Devices->ChosenSampling() == State.Sampling;
    return State;
}

// More than a query: it also refreshes the calibration on the reading panel and stores the result
// in FFormatMatched. The result is false when no calibration is in use.
bool TfmLCR::CheckCalibrationFormat() {
    const std::optional<TCalibrationState> State = Calibration();
    ReadingPanel->SetCalibration(State);
    FFormatMatched = State && State->Matches;
    return FFormatMatched;
}

void TfmLCR::ShowOutputVolts() {
    if (!FSession.IsOpen()) return;
    const std::int32_t Device = FSession.DeviceIndex(TChainSide::Output);
    const std::string Name = FSession.DeviceName(TChainSide::Output, Device);
    // The voltage is looked up by the device's name, not its index. The file is read again at each
    // choice of a device. A bench output with nothing stored falls back to the bench's own
    // voltage.
    std::optional<double> Volts = TSettingsFile(ProgramFilePath(".ini")).ReadOutputVolts(Name);
    if (!Volts && FBenchCard && Device == FBenchCard->OutputDeviceId()) Volts = BenchOutputVolts();
    Level->ShowDevice(Name, Volts);
}

// Both directions must be the bench's. With a real card on either side the bench's part is not
// what is measured.
bool TfmLCR::IsOnBench() const {
    return FBenchCard && FSession.IsOpen() &&
           FSession.DeviceIndex(TChainSide::Output) == FBenchCard->OutputDeviceId() &&
           FSession.DeviceIndex(TChainSide::Input) == FBenchCard->InputDeviceId();
}

// Identifies the set-up a calibration belongs to. On the bench the fixture and the flaws are part
// of the key, so changing one of them leads to another calibration; off the bench that part is
// empty. The fixture is read from the bench and the flaws from the dialog, so both must be up to
// date before a call.
TCalibrationKey TfmLCR::SetUpKey() const {
    return FSession.SetUpKey(static_cast<double>(FEstimator->RefResistor),
                             IsOnBench() ? BenchImperfections(false, FBenchCard->Bench().GetBenchFixture()) +
                                               BenchFlawsText(dlgBenchFlaws->Flaws())
                                         : std::string());
}

TCalibrationMessage TfmLCR::CalibrationSink() {
    return [this](const std::string& Text, bool Ok) { AddMessage(Text, Ok); };
}

// Calibrations are kept only for the precise estimator; in the other mode the file is not touched.
// The panel's calibration line is refreshed only if one was taken up, the compensation in either
// case.
void TfmLCR::LoadKeptCalibration() {
    if (!FChainsOk || !ReadingOptions->IsPrecise()) return;
    if (UseKeptCalibration(CalibrationFilePath(), SetUpKey(), *FRunControl, CalibrationSink()))
        CheckCalibrationFormat();
    ShowCompensation();
}

void TfmLCR::KeepCalibration() {
    if (!FChainsOk || !ReadingOptions->IsPrecise()) return;
    // The leading :: is needed: inside the class the plain name finds this method, which hides the
    // free function that writes the file.
    if (const std::optional<TCalibration> InUse = FRunControl->Calibration())
        ::KeepCalibration(CalibrationFilePath(), *InUse, CalibrationSink());
}

// To be called after a change of the resistor, the fixture or the flaws has been stored, because
// SetUpKey reads the present values. The compensation buttons and the panel are refreshed
// afterwards, since the calibration in use may be another one.
void TfmLCR::SwitchToSetUp() {
    if (!FChainsOk || !ReadingOptions->IsPrecise()) return;
    SwitchSetUp(CalibrationFilePath(), SetUpKey(), *FRunControl, CalibrationSink());
    Compensation->Refresh();
    CheckCalibrationFormat();
    ShowCompensation();
}

void TfmLCR::ShowCompensation() {
    ReadingPanel->SetCompensation(QString::fromStdString(CompensationName(FRunControl->Compensation())));
}

// The field belongs to the bench only when the bench both plays and records.
void TfmLCR::ShowBenchField() {
    // MeasurementConditions goes by the visibility of edBench, so this also decides whether saved
    // files name the bench's part.
    const bool OnBench = IsOnBench();
    Circuit->lblBench->setVisible(OnBench);
    Circuit->edBench->setVisible(OnBench);
    Circuit->cbBenchFixture->setVisible(OnBench);
    Circuit->btnBenchFlaws->setVisible(OnBench);
}

void TfmLCR::ApplyBenchField() {
    if (FBenchCard) ApplyBenchText(Circuit->edBench->text().trimmed().toStdString());
}

// Needs a bench card; the callers test for one. An accepted text marks the reading stale only if
// the bench's own text differs afterwards, so leaving the field unchanged does not grey a valid
// reading. A refused text is logged and marked.
void TfmLCR::ApplyBenchText(const std::string& Text) {
    std::string Error;
    const std::string Before = FBenchCard->Bench().GetComponentText();
    if (FBenchCard->Bench().SetComponent(Text, Error)) {
        // Forgetting the refused text lets the same mistake be reported again after a good entry.
        FRejectedBenchText.clear();
        MarkField(*Circuit->edBench, true);
        if (FBenchCard->Bench().GetComponentText() != Before) MarkReadingStale("the part changed");
        return;
    }
    // Enter and leaving the field both end the editing: one line per text.
    if (Text != FRejectedBenchText) AddMessage("Virtual bench: \"" + EchoText(Text) + "\": " + Error, false);
    FRejectedBenchText = Text;
    MarkField(*Circuit->edBench, false);
}

void TfmLCR::ApplyBenchFixture() {
    if (!FBenchCard) return;
    // The bench must have the new fixture before the switch, because the key is formed from the
    // bench.
    FBenchCard->Bench().SetBenchFixture(Circuit->cbBenchFixture->isChecked());
    SwitchToSetUp();
}

void TfmLCR::ApplyBenchFlaws() {
    if (!FBenchCard) return;
    PutBenchFlaws(dlgBenchFlaws->Flaws(), FBenchCard->Bench());
    SwitchToSetUp();
}

void TfmLCR::AddMessage(const std::string& Text, bool Ok) { Log->AddMessage(Text, Ok); }

// Besides the log, the line goes to the standard error stream in the local encoding, so it can be
// read where the program was started.
void TfmLCR::ReportError(const QString& Text) {
    AddMessage(Text.toStdString(), false);
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}

void TfmLCR::OnCalibrationBlock(const TDataMatrix& Block) {
    ShowCalibrationBlock(*Chart, Block, FSession.IsOpen() ? FSession.Sampling() : 0);
}

// Sends a reading to the chart first and then, unless it belongs to a compensation step, to the
// displays, the level panel and the recorder. Hold freezes only what is displayed: the level panel
// and the recorder go on receiving readings.
void TfmLCR::OnReading(const TReadingRecord& Reading) {
    ShowCompensation();
    ShowReadingPoints(*Chart, Reading);
    // A compensation step's windows read the fixture, not the part: the
    // chart shows them, the headline, the panel, the history and the
    // recorder do not.
    if (FRunState.Activity == TRunActivity::Compensating) return;
    if (!Recorder->IsHeld()) {
        FResultShown = true;
        Circuit->lblZ->setText(QString::fromStdString(Reading.Result));
        Circuit->lblZ->adjustSize();
        // Takes away the grey that MarkReadingStale gave the text.
        Circuit->lblZ->setStyleSheet(QString());
    }
    if (!Recorder->IsHeld()) ReadingPanel->SetLevel(Reading.Level);
    Level->TakeReading(Reading);
    // Only readings that carry a component reach the panel. The flag set here makes
    // MeasurementConditions name the estimator as precise.
    if (const auto& Whole = Reading.Component) {
        FPreciseReadings = true;
        if (!Recorder->IsHeld()) {
            ReadingPanel->ShowReading(*Whole, SpotAndModelText(Reading));
            ReadingPanel->ShowQuality(Reading.Quality);
        }
    }
    // The reading comes as a constant, so the verdict is put into a copy, which the recorder gets.
    // The comparison is judged during a hold too, with the flag telling the panel that the display
    // is held.
    TReadingRecord Judged = Reading;
    Judged.Compare = ComparePanel->Judge(Reading, !Recorder->IsHeld());
    Recorder->Add(Judged);
}
TMeasurementConditions TfmLCR::MeasurementConditions() const {
    TMeasurementConditions Conditions;
    Conditions.When = QDateTime::currentDateTime();
    Conditions.Output = Devices->cbOut->currentText();
    Conditions.Input = Devices->cbIn->currentText();
    // An open session gives the format really in use, which can differ from the one chosen in the
    // lists. With the session closed the choice is given, or 0 if there is none.
    Conditions.Sampling = FSession.IsOpen() ? FSession.Sampling() : Devices->ChosenSampling().value_or(0);
    Conditions.Bits = FSession.IsOpen() ? FSession.Bits() : Devices->ChosenBits().value_or(0);
    Conditions.Resistor = static_cast<double>(FEstimator->RefResistor);
    if (FBenchCard && Circuit->edBench->isVisible())
        Conditions.BenchPart = QString::fromStdString(FBenchCard->Bench().GetComponentText());
    Conditions.Estimator = FPreciseReadings ? "precise" : "described";
    Conditions.Calibration = ReadingPanel->CalibrationText();
    Conditions.Compensation = QString::fromStdString(CompensationName(FRunControl->Compensation()));
    return Conditions;
}

THistorySetUp TfmLCR::HistorySetUp() const {
    // The values are given by position and must follow the order of the fields of THistorySetUp.
    // Time, estimator, calibration and compensation are left out, so a change of those alone does
    // not alter the set-up.
    const TMeasurementConditions Conditions = MeasurementConditions();
    return {Conditions.Output,   Conditions.Input,    Conditions.Sampling,
            Conditions.Bits,     Conditions.Resistor, Circuit->cbSwap->isChecked(),
            Conditions.BenchPart};
}

QString TfmLCR::AskForPath(const QString& Title, const QString& Name, const QString& Filter) {
    const QString Folder = FLastFolder.isEmpty() ? QDir::homePath() : FLastFolder;
    const QString Path = QFileDialog::getSaveFileName(this, Title, QDir(Folder).filePath(Name), Filter);
    // The folder is remembered only when a path was chosen; a cancelled dialog returns an empty
    // path and keeps the old folder. SaveSettings stores it for the next start.
    if (!Path.isEmpty()) FLastFolder = QFileInfo(Path).absolutePath();
    return Path;
}

void TfmLCR::AskAndSaveImage() {
    const QString Path = AskForPath("Save chart", "tarvik-chart.png", "PNG images (*.png)");
    if (!Path.isEmpty()) SaveChartImage(Path);
}

void TfmLCR::AskAndSaveCsv() {
    // Asked before the dialog so that the user does not choose a name for nothing. The text is
    // built again in SaveChartCsv, since points can arrive while the dialog is open.
    if (!ChartCsv(*Chart, MeasurementConditions())) {
        AddMessage("No points to save: the chart is empty.", false);
        return;
    }
    const QString Path = AskForPath("Save points", "tarvik-points.csv", "CSV files (*.csv)");
    if (!Path.isEmpty()) SaveChartCsv(Path);
}

bool TfmLCR::SaveChartCsv(const QString& Path) {
    const auto Text = ChartCsv(*Chart, MeasurementConditions());
    if (!Text) {
        AddMessage("No points to save: the chart is empty.", false);
        return false;
    }
    std::string Error;
    const QByteArray Bytes = Text->toUtf8();
    // The view points into Bytes, which therefore has to be a named variable that outlives the
    // call.
    const bool Ok =
        WriteFileAtomically(Path.toStdString(), std::string_view(Bytes.constData(), Bytes.size()), Error);
    AddMessage(Ok ? ("Points saved to " + Path).toStdString()
                  : ("Can not save the points to " + Path).toStdString() + ": " + Error,
               Ok);
    return Ok;
}

bool TfmLCR::SaveChartImage(const QString& Path) {
    QStringList Lines;
    // The picture is headed by the panel's reading if there is one, otherwise by the described
    // result once one has been shown, otherwise by the conditions alone.
    if (ReadingPanel->HasReading()) {
        Lines << ReadingPanel->MainText() << ReadingPanel->DetailLines().join("   ");
    } else if (FResultShown) {
        Lines << Circuit->lblZ->text();
    }
    const QStringList Conditions = ConditionLines(MeasurementConditions());
    // The conditions in two lines: the run, then the circuit and calibration.
    const int Half = static_cast<int>((Conditions.size() + 1) / 2);
    // With an odd number of conditions the first line takes the extra one: of seven, four go above
    // and three below.
    Lines << Conditions.mid(0, Half).join("; ") << Conditions.mid(Half).join("; ");
    std::string Error;
    const bool Ok = WritePicture(ChartPicture(*Chart, Lines), Path, Error);
    AddMessage(Ok ? ("Chart saved to " + Path).toStdString() : "Can not save the chart: " + Error, Ok);
    return Ok;
}
void TfmLCR::OnSweep(const TSweepProgress& Progress) {
    const TSweepPlan& Plan = Progress.Plan;
    const std::vector<TSweepPoint>& Curve = Progress.Curve;
    // Kept for saving, apart from the curve list, so the file has the latest sweep even if another
    // curve is selected there. A new sweep's empty curve replaces the old one at once.
    FSweepCurve = Curve;
    // The chart draws the curve list's shown curves (CurveList's Changed).
    if (Curve.empty() && !Plan.Bins.empty()) {
        // Reached when a sweep has a plan but no points yet: the axis is set to the plan's first
        // and last tones and the list opens a new measured entry. The test for bins keeps the
        // index of the last tone from running below zero.
        SweepChart->ShowBand(static_cast<double>(Plan.Frequency(0)),
                             static_cast<double>(Plan.Frequency(Plan.Bins.size() - 1)));
        SweepPanel->CurveList->BeginMeasured();
    } else {
        SweepPanel->CurveList->UpdateMeasured(Curve);
    }
    SweepPanel->ShowSweep(Plan, Curve, Progress.Periods);
}

void TfmLCR::AskAndSaveSweep() {
    if (FSweepCurve.empty()) {
        AddMessage("No sweep curve to save: run a sweep first.", false);
        return;
    }
    const QString Path = AskForPath("Save the sweep curve", "curve.zma",
                                    "Impedance curve (*.zma);;CSV file (*.csv);;PNG image (*.png)");
    if (!Path.isEmpty()) SaveSweepCurve(Path);
}

bool TfmLCR::SaveSweepCurve(const QString& Path) {
    if (FSweepCurve.empty()) {
        AddMessage("No sweep curve to save: run a sweep first.", false);
        return false;
    }
    // The ending of the name decides the format, in capitals or not; the filter picked in the
    // dialog is not looked at.
    const QString Suffix = QFileInfo(Path).suffix().toLower();
    // Every file says what it shows: the conditions, the sweep and, when
    // fitted, the loudspeaker parameters.
    QStringList Lines = ConditionLines(MeasurementConditions());
    Lines << SweepPanel->lblStatus->text();
    // The panel may show parameters of another curve in the list. Those would be wrong beside this
    // sweep's data, so they are left out.
    if (SweepPanel->ParametersOfSweep() && !SweepPanel->ParametersText().isEmpty())
        Lines << SweepPanel->ParametersText().split('\n');
    std::string Error;
    bool Ok = false;
    if (Suffix == "png") {
        Ok = WritePicture(PictureWithLines(SweepChart->toPixmap(SweepImageWidth, SweepImageHeight),
                                           QStringList("Impedance curve") + Lines, SweepChart->font()),
                          Path, Error);
    } else {
        // Anything but CSV is written as .zma, the curve format speaker
        // programs read, with the lines as its comments.
        std::vector<std::string> Comments;
        for (const QString& Line : Lines) Comments.push_back(Line.toStdString());
        const std::string Text = Suffix == "csv" ? CommentLines("# ", Comments) + CurveCsv(FSweepCurve)
                                                 : ZmaText(FSweepCurve, Comments);
        Ok = WriteFileAtomically(Path.toStdString(), Text, Error);
    }
    AddMessage(Ok ? ("Curve saved to " + Path).toStdString()
                  : ("Can not save the curve to " + Path).toStdString() + ": " + Error,
               Ok);
    return Ok;
}

void TfmLCR::ChooseRunMode() {
    // The user's choice: the guide's results of the last calibration give
    // way to the panel of the chosen mode.
    FKeepGuide = false;
    const std::optional<TRunMode> Mode = RunButtons->ChosenMode();
    if (!Mode) return;
    // The mode is set before the drawing, which is made from the run control's state.
    FRunControl->ChooseMode(*Mode);
    ShowWiringOf(FRunControl->State());
}

// The same button starts and stops: while any run is active it only asks for a stop. Sweep limits
// that cannot be read prevent the start, whereas a missing or unsuitable calibration only gives a
// warning and the measurement goes ahead.
void TfmLCR::StartOrStop() {
    if (FRunControl->State().Activity != TRunActivity::Idle) {
        FRunControl->Stop();
        return;
    }
    const TRunMode Mode = FRunControl->State().Chosen;
    if (Mode == TRunMode::Sweep) {
        QString Error;
        const auto Settings = SweepPanel->Settings(Error);
        if (!Settings) {
            ReportError(Error);
            return;
        }
        FRunControl->SweepSettings = *Settings;
    }
    if (Mode == TRunMode::Measurement) {
        const std::optional<TCalibrationState> InUse = Calibration();
        if (!InUse)
            AddMessage("Not calibrated: the reading is not corrected. Calibrate first (Calibration, Start).",
                       false);
        else if (!CheckCalibrationFormat())
            AddMessage(("The calibration is of " + FormatText(InUse->Sampling, InUse->Bits) +
                        ": recalibrate to use the chosen format.")
                           .toStdString(),
                       false);
    }
    FRunControl->Start(Mode);
    // The state is asked again because the start may not have succeeded. Only when measuring has
    // begun is the old reading cleared and the guide replaced by the reading panel.
    if (Mode == TRunMode::Measurement && FRunControl->State().Activity == TRunActivity::Measuring) {
        FKeepGuide = false;
        ReadingPanel->Clear();
        ReadingStack->setCurrentWidget(ReadingPanel);
    }
}

// Compares the new state with the one before, so that one-time actions happen on the change and
// not on each notification: greying the reading, marking the sweep as stopped, preparing the chart
// and opening a guide stage.
void TfmLCR::OnState(const TRunState& State) {
    const TRunState Was = FRunState;
    // Stored before the calls below, as ShowWiring reads the chosen mode from FRunState.
    FRunState = State;
    ShowCompensation();
    if (Was.Capturing && !State.Capturing) MarkReadingStale("measuring stopped");
    if (Was.Activity == TRunActivity::Sweeping && State.Activity != TRunActivity::Sweeping)
        SweepPanel->MarkStopped();
    RunButtons->ShowState(State);
    Devices->SetDeviceListsEnabled(!State.Capturing);
    if (State.Activity != Was.Activity) ShowChartFor(*Chart, State.Activity);
    // True on entering a calibration and at each new stage, but not when the same stage is
    // notified again. FKeepGuide then holds the guide's results on screen after the end, until the
    // user chooses a mode or a measurement starts.
    if (State.Activity == TRunActivity::Calibrating &&
        (Was.Activity != TRunActivity::Calibrating || Was.Stage != State.Stage)) {
        FKeepGuide = true;
        ReadingStack->setCurrentWidget(CalibrationGuide);
        CalibrationGuide->ShowStage(State.Stage);
    }
    ShowWiringOf(State);
    Compensation->Refresh();
}

void TfmLCR::ShowWiringOf(const TRunState& State) {
    ShowWiring(WiringOf(State));
    // The bench is wired from the same state as the drawing, so the simulated circuit follows what
    // the user is shown.
    if (FBenchCard) WireBench(FBenchCard->Bench(), State);
}

void TfmLCR::OnLog(TLogKind, TSeverity Severity, const std::string& Text) {
    AddMessage(Text, Severity == TSeverity::Info);
}

void TfmLCR::OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) {
    // Only these two outcomes have their summary shown. Any other passes by silently unless it
    // ended the calibration, which is handled below.
    if (Result.Outcome == TStageOutcome::Done || Result.Outcome == TStageOutcome::NoSignal) {
        const QString Text = QString::fromStdString(Result.Summary);
        CalibrationGuide->ShowResult(Stage, Result);
        // The run control logs the tone and sweep stages' lines itself, in
        // every front end.
        if (Stage != TCalibrationStage::Tone && Stage != TCalibrationStage::Sweep)
            AddMessage((TCalibrationGuide::StageName(Stage) + ": " + Text + ".").toStdString(), true);
    }
    if (Result.Ended) ShowCalibrationEnd(Result.Complete);
}

void TfmLCR::ShowCalibrationEnd(bool Complete) {
    CalibrationGuide->ShowEnd(Complete);
    // An aborted calibration leaves the tables partly changed: the run
    // control then has none in use.
    if (Complete) KeepCalibration();
    CheckCalibrationFormat();
}

void TfmLCR::MarkReadingStale(const QString& Why) {
    ReadingPanel->MarkStale(Why);
    // The described result text greys with it, once there is one.
    if (FResultShown) Circuit->lblZ->setStyleSheet("color: gray;");
}

// Sets the drawing, the chart and the panel for a wiring. The mode passed is how the circuit is
// wired, while FRunState.Chosen is what the user picked. A chosen sweep with calibration wiring
// therefore shows the guide and the ordinary chart.
void TfmLCR::ShowWiring(TRunMode Mode) {
    if (Mode == TRunMode::Calibration)
        Circuit->ShowCalibrationWiring();
    else
        Circuit->ShowMeasuringCircuit();
    // The sweep has its panel and chart; it is wired as a measurement.
    const bool Sweep = FRunState.Chosen == TRunMode::Sweep;
    const bool SweepChartShown = Sweep && Mode != TRunMode::Calibration;
    // One branch is cast because the two chart classes are different pointer types, and the
    // conditional operator needs a common one.
    ChartStack->setCurrentWidget(SweepChartShown ? static_cast<QWidget*>(SweepChart) : Chart);
    ChartOptions->SetOptionsEnabled(!SweepChartShown);
    if (Mode == TRunMode::Calibration) {
        // The ready text must not overwrite a running stage, nor the results that FKeepGuide still
        // holds.
        if (!CalibrationGuide->IsRunning() && !FKeepGuide) CalibrationGuide->ShowReady();
        ReadingStack->setCurrentWidget(CalibrationGuide);
    } else if (!FKeepGuide) {
        ReadingStack->setCurrentWidget(Sweep ? static_cast<QWidget*>(SweepPanel) : ReadingPanel);
    }
}

void TfmLCR::ApplyResistorField() {
    QLineEdit& Field = *Circuit->edR;
    const QString Text = Field.text().trimmed();
    std::string Fault;
    const auto Value = ParseReferenceResistance(Text.toStdString(), Fault);
    if (Value) {
        // An empty optional differs from every text, including an empty one, so the first refusal
        // after a good value is reported whatever was typed.
        FRejectedResistorText.reset();
        MarkField(Field, true);
        // Compared before the new value is stored. Leaving the field without a change thus neither
        // greys the reading nor switches the calibration.
        const bool Changed = *Value != FEstimator->RefResistor;
        if (Changed) MarkReadingStale("the resistor changed");
        FEstimator->RefResistor = *Value;
        if (FBenchCard) FBenchCard->Bench().SetRefResistor(*Value);
        // Comes after the estimator has the new value, because the set-up key contains the
        // resistance.
        if (Changed) SwitchToSetUp();
        return;
    }
    // Enter and leaving the field both end the editing: one line per text.
    if (Text != FRejectedResistorText)
        ReportError(QString("Reference resistor: '%1' %2; %3 kept.")
                        .arg(Text, QString::fromStdString(Fault), Ohms(FEstimator->RefResistor)));
    FRejectedResistorText = Text;
    MarkField(Field, false);
}

void TfmLCR::ApplySwap() {
    const bool Swapped = Circuit->cbSwap->isChecked();
    Circuit->SetInputsSwapped(Swapped);
    // Asked before the estimator is updated, so that applying the same choice again, as at
    // loading, leaves the reading valid.
    if (FEstimator->Swap != Swapped) MarkReadingStale("the wiring changed");
    FEstimator->Swap = Swapped;
    // The bench is wired as the drawing shows.
    if (FBenchCard) FBenchCard->Bench().SetInputsSwapped(Swapped);
}

// Called once the chains are freed. The log takes the whole window and shows the request to close
// again, with any errors of the saving above it.
void TfmLCR::CoverWithLog() {
    FMainArea->hide();
    Log->TakeWholeWindow();
}
