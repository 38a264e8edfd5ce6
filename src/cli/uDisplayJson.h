// The JSON of what a reading shows at the test frequency: the parameters of
// the spot's point, and the display pair chosen.
#pragma once

#include <nlohmann/json.hpp>

#include "uComponentReading.h"
#include "uDisplayPair.h"

// {"ls","cs","lp","cp","rs","rp","q","d","u_rel","differs"}: the spot's
// series and parallel values, the relative standard uncertainty of its
// reactive ones, and whether the model's main value differs from the spot's
// by more than their uncertainty. A value that is not finite is null.
nlohmann::ordered_json SpotParametersJson(const TComponentReading& Reading);

// {"choice","text","primary":{"symbol","value"},"secondary":{"symbol","value"}};
// null for Auto.
nlohmann::ordered_json DisplayJson(const TComponentReading& Reading, TDisplayChoice Choice);
