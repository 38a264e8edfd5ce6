// The sound devices both programs work with: the machine's real cards first
// (through ALSA, when the program is built with it) and, after them, the
// simulated sound card with its mixer (the virtual bench), which is always
// there. Toolkit-free, so the window and tarvik-cli set them up alike.
#pragma once

#include <memory>
#include <string>

#include "uSimCard.h"
#include "uSimMixer.h"

class TSoundCards {
  public:
    // Virtual: the bench runs on the virtual clock, as fast as the message
    // loop lets it (the readings are those of real time).
    explicit TSoundCards(platform::sim::TClockMode BenchClock);
    ~TSoundCards();
    TSoundCards(const TSoundCards&) = delete;
    TSoundCards& operator=(const TSoundCards&) = delete;

    platform::sim::TSimCard& Card();
    platform::sim::TSimBench& Bench();
    platform::sim::TSimMixer& Mixer();
    // What setting up the real cards did beyond that, for the log (levels of
    // an earlier run given back); "" when nothing.
    const std::string& StartNotice() const { return FStartNotice; }
    // Both devices are the simulated card's.
    bool AreBench(int OutputDeviceId, int InputDeviceId) const;

    // The mixer description of the cards (the dump-file format).
    std::string MixerDescription() const;

  private:
    struct TParts;
    std::unique_ptr<TParts> FParts;
    std::string FStartNotice;
};
