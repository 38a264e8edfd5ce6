// The mixer backend on alsa-lib: one mixer per control device that serves a
// wave device of the ALSA wave backend.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "uAlsaDeviceTable.h"
#include "uAlsaMixer.h"
#include "uMixerDriver.h"

namespace platform::alsa {

class TAlsaMixerDriver final : public TMixerDriver {
  public:
    // WaveDriver is the wave backend whose devices Devices describes; Journal
    // (may be null) keeps the originals of the controls the mixers change.
    TAlsaMixerDriver(std::shared_ptr<TAlsaDeviceTable> Devices, const TWaveDriver* WaveDriver,
                     std::shared_ptr<TMixerJournal> Journal);

    UINT GetNumDevs() override;
    MMRESULT GetDevCaps(UINT Mixer, TMixerCaps& Caps) override;
    MMRESULT GetMixerOfWave(const TWaveDriver& WaveDriver, TWaveDirection Direction, UINT WaveDevice,
                            UINT& Mixer) override;
    MMRESULT Open(UINT Mixer, TMixerChangeSink& Sink) override;
    MMRESULT Close(UINT Mixer, TMixerChangeSink& Sink) override;
    MMRESULT GetDestination(UINT Mixer, DWORD Destination, TMixerLineInfo& Line) override;
    MMRESULT GetSource(UINT Mixer, DWORD Destination, DWORD Source, TMixerLineInfo& Line) override;
    MMRESULT GetLineControls(UINT Mixer, DWORD LineID, std::vector<TMixerControlInfo>& Controls) override;
    MMRESULT GetControl(UINT Mixer, DWORD ControlID, TMixerControlInfo& Control) override;
    MMRESULT GetControlValues(UINT Mixer, DWORD ControlID, std::vector<DWORD>& Values) override;
    MMRESULT SetControlValues(UINT Mixer, DWORD ControlID, const std::vector<DWORD>& Values) override;
    MMRESULT GetControlItems(UINT Mixer, DWORD ControlID, std::vector<TMixerListItem>& Items) override;

    // Seals every mixer, then restores each (TAlsaMixer::RestoreChanged; any
    // thread).
    void RestoreChanged(std::chrono::milliseconds Bound);

  private:
    const std::vector<std::unique_ptr<TAlsaMixer>>& Mixers();
    TAlsaMixer* At(UINT Mixer);

    std::shared_ptr<TAlsaDeviceTable> FDevices;
    const TWaveDriver* const FWaveDriver;
    const std::shared_ptr<TMixerJournal> FJournal;
    std::once_flag FCreated;
    std::vector<std::unique_ptr<TAlsaMixer>> FMixers;
};

}  // namespace platform::alsa
