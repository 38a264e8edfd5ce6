/*
 * Fetches all controls of a mixer line with one query, into an array sized beforehand from the
 * count in the line's own description.
 */
#include "uLineControls.h"

using namespace platform;

MMRESULT GetLineControls(std::uintptr_t Mixer, const MIXERLINEA& Line, DWORD Flags,
                         std::vector<MIXERCONTROLA>& Controls) {
    Controls.assign(Line.cControls, MIXERCONTROLA{});
    if (Line.cControls == 0) return MMSYSERR_NOERROR;
    MIXERLINECONTROLSA Query{};
    Query.cbStruct = sizeof Query;
    Query.dwLineID = Line.dwLineID;
    Query.cControls = Line.cControls;
    Query.cbmxctrl = sizeof(MIXERCONTROLA);
    Query.pamxctrl = Controls.data();
    const MMRESULT Result = mixerGetLineControlsA(Mixer, &Query, Flags | MIXER_GETLINECONTROLSF_ALL);
    // Otherwise the zeroed entries would pass for real controls.
    if (Result != MMSYSERR_NOERROR) Controls.clear();
    return Result;
}
