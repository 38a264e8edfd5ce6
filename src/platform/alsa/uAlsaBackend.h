// Real sound cards: the ALSA backends of the wave and mixer services.
#pragma once

namespace platform::alsa {

// Registers the ALSA wave and mixer backends as real sound cards, so their
// devices come before the simulated ones in the numbering, and has every
// mixer control this process changed given back its value when the program
// ends by SIGINT or SIGTERM. Devices are looked for on first use. Once per
// process: later calls do nothing. GUI thread, before any wave or mixer call.
void Register();

}  // namespace platform::alsa
