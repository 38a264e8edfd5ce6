// The wave backend on alsa-lib: the hinted PCM devices, opened with the
// exact format, each open device run by a stream thread of its own.
#pragma once

#include <memory>

#include "uAlsaDeviceTable.h"
#include "uAlsaPlaybacks.h"
#include "uWaveDriver.h"

namespace platform::alsa {

class TAlsaWaveDriver final : public TWaveDriver {
  public:
    explicit TAlsaWaveDriver(std::shared_ptr<TAlsaDeviceTable> Devices);

    UINT GetNumDevs(TWaveDirection Direction) override;
    MMRESULT GetDevCaps(TWaveDirection Direction, UINT Device, TWaveDeviceCaps& Caps) override;
    MMRESULT Open(TWaveDirection Direction, UINT Device, const WAVEFORMATEX& Format, DWORD Flags,
                  TWaveBufferSink& Sink, std::unique_ptr<TWaveStream>& Stream) override;
    bool GetResultText(MMRESULT Code, std::string& Text) override;

  private:
    std::shared_ptr<TAlsaDeviceTable> FDevices;
    // The open playbacks, which a capture's lead waits for.
    const std::shared_ptr<TAlsaPlaybacks> FPlaybacks;
};

}  // namespace platform::alsa
