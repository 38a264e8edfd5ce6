// The voice coil's impedance beside Re, as the loudspeaker fits model it:
//   Le:          jωLe
//   Le+L2||R2:   jωLe + jωL2 ∥ R2 (eddy currents as one resistive loop)
//   K(jw)^n:     K·(jω)^n, the semi-inductance of a coil in iron (n 0.5…1)
//   Le+K(jw)^n:  jωLe + K·(jω)^n
// Each model's figures follow the motional ones in the fit's θ, in the order
// above: Le; Le, ln L2, ln R2; ln K, n; Le, ln K, n. Logarithms keep L2, R2
// and K positive; Le may come out at or near 0, n is bounded by the curve.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

enum class TVoiceCoil { Le, LeL2R2, Semi, LeSemi };

// From the simplest; the fit tries them in this order.
inline constexpr std::array<TVoiceCoil, 4> VoiceCoils = {TVoiceCoil::Le, TVoiceCoil::LeL2R2, TVoiceCoil::Semi,
                                                         TVoiceCoil::LeSemi};

// "Le", "Le+L2||R2", "K(jw)^n", "Le+K(jw)^n": the name in text and JSON.
const char* VoiceCoilName(TVoiceCoil Coil);

// The coil's impedance at Omega (rad/s) from its figures Theta[First…].
std::complex<long double> VoiceCoilImpedance(TVoiceCoil Coil, const std::vector<long double>& Theta,
                                             std::size_t First, long double Omega);

// Starting figures for Coil from the reactance X (ohms) at the curve's top,
// Omega (rad/s).
std::vector<long double> VoiceCoilStart(TVoiceCoil Coil, long double X, long double Omega);

// The coil's figures as reported, from Theta[First…]: Le (H), L2 (H), R2
// (ohm), K (ohm·s^n), n, each 0 where the model has none. The plain figures,
// so that their uncertainties carry through a Jacobian.
struct TVoiceCoilFigures {
    long double Le = 0, L2 = 0, R2 = 0, K = 0, N = 0;
};
TVoiceCoilFigures VoiceCoilValues(TVoiceCoil Coil, const std::vector<long double>& Theta, std::size_t First);
