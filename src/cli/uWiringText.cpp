/*
 * Builds each wiring instruction as one fixed sentence; nothing is stored, and only the
 * measurement text depends on its arguments.
 */
#include "uWiringText.h"

#include "uNumberText.h"

std::string CalibrationWiring() {
    return "Calibration: join both inputs to the output (left channel), with the component's terminals "
           "bridged and no resistor.";
}

std::string MeasurementWiring(double Resistor, bool Swap) {
    // Swap exchanges only the two input names: the output stays on the left channel.
    const std::string Driven = Swap ? "right" : "left";
    const std::string Junction = Swap ? "left" : "right";
    return "Measurement: the output (left channel) drives the component in series with the reference "
           "resistor (" +
           FormatReal(Resistor) + " ohm) to ground; the " + Driven + " input at the driven end, the " +
           Junction + " input at the junction.";
}
