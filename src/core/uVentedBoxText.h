// A vented box's reading as text: the two peaks, the port's tuning fb, the
// compliance ratio Vas/Vb, the box's losses QL (or why not), Vb and Vas when
// a volume was known, the driver's figures as the box's fit has them and the
// model's line.
#pragma once

#include <string>

#include "uVentedBox.h"

std::string VentedBoxText(const TVentedBox& Box);
