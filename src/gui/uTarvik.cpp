#include "uTarvik.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "uAboutBox.h"
#include "uAtomicFile.h"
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
#include "uMixerLog.h"
#include "uNumberText.h"
#include "uProgramFiles.h"
#include "uReadingText.h"
#include "uResistanceText.h"
#include "uSettings.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uSimCard.h"
#include "uSystem.h"

namespace {

// The load resistor's field as a resistance: a positive finite number of ohms.
std::optional<double> LoadFieldOhms(const QLineEdit& Field) {
    const auto Ohms = TryParseReal(Field.text().trimmed().toStdString());
    if (!Ohms || !(*Ohms > 0) || !std::isfinite(static_cast<double>(*Ohms))) return std::nullopt;
    return static_cast<double>(*Ohms);
}

constexpr int DelayIntervalMs = 500;
constexpr int LogLines = 5;
// The window's height beyond the minimum goes to the main area and the log
// in this ratio, the log never below LogLines lines.
constexpr int MainAreaStretch = 7;
constexpr int LogStretch = 1;
constexpr int WindowFontPoints = 8;
// The chart keeps room for its legend, both axes' titles and a few ticks.
constexpr int ChartMinimumWidth = 360;
constexpr int ChartMinimumHeight = 220;
constexpr int ReadingStretch = 2;
constexpr int ChartStretch = 5;
// The size of a saved sweep image.
constexpr int SweepImageWidth = 1200;
constexpr int SweepImageHeight = 800;

QString Ohms(long double R) { return QString::fromStdString(FormatReal(static_cast<double>(R))) + " ohm"; }

QString FormatText(std::uint32_t Sampling, std::uint16_t Bits) {
    return QString("%1 Hz, %2 bits").arg(Sampling).arg(Bits);
}

// True when nothing is left of Text once blanks and control characters are
// taken off both ends.
bool IsBlankMessage(const std::string& Text) {
    return std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

QStringList NumberItems(const auto& Numbers) {
    QStringList Items;
    for (const auto Number : Numbers) Items << QString::number(Number);
    return Items;
}

template <typename T>
T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

// The index of Value among Items; -1 when it is none of them.
int ItemOf(const auto& Items, std::uint32_t Value) {
    const auto Found = std::find(Items.begin(), Items.end(), Value);
    return Found == Items.end() ? -1 : static_cast<int>(Found - Items.begin());
}

// The settings file (".ini") and the mixer description (".txt").
std::string ProgramFile(const char* Extension) {
    return ProgramFilePath(platform::ExecutablePath(), Extension);
}

template <class TChain>
void FillDeviceList(QComboBox& Devices, const TChain& Chain) {
    Devices.clear();
    for (std::int32_t i = 0; i < Chain.GetDeviceCount(); ++i)
        Devices.addItem(QString::fromStdString(Chain.GetDeviceName(i)));
}

// The device chosen in Devices, or the one the chain kept or chose instead;
// then the source lines of that device's mixer, with the one in use chosen.
template <class TChain>
void ChooseDevice(QComboBox& Devices, QComboBox& Sources, TChain& Chain) {
    if (Devices.currentIndex() >= 0) Chain.SetDeviceIndex(Devices.currentIndex());
    if (Chain.GetDeviceIndex() != Devices.currentIndex()) Devices.setCurrentIndex(Chain.GetDeviceIndex());
    Sources.clear();
    for (std::int32_t i = 0; i < Chain.GetSourceCount(); ++i)
        Sources.addItem(QString::fromStdString(Chain.GetSourceName(i)));
    Sources.setCurrentIndex(Chain.GetSource());
}

template <class TChain>
void ChooseSource(QComboBox& Sources, TChain& Chain) {
    Chain.SetSource(Sources.currentIndex());
    Sources.setCurrentIndex(Chain.GetSource());
}

}  // namespace

TfmLCR::TfmLCR(platform::sim::TSimCard* BenchCard, QWidget* Parent) : QWidget(Parent), FBenchCard(BenchCard) {
    CreateControls();
    FormCreate();
}

TfmLCR::~TfmLCR() {
    // A text field with the focus ends its editing here, while the window
    // can still read it; QWidget's destructor would move the focus when only
    // its own part is left, and the field's handler would call into the gone.
    if (QWidget* Focused = focusWidget()) Focused->clearFocus();
    FreeChains();
    RestoreDecimalSeparator();
}

// The controls as the window is designed, before FormCreate.
void TfmLCR::CreateControls() {
    setObjectName("fmLCR");
    QFont Small = font();
    Small.setPointSize(WindowFontPoints);
    setFont(Small);

    ReadingPanel = Named(new TReadingPanel(this), "ReadingPanel");
    CalibrationGuide = Named(new TCalibrationGuide(this), "CalibrationGuide");
    ReadingStack = Named(new QStackedWidget(this), "ReadingStack");
    ReadingStack->addWidget(ReadingPanel);
    ReadingStack->addWidget(CalibrationGuide);
    SweepPanel = Named(new TSweepPanel(this), "SweepPanel");
    ReadingStack->addWidget(SweepPanel);
    Chart1 = Named(new TChart(this), "Chart1");
    Chart1->setMinimumSize(ChartMinimumWidth, ChartMinimumHeight);
    SweepChart = Named(new TSweepChart(this), "SweepChart");
    ChartStack = Named(new QStackedWidget(this), "ChartStack");
    ChartStack->addWidget(Chart1);
    ChartStack->addWidget(SweepChart);
    cbGraphScale = Named(new QCheckBox("Left axis for all", this), "cbGraphScale");
    cbFixAxis = Named(new QCheckBox("Fix scale", this), "cbFixAxis");
    btnAbout = Named(new QPushButton("About", this), "btnAbout");
    cbChartView = Named(new QComboBox(this), "cbChartView");
    cbChartView->addItems({"Re(Z), Im(Z)", "|Z|, phase"});
    cbChartView->setToolTip("What the chart shows during a measurement");
    PnlDeviceConnection = CreateDevicePanel();

    reMes = Named(new QTextEdit(this), "reMes");
    reMes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // At least LogLines lines; a taller window gives the log its share too.
    reMes->setMinimumHeight(reMes->fontMetrics().lineSpacing() * LogLines + 2 * reMes->frameWidth() + 8);

    DelayTimer = Named(new QTimer(this), "DelayTimer");
    DelayTimer->setSingleShot(true);

    auto* ChartColumn = new QVBoxLayout;
    ChartColumn->setContentsMargins(0, 0, 0, 0);
    ChartColumn->addWidget(ReadingStack, ReadingStretch);
    ChartColumn->addWidget(ChartStack, ChartStretch);
    auto* ChartOptions = new QHBoxLayout;
    ChartOptions->addWidget(cbChartView);
    ChartOptions->addSpacing(12);
    ChartOptions->addWidget(cbGraphScale);
    ChartOptions->addSpacing(12);
    ChartOptions->addWidget(cbFixAxis);
    ChartOptions->addStretch(1);
    ChartOptions->addWidget(btnAbout);
    ChartColumn->addLayout(ChartOptions);

    FMainArea = new QWidget(this);
    auto* MainLayout = new QHBoxLayout(FMainArea);
    MainLayout->setContentsMargins(0, 0, 0, 0);
    MainLayout->addLayout(ChartColumn, 1);
    MainLayout->addWidget(PnlDeviceConnection);

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(4, 4, 4, 4);
    Root->setSpacing(4);
    Root->addWidget(FMainArea, MainAreaStretch);
    Root->addWidget(reMes, LogStretch);

    connect(Chart1, &QCustomPlot::axisClick, this,
            [this](QCPAxis* Axis, QCPAxis::SelectablePart, QMouseEvent* Event) {
                // The right button opens the chart's menu and leaves the grids alone.
                if (Event->button() == Qt::LeftButton) Chart1ClickAxis(Axis);
            });
    connect(cbGraphScale, &QCheckBox::clicked, this, &TfmLCR::cbGraphScaleClick);
    connect(cbFixAxis, &QCheckBox::clicked, this, &TfmLCR::cbFixAxisClick);
    connect(cbChartView, &QComboBox::activated, this, &TfmLCR::cbChartViewChange);
    connect(Chart1, &TChart::SaveImageRequested, this, &TfmLCR::AskAndSaveImage);
    connect(Chart1, &TChart::SaveCsvRequested, this, &TfmLCR::AskAndSaveCsv);
    connect(new QShortcut(QKeySequence("Ctrl+S"), this), &QShortcut::activated, this,
            &TfmLCR::AskAndSaveImage);
    connect(new QShortcut(QKeySequence("Ctrl+Shift+S"), this), &QShortcut::activated, this,
            &TfmLCR::AskAndSaveCsv);
    // F5 is the button's click, whichever control has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] {
        if (btnStart->isEnabled() && FMainArea->isEnabled()) btnStartClick();
    });
    connect(btnHold, &QPushButton::clicked, this, &TfmLCR::btnHoldClick);
    connect(btnRecord, &QPushButton::clicked, this, &TfmLCR::btnRecordClick);
    connect(rgRunMode, &TRadioGroup::Clicked, this, &TfmLCR::rgRunModeClick);
    connect(SweepPanel->btnSaveCurve, &QPushButton::clicked, this, &TfmLCR::AskAndSaveSweep);
    connect(SweepPanel, &TSweepPanel::LimitRefused, this, &TfmLCR::ReportError);
    SweepPanel->SetSampling([this] { return GetChosenSampling().value_or(48000u); });
    connect(SweepPanel->CurveList, &TSweepCurveList::Changed, this, [this] {
        SweepChart->SetCurves(SweepPanel->CurveList->Shown(), SweepPanel->CurveList->RatioShown());
    });
    connect(btnStart, &QPushButton::clicked, this, &TfmLCR::btnStartClick);
    connect(cbBits, &TChoiceBox::Changed, this, &TfmLCR::cbBitsSamplingChange);
    connect(cbSampling, &TChoiceBox::Changed, this, &TfmLCR::cbBitsSamplingChange);
    // Only the user's choices: the handlers fill and set the lists themselves.
    connect(cbOut, &QComboBox::activated, this, &TfmLCR::cbOutChange);
    connect(cbIn, &QComboBox::activated, this, &TfmLCR::cbInChange);
    connect(cbOutSrc, &QComboBox::activated, this, &TfmLCR::cbOutSrcChange);
    connect(cbInSrc, &QComboBox::activated, this, &TfmLCR::cbInSrcChange);
    // Read when the user is done with the text, never a part of it.
    connect(edR, &QLineEdit::editingFinished, this, &TfmLCR::edRChange);
    connect(cbSwap, &QCheckBox::clicked, this, &TfmLCR::cbSwapClick);
    connect(cbPrecise, &QCheckBox::clicked, this, &TfmLCR::cbPreciseClick);
    connect(cbSpeed, &QComboBox::currentIndexChanged, this, &TfmLCR::cbSpeedChange);
    // Read when the user is done with the text, not at every keystroke.
    connect(edBench, &QLineEdit::editingFinished, this, &TfmLCR::edBenchChange);
    connect(cbBenchFixture, &QCheckBox::clicked, this, &TfmLCR::cbBenchFixtureClick);
    connect(Circuit->btnBenchFlaws, &QPushButton::clicked, dlgBenchFlaws, &QDialog::open);
    connect(dlgBenchFlaws, &QDialog::accepted, this, &TfmLCR::BenchFlawsAccepted);
    connect(DelayTimer, &QTimer::timeout, this, &TfmLCR::OnDelayTimer);
    connect(btnAbout, &QPushButton::clicked, this, &TfmLCR::btnAboutClick);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &TfmLCR::btnAboutClick);

    SetTabOrder();
    resize(960, 640);
    if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
}

