// The choice of a voice-coil model for a fit of Re + Zcoil + a motional
// impedance (a driver's alone, or with its box) whose figures θ are the
// driver's and the family's own (Base of them) followed by the coil's, fitted with each coil model asked for,
// and the one of the lowest Bayesian information criterion kept (uCurveLeastSquares). The plain Le is fitted
// from the caller's start; the others start from the fits before them, whose own figures are already close.
// The kept fit's figures get their uncertainties, raised by a misfit (uFitMisfit), when there is one, also by
// their difference to the next model's.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include "uCurveLeastSquares.h"
#include "uFitMisfit.h"
#include "uSpeakerFit.h"
#include "uVoiceCoil.h"

// θ begins with the driver's ln Re, ln fs, ln Qms, ln Res; the family's own
// figures follow up to Base, then the coil's.
struct TCoilModelFamily {
    std::size_t Base = 4;
    // The motional impedance (all but Re and the coil) from θ.
    std::function<std::complex<long double>(const std::vector<long double>& Theta, long double Hz)> Motional;
    // The family's own reported figures from θ (none for a driver alone).
    std::function<std::vector<long double>(const std::vector<long double>& Theta)> Own;
};

// The driver's figures (with the kept coil and the fit's quality), and the
// family's own figures with their uncertainties.
struct TCoilChoice {
    TSpeakerParameters Driver;
    std::vector<TFigure> Own;
};

// Fits Taken (thinned from CurvePoints) with each of Coils from Start (the
// Base figures). False when no fit converged.
bool ChooseVoiceCoil(const std::vector<TSweepPoint>& Taken, std::size_t CurvePoints,
                     const TCoilModelFamily& Family, const std::vector<long double>& Start,
                     const std::vector<TVoiceCoil>& Coils, TCoilChoice& Result);
