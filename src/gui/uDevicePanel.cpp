/*
 * Connects the device, mixer line and format lists to a measuring session that the panel points to
 * but does not own. A choice goes from the list to the session, and the session's answer is then
 * read back into the list, so the two agree even after a refusal. A change of device also refills
 * the line list of its side. Bind must come before any choice can take effect, and Release cuts
 * the link again. The format lists work without a session: their choice is only read out by
 * position.
 */
#include "uDevicePanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "uMeasuringSession.h"
#include "uNamedWidget.h"
#include "uSettings.h"

namespace {

// The items keep the order of the numbers, which ChosenItem relies on when it turns a list
// position back into a number.
QStringList NumberItems(const auto& Numbers) {
    QStringList Items;
    for (const auto Number : Numbers) Items << QString::number(Number);
    return Items;
}

// An item's position is the session's device index, so the list must not be sorted or given extra
// entries.
void FillDeviceList(QComboBox& Devices, const TMeasuringSession& Session, TChainSide Side) {
    Devices.clear();
    for (std::int32_t i = 0; i < Session.DeviceCount(Side); ++i)
        Devices.addItem(QString::fromStdString(Session.DeviceName(Side, i)));
}

// The old lines are cleared first because they may belong to another device; the line in use is
// chosen last, once its item exists.
void ShowSources(QComboBox& Sources, const TMeasuringSession& Session, TChainSide Side) {
    Sources.clear();
    for (std::int32_t i = 0; i < Session.SourceCount(Side); ++i)
        Sources.addItem(QString::fromStdString(Session.SourceName(Side, i)));
    Sources.setCurrentIndex(Session.Source(Side));
}

// Side moved to Device; the list shows the device the chain kept or chose
// instead, then the source lines of that device's mixer, with the one in use
// chosen. A refusal is the chain's own log line.
void UseDevice(QComboBox& Devices, QComboBox& Sources, TMeasuringSession& Session, TChainSide Side,
               std::int32_t Device) {
    // A list without a choice gives -1. The chain is then not asked to move, but the lists are
    // still brought in line with it below.
    if (std::string Reason; Device >= 0) Session.UseDevice(Side, Device, Reason);
    if (Session.DeviceIndex(Side) != Devices.currentIndex())
        Devices.setCurrentIndex(Session.DeviceIndex(Side));
    ShowSources(Sources, Session, Side);
}

// The line is read back from the session instead of taken from Source, so the list shows what is
// in use even if the request was not taken.
void UseSource(QComboBox& Sources, TMeasuringSession& Session, TChainSide Side, std::int32_t Source) {
    Session.UseSource(Side, Source);
    Sources.setCurrentIndex(Session.Source(Side));
}

// Items must be the same sequence the list was filled from. No choice, or a position past its end,
// gives nullopt instead of an access out of range.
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
    // The defaults are positions in the item lists, not values, so reordering those lists changes
    // them. They are set before the signals are connected, so FormatChanged is not emitted for
    // them.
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
        // Ignored keeps long device names from widening the column; the minimum of 100 pixels
        // still holds.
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

// FSession is set first, as the Choose methods return early without it. Filling a list does not
// choose the device in use, so its index is set afterwards.
void TDevicePanel::Bind(TMeasuringSession& Session) {
    FSession = &Session;
    FillDeviceList(*cbOut, Session, TChainSide::Output);
    cbOut->setCurrentIndex(Session.DeviceIndex(TChainSide::Output));
    // setCurrentIndex does not emit activated, so the choice is made by hand to fill the source
    // lines. It also emits DeviceChosen, on a first Bind while the input list is still empty.
    ChooseOutput();
    FillDeviceList(*cbIn, Session, TChainSide::Input);
    cbIn->setCurrentIndex(Session.DeviceIndex(TChainSide::Input));
    ChooseInput();
}

// Only the pointer is dropped: the lists keep their items, but choices no longer reach a session.
void TDevicePanel::Release() { FSession = nullptr; }

void TDevicePanel::ChooseOutput() { SelectOutput(cbOut->currentIndex()); }

void TDevicePanel::ChooseInput() { SelectInput(cbIn->currentIndex()); }

void TDevicePanel::ChooseOutputSource() { SelectOutputSource(cbOutSrc->currentIndex()); }

void TDevicePanel::ChooseInputSource() { SelectInputSource(cbInSrc->currentIndex()); }

// DeviceChosen comes after both lists are up to date, and also when the chain kept its old device,
// so a receiver should ask the session which one is in use.
void TDevicePanel::SelectOutput(std::int32_t Device) {
    if (!FSession) return;
    UseDevice(*cbOut, *cbOutSrc, *FSession, TChainSide::Output, Device);
    emit DeviceChosen();
}

void TDevicePanel::SelectInput(std::int32_t Device) {
    if (!FSession) return;
    UseDevice(*cbIn, *cbInSrc, *FSession, TChainSide::Input, Device);
    emit DeviceChosen();
}

// Unlike a change of device, a change of line emits no signal.
void TDevicePanel::SelectOutputSource(std::int32_t Source) {
    if (FSession) UseSource(*cbOutSrc, *FSession, TChainSide::Output, Source);
}

void TDevicePanel::SelectInputSource(std::int32_t Source) {
    if (FSession) UseSource(*cbInSrc, *FSession, TChainSide::Input, Source);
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

// The source lists stay enabled, so a mixer line can still be changed while the devices are fixed.
void TDevicePanel::SetDeviceListsEnabled(bool Enabled) {
    cbOut->setEnabled(Enabled);
    cbIn->setEnabled(Enabled);
}
