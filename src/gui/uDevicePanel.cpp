#include "uDevicePanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "uNamedWidget.h"
#include "uSettings.h"
#include "uSignalIn.h"
#include "uSignalOut.h"

namespace {

QStringList NumberItems(const auto& Numbers) {
    QStringList Items;
    for (const auto Number : Numbers) Items << QString::number(Number);
    return Items;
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

// The settings' device or line, as the chain takes it, then as chosen.
template <class TChain>
void SelectDevice(QComboBox& Devices, QComboBox& Sources, TChain& Chain, std::int32_t Device) {
    Chain.SetDeviceIndex(Device);
    Devices.setCurrentIndex(Chain.GetDeviceIndex());
    ChooseDevice(Devices, Sources, Chain);
}

template <class TChain>
void SelectSource(QComboBox& Sources, TChain& Chain, std::int32_t Source) {
    Chain.SetSource(Source);
    Sources.setCurrentIndex(Chain.GetSource());
    ChooseSource(Sources, Chain);
}

template <class TItems>
std::optional<typename TItems::value_type> ChosenItem(const QComboBox& List, const TItems& Items) {
    const int Item = List.currentIndex();
    if (Item < 0 || Item >= static_cast<int>(Items.size())) return std::nullopt;
    return Items[static_cast<std::size_t>(Item)];
}

}  // namespace

TDevicePanel::TDevicePanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("DevicePanel");
    lblFormat = Named(new QLabel("Output/Input settings->", this), "lblFormat");
    lblBits = Named(new QLabel("Bits:", this), "lblBits");
    lblSampling = Named(new QLabel("Sampling:", this), "lblSampling");
    cbBits = Named(new TChoiceBox(NumberItems(BitsItems), this), "cbBits");
    cbBits->setCurrentIndex(1);
    cbSampling = Named(new TChoiceBox(NumberItems(SamplingItems), this), "cbSampling");
    cbSampling->setCurrentIndex(2);
    // Wide enough for the longest item and the arrow, no wider.
    const int Arrow = 2 * fontMetrics().height();
    cbBits->setFixedWidth(fontMetrics().horizontalAdvance("16") + Arrow);
    cbSampling->setFixedWidth(fontMetrics().horizontalAdvance("192000") + Arrow);

    lblOutput = Named(new QLabel("Output", this), "lblOutput");
    lblInput = Named(new QLabel("Input", this), "lblInput");
    cbOut = Named(new QComboBox(this), "cbOut");
    cbIn = Named(new QComboBox(this), "cbIn");
    cbOutSrc = Named(new QComboBox(this), "cbOutSrc");
    cbInSrc = Named(new QComboBox(this), "cbInSrc");
    for (QComboBox* List : {cbOut, cbIn, cbOutSrc, cbInSrc}) {
        List->setMinimumWidth(100);
        List->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    auto* Devices = new QGridLayout;
    Devices->setHorizontalSpacing(4);
    Devices->setVerticalSpacing(2);
    Devices->addWidget(lblOutput, 0, 0, Qt::AlignHCenter);
    Devices->addWidget(lblInput, 0, 1, Qt::AlignHCenter);
    Devices->addWidget(cbOut, 1, 0);
    Devices->addWidget(cbIn, 1, 1);
    Devices->addWidget(cbOutSrc, 2, 0);
    Devices->addWidget(cbInSrc, 2, 1);

    auto* FormatRow = new QHBoxLayout;
    FormatRow->addWidget(lblFormat);
    FormatRow->addStretch(1);
    FormatRow->addWidget(lblBits);
    FormatRow->addWidget(cbBits);
    FormatRow->addSpacing(6);
    FormatRow->addWidget(lblSampling);
    FormatRow->addWidget(cbSampling);

    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(6);
    Column->addLayout(Devices);
    Column->addLayout(FormatRow);

    connect(cbBits, &TChoiceBox::Changed, this, &TDevicePanel::FormatChanged);
    connect(cbSampling, &TChoiceBox::Changed, this, &TDevicePanel::FormatChanged);
    // Only the user's choices: the panel fills and sets the lists itself.
    connect(cbOut, &QComboBox::activated, this, &TDevicePanel::ChooseOutput);
    connect(cbIn, &QComboBox::activated, this, &TDevicePanel::ChooseInput);
    connect(cbOutSrc, &QComboBox::activated, this, &TDevicePanel::ChooseOutputSource);
    connect(cbInSrc, &QComboBox::activated, this, &TDevicePanel::ChooseInputSource);
}

void TDevicePanel::BindOutput(TSignalOut& Output) {
    FOutput = &Output;
    FillDeviceList(*cbOut, Output);
    cbOut->setCurrentIndex(Output.GetDeviceIndex());
    ChooseOutput();
}

void TDevicePanel::BindInput(TSignalIn& Input) {
    FInput = &Input;
    FillDeviceList(*cbIn, Input);
    cbIn->setCurrentIndex(Input.GetDeviceIndex());
    ChooseInput();
}

void TDevicePanel::Release() {
    FOutput = nullptr;
    FInput = nullptr;
}

void TDevicePanel::ChooseOutput() {
    if (!FOutput) return;
    ChooseDevice(*cbOut, *cbOutSrc, *FOutput);
    emit DeviceChosen();
}

void TDevicePanel::ChooseInput() {
    if (!FInput) return;
    ChooseDevice(*cbIn, *cbInSrc, *FInput);
    emit DeviceChosen();
}

void TDevicePanel::ChooseOutputSource() {
    if (FOutput) ChooseSource(*cbOutSrc, *FOutput);
}

void TDevicePanel::ChooseInputSource() {
    if (FInput) ChooseSource(*cbInSrc, *FInput);
}

void TDevicePanel::SelectOutput(std::int32_t Device) {
    if (!FOutput) return;
    SelectDevice(*cbOut, *cbOutSrc, *FOutput, Device);
    emit DeviceChosen();
}

void TDevicePanel::SelectInput(std::int32_t Device) {
    if (!FInput) return;
    SelectDevice(*cbIn, *cbInSrc, *FInput, Device);
    emit DeviceChosen();
}

void TDevicePanel::SelectOutputSource(std::int32_t Source) {
    if (FOutput) SelectSource(*cbOutSrc, *FOutput, Source);
}

void TDevicePanel::SelectInputSource(std::int32_t Source) {
    if (FInput) SelectSource(*cbInSrc, *FInput, Source);
}

std::optional<std::uint16_t> TDevicePanel::ChosenBits() const {
    const auto Bits = ChosenItem(*cbBits, BitsItems);
    if (!Bits) return std::nullopt;
    return static_cast<std::uint16_t>(*Bits);
}

std::optional<std::uint32_t> TDevicePanel::ChosenSampling() const {
    const auto Sampling = ChosenItem(*cbSampling, SamplingItems);
    if (!Sampling) return std::nullopt;
    return static_cast<std::uint32_t>(*Sampling);
}

void TDevicePanel::SetDeviceListsEnabled(bool Enabled) {
    cbOut->setEnabled(Enabled);
    cbIn->setEnabled(Enabled);
}
