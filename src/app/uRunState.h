// What a run is doing, as one value: idle, calibrating a stage, measuring,
// compensating a step or sweeping, with whether the input captures; and the
// one sequence of a calibration's stages. The run control owns the state;
// both front ends see it through TRunControlView::OnState.
#pragma once

#include <cstdint>
#include <optional>

#include "uComponentReading.h"
#include "uFixtureCompensation.h"

// The run modes; Calibration has the component terminals bridged and no
// reference resistor, the others the component in series with it.
enum class TRunMode : std::int32_t {
    Calibration = 0,
    Measurement = 1,  // the ten tones and the component's reading
    Sweep = 2,        // the impedance curve on the sweep's dense tones
};

// The stages of a calibration, in their order.
enum class TCalibrationStage : std::int32_t {
    Offset = 0,     // the inputs' offsets, output silent
    Amplitude = 1,  // the inputs' gains, on one signal
    Tone = 2,       // the inputs' ratio at every tone of the measurement
    Sweep = 3,      // the same at every tone a sweep may have
};

enum class TRunActivity { Idle, Calibrating, Measuring, Compensating, Sweeping };

struct TRunState {
    TRunActivity Activity = TRunActivity::Idle;
    TCalibrationStage Stage = TCalibrationStage::Offset;  // while Calibrating
    TCompensationStep Step = TCompensationStep::Open;     // while Compensating
    long double LoadOhms = 0;                             // while Compensating the load
    // The mode a front end chose: what its one button starts while idle.
    TRunMode Chosen = TRunMode::Calibration;
    // The input captures (the run indicator); between two calibration
    // stages it stays on.
    bool Capturing = false;

    bool operator==(const TRunState& Other) const = default;
};

// The stage after Done in a calibration for the estimator's Mode: the offset,
// then the amplitude stage; the precise mode adds the tone stage and, with
// CalibrateSweep, the sweep's. None after the last.
std::optional<TCalibrationStage> NextCalibrationStage(TCalibrationStage Done, TEstimatorMode Mode,
                                                      bool CalibrateSweep);
// The stages before which the output must have closed (they play another
// signal from a stopped output); the amplitude stage follows the silent
// offset stage at once.
bool StageWaitsForClose(TCalibrationStage Stage);

// The wiring a state needs: bridged for a calibration, the measuring circuit
// for a measurement, a compensation step or a sweep; while idle that of the
// chosen mode (a sweep wires as a measurement).
TRunMode WiringOf(const TRunState& State);
