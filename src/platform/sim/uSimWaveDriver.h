// The simulated card as a wave backend: one output and one input device.
#pragma once

#include <memory>

#include "uSimCore.h"
#include "uWaveDriver.h"

namespace platform::sim {

inline constexpr const char* SimDeviceName = "Virtual bench (simulated)";

class TSimWaveDriver final : public TWaveDriver {
  public:
    explicit TSimWaveDriver(std::shared_ptr<TSimCore> Core) : FCore(std::move(Core)) {}

    UINT GetNumDevs(TWaveDirection Direction) override;
    MMRESULT GetDevCaps(TWaveDirection Direction, UINT Device, TWaveDeviceCaps& Caps) override;
    MMRESULT Open(TWaveDirection Direction, UINT Device, const WAVEFORMATEX& Format, DWORD Flags,
                  TWaveBufferSink& Sink, std::unique_ptr<TWaveStream>& Stream) override;

  private:
    std::shared_ptr<TSimCore> FCore;
};

}  // namespace platform::sim
