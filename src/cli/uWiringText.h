// What the user is told to wire on a real card before each stage of a
// measurement (on the virtual bench the fixture follows the stage by itself).
#pragma once

#include <string>

// Both inputs on the output, the component bridged.
std::string CalibrationWiring();
// The component in series with the reference resistor of Resistor ohms; with
// Swap the inputs' roles exchanged.
std::string MeasurementWiring(double Resistor, bool Swap);
