// Real sound cards: the ALSA backends of the wave and mixer services.
#pragma once

#include <string>

namespace platform::alsa {

// Registers the ALSA wave and mixer backends as real sound cards, so their
// devices come before the simulated ones in the numbering, and has every
// mixer control this process changed given back its value when the program
// ends by SIGINT, SIGTERM, SIGHUP or SIGQUIT. The journals of originals left
// by runs that ended otherwise (uAlsaMixerJournal.h) are restored first; the
// result then says so ("Mixer levels of an earlier run that ended abnormally
// restored."), or, for journals kept because a mixer could not be opened or
// did not take its levels, "Mixer levels of an earlier run could not be
// restored yet: " and why; else it is empty. Devices are looked for on first
// use. Once per process: later calls do nothing and return "". GUI thread,
// before any wave or mixer call.
std::string Register();

}  // namespace platform::alsa
