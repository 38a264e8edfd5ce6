// The devices at the top of the control column: the output and input
// device lists with their mixers' source lines, and the format (bits and
// sampling rate) the next calibration and measurement use. Each list shows
// what its chain really uses: a choice the chain cannot take is replaced by
// the device or line it kept.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "uChoiceBox.h"

class TMeasuringSession;

class TDevicePanel : public QWidget {
    Q_OBJECT
  public:
    explicit TDevicePanel(QWidget* Parent = nullptr);

    // The chains whose devices the lists choose: fills the device lists and
    // chooses the devices the chains use. Until then, and after Release,
    // the lists change nothing.
    void Bind(TMeasuringSession& Session);
    void Release();

    // The user's choices (the lists' activated items) and the settings':
    // the device or line the chain takes, shown in its list; a device brings
    // its mixer's lines, with the one in use chosen.
    void ChooseOutput();
    void ChooseInput();
    void ChooseOutputSource();
    void ChooseInputSource();
    void SelectOutput(std::int32_t Device);
    void SelectInput(std::int32_t Device);
    void SelectOutputSource(std::int32_t Source);
    void SelectInputSource(std::int32_t Source);

    // The chosen format; nullopt when no item is chosen.
    std::optional<std::uint16_t> ChosenBits() const;
    std::optional<std::uint32_t> ChosenSampling() const;
    // The device lists are fixed while the input captures.
    void SetDeviceListsEnabled(bool Enabled);

    QLabel* lblOutput;
    QLabel* lblInput;
    QComboBox* cbOut;
    QComboBox* cbIn;
    QComboBox* cbOutSrc;
    QComboBox* cbInSrc;
    QLabel* lblFormat;  // "Output/Input settings->"
    QLabel* lblBits;
    QLabel* lblSampling;
    TChoiceBox* cbBits;
    TChoiceBox* cbSampling;

  signals:
    // A device of either chain was chosen.
    void DeviceChosen();
    // The chosen bits or sampling rate changed.
    void FormatChanged();

  private:
    TMeasuringSession* FSession = nullptr;
};
