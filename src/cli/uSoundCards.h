// The sound devices tarvik-cli works with: the machine's real cards first
// and, after them, the simulated sound card with its mixer (the virtual
// bench), which is always there.
#pragma once

#include <memory>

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

    platform::sim::TSimBench& Bench();
    platform::sim::TSimMixer& Mixer();
    // Both devices are the simulated card's.
    bool AreBench(int OutputDeviceId, int InputDeviceId) const;

  private:
    struct TParts;
    std::unique_ptr<TParts> FParts;
};
