// The display options of measure and analyze: --display, the pair of
// parameters shown, and --average, the readings pooled into each one shown.
#pragma once

#include <cstdint>
#include <string>

#include "uComponentReading.h"
#include "uDisplayPair.h"
#include "uReadingSpeed.h"

namespace CLI {
class App;
}

struct TDisplayOptions {
    TDisplayChoice Display = TDisplayChoice::Auto;
    std::uint32_t Average = 1;
};

// The options as given.
struct TDisplayOptionText {
    std::string Display = "auto";
    std::uint32_t Average = 1;
};

void AddDisplayOptions(CLI::App* Command, TDisplayOptionText& Text);

// Text checked into Options for the estimator Mode; the message of the first
// bad option, or empty.
std::string CheckDisplayOptions(const TDisplayOptionText& Text, TEstimatorMode Mode,
                                TDisplayOptions& Options);