void TfmLCR::btnAboutClick() {
    ShowAboutBox(this,
                 {ProgramFile(".ini"), ProgramFile(".txt"), CalibrationFilePath(platform::ExecutablePath())});
}

QWidget* TfmLCR::CreateDevicePanel() {
    auto* Panel = Named(new QWidget(this), "PnlDeviceConnection");

    rgRunMode = Named(new TRadioGroup({"Calibration", "Measurement", "Sweep"}, 3, Panel), "rgRunMode");
    rgRunMode->SetItemIndex(0);
    shLED = Named(new TShape(Panel), "shLED");
    shLED->setFixedSize(28, 25);
    btnStart = Named(new QPushButton("Start", Panel), "btnStart");
    btnStart->setMinimumWidth(75);
    btnStart->setToolTip("Start or stop the run of the chosen mode (F5)");
    btnStart->setEnabled(false);

    Label11 = Named(new QLabel("Output/Input settings->", Panel), "Label11");
    Label9 = Named(new QLabel("Bits:", Panel), "Label9");
    Label10 = Named(new QLabel("Sampling:", Panel), "Label10");
    cbBits = Named(new TChoiceBox(NumberItems(BitsItems), Panel), "cbBits");
    cbBits->setCurrentIndex(1);
    cbSampling = Named(new TChoiceBox(NumberItems(SamplingItems), Panel), "cbSampling");
    cbSampling->setCurrentIndex(2);
    // Wide enough for the longest item and the arrow, no wider.
    const int Arrow = 2 * fontMetrics().height();
    cbBits->setFixedWidth(fontMetrics().horizontalAdvance("16") + Arrow);
    cbSampling->setFixedWidth(fontMetrics().horizontalAdvance("192000") + Arrow);

    Label2 = Named(new QLabel("Output", Panel), "Label2");
    Label3 = Named(new QLabel("Input", Panel), "Label3");
    cbOut = Named(new QComboBox(Panel), "cbOut");
    cbIn = Named(new QComboBox(Panel), "cbIn");
    cbOutSrc = Named(new QComboBox(Panel), "cbOutSrc");
    cbInSrc = Named(new QComboBox(Panel), "cbInSrc");
    for (QComboBox* List : {cbOut, cbIn, cbOutSrc, cbInSrc}) {
        List->setMinimumWidth(100);
        List->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    Circuit = Named(new TCircuitView(Panel), "Circuit");
    cbSwap = Circuit->cbSwap;
    edR = Circuit->edR;
    lblBench = Circuit->lblBench;
    edBench = Circuit->edBench;
    cbBenchFixture = Circuit->cbBenchFixture;
    dlgBenchFlaws = new TBenchFlawsDialog(this);
    lblZ = Circuit->lblZ;
    lblR = Circuit->lblR;
    lblLeft = Circuit->lblLeft;
    lblRight = Circuit->lblRight;

    auto* RunRow = new QHBoxLayout;
    RunRow->addWidget(rgRunMode, 1);
    RunRow->addWidget(shLED, 0, Qt::AlignVCenter);
    RunRow->addWidget(btnStart, 0, Qt::AlignVCenter);

    cbPrecise = Named(new QCheckBox("Precise", Panel), "cbPrecise");
    cbPrecise->setChecked(true);
    cbPrecise->setToolTip("Precise reading: exact spectrum, tone calibration and the whole reading");
    lblSpeed = Named(new QLabel("Speed:", Panel), "lblSpeed");
    // The items in the order of TReadingSpeed.
    cbSpeed = Named(new QComboBox(Panel), "cbSpeed");
    cbSpeed->addItems({"Fast", "Medium", "Slow"});
    cbSpeed->setCurrentIndex(static_cast<int>(TReadingSpeed::Slow));
    cbSpeed->setToolTip(
        "How often the precise reading comes: fast about every 0.1 s, medium every 0.5 s, "
        "slow every second");
    // No taller than the box it stands beside: the panel keeps its height.
    cbSpeed->setMaximumHeight(std::max(cbPrecise->sizeHint().height(), fontMetrics().height() + 4));
    auto* EstimatorRow = new QHBoxLayout;
    EstimatorRow->addWidget(cbPrecise);
    EstimatorRow->addStretch(1);
    EstimatorRow->addWidget(lblSpeed);
    EstimatorRow->addWidget(cbSpeed);

    auto* FormatRow = new QHBoxLayout;
    FormatRow->addWidget(Label11);
    FormatRow->addStretch(1);
    FormatRow->addWidget(Label9);
    FormatRow->addWidget(cbBits);
    FormatRow->addSpacing(6);
    FormatRow->addWidget(Label10);
    FormatRow->addWidget(cbSampling);

    auto* Devices = new QGridLayout;
    Devices->setHorizontalSpacing(4);
    Devices->setVerticalSpacing(2);
    Devices->addWidget(Label2, 0, 0, Qt::AlignHCenter);
    Devices->addWidget(Label3, 0, 1, Qt::AlignHCenter);
    Devices->addWidget(cbOut, 1, 0);
    Devices->addWidget(cbIn, 1, 1);
    Devices->addWidget(cbOutSrc, 2, 0);
    Devices->addWidget(cbInSrc, 2, 1);

    // Top to bottom as the user goes: the devices and their format, the
    // circuit with its fields, hold and record, and the run last.
    auto* Column = new QVBoxLayout(Panel);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(6);
    Column->addLayout(Devices);
    Column->addLayout(FormatRow);
    Column->addLayout(EstimatorRow);
    gbCompensation = new TCompensationPanel(Panel);
    Column->addWidget(gbCompensation);
    Column->addSpacing(4);
    Column->addWidget(Circuit);
    Column->addWidget(CreateRecorderPanel(Panel), 1);
    Column->addLayout(RunRow);
    Panel->setFixedWidth(std::max(Circuit->sizeHint().width(), Column->sizeHint().width()));
    return Panel;
}

QWidget* TfmLCR::CreateRecorderPanel(QWidget* Parent) {
    auto* Panel = Named(new QWidget(Parent), "PnlRecorder");
    btnHold = Named(new QPushButton("Hold", Panel), "btnHold");
    btnHold->setCheckable(true);
    btnHold->setToolTip("Freeze the reading on screen");
    btnRecord = Named(new QPushButton("Record...", Panel), "btnRecord");
    btnRecord->setCheckable(true);
    btnRecord->setToolTip("Append every reading with its time and conditions to a CSV file");
    History = Named(new THistoryPlot(Panel), "History");
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnHold);
    Buttons->addWidget(btnRecord);
    Buttons->addStretch(1);
    auto* Column = new QVBoxLayout(Panel);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(2);
    Column->addLayout(Buttons);
    Column->addWidget(History, 1);
    return Panel;
}

