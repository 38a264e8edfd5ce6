// Loudspeaker parameters as text: a line per figure with its uncertainty
// ("Re  = 6.2 Ω ± 0.31 mΩ (0.005 %)"), the model's line, and the figures of
// the second sweep when there was one.
#pragma once

#include <optional>
#include <string>

#include "uSpeakerFit.h"

std::string SpeakerParametersText(const TSpeakerParameters& Parameters,
                                  const std::optional<TSpeakerVolume>& Volume);
