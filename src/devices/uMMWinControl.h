// The base of the device components: a hidden notification target that
// receives the device's notifications on the GUI thread, the common device
// fields and the log methods.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "uCommon.h"
#include "uMMSystem.h"

class TMMWinControl : public TLogSource {
  public:
    TMMWinControl(void* Owner, TMessageCallback OnMessage);
    virtual ~TMMWinControl();
    TMMWinControl(const TMMWinControl&) = delete;
    TMMWinControl& operator=(const TMMWinControl&) = delete;

    std::int32_t DeviceIndex = -1;
    std::uint32_t DeviceHandle = 0;
    platform::MMRESULT LastResult = 0;
    bool Active = false;

    // The notification target the wave and mixer open calls receive. Made on
    // first use, released with the component.
    platform::HWND Handle();

  protected:
    // Called on the GUI thread for every message posted to Handle().
    virtual void WndProc(const platform::TMessage& Message) = 0;

    // Pumps the GUI message loop while Busy() holds, at most Bound of wall
    // time; other handlers (this component's own included) run meanwhile.
    // Returns true when Busy() ended within the bound.
    static bool PumpWhile(const std::function<bool()>& Busy, std::chrono::milliseconds Bound);

    void* Owner;

  private:
    platform::HWND FHandle = 0;
};