// The visual order: the chart and its options, then the device panel from
// top to bottom, ending at Start.
void TfmLCR::SetTabOrder() {
    const QList<QWidget*> Order{Chart1,
                                cbChartView,
                                cbGraphScale,
                                cbFixAxis,
                                btnAbout,
                                cbOut,
                                cbIn,
                                cbOutSrc,
                                cbInSrc,
                                cbBits,
                                cbSampling,
                                cbPrecise,
                                cbSpeed,
                                gbCompensation->btnOpen,
                                gbCompensation->btnClearOpen,
                                gbCompensation->btnShort,
                                gbCompensation->btnClearShort,
                                gbCompensation->btnLoad,
                                gbCompensation->edLoad,
                                gbCompensation->btnClearLoad,
                                cbSwap,
                                edBench,
                                Circuit->btnBenchFlaws,
                                cbBenchFixture,
                                edR,
                                btnHold,
                                btnRecord,
                                rgRunMode->Button(0),
                                rgRunMode->Button(1),
                                rgRunMode->Button(2),
                                btnStart};
    for (int i = 1; i < Order.size(); ++i) setTabOrder(Order[i - 1], Order[i]);
}

void TfmLCR::FormCreate() {
    FEstimator = std::make_unique<TImpedanceEstimator>();
    FRunControl = std::make_unique<TRunControl>(*this, *FEstimator);
    FRunControl->CalibrateSweep = true;
    FRunControl->SetUpKey = [this] { return SetUpKey(); };
    gbCompensation->Bind(*FRunControl);
    setWindowTitle(QString::fromStdString(WindowCaption()));
    DelayTimer->setInterval(DelayIntervalMs);
    DelayTimer->start();
    ForceDecimalPoint();
    Chart1->legend->setBrush(palette().color(QPalette::Button));
    edRChange();
    rgRunModeClick();
    Chart1->yAxis2->grid()->setVisible(false);
    reMes->clear();
    reMes->setReadOnly(true);
    FClosing = false;
}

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

