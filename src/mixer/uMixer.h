// The mixer of one direction of the measurement: opens the mixer serving a
// wave device, takes over the destination line (recording or speakers) with
// its mute, master volume and selector, mutes every source, selects a default
// source, and sets per-channel volumes. Everything it takes over gets its
// saved value back at the next Init (another device, or destruction).
//
// GUI thread only. SetDevice and SetSource pump the message loop inside their
// capture tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uMixerControls.h"

struct TMixerSource {
    std::string Name;  // the line's short name
    std::int32_t Volume = -1;
    std::vector<double> Values;  // last value set per channel; empty without a volume control
    std::int32_t Mute = -1;
    std::int32_t SelectorItem = -1;  // -1: no selector, or it lists no item for this line
    platform::DWORD Type = 0;        // the line's component type
};

class TMixer : public TMixerControls {
  public:
    TMixer(void* Owner, TMessageCallback OnMessage);
    ~TMixer() override;

    void Init() override;

    // Input side: LogName "MixerIn", the recording destination of the capture
    // device's mixer.
    bool SetWaveIn(std::int32_t WaveInID);
    // Output side: LogName "MixerOut", the speakers destination of the playback
    // device's mixer.
    bool SetWaveOut(std::int32_t WaveOutID);
    bool SetDevice(std::int32_t MixerID, platform::DWORD DestinationType);

    std::int32_t GetSourceCount() const;
    // The short name of a source line; "" for an index outside the list.
    std::string GetSourceName(std::int32_t Index) const;
    void SetSource(std::int32_t Index);

    // Sets a channel of the current source's volume, or of the master volume
    // when the source has no such channel; Value is clamped to 0..1.
    void SetVolume(std::int32_t Channel, double Value);
    // The value last set through this object (1.0 for master channels after
    // the set-up, 0 for source channels never set).
    double GetVolume(std::int32_t Channel) const;
    // Channels of the volume SetVolume drives.
    std::int32_t GetChannelCount() const;

    bool CheckSourceIndex(const std::string& Caller) const;
    bool CheckChannelIndex(std::int32_t Channel, const std::string& Caller) const;

    // The selected source, -1 when none.
    std::int32_t CurrentSource = -1;

  private:
    // A control the set-up takes over, with its capture test's verdict.
    struct TTakenControl {
        std::int32_t Index = -1;
        platform::MIXERCONTROLA Control{};
        bool HeldElsewhere = false;
    };
    // What SetDevice adds before it tests every capture in one pass.
    struct TSetUp {
        std::vector<TTakenControl> Destination;  // mute, master volume, selector in the line's order
        std::vector<TTakenControl> SourceMutes;  // one per source; Index -1 without a mute
        std::int32_t DefaultSource = -1;         // the source selected first
        TTakenControl DefaultVolume;             // its volume (Control unused)
    };

    // VolumeHeld: the new source's volume's capture test when it has run.
    void SelectSource(std::int32_t Index, std::optional<bool> VolumeHeld);
    bool ReadLineControls(const std::string& Text, const std::string& Step);
    bool AddDestinationControls(const std::string& Text, TSetUp& SetUp,
                                std::vector<platform::MIXERCONTROLDETAILS_LISTTEXTA>& SelectorItems);
    bool AddSourceControls(const std::string& Text, platform::DWORD SourceIndex, TSetUp& SetUp);
    void TestSetUpCaptures(TSetUp& SetUp);
    bool CaptureTaken(const std::string& Text, const TTakenControl& Taken);
    bool SetTakenValue(const std::string& Text, const TTakenControl& Taken, std::uint32_t Value);
    bool TakeDestinationControl(const std::string& Text, const TTakenControl& Taken);
    bool TakeSourceMute(const std::string& Text, const TTakenControl& Taken);

    platform::MIXERCAPSA FCaps{};
    platform::MIXERLINEA FLine{};
    platform::MIXERLINECONTROLSA FLineControls{};
    std::vector<platform::MIXERCONTROLA> FLineCtrls;
    std::vector<TMixerSource> FSources;
    std::int32_t FSelector = -1;
    std::int32_t FMasterVolume = -1;
    std::vector<double> FMasterValues;
};
