/*
 * Serves the mixer calls by number: a call looks its mixer up in one list and hands the rest to
 * that TAlsaMixer, which does the work on the card. The list is built once, by the first call that
 * needs it, and keeps the order of the device table's entries, so a mixer's number is its position
 * there. A number past the end finds null, which the calls turn into MMSYSERR_BADDEVICEID.
 * Matching a wave device to its mixer goes through the device table and leaves the list alone.
 */
#include "uAlsaMixerDriver.h"

#include <alsa/version.h>

namespace platform::alsa {

TAlsaMixerDriver::TAlsaMixerDriver(std::shared_ptr<TAlsaDeviceTable> Devices, const TWaveDriver* WaveDriver,
                                   std::shared_ptr<TMixerJournal> Journal)
    : FDevices(std::move(Devices)), FWaveDriver(WaveDriver), FJournal(std::move(Journal)) {}

const std::vector<std::unique_ptr<TAlsaMixer>>& TAlsaMixerDriver::Mixers() {
    // The GUI thread and the signal restorer may both come first; call_once makes the second wait
    // until the list is complete.
    std::call_once(FCreated, [this] {
        // Each mixer gets a bare pointer to the journal, so FJournal must outlive FMixers; it
        // does, being declared before it and therefore destroyed after it.
        for (const TMixerEntry& Entry : FDevices->Mixers())
            FMixers.push_back(
                std::make_unique<TAlsaMixer>(Entry, FJournal.get(), TMixerJournal::DefaultFolder()));
    });
    return FMixers;
}

TAlsaMixer* TAlsaMixerDriver::At(UINT Mixer) {
    const auto& All = Mixers();
    // With two mixers, 0 and 1 give a mixer and 2 gives null.
    return Mixer < All.size() ? All[Mixer].get() : nullptr;
}

UINT TAlsaMixerDriver::GetNumDevs() { return static_cast<UINT>(Mixers().size()); }

MMRESULT TAlsaMixerDriver::GetDevCaps(UINT Mixer, TMixerCaps& Caps) {
    TAlsaMixer* Found = At(Mixer);
    if (!Found) return MMSYSERR_BADDEVICEID;
    Caps.Name = Found->Name();
    Caps.Destinations = DestinationCount;
    // alsa-lib packs its version as major, minor and subminor, a byte each for the last two; the
    // shift drops the subminor, so 1.2.10 (0x01020A) gives 0x0102. It is the version of the
    // headers compiled against.
    Caps.DriverVersion = SND_LIB_VERSION >> 8;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixerDriver::GetMixerOfWave(const TWaveDriver& WaveDriver, TWaveDirection Direction,
                                          UINT WaveDevice, UINT& Mixer) {
    // Drivers are compared by address, and first: a device number of another backend means nothing
    // in this table.
    if (&WaveDriver != FWaveDriver || !FDevices->MixerOf(Direction, WaveDevice, Mixer))
        return MMSYSERR_NODRIVER;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaMixerDriver::Open(UINT Mixer, TMixerChangeSink& Sink) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->Open(Sink) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::Close(UINT Mixer, TMixerChangeSink& Sink) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->Close(Sink) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::GetDestination(UINT Mixer, DWORD Destination, TMixerLineInfo& Line) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->GetDestination(Destination, Line) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::GetSource(UINT Mixer, DWORD Destination, DWORD Source, TMixerLineInfo& Line) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->GetSource(Destination, Source, Line) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::GetLineControls(UINT Mixer, DWORD LineID,
                                           std::vector<TMixerControlInfo>& Controls) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->GetLineControls(LineID, Controls) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::GetControl(UINT Mixer, DWORD ControlID, TMixerControlInfo& Control) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->GetControl(ControlID, Control) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::GetControlValues(UINT Mixer, DWORD ControlID, std::vector<DWORD>& Values) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->GetControlValues(ControlID, Values) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::SetControlValues(UINT Mixer, DWORD ControlID, const std::vector<DWORD>& Values) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->SetControlValues(ControlID, Values) : MMSYSERR_BADDEVICEID;
}

MMRESULT TAlsaMixerDriver::GetControlItems(UINT Mixer, DWORD ControlID, std::vector<TMixerListItem>& Items) {
    TAlsaMixer* Found = At(Mixer);
    return Found ? Found->GetControlItems(ControlID, Items) : MMSYSERR_BADDEVICEID;
}

void TAlsaMixerDriver::RestoreChanged(std::chrono::milliseconds Bound) {
    // Every mixer first: one mixer's restore must not be answered by a write
    // through another that sees the same controls.
    for (const auto& Mixer : Mixers()) Mixer->Seal();
    // Bound holds for each mixer in turn, so three mixers at 200 ms may wait up to 600 ms for
    // their locks.
    for (const auto& Mixer : Mixers()) Mixer->RestoreChanged(Bound);
}

}  // namespace platform::alsa