bool TfmLCR::RunStartup() {
    AddMessage("SaveMixerToFile", true);
    SaveMixerToFile(ProgramFile(".txt"), MessageSink());

    bool Ok = false;
    FSignalOut = std::make_unique<TSignalOut>(this, MessageSink(), Ok);
    if (!Ok) return false;
    FillDeviceList(*cbOut, *FSignalOut);
    cbOut->setCurrentIndex(FSignalOut->GetDeviceIndex());
    cbOutChange();

    FSignalIn = std::make_unique<TSignalIn>(this, MessageSink(), Ok);
    if (!Ok) return false;
    FChainsOk = true;
    FillDeviceList(*cbIn, *FSignalIn);
    cbIn->setCurrentIndex(FSignalIn->GetDeviceIndex());
    cbInChange();

    FRunControl->AttachChains(*FSignalOut, *FSignalIn);
    if (cbIn->count() == 0 || cbOut->count() == 0) {
        btnStart->setEnabled(false);
        AddMessage("Sound card not found.", false);
    }
    LoadSettings();
    LoadKeptCalibration();
    AddMessage("- Creation is done. -", true);
    btnStart->setEnabled(true);
    // Space or Enter runs the mode chosen, the next Tab leads back to the chart.
    btnStart->setFocus();
    return true;
}

TMessageCallback TfmLCR::MessageSink() {
    return [this](const std::string& Text, bool Ok) { AddMessage(Text, Ok); };
}

// Each read is applied at once: the defaults of the later keys are what the
// earlier ones selected.
void TfmLCR::LoadSettings() {
    const TSettingsFile Settings(ProgramFile(".ini"));
    FSignalOut->SetDeviceIndex(Settings.ReadOutput(FSignalOut->GetDeviceIndex()));
    cbOut->setCurrentIndex(FSignalOut->GetDeviceIndex());
    cbOutChange();
    FSignalOut->SetSource(Settings.ReadSourceOut(FSignalOut->GetSource()));
    cbOutSrc->setCurrentIndex(FSignalOut->GetSource());
    cbOutSrcChange();
    FSignalIn->SetDeviceIndex(Settings.ReadInput(FSignalIn->GetDeviceIndex()));
    cbIn->setCurrentIndex(FSignalIn->GetDeviceIndex());
    cbInChange();
    FSignalIn->SetSource(Settings.ReadSourceIn(FSignalIn->GetSource()));
    cbInSrc->setCurrentIndex(FSignalIn->GetSource());
    cbInSrcChange();

    const TStoredResistor Resistor = Settings.ReadRefResistor(static_cast<double>(FEstimator->RefResistor));
    FEstimator->RefResistor = Resistor.Value;
    edR->setText(QString::fromStdString(FormatReal(Resistor.Value)));
    if (!Resistor.Usable) {
        AddMessage("Settings: Reference resistor=" + Resistor.Text + " " + Resistor.Fault + "; " +
                       FormatReal(Resistor.Value) + " ohm is used.",
                   false);
        MarkField(*edR, false);
    }
    FLastFolder = QString::fromStdString(Settings.ReadLastFolder());
    cbSwap->setChecked(Settings.ReadSwap(cbSwap->isChecked()));
    cbSwapClick();
    cbPrecise->setChecked(Settings.ReadPrecise(cbPrecise->isChecked()));
    cbPreciseClick();
    cbSpeed->setCurrentIndex(static_cast<int>(Settings.ReadSpeed(FEstimator->Speed)));
    cbSpeedChange();
    const TSweepFields Sweep = Settings.ReadSweep({});
    SweepPanel->SetSettings(
        {.From = Sweep.From, .To = Sweep.To, .Density = static_cast<double>(Sweep.Density)});
    SweepPanel->cbSpeaker->setChecked(Sweep.Loudspeaker);
    SweepPanel->cbParameters->setCurrentIndex(Sweep.Parameters);
    gbCompensation->edLoad->setText(QString::fromStdString(
        FormatReal(Settings.ReadLoadValue(LoadFieldOhms(*gbCompensation->edLoad).value_or(10)))));
    ApplyWindowGeometry(
        Settings.ReadWindow({.Width = width(), .Height = height(), .Maximized = isMaximized()}));

    {
        // The lists take the device's format first and the stored items
        // after; both are applied together at the end.
        const QSignalBlocker QuietBits(cbBits), QuietSampling(cbSampling);
        if (const int Bits = ItemOf(BitsItems, FSignalIn->GetBits()); Bits >= 0)
            cbBits->setCurrentIndex(Bits);
        FSignalOut->SetBits(FSignalIn->GetBits());
        if (const int Rate = ItemOf(SamplingItems, FSignalIn->GetSampling()); Rate >= 0)
            cbSampling->setCurrentIndex(Rate);
        FSignalOut->SetSampling(FSignalIn->GetSampling());
        cbBits->setCurrentIndex(Settings.ReadIdBits(cbBits->currentIndex()));
        cbSampling->setCurrentIndex(Settings.ReadIdSampling(cbSampling->currentIndex()));
    }
    cbBitsSamplingChange();

    if (FBenchCard) {
        // The bench reads the whole text: one longer than the field takes is
        // refused by its length, not cut.
        const std::string Text = Settings.ReadBenchComponent(FBenchCard->Bench().GetComponentText());
        edBench->setText(QString::fromStdString(Text));
        ApplyBenchText(QString::fromStdString(Text).trimmed().toStdString());
        dlgBenchFlaws->SetFlaws(Settings.ReadBenchFlaws({}));
        PutBenchFlaws(dlgBenchFlaws->Flaws(), FBenchCard->Bench());
        cbBenchFixture->setChecked(Settings.ReadBenchFixture(FBenchCard->Bench().GetBenchFixture()));
        cbBenchFixtureClick();
    }
}

// A stored size larger than the screen or smaller than the window's
// minimum is fitted to them; the window stays centred.
void TfmLCR::ApplyWindowGeometry(const TWindowGeometry& Geometry) {
    QSize Size = QSize(Geometry.Width, Geometry.Height).expandedTo(minimumSizeHint());
    if (const QScreen* Screen = screen()) Size = Size.boundedTo(Screen->availableGeometry().size());
    resize(Size);
    if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
    if (Geometry.Maximized) showMaximized();
}

