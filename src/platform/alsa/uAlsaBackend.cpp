#include "uAlsaBackend.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdarg>
#include <memory>
#include <mutex>

#include "uAlsaDeviceTable.h"
#include "uAlsaMixer.h"
#include "uAlsaMixerDriver.h"
#include "uAlsaMixerJournal.h"
#include "uAlsaSignalRestore.h"
#include "uAlsaWaveDriver.h"

namespace platform::alsa {

namespace {

// alsa-lib writes its own error lines to stderr (each PCM the device search
// tries and cannot open says so); the meter reports failures through result
// codes and its log instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// How long the signal restorer waits for a mixer busy on another thread.
constexpr std::chrono::milliseconds RestoreBound{500};

}  // namespace

std::string Register() {
    static std::once_flag Registered;
    std::string Notice;
    std::call_once(Registered, [&Notice] {
        snd_lib_error_set_handler(QuietAlsa);
        auto Journal = std::make_shared<TMixerJournal>(TMixerJournal::DefaultFolder());
        const TMixerJournal::TRestored Restored = Journal->RestoreAbandoned(TAlsaMixer::RestoreOriginals);
        if (!Restored.Problems.empty()) {
            Notice = "Mixer levels of an earlier run could not be restored yet: ";
            for (std::size_t i = 0; i < Restored.Problems.size(); ++i)
                Notice += (i > 0 ? "; " : "") + Restored.Problems[i];
            Notice += ".";
        } else if (Restored.Any) {
            Notice = "Mixer levels of an earlier run that ended abnormally restored.";
        }
        auto Devices = std::make_shared<TAlsaDeviceTable>();
        auto Wave = std::make_shared<TAlsaWaveDriver>(Devices);
        auto Mixer = std::make_shared<TAlsaMixerDriver>(Devices, Wave.get(), Journal);
        WaveDrivers().Register(Wave, TDriverKind::Real);
        MixerDrivers().Register(Mixer, TDriverKind::Real);
        RestoreOnSignals([Mixer] { Mixer->RestoreChanged(RestoreBound); });
    });
    return Notice;
}

}  // namespace platform::alsa
