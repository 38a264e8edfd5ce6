// A driver in a vented box from its impedance curve: the two impedance peaks
// (Fl below the port's tuning, Fh above it) found from the curve's shape
// (uResonanceSearch), then least squares of the box's model to the curve:
//   Z(f) = Re + Zcoil(f) + 1/(1/Res + 1/(jωLces) + jωCmes + 1/Zb),
//   Lces = Res/(ωs·Qms), Cmes = Qms/(ωs·Res)   (the driver's motional branch)
//   Zb = jωLceb + Rb + 1/(jωCmep)              (the box and port, seen at the coil)
//   Lceb = Lces/α, Cmep = 1/(ωb²·Lceb), Rb = ωb·Lceb/QL,
// with α = Vas/Vb the compliance ratio, fb the port's tuning and QL the box's
// losses as one leakage Q at fb (port and absorption losses folded into it).
// The start: fb at the smallest |Z| between the peaks, fs = Fl·Fh/fb and
// α = (Fh² − fb²)(fb² − Fl²)/(Fh²·Fl²), as for a lossless box; or, with the
// driver's free-air fit, its figures and its voice-coil model.
//
// Vb and Vas need one volume: the box's net volume gives Vas = α·Vb, the
// driver's Vas (from an added-mass run) gives Vb = Vas/α.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uSpeakerFit.h"

struct TVentedBox {
    double Fl = 0, Fh = 0;           // Hz, the peaks' phase crossings on the curve
    TFigure Fb, Alpha, Ql;           // Hz, -, -
    bool QlFound = false;            // false when the curve leaves QL undetermined
    std::optional<TFigure> Vb, Vas;  // m³
    bool FreeAir = false;            // started from the driver's free-air fit
    // The driver as the box's fit has it, with the fit's voice coil and quality.
    TSpeakerParameters Driver;
};

// What beside the curve: the driver's free-air fit (or none), and the box's
// net volume or the driver's Vas (m³, 0: not known).
struct TVentedBoxKnown {
    const TSpeakerParameters* FreeAir = nullptr;
    double BoxVolume = 0;
    double Vas = 0;
};

// False with a sentence in Error when the curve has not two peaks or the
// fit does not converge.
bool FitVentedBox(const std::vector<TSweepPoint>& Curve, const TVentedBoxKnown& Known, TVentedBox& Result,
                  std::string& Error);