bool TfmLCR::SaveSettings(std::string& Error) {
    TSettingsFile Settings(ProgramFile(".ini"));
    // Fields that do not read as frequencies keep the last sweep's.
    QString FieldError;
    const TSweepSettings Sweep = SweepPanel->Settings(FieldError).value_or(FRunControl->SweepSettings);
    const TSettingsValues Values{
        .Output = FSignalOut->GetDeviceIndex(),
        .SourceOut = FSignalOut->GetSource(),
        .Input = FSignalIn->GetDeviceIndex(),
        .SourceIn = FSignalIn->GetSource(),
        .IdBits = cbBits->currentIndex(),
        .IdSampling = cbSampling->currentIndex(),
        .RefResistor = static_cast<double>(FEstimator->RefResistor),
        .Swap = cbSwap->isChecked(),
        .RunMode = rgRunMode->ItemIndex(),
        .Precise = cbPrecise->isChecked(),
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
        .LoadValue = LoadFieldOhms(*gbCompensation->edLoad)};
    return Settings.Write(Values, Error);
}

void TfmLCR::closeEvent(QCloseEvent* Event) {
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
    bool Saved = false;
    if (std::string Error; FChainsOk && !SaveSettings(Error))
        ReportError(QString::fromStdString("The settings were not saved (the file is as it was): " + Error));
    else
        Saved = FChainsOk;
    StopRecording();
    FreeChains();
    CoverWithLog();
    AddMessage("- Destruction is done. -", true);
    AddMessage(Saved ? "Settings saved. Close again to exit." : "Close again to exit.", true);
}

void TfmLCR::FreeChains() {
    FRunControl->DetachChains();
    FChainsOk = false;
    FSignalIn.reset();
    FSignalOut.reset();
}

void TfmLCR::cbOutChange() {
    if (!FSignalOut) return;
    ChooseDevice(*cbOut, *cbOutSrc, *FSignalOut);
    ShowBenchField();
}

void TfmLCR::cbInChange() {
    if (!FSignalIn) return;
    ChooseDevice(*cbIn, *cbInSrc, *FSignalIn);
    ShowBenchField();
}

void TfmLCR::cbOutSrcChange() {
    if (FSignalOut) ChooseSource(*cbOutSrc, *FSignalOut);
}

void TfmLCR::cbInSrcChange() {
    if (FSignalIn) ChooseSource(*cbInSrc, *FSignalIn);
}

// The chosen format reaches the chains only while their devices are closed
// and is calibrated only by a calibration: either way the user is told when
// the choice is not what the next measurement uses.
void TfmLCR::cbBitsSamplingChange() {
    const auto Bits = GetChosenBits();
    const auto Sampling = GetChosenSampling();
    FRunControl->ChooseFormat(Bits, Sampling);
    if (!Bits || !Sampling) return;
    const bool Matched = FFormatMatched;
    const bool Matches = CheckCalibrationFormat();
    const bool InUse = !FSignalIn || (FSignalIn->GetBits() == *Bits && FSignalIn->GetSampling() == *Sampling);
    if ((Matched && !Matches) || (!Calibration() && !InUse))
        AddMessage(("Recalibrate to use " + FormatText(*Sampling, *Bits) + ".").toStdString(), false);
}

std::optional<TCalibrationState> TfmLCR::Calibration() const {
    const std::optional<TCalibration> InUse = FRunControl->Calibration();
    if (!InUse) return std::nullopt;
    TCalibrationState State;
    State.Sampling = InUse->Key.Sampling;
    State.Bits = static_cast<std::uint16_t>(InUse->Key.Bits);
    State.When = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(InUse->Made));
    State.Matches = GetChosenBits() == State.Bits && GetChosenSampling() == State.Sampling;
    return State;
}

bool TfmLCR::CheckCalibrationFormat() {
    const std::optional<TCalibrationState> State = Calibration();
    ReadingPanel->SetCalibration(State);
    FFormatMatched = State && State->Matches;
    return FFormatMatched;
}

bool TfmLCR::IsOnBench() const {
    return FBenchCard && FSignalOut && FSignalIn &&
           FSignalOut->GetDeviceIndex() == FBenchCard->OutputDeviceId() &&
           FSignalIn->GetDeviceIndex() == FBenchCard->InputDeviceId();
}

TCalibrationKey TfmLCR::SetUpKey() const {
    return ChainSetUp(*FSignalOut, *FSignalIn, static_cast<double>(FEstimator->RefResistor),
                      IsOnBench() ? BenchImperfections(false, FBenchCard->Bench().GetBenchFixture()) +
                                        BenchFlawsText(dlgBenchFlaws->Flaws())
                                  : std::string());
}

TCalibrationMessage TfmLCR::CalibrationSink() {
    return [this](const std::string& Text, bool Ok) { AddMessage(Text, Ok); };
}

void TfmLCR::LoadKeptCalibration() {
    if (!FChainsOk || !cbPrecise->isChecked()) return;
    if (UseKeptCalibration(CalibrationFilePath(platform::ExecutablePath()), SetUpKey(), *FRunControl,
                           CalibrationSink()))
        CheckCalibrationFormat();
    ShowCompensation();
}

void TfmLCR::KeepCalibration() {
    if (!FChainsOk || !cbPrecise->isChecked()) return;
    if (const std::optional<TCalibration> InUse = FRunControl->Calibration())
        ::KeepCalibration(CalibrationFilePath(platform::ExecutablePath()), *InUse, CalibrationSink());
}

void TfmLCR::SwitchToSetUp() {
    if (!FChainsOk || !cbPrecise->isChecked()) return;
    SwitchSetUp(CalibrationFilePath(platform::ExecutablePath()), SetUpKey(), *FRunControl, CalibrationSink());
    gbCompensation->Refresh();
    CheckCalibrationFormat();
    ShowCompensation();
}

void TfmLCR::ShowCompensation() {
    ReadingPanel->SetCompensation(QString::fromStdString(CompensationName(FRunControl->Compensation())));
}

// The field belongs to the bench only when the bench both plays and records.
void TfmLCR::ShowBenchField() {
    const bool OnBench = IsOnBench();
    lblBench->setVisible(OnBench);
    edBench->setVisible(OnBench);
    cbBenchFixture->setVisible(OnBench);
    Circuit->btnBenchFlaws->setVisible(OnBench);
}

void TfmLCR::edBenchChange() {
    if (FBenchCard) ApplyBenchText(edBench->text().trimmed().toStdString());
}

