/*
 * Builds the main window, passes the user's choices on and draws what comes back. CreateControls
 * makes and connects the controls; FormCreate then creates the estimator and runs two handlers by
 * hand, so that the resistance and the wiring match the controls from the start. From there the
 * resistor field and the swap box write straight into the estimator, while results arrive through
 * the view methods, which fill the chart's three series and their titles. Messages from the chart
 * and the window's own errors meet in AddMessage.
 */
#include "uTarvik.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "uDecimalSeparator.h"
#include "uNumberText.h"
#include "uSettings.h"
#include "uSystem.h"

namespace {

constexpr int DelayIntervalMs = 500;
constexpr int LogLines = 5;
constexpr int WindowFontPoints = 8;
const QColor InvalidFieldColour(255, 214, 214);

// True when nothing is left of Text once blanks and control characters are
// taken off both ends.
bool IsBlankMessage(const std::string& Text) {
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be negative
    // and pass for blanks. An empty text counts as blank too.
    return std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

QStringList NumberItems(const auto& Numbers) {
    QStringList Items;
    for (const auto Number : Numbers) Items << QString::number(Number);
    return Items;
}

// Hands the widget back with its own type, so that creating, naming and assigning fit in one
// expression.
template <typename T>
T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

}  // namespace

TfmLCR::TfmLCR(QWidget* Parent) : QWidget(Parent) {
    // The order is fixed: FormCreate's handlers read the controls made here.
    CreateControls();
    FormCreate();
}

TfmLCR::~TfmLCR() = default;

// The controls as the window is designed, before FormCreate.
void TfmLCR::CreateControls() {
    setObjectName("fmLCR");
    // Set before any child exists, because the children inherit the font and several sizes below
    // are measured with it.
    QFont Small = font();
    Small.setPointSize(WindowFontPoints);
    setFont(Small);

    Chart1 = Named(new TChart(this), "Chart1");
    cbGraphScale = Named(new QCheckBox("Left axis for all", this), "cbGraphScale");
    cbFixAxis = Named(new QCheckBox("Fix scale", this), "cbFixAxis");
    // Also sets rgRunMode, edR and cbSwap, which the connections further down need.
    PnlDeviceConnection = CreateDevicePanel();

    reMes = Named(new QTextEdit(this), "reMes");
    reMes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for LogLines lines of text plus the frame above and below and a small margin.
    reMes->setFixedHeight(reMes->fontMetrics().lineSpacing() * LogLines + 2 * reMes->frameWidth() + 8);

    DelayTimer = Named(new QTimer(this), "DelayTimer");
    DelayTimer->setSingleShot(true);

    auto* ChartColumn = new QVBoxLayout;
    ChartColumn->setContentsMargins(0, 0, 0, 0);
    ChartColumn->addWidget(Chart1, 1);
    auto* ChartOptions = new QHBoxLayout;
    ChartOptions->addWidget(cbGraphScale);
    ChartOptions->addSpacing(12);
    ChartOptions->addWidget(cbFixAxis);
    ChartOptions->addStretch(1);
    ChartColumn->addLayout(ChartOptions);

    // One parent for everything above the log, so that CoverWithLog can hide it all in one step.
    FMainArea = new QWidget(this);
    auto* MainLayout = new QHBoxLayout(FMainArea);
    MainLayout->setContentsMargins(0, 0, 0, 0);
    MainLayout->addLayout(ChartColumn, 1);
    MainLayout->addWidget(PnlDeviceConnection, 0, Qt::AlignTop);

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(4, 4, 4, 4);
    Root->setSpacing(4);
    Root->addWidget(FMainArea, 1);
    Root->addWidget(reMes);

    // The chart's own messages go to the same log as everything else.
    connect(Chart1, &TChart::Message, this,
            [this](const QString& Text, bool Ok) { AddMessage(Text.toStdString(), Ok); });
    connect(Chart1, &QCustomPlot::axisClick, this,
            [this](QCPAxis* Axis, QCPAxis::SelectablePart, QMouseEvent* Event) {
                // The right button opens the chart's menu and leaves the grids alone.
                if (Event->button() == Qt::LeftButton) Chart1ClickAxis(Axis);
            });
    // A checkbox emits clicked for the user only, so code that calls setChecked must run the
    // handler itself. The textChanged signal of edR also follows setText, so a resistance set by
    // code reaches the estimator unaided.
    connect(cbGraphScale, &QCheckBox::clicked, this, &TfmLCR::cbGraphScaleClick);
    connect(cbFixAxis, &QCheckBox::clicked, this, &TfmLCR::cbFixAxisClick);
    connect(rgRunMode, &TRadioGroup::Clicked, this, &TfmLCR::rgRunModeClick);
    connect(edR, &QLineEdit::textChanged, this, &TfmLCR::edRChange);
    connect(cbSwap, &QCheckBox::clicked, this, &TfmLCR::cbSwapClick);

    resize(800, 520);
    // Centres the window by its new size: in an available area of 1920 × 1080 at the origin, 800 ×
    // 520 lands at (560, 280). Without a screen the window stays where it is.
    if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
}

QWidget* TfmLCR::CreateDevicePanel() {
    auto* Panel = Named(new QWidget(this), "PnlDeviceConnection");

    rgRunMode = Named(new TRadioGroup({"Calibration", "Measurement"}, 2, Panel), "rgRunMode");
    rgRunMode->SetItemIndex(0);
    shLED = Named(new TShape(Panel), "shLED");
    shLED->setFixedSize(28, 25);
    btnStart = Named(new QPushButton("Start", Panel), "btnStart");
    btnStart->setMinimumWidth(75);
    // Start stays off until something enables it; nothing in the construction does.
    btnStart->setEnabled(false);

    Label11 = Named(new QLabel("Output/Input settings->", Panel), "Label11");
    Label9 = Named(new QLabel("Bits:", Panel), "Label9");
    Label10 = Named(new QLabel("Sampling:", Panel), "Label10");
    cbBits = Named(new TChoiceBox(NumberItems(BitsItems), Panel), "cbBits");
    // The defaults here and for the sampling are positions, not values, so reordering BitsItems or
    // SamplingItems changes them.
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
        // The hint is ignored so that a long device name cannot widen the panel; the lists share
        // the columns' width instead, down to 100 pixels.
        List->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    Circuit = Named(new TCircuitView(Panel), "Circuit");
    // The window keeps its own pointers to the drawing's widgets, so the handlers reach them
    // without going through Circuit.
    cbSwap = Circuit->cbSwap;
    edR = Circuit->edR;
    lblZ = Circuit->lblZ;
    lblR = Circuit->lblR;
    lblLeft = Circuit->lblLeft;
    lblRight = Circuit->lblRight;

    auto* RunRow = new QHBoxLayout;
    RunRow->addWidget(rgRunMode, 1);
    RunRow->addWidget(shLED, 0, Qt::AlignVCenter);
    RunRow->addWidget(btnStart, 0, Qt::AlignVCenter);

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

    auto* Column = new QVBoxLayout(Panel);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(6);
    Column->addLayout(RunRow);
    Column->addLayout(FormatRow);
    Column->addLayout(Devices);
    Column->addSpacing(4);
    Column->addWidget(Circuit);
    Column->addStretch(1);
    // Measured once everything is in the layout. The width then stays fixed, and resizing the
    // window gives or takes room from the chart alone.
    Panel->setFixedWidth(std::max(Circuit->sizeHint().width(), Column->sizeHint().width()));
    return Panel;
}

void TfmLCR::FormCreate() {
    // Comes before the handlers below, as edRChange stores the resistance in the estimator.
    FEstimator = std::make_unique<TImpedanceEstimator>([] { return platform::TimeOfDay(); });
    FEstimator->View = this;
    setWindowTitle("Tarvik free 2");
    DelayTimer->setInterval(DelayIntervalMs);
    ForceDecimalPoint();
    Chart1->legend->setBrush(palette().color(QPalette::Button));
    // The starting text and mode may have been set before the signals were connected, so both
    // handlers are called directly.
    edRChange();
    rgRunModeClick();
    Chart1->yAxis2->grid()->setVisible(false);
    reMes->clear();
    reMes->setReadOnly(true);
}

void TfmLCR::AddMessage(const std::string& Text, bool Ok) {
    if (IsBlankMessage(Text)) return;
    QTextCharFormat Format;
    Format.setForeground(Ok ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    // A cursor of its own on the document leaves the user's cursor in the log alone.
    QTextCursor Cursor(reMes->document());
    Cursor.movePosition(QTextCursor::End);
    // The first message fills the block an empty document already has; a new one would leave a
    // blank line on top.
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

std::int32_t TfmLCR::PlotCalibrData(const TDataMatrix& Block, std::uint32_t Sampling) {
    // Done before the checks, so a block that is refused leaves an empty chart and not the
    // previous curves.
    ClearCurves();
    if (Block.size() < 2 || Sampling == 0) return 0;
    // Milliseconds per sample; at 48000 Hz, 10 / Dt comes to 480 samples.
    const long double Dt = 1000.0L / Sampling;
    const auto Length = static_cast<long long>(std::min(Block[0].size(), Block[1].size()));
    // Signed arithmetic matters here: an empty channel gives a Count of -1 and the loop does not
    // run, where an unsigned length would wrap. A block of 100 samples gives 99 points.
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

void TfmLCR::ClearCurves() {
    // Only the data go; the series keep their names and axes for the next run.
    for (QCPGraph* Series : {Chart1->Series1, Chart1->Series2, Chart1->Series3}) Series->data()->clear();
    Chart1->RequestReplot();
}

void TfmLCR::AddImpedancePoint(double Freq, double Re, double Im) {
    // Both parts go in under the same frequency, which keeps the two curves in step point for
    // point.
    Chart1->Series1->addData(Freq, Re);
    Chart1->Series2->addData(Freq, Im);
    Chart1->RequestReplot();
}

void TfmLCR::SetFitResult(const std::string& Caption, const std::string& FitTitle) {
    lblZ->setText(QString::fromStdString(Caption));
    // Fits the label to its new text, so that a longer caption is not cut off.
    lblZ->adjustSize();
    Chart1->Series3->setName(QString::fromStdString(FitTitle));
    Chart1->RequestReplot();
}

void TfmLCR::AddFitPoint(double Freq, double X) {
    Chart1->Series3->addData(Freq, X);
    Chart1->RequestReplot();
}

// A click on a vertical axis leaves the grid on that axis alone.
void TfmLCR::Chart1ClickAxis(QCPAxis* Axis) {
    // A click on any other axis, such as the frequency axis, leaves both grids as they are.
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
    // With one scale for all, Series2 and Series3 move to the left axis, so the grid goes there
    // too and the labels lose the red that marks the axis as Series1's. Unchecking moves the
    // series back but leaves the grids as they were.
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
    // Checked means fixed, hence the negation; both vertical axes are switched together.
    Chart1->SetAutomatic(Chart1->yAxis, !cbFixAxis->isChecked());
    Chart1->SetAutomatic(Chart1->yAxis2, !cbFixAxis->isChecked());
}

void TfmLCR::rgRunModeClick() {
    const std::int32_t Mode = GetRunMode();
    // Checked before the cast, so that an index matching neither mode never becomes a TRunMode.
    if (Mode == static_cast<std::int32_t>(TRunMode::Calibration) ||
        Mode == static_cast<std::int32_t>(TRunMode::Measurement))
        ShowWiring(static_cast<TRunMode>(Mode));
}

void TfmLCR::SetRunIndicator(bool Running) {
    // The idle colour is that of the buttons, so the lamp stands out only during a run.
    shLED->SetBrushColor(Running ? QColor(Qt::red) : palette().color(QPalette::Button));
}

void TfmLCR::SetStartCaption(const std::string& Caption) {
    btnStart->setText(QString::fromStdString(Caption));
}

void TfmLCR::SetRunSelectorsEnabled(bool Enabled) {
    // The element type is spelled out because the three pointers differ in type and a plain list
    // would not deduce one.
    for (QWidget* Control : std::initializer_list<QWidget*>{rgRunMode, cbOut, cbIn})
        Control->setEnabled(Enabled);
}

std::int32_t TfmLCR::GetRunMode() const { return rgRunMode->ItemIndex(); }

void TfmLCR::SetRunMode(std::int32_t ItemIndex) { rgRunMode->SetItemIndex(ItemIndex); }

void TfmLCR::ShowWiring(TRunMode Mode) {
    // Every mode other than Calibration gets the measuring circuit.
    if (Mode == TRunMode::Calibration)
        Circuit->ShowCalibrationWiring();
    else
        Circuit->ShowMeasuringCircuit();
}

void TfmLCR::SetBottomAxis(bool Logarithmic, const std::string& Title) {
    Chart1->SetBottomAxisLogarithmic(Logarithmic);
    Chart1->xAxis->setLabel(QString::fromStdString(Title));
    Chart1->RequestReplot();
}

void TfmLCR::SetCurveTitle(std::int32_t Curve, const std::string& Title) {
    QCPGraph* const Series[] = {Chart1->Series1, Chart1->Series2, Chart1->Series3};
    // The bounds are tested before the index is used; an unknown number asks for no redraw either.
    if (Curve < 0 || Curve > 2) return;
    Series[Curve]->setName(QString::fromStdString(Title));
    Chart1->RequestReplot();
}

std::optional<std::uint16_t> TfmLCR::GetChosenBits() const {
    const int Item = cbBits->currentIndex();
    // A combo box with nothing chosen has index -1, which gives nullopt. Otherwise the index is
    // used directly, so the box must keep the order of BitsItems it was filled from.
    if (Item < 0 || Item >= static_cast<int>(BitsItems.size())) return std::nullopt;
    return static_cast<std::uint16_t>(BitsItems[static_cast<std::size_t>(Item)]);
}

std::optional<std::uint32_t> TfmLCR::GetChosenSampling() const {
    const int Item = cbSampling->currentIndex();
    // The same rule as for the bits, with SamplingItems.
    if (Item < 0 || Item >= static_cast<int>(SamplingItems.size())) return std::nullopt;
    return SamplingItems[static_cast<std::size_t>(Item)];
}

// A text that is not a number leaves the resistance in use; the field shows
// the fault and the log says it once, not at every further keystroke.
void TfmLCR::edRChange() {
    const QString Text = edR->text();
    // An empty field is an edit under way, not a fault: clearing "100" to type "47" keeps 100 in
    // use until the 4 arrives.
    if (Text.isEmpty()) {
        MarkResistorText(true);
        return;
    }
    const auto Value = TryParseReal(Text.toStdString());
    if (!Value) {
        // The flag still holds the verdict on the previous text, so this test must come before
        // MarkResistorText. From "10", typing "10x" is logged and "10xy" is not; going back to
        // "10" arms the report again.
        if (FResistorTextValid) ReportError(QString("'%1' is not a valid floating point value").arg(Text));
        MarkResistorText(false);
        return;
    }
    FEstimator->RefResistor = *Value;
    MarkResistorText(true);
}

void TfmLCR::MarkResistorText(bool Valid) {
    FResistorTextValid = Valid;
    QPalette Palette = edR->palette();
    // The normal colour comes from the window's palette, not the field's, which may still hold the
    // reddish one.
    Palette.setColor(QPalette::Base, Valid ? palette().color(QPalette::Base) : InvalidFieldColour);
    edR->setPalette(Palette);
}

void TfmLCR::cbSwapClick() {
    // The drawing and the estimator are told together, so that the channel roles shown are the
    // ones used in the calculation.
    Circuit->SetInputsSwapped(cbSwap->isChecked());
    FEstimator->Swap = cbSwap->isChecked();
}

void TfmLCR::CoverWithLog() {
    FMainArea->hide();
    // The fixed height given in CreateControls set both the minimum and the maximum, so both are
    // lifted; otherwise the log could not grow into the space of the hidden area.
    reMes->setMinimumHeight(0);
    reMes->setMaximumHeight(QWIDGETSIZE_MAX);
    reMes->raise();
    // Here the log does take the focus: the fields above it are hidden, and the keyboard can
    // scroll it.
    reMes->setFocus();
}
