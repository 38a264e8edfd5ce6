/*
 * Builds the sound devices in a required order: the real cards register first when ALSA is built
 * in, then the simulated card and its mixer are created together. The accessors hand out
 * references into that one owned pair, so they are valid as long as this object lives.
 */
#include "uSoundCards.h"

#include "uMixerLog.h"

#ifdef TARVIK_WITH_ALSA
#include "uAlsaBackend.h"
#endif

struct TSoundCards::TParts {
    explicit TParts(platform::sim::TClockMode Mode) : Card(Mode), Mixer(Card) {}
    platform::sim::TSimCard Card;
    platform::sim::TSimMixer Mixer;  // declared after the card it needs
};

TSoundCards::TSoundCards(platform::sim::TClockMode BenchClock) {
    // The real cards register before the first wave or mixer call.
#ifdef TARVIK_WITH_ALSA
    FStartNotice = platform::alsa::Register();
#endif
    FParts = std::make_unique<TParts>(BenchClock);
    if (BenchClock == platform::sim::TClockMode::Virtual) FParts->Card.SetFreeRunning(true);
}

// Defined here, where TParts is complete, because unique_ptr needs the full type to delete it.
TSoundCards::~TSoundCards() = default;

platform::sim::TSimCard& TSoundCards::Card() { return FParts->Card; }

platform::sim::TSimBench& TSoundCards::Bench() { return FParts->Card.Bench(); }

platform::sim::TSimMixer& TSoundCards::Mixer() { return FParts->Mixer; }

bool TSoundCards::AreBench(int OutputDeviceId, int InputDeviceId) const {
    return OutputDeviceId == FParts->Card.OutputDeviceId() && InputDeviceId == FParts->Card.InputDeviceId();
}

std::string TSoundCards::MixerDescription() const { return ::MixerDescription(); }
