// Counts the answer-time waits of the capture tests on one mixer backend: while
// it lives, a forwarding driver stands in the registry in the backend's place
// and counts the answer-time queries (a capture test asks for the answer time
// once for every wait). The backend's own answer is passed on unchanged.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "uMixerDriver.h"

namespace mixertest {

class TAnswerWaitCounter {
  public:
    // Backend must be registered as Kind and be the last of its kind, so that
    // the stand-in takes its numbers.
    TAnswerWaitCounter(std::shared_ptr<platform::TMixerDriver> Backend, platform::TDriverKind Kind)
        : FKind(Kind), FStandIn(std::make_shared<TCounting>(std::move(Backend))) {
        platform::MixerDrivers().Unregister(FStandIn->Backend.get());
        platform::MixerDrivers().Register(FStandIn, FKind);
    }
    ~TAnswerWaitCounter() {
        platform::MixerDrivers().Unregister(FStandIn.get());
        platform::MixerDrivers().Register(FStandIn->Backend, FKind);
    }
    TAnswerWaitCounter(const TAnswerWaitCounter&) = delete;
    TAnswerWaitCounter& operator=(const TAnswerWaitCounter&) = delete;

    int Waits() const { return FStandIn->Waits; }
    void Reset() { FStandIn->Waits = 0; }

  private:
    struct TCounting final : platform::TMixerDriver {
        using UINT = platform::UINT;
        using DWORD = platform::DWORD;
        using MMRESULT = platform::MMRESULT;

        explicit TCounting(std::shared_ptr<platform::TMixerDriver> ABackend) : Backend(std::move(ABackend)) {}

        UINT GetNumDevs() override { return Backend->GetNumDevs(); }
        MMRESULT GetDevCaps(UINT Mixer, platform::TMixerCaps& Caps) override {
            return Backend->GetDevCaps(Mixer, Caps);
        }
        MMRESULT GetMixerOfWave(const platform::TWaveDriver& WaveDriver, platform::TWaveDirection Direction,
                                UINT WaveDevice, UINT& Mixer) override {
            return Backend->GetMixerOfWave(WaveDriver, Direction, WaveDevice, Mixer);
        }
        MMRESULT Open(UINT Mixer, platform::TMixerChangeSink& Sink) override {
            return Backend->Open(Mixer, Sink);
        }
        MMRESULT Close(UINT Mixer, platform::TMixerChangeSink& Sink) override {
            return Backend->Close(Mixer, Sink);
        }
        MMRESULT GetDestination(UINT Mixer, DWORD Destination, platform::TMixerLineInfo& Line) override {
            return Backend->GetDestination(Mixer, Destination, Line);
        }
        MMRESULT GetSource(UINT Mixer, DWORD Destination, DWORD Source,
                           platform::TMixerLineInfo& Line) override {
            return Backend->GetSource(Mixer, Destination, Source, Line);
        }
        MMRESULT GetLineControls(UINT Mixer, DWORD LineID,
                                 std::vector<platform::TMixerControlInfo>& Controls) override {
            return Backend->GetLineControls(Mixer, LineID, Controls);
        }
        MMRESULT GetControl(UINT Mixer, DWORD ControlID, platform::TMixerControlInfo& Control) override {
            return Backend->GetControl(Mixer, ControlID, Control);
        }
        MMRESULT GetControlValues(UINT Mixer, DWORD ControlID, std::vector<DWORD>& Values) override {
            return Backend->GetControlValues(Mixer, ControlID, Values);
        }
        MMRESULT SetControlValues(UINT Mixer, DWORD ControlID, const std::vector<DWORD>& Values) override {
            return Backend->SetControlValues(Mixer, ControlID, Values);
        }
        MMRESULT GetControlItems(UINT Mixer, DWORD ControlID,
                                 std::vector<platform::TMixerListItem>& Items) override {
            return Backend->GetControlItems(Mixer, ControlID, Items);
        }
        DWORD GetAnswerTime(UINT Mixer) override {
            ++Waits;
            return Backend->GetAnswerTime(Mixer);
        }

        const std::shared_ptr<platform::TMixerDriver> Backend;
        int Waits = 0;
    };

    const platform::TDriverKind FKind;
    const std::shared_ptr<TCounting> FStandIn;
};

}  // namespace mixertest
