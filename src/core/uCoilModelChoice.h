// The choice of a voice-coil model for a fit: a model family whose figures
// θ are its own (Base of them: the motional ones, a box's) followed by the
// coil's, fitted with each coil model asked for, and the one of the lowest
// Bayesian information criterion kept (uCurveLeastSquares). The plain Le is
// fitted from the caller's start; the others start from the fits before them,
// whose own figures are already close. The kept fit's figures get their
// uncertainties, raised by a misfit (uFitMisfit), when there is one, also by
// their difference to the next model's.
#pragma once

#include <functional>
#include <vector>

#include "uCurveLeastSquares.h"
#include "uFitMisfit.h"
#include "uVoiceCoil.h"

struct TCoilModelFamily {
    std::size_t Base = 0;
    std::function<TCurveModel(TVoiceCoil)> Model;
    // The reported figures from θ.
    std::function<std::vector<long double>(TVoiceCoil, const std::vector<long double>&)> Figures;
    // Which reported figures take the next model's difference on a misfit.
    std::vector<std::size_t> Spread;
};

struct TCoilChoice {
    TVoiceCoil Coil = TVoiceCoil::Le;
    std::vector<TFigure> Figures;
    TFitQuality Quality;
};

// Fits Taken (thinned from CurvePoints) with each of Coils from Start (the
// Base figures). False when no fit converged.
bool ChooseVoiceCoil(const std::vector<TSweepPoint>& Taken, std::size_t CurvePoints,
                     const TCoilModelFamily& Family, const std::vector<long double>& Start,
                     const std::vector<TVoiceCoil>& Coils, TCoilChoice& Result);
