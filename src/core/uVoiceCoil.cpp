/*
 * Evaluates the four voice-coil models, proposes their starting figures and turns fitted figures
 * back into plain ones. VoiceCoilStart, VoiceCoilImpedance and VoiceCoilValues must agree on the
 * order of each model's figures and on which are logarithms, so a change to one needs the same
 * change in the others. First is where the coil's part begins in a longer vector.
 */
#include "uVoiceCoil.h"

#include <cmath>
#include <numbers>

namespace {

using TZ = std::complex<long double>;

// K·(jω)^n = K·ω^n·(cos nπ/2 + j sin nπ/2).
TZ Semi(long double K, long double N, long double Omega) {
    // The angle is the same at every frequency: 90° for n = 1, a plain inductance, and 45° for n =
    // 0.5, with equal resistance and reactance.
    const long double Angle = N * std::numbers::pi_v<long double> / 2;
    return K * std::pow(Omega, N) * TZ(std::cos(Angle), std::sin(Angle));
}

constexpr long double StartN = 0.7L;

}  // namespace

const char* VoiceCoilName(TVoiceCoil Coil) {
    switch (Coil) {
        case TVoiceCoil::Le:
            return "Le";
        case TVoiceCoil::LeL2R2:
            return "Le+L2||R2";
        case TVoiceCoil::Semi:
            return "K(jw)^n";
        case TVoiceCoil::LeSemi:
            return "Le+K(jw)^n";
    }
    return "";
}

std::complex<long double> VoiceCoilImpedance(TVoiceCoil Coil, const std::vector<long double>& t,
                                             std::size_t First, long double Omega) {
    switch (Coil) {
        case TVoiceCoil::Le:
            // Le is taken as it stands, not as a logarithm, so the fit can bring it to 0 or below.
            return {0, Omega * t[First]};
        case TVoiceCoil::LeL2R2: {
            const TZ L2(0, Omega * std::exp(t[First + 1]));
            const long double R2 = std::exp(t[First + 2]);
            // The parallel pair acts as L2 well below ω = R2/L2 and as R2 well above it.
            return TZ(0, Omega * t[First]) + L2 * R2 / (L2 + R2);
        }
        case TVoiceCoil::Semi:
            return Semi(std::exp(t[First]), t[First + 1], Omega);
        case TVoiceCoil::LeSemi:
            return TZ(0, Omega * t[First]) + Semi(std::exp(t[First + 1]), t[First + 2], Omega);
    }
    return 0;
}

std::vector<long double> VoiceCoilStart(TVoiceCoil Coil, long double X, long double Omega) {
    // The floor keeps Le positive for its logarithm when X is 0 or negative; Omega must be above
    // 0.
    const long double Le = std::max<long double>(X / Omega, 1e-7L);
    // The semi-inductance's whole reactance at the top at n = 0.7.
    const long double LnK =
        std::log(std::max<long double>(X, 1e-3L) /
                 (std::pow(Omega, StartN) * std::sin(StartN * std::numbers::pi_v<long double> / 2)));
    switch (Coil) {
        case TVoiceCoil::Le:
            return {Le};
        case TVoiceCoil::LeL2R2:
            // L2 starts at Le and R2 at Omega/10·Le, which puts the pair's corner at a tenth of
            // the top frequency.
            return {Le / 2, std::log(Le), std::log(Omega / 10 * Le)};
        case TVoiceCoil::Semi:
            return {LnK, StartN};
        case TVoiceCoil::LeSemi:
            // Le starts small because the K term already accounts for the whole reactance.
            return {Le / 10, LnK, StartN};
    }
    return {};
}

TVoiceCoilFigures VoiceCoilValues(TVoiceCoil Coil, const std::vector<long double>& t, std::size_t First) {
    // Figures the chosen model lacks keep their initial 0.
    TVoiceCoilFigures F;
    switch (Coil) {
        case TVoiceCoil::Le:
            F.Le = t[First];
            break;
        case TVoiceCoil::LeL2R2:
            F.Le = t[First];
            F.L2 = std::exp(t[First + 1]);
            F.R2 = std::exp(t[First + 2]);
            break;
        case TVoiceCoil::Semi:
            F.K = std::exp(t[First]);
            F.N = t[First + 1];
            break;
        case TVoiceCoil::LeSemi:
            F.Le = t[First];
            F.K = std::exp(t[First + 1]);
            F.N = t[First + 2];
            break;
    }
    return F;
}
