/*
 * Builds a two-channel calibrated input whose blocks are corrected in place and then passed to an
 * estimator.
 */
#include "uRecordingInput.h"

#include <vector>

#include "uCalibrIn.h"
#include "uImpedanceEstimator.h"

TRecordingInput::TRecordingInput(const std::optional<TOfflineCalibration>& Calibration,
                                 TImpedanceEstimator& Estimator)
    : FInput(std::make_unique<TCalibrIn>()) {
    FInput->SetChannelCount(2);
    // One step means one table entry per channel, so step 0 is the one selected below.
    FInput->SetStepCount(1);
    std::vector<TChannelCalibr> Tables(2);
    for (std::size_t c = 0; c < Tables.size(); ++c)
        Tables[c].Entries = {Calibration ? TCalibrEntry{Calibration->Offset[c], Calibration->Gain[c]}
                                         : TCalibrEntry{}};
    FInput->RestoreEntries(Tables);
    for (std::int32_t c = 0; c < 2; ++c) FInput->SetStep(c, 0);
    // Held by reference: Estimator has to outlive this object's last Process.
    FInput->AddProcessor([&Estimator](TDataMatrix& Corrected) { return Estimator.ProcessBlock(Corrected); });
}

TRecordingInput::~TRecordingInput() = default;

void TRecordingInput::Process(TDataMatrix& Block) { FInput->Process(Block); }