void TfmLCR::ApplyBenchText(const std::string& Text) {
    std::string Error;
    const std::string Before = FBenchCard->Bench().GetComponentText();
    if (FBenchCard->Bench().SetComponent(Text, Error)) {
        FRejectedBenchText.clear();
        MarkField(*edBench, true);
        if (FBenchCard->Bench().GetComponentText() != Before) MarkReadingStale("the part changed");
        return;
    }
    // Enter and leaving the field both end the editing: one line per text.
    if (Text != FRejectedBenchText) AddMessage("Virtual bench: \"" + EchoText(Text) + "\": " + Error, false);
    FRejectedBenchText = Text;
    MarkField(*edBench, false);
}

void TfmLCR::cbBenchFixtureClick() {
    if (!FBenchCard) return;
    FBenchCard->Bench().SetBenchFixture(cbBenchFixture->isChecked());
    SwitchToSetUp();
}

void TfmLCR::BenchFlawsAccepted() {
    if (!FBenchCard) return;
    PutBenchFlaws(dlgBenchFlaws->Flaws(), FBenchCard->Bench());
    SwitchToSetUp();
}

void TfmLCR::AddMessage(const std::string& Text, bool Ok) {
    if (IsBlankMessage(Text)) return;
    QTextCharFormat Format;
    Format.setForeground(Ok ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    QTextCursor Cursor(reMes->document());
    Cursor.movePosition(QTextCursor::End);
    if (!reMes->document()->isEmpty()) Cursor.insertBlock();
    Cursor.insertText(QString::fromStdString(Text), Format);
    // Scrolling, not the keyboard focus, keeps the newest line in view: the
    // focus would leave the field the user may be typing in.
    reMes->verticalScrollBar()->setValue(reMes->verticalScrollBar()->maximum());
}

void TfmLCR::ReportError(const QString& Text) {
    AddMessage(Text.toStdString(), false);
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}

void TfmLCR::OnCalibrationBlock(const TDataMatrix& Block) {
    PlotCalibrData(Block, FSignalIn ? FSignalIn->GetSampling() : 0);
}

std::int32_t TfmLCR::PlotCalibrData(const TDataMatrix& Block, std::uint32_t Sampling) {
    Chart1->ClearCurves();
    if (Block.size() < 2 || Sampling == 0) return 0;
    const long double Dt = 1000.0L / Sampling;
    const auto Length = static_cast<long long>(std::min(Block[0].size(), Block[1].size()));
    const long long Count = std::min(static_cast<long long>(std::nearbyint(10 / Dt)), Length - 1);
    QVector<double> Times, Left, Right;
    for (long long i = 0; i < Count; ++i) {
        Times << static_cast<double>(i * Dt);
        Left << static_cast<double>(Block[0][i]);
        Right << static_cast<double>(Block[1][i]);
    }
    Chart1->Series1->setData(Times, Left, true);
    Chart1->Series2->setData(Times, Right, true);
    return 0;
}

void TfmLCR::OnReading(const TReadingRecord& Reading) {
    ShowCompensation();
    Chart1->ClearCurves();
    for (const TImpedancePoint& P : Reading.Points) Chart1->AddImpedancePoint(P.Freq, P.Re, P.Im);
    for (const TFitPoint& P : Reading.Fit) Chart1->AddFitPoint(P.Freq, P.X);
    Chart1->SetLeftOutPoints(static_cast<int>(Reading.LeftOut));
    const bool Fitted = Reading.Model.has_value() || Reading.Component.has_value();
    Chart1->Series3->setName(Fitted ? "X of the fit, \u03a9" : " ");
    Chart1->RequestReplot();
    // A compensation step's windows read the fixture, not the part: the
    // chart shows them, the headline, the panel, the history and the
    // recorder do not.
    if (FRunState.Activity == TRunActivity::Compensating) return;
    if (!btnHold->isChecked()) {
        FResultShown = true;
        lblZ->setText(QString::fromStdString(Reading.Result));
        lblZ->adjustSize();
        lblZ->setStyleSheet(QString());
    }
    if (const auto& Whole = Reading.Component) {
        FPreciseReadings = true;
        if (!btnHold->isChecked()) {
            ReadingPanel->ShowReading(*Whole);
            ReadingPanel->ShowQuality(Reading.Quality);
        }
        if (FHistoryPart.StartsNewPart(HistorySetUp(), *Whole)) {
            History->Clear();
            FRecorder.StartNewPart();
        }
        History->Add(QDateTime::currentDateTime(), MainValue(*Whole),
                     QString::fromStdString(MainSymbol(Whole->Model)),
                     QString::fromStdString(MainUnit(Whole->Model)));
    }
    RecordReading(Reading);
}

void TfmLCR::RecordReading(const TReadingRecord& Reading) {
    if (!FRecorder.IsRecording()) return;
    QString Error;
    if (FRecorder.Append(QDateTime::currentDateTime(), MeasurementConditions(), Reading.Component,
                         QString::fromStdString(Reading.Result), Error))
        return;
    ReportError("Recording stopped: can not write to " + FRecorder.Path() + ": " + Error);
    btnRecord->setChecked(false);
}

void TfmLCR::btnHoldClick() { ReadingPanel->SetHeld(btnHold->isChecked()); }

void TfmLCR::btnRecordClick() {
    if (!btnRecord->isChecked()) {
        StopRecording();
        return;
    }
    const QString Path = AskForPath("Record readings", "tarvik-readings.csv", "CSV files (*.csv)");
    if (Path.isEmpty() || !StartRecording(Path)) btnRecord->setChecked(false);
}

bool TfmLCR::StartRecording(const QString& Path) {
    QString Error;
    if (!FRecorder.Start(Path, MeasurementConditions(), Error)) {
        ReportError("Can not record to " + Path + ": " + Error);
        btnRecord->setChecked(false);
        return false;
    }
    btnRecord->setChecked(true);
    AddMessage(("Recording readings to " + Path).toStdString(), true);
    return true;
}

void TfmLCR::StopRecording() {
    if (!FRecorder.IsRecording()) return;
    const QString Path = FRecorder.Path();
    const int Rows = FRecorder.Rows();
    FRecorder.Stop();
    btnRecord->setChecked(false);
    AddMessage(QString("Recording ended: %1 readings in %2").arg(Rows).arg(Path).toStdString(), true);
}

TMeasurementConditions TfmLCR::MeasurementConditions() const {
    TMeasurementConditions Conditions;
    Conditions.When = QDateTime::currentDateTime();
    Conditions.Output = cbOut->currentText();
    Conditions.Input = cbIn->currentText();
    Conditions.Sampling = FSignalIn ? FSignalIn->GetSampling() : GetChosenSampling().value_or(0);
    Conditions.Bits = FSignalIn ? FSignalIn->GetBits() : GetChosenBits().value_or(0);
    Conditions.Resistor = static_cast<double>(FEstimator->RefResistor);
    if (FBenchCard && edBench->isVisible())
        Conditions.BenchPart = QString::fromStdString(FBenchCard->Bench().GetComponentText());
    Conditions.Estimator = FPreciseReadings ? "precise" : "described";
    Conditions.Calibration = ReadingPanel->CalibrationText();
    Conditions.Compensation = QString::fromStdString(CompensationName(FRunControl->Compensation()));
    return Conditions;
}

THistorySetUp TfmLCR::HistorySetUp() const {
    const TMeasurementConditions Conditions = MeasurementConditions();
    return {Conditions.Output,   Conditions.Input,    Conditions.Sampling, Conditions.Bits,
            Conditions.Resistor, cbSwap->isChecked(), Conditions.BenchPart};
}

QString TfmLCR::AskForPath(const QString& Title, const QString& Name, const QString& Filter) {
    const QString Folder = FLastFolder.isEmpty() ? QDir::homePath() : FLastFolder;
    const QString Path = QFileDialog::getSaveFileName(this, Title, QDir(Folder).filePath(Name), Filter);
    if (!Path.isEmpty()) FLastFolder = QFileInfo(Path).absolutePath();
    return Path;
}

void TfmLCR::AskAndSaveImage() {
    const QString Path = AskForPath("Save chart", "tarvik-chart.png", "PNG images (*.png)");
    if (!Path.isEmpty()) SaveChartImage(Path);
}

void TfmLCR::AskAndSaveCsv() {
    if (!ChartCsv(*Chart1, MeasurementConditions())) {
        AddMessage("No points to save: the chart is empty.", false);
        return;
    }
    const QString Path = AskForPath("Save points", "tarvik-points.csv", "CSV files (*.csv)");
    if (!Path.isEmpty()) SaveChartCsv(Path);
}

bool TfmLCR::SaveChartCsv(const QString& Path) {
    const auto Text = ChartCsv(*Chart1, MeasurementConditions());
    if (!Text) {
        AddMessage("No points to save: the chart is empty.", false);
        return false;
    }
    std::string Error;
    const QByteArray Bytes = Text->toUtf8();
    const bool Ok = platform::WriteFileAtomically(Path.toStdString(),
                                                  std::string_view(Bytes.constData(), Bytes.size()), Error);
    AddMessage(Ok ? ("Points saved to " + Path).toStdString()
                  : ("Can not save the points to " + Path).toStdString() + ": " + Error,
               Ok);
    return Ok;
}

bool TfmLCR::SaveChartImage(const QString& Path) {
    QStringList Lines;
    if (ReadingPanel->HasReading()) {
        Lines << ReadingPanel->MainText() << ReadingPanel->DetailLines().join("   ");
    } else if (FResultShown) {
        Lines << lblZ->text();
    }
    const QStringList Conditions = ConditionLines(MeasurementConditions());
    // The conditions in two lines: the run, then the circuit and calibration.
    const int Half = static_cast<int>((Conditions.size() + 1) / 2);
    Lines << Conditions.mid(0, Half).join("; ") << Conditions.mid(Half).join("; ");
    std::string Error;
    const bool Ok = WritePicture(ChartPicture(*Chart1, Lines), Path, Error);
    AddMessage(Ok ? ("Chart saved to " + Path).toStdString() : "Can not save the chart: " + Error, Ok);
    return Ok;
}

// A click on a vertical axis leaves the grid on that axis alone.
void TfmLCR::Chart1ClickAxis(QCPAxis* Axis) {
    if (Axis == Chart1->yAxis2) {
        Chart1->yAxis2->grid()->setVisible(true);
        Chart1->yAxis->grid()->setVisible(false);
    } else if (Axis == Chart1->yAxis) {
        Chart1->yAxis2->grid()->setVisible(false);
        Chart1->yAxis->grid()->setVisible(true);
    }
    Chart1->RequestReplot();
}

void TfmLCR::cbGraphScaleClick() {
    QCPAxis* Left = Chart1->yAxis;
    if (cbGraphScale->isChecked()) {
        Chart1->Series2->setValueAxis(Left);
        Chart1->Series3->setValueAxis(Left);
        Chart1->yAxis2->grid()->setVisible(false);
        Left->grid()->setVisible(true);
        Left->setTickLabelColor(palette().color(QPalette::WindowText));
    } else {
        Chart1->Series2->setValueAxis(Chart1->yAxis2);
        Chart1->Series3->setValueAxis(Chart1->yAxis2);
        Left->setTickLabelColor(Qt::red);
    }
    Chart1->RequestReplot();
}

void TfmLCR::cbFixAxisClick() {
    Chart1->SetAutomatic(Chart1->yAxis, !cbFixAxis->isChecked());
    Chart1->SetAutomatic(Chart1->yAxis2, !cbFixAxis->isChecked());
}

void TfmLCR::cbChartViewChange() {
    Chart1->SetView(cbChartView->currentIndex() == 1 ? TChartView::ZPhase : TChartView::ReIm);
}

void TfmLCR::OnSweep(const TSweepProgress& Progress) {
    const TSweepPlan& Plan = Progress.Plan;
    const std::vector<TSweepPoint>& Curve = Progress.Curve;
    FSweepCurve = Curve;
    // The chart draws the curve list's shown curves (CurveList's Changed).
    if (Curve.empty() && !Plan.Bins.empty()) {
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
    const QString Suffix = QFileInfo(Path).suffix().toLower();
    // Every file says what it shows: the conditions, the sweep and, when
    // fitted, the loudspeaker parameters.
    QStringList Lines = ConditionLines(MeasurementConditions());
    Lines << SweepPanel->lblStatus->text();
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
        Ok = platform::WriteFileAtomically(Path.toStdString(), Text, Error);
    }
    AddMessage(Ok ? ("Curve saved to " + Path).toStdString()
                  : ("Can not save the curve to " + Path).toStdString() + ": " + Error,
               Ok);
    return Ok;
}

void TfmLCR::rgRunModeClick() {
    // The user's choice: the guide's results of the last calibration give
    // way to the panel of the chosen mode.
    FKeepGuide = false;
    const int Item = rgRunMode->ItemIndex();
    if (Item < 0 || Item > static_cast<int>(TRunMode::Sweep)) return;
    FRunControl->ChooseMode(static_cast<TRunMode>(Item));
    ShowWiringOf(FRunControl->State());
}

void TfmLCR::btnStartClick() {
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
    if (Mode == TRunMode::Measurement && FRunControl->State().Activity == TRunActivity::Measuring) {
        FKeepGuide = false;
        ReadingPanel->Clear();
        ReadingStack->setCurrentWidget(ReadingPanel);
    }
}

void TfmLCR::OnState(const TRunState& State) {
    const TRunState Was = FRunState;
    FRunState = State;
    ShowCompensation();
    shLED->SetBrushColor(State.Capturing ? QColor(Qt::red) : palette().color(QPalette::Button));
    if (Was.Capturing && !State.Capturing) MarkReadingStale("measuring stopped");
    if (Was.Activity == TRunActivity::Sweeping && State.Activity != TRunActivity::Sweeping)
        SweepPanel->MarkStopped();
    btnStart->setText(State.Capturing ? "Stop" : "Start");
    SetRunSelectorsEnabled(!State.Capturing);
    rgRunMode->SetItemIndex(static_cast<int>(State.Chosen));
    if (State.Activity != Was.Activity) ShowChartFor(State.Activity);
    if (State.Activity == TRunActivity::Calibrating &&
        (Was.Activity != TRunActivity::Calibrating || Was.Stage != State.Stage)) {
        FKeepGuide = true;
        ReadingStack->setCurrentWidget(CalibrationGuide);
        CalibrationGuide->ShowStage(State.Stage);
    }
    ShowWiringOf(State);
    gbCompensation->Refresh();
}

void TfmLCR::ShowWiringOf(const TRunState& State) {
    ShowWiring(WiringOf(State));
    if (FBenchCard) WireBench(FBenchCard->Bench(), State);
}

void TfmLCR::ShowChartFor(TRunActivity Activity) {
    if (Activity == TRunActivity::Calibrating) {
        Chart1->SetBottomAxisLogarithmic(false);
        Chart1->xAxis->setLabel("ms");
        Chart1->Series1->setName("Channel 1");
        Chart1->Series2->setName("Channel 2");
        Chart1->Series3->setName(" ");
    } else if (Activity == TRunActivity::Measuring || Activity == TRunActivity::Compensating) {
        Chart1->SetBottomAxisLogarithmic(true);
        Chart1->xAxis->setLabel("Hz");
    }
    Chart1->RequestReplot();
}

void TfmLCR::OnLog(TLogKind, TSeverity Severity, const std::string& Text) {
    AddMessage(Text, Severity == TSeverity::Info);
}

void TfmLCR::OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) {
    if (Result.Outcome == TStageOutcome::Done || Result.Outcome == TStageOutcome::NoSignal) {
        const QString Text = QString::fromStdString(Result.Summary);
        CalibrationGuide->ShowResult(Stage, Text);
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
    if (FResultShown) lblZ->setStyleSheet("color: gray;");
}

void TfmLCR::SetRunSelectorsEnabled(bool Enabled) {
    for (QWidget* Control : std::initializer_list<QWidget*>{rgRunMode, cbOut, cbIn})
        Control->setEnabled(Enabled);
}

void TfmLCR::ShowWiring(TRunMode Mode) {
    if (Mode == TRunMode::Calibration)
        Circuit->ShowCalibrationWiring();
    else
        Circuit->ShowMeasuringCircuit();
    // The sweep has its panel and chart; it is wired as a measurement.
    const bool Sweep = FRunState.Chosen == TRunMode::Sweep;
    const bool SweepChartShown = Sweep && Mode != TRunMode::Calibration;
    ChartStack->setCurrentWidget(SweepChartShown ? static_cast<QWidget*>(SweepChart) : Chart1);
    // The chart's options are those of the ten-tone chart.
    for (QWidget* Option : std::initializer_list<QWidget*>{cbChartView, cbGraphScale, cbFixAxis})
        Option->setEnabled(!SweepChartShown);
    if (Mode == TRunMode::Calibration) {
        if (!CalibrationGuide->IsRunning() && !FKeepGuide) CalibrationGuide->ShowReady();
        ReadingStack->setCurrentWidget(CalibrationGuide);
    } else if (!FKeepGuide) {
        ReadingStack->setCurrentWidget(Sweep ? static_cast<QWidget*>(SweepPanel) : ReadingPanel);
    }
}

std::optional<std::uint16_t> TfmLCR::GetChosenBits() const {
    const int Item = cbBits->currentIndex();
    if (Item < 0 || Item >= static_cast<int>(BitsItems.size())) return std::nullopt;
    return static_cast<std::uint16_t>(BitsItems[static_cast<std::size_t>(Item)]);
}

std::optional<std::uint32_t> TfmLCR::GetChosenSampling() const {
    const int Item = cbSampling->currentIndex();
    if (Item < 0 || Item >= static_cast<int>(SamplingItems.size())) return std::nullopt;
    return SamplingItems[static_cast<std::size_t>(Item)];
}

void TfmLCR::edRChange() {
    const QString Text = edR->text().trimmed();
    std::string Fault;
    const auto Value = ParseReferenceResistance(Text.toStdString(), Fault);
    if (Value) {
        FRejectedResistorText.reset();
        MarkField(*edR, true);
        const bool Changed = *Value != FEstimator->RefResistor;
        if (Changed) MarkReadingStale("the resistor changed");
        FEstimator->RefResistor = *Value;
        if (FBenchCard) FBenchCard->Bench().SetRefResistor(*Value);
        if (Changed) SwitchToSetUp();
        return;
    }
    // Enter and leaving the field both end the editing: one line per text.
    if (Text != FRejectedResistorText)
        ReportError(QString("Reference resistor: '%1' %2; %3 kept.")
                        .arg(Text, QString::fromStdString(Fault), Ohms(FEstimator->RefResistor)));
    FRejectedResistorText = Text;
    MarkField(*edR, false);
}

void TfmLCR::cbPreciseClick() {
    FEstimator->Mode = cbPrecise->isChecked() ? TEstimatorMode::Precise : TEstimatorMode::Described;
    CalibrationGuide->SetStageCount(cbPrecise->isChecked() ? 4 : 2);
    // The described reading comes every second whatever the speed.
    lblSpeed->setEnabled(cbPrecise->isChecked());
    cbSpeed->setEnabled(cbPrecise->isChecked());
}

void TfmLCR::cbSpeedChange() {
    const int Item = cbSpeed->currentIndex();
    if (Item >= 0) FEstimator->Speed = static_cast<TReadingSpeed>(Item);
}

void TfmLCR::cbSwapClick() {
    Circuit->SetInputsSwapped(cbSwap->isChecked());
    if (FEstimator->Swap != cbSwap->isChecked()) MarkReadingStale("the wiring changed");
    FEstimator->Swap = cbSwap->isChecked();
    // The bench is wired as the drawing shows.
    if (FBenchCard) FBenchCard->Bench().SetInputsSwapped(cbSwap->isChecked());
}

void TfmLCR::CoverWithLog() {
    FMainArea->hide();
    reMes->setMinimumHeight(0);
    reMes->setMaximumHeight(QWIDGETSIZE_MAX);
    reMes->raise();
    reMes->setFocus();
}
