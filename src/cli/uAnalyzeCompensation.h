// The estimator of an offline analysis, and the fixture compensation
// measured from recordings of the clips (analyze --open/--short/--load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "uBridgedCalibration.h"
#include "uCommands.h"
#include "uFixtureCompensation.h"
#include "uImpedanceEstimator.h"

// Sets Estimator up for recordings at Sampling, with the options' resistor,
// roles and reading and the bridged calibration's tone ratios.
void SetUpAnalyzeEstimator(TImpedanceEstimator& Estimator, const TAnalyzeOptions& Options,
                           std::uint32_t Sampling, const std::optional<TOfflineCalibration>& Calibration);

// Each step whose recording the options name, through an estimator of the
// same settings, into Compensation; the step summaries go to stderr. The
// exit status: ExitDone, or the failure reported on stderr.
int MeasureCompensation(const TAnalyzeOptions& Options, std::uint32_t Sampling, std::size_t BlockSize,
                        const std::optional<TOfflineCalibration>& Calibration,
                        TFixtureCompensation& Compensation);
