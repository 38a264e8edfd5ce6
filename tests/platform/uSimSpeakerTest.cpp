/*
 * Checks the speaker part of TSimComponent from two sides: the impedance it computes and the
 * errors its parser reports. The first test parses each description, sweeps frequency and compares
 * the complex result with Driver(), a separate closed-form calculation, then covers DC and a
 * series sum. The second feeds in texts that must be refused and looks for a fragment of the
 * message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "uSimComponent.h"

using platform::sim::TSimComponent;
using Z = std::complex<long double>;

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// The textbook free-air driver: Re + jωLe [+ jωL2 ∥ R2] + Res/(1 + jQms(f/fs − fs/f)).
Z Driver(long double Re, long double Le, long double Fs, long double Qms, long double Qes, long double Hz,
         long double L2 = 0, long double R2 = 0) {
    const Z Coil = Z(Re, 2 * Pi * Hz * Le);
    // Without the L2 test, an omitted pair would evaluate 0 * 0 / (0 + 0) and turn the whole sum
    // into NaN.
    const Z Semi = L2 > 0 ? Z(0, 2 * Pi * Hz * L2) * R2 / (Z(0, 2 * Pi * Hz * L2) + R2) : Z(0);
    // For re=6.2, qms=3.1, qes=0.42 this gives 6.2 * 3.1 / 0.42, about 45.76 ohm.
    const long double Res = Re * Qms / Qes;
    // At Hz == Fs the imaginary part cancels and Res remains whole. Hz must not be 0, since Fs /
    // Hz divides by it.
    return Coil + Semi + Res / Z(1, Qms * (Hz / Fs - Fs / Hz));
}

}  // namespace

TEST(SimSpeaker, MatchesTheElectroMechanicalModelAcrossTheBand) {
    const struct {
        const char* Text;
        // A zero Le, L2 or R2 stands for a key left out of the text.
        long double Re, Le, Fs, Qms, Qes, L2, R2;
    } Cases[] = {
        {"speaker(re=6.2,le=0.5mH,fs=38,qms=3.1,qes=0.42)", 6.2L, 0.5e-3L, 38, 3.1L, 0.42L, 0, 0},
        {"speaker( fs = 38Hz , qes=0.42, qms=3.1, re=6.2ohm )", 6.2L, 0, 38, 3.1L, 0.42L, 0, 0},
        {"speaker(re=3.3\u03a9,le=0.2mH,fs=1.2kHz,qms=8,qes=1.1,l2=1.5mH,r2=12ohm)", 3.3L, 0.2e-3L, 1200, 8,
         1.1L, 1.5e-3L, 12},
    };
    for (const auto& Case : Cases) {
        TSimComponent Component;
        std::string Error;
        ASSERT_TRUE(TSimComponent::Parse(Case.Text, Component, Error)) << Error;
        for (const long double Hz : {1.0L, 10.0L, Case.Fs, 100.0L, 1000.0L, 20000.0L}) {
            const Z Want = Driver(Case.Re, Case.Le, Case.Fs, Case.Qms, Case.Qes, Hz, Case.L2, Case.R2);
            // The error is relative, so one bound serves every frequency although the magnitude
            // changes across the sweep.
            EXPECT_LT(static_cast<double>(std::abs(Component.Impedance(Hz) - Want) / std::abs(Want)), 1e-15)
                << Case.Text << " at " << static_cast<double>(Hz);
        }
        // At DC the motional branch is the short of its inductance: Re alone.
        EXPECT_NEAR(static_cast<double>(std::abs(Component.Impedance(0) - Case.Re)), 0, 1e-15) << Case.Text;
    }
    // It combines as any part does.
    TSimComponent Series;
    std::string Error;
    ASSERT_TRUE(TSimComponent::Parse("1ohm+speaker(re=6.2,fs=38,qms=3.1,qes=0.42)", Series, Error)) << Error;
    // 38 Hz is resonance and le is absent, so the sum is purely resistive: 1 + 6.2 + 45.76, about
    // 52.96 ohm.
    EXPECT_NEAR(static_cast<double>(Series.Impedance(38).real()), 1 + 6.2 + 6.2 * 3.1 / 0.42, 1e-12);
}

TEST(SimSpeaker, TextItCannotReadSaysWhatIsWrong) {
    const struct {
        const char* Text;
        // Positions in these fragments count from 1: in "speaker(re=-6" the minus sign is
        // character 12.
        const char* Reason;
    } Cases[] = {
        {"speaker(re=6.2,fs=38,qms=3.1)", "the speaker needs \"qes\""},
        {"speaker(re=6.2,fs=38,qms=3.1,qes=0.42", "',' or ')' expected"},
        {"speaker(re=6.2,re=5,fs=38,qms=3.1,qes=0.42)", "\"re\" given twice"},
        // Each key's range, said of the value where it begins.
        {"speaker(re=-6,le=0.5mH,fs=38,qms=3.1,qes=0.42)", "re must be above 0 at character 12"},
        {"speaker(re=6.2,fs=0,qms=3.1,qes=0.42)", "fs must be above 0 at character 19"},
        {"speaker(re=6,le=-1mH,fs=38,qms=3.1,qes=0.42)", "le must be 0 or above at character 17"},
        {"speaker(re=6,fs=38,qms=1e999,qes=0.42)",
         "a value beyond what the bench computes with at character 24"},
        {"speaker(re=6.2,fs=38,qms=3.1,qes=0.42,l2=1mH)", "both l2 and r2"},
        {"speaker(rx=6.2)", "a speaker key expected"},
        {"speaker(re 6.2)", "'=' expected"},
        {"speaker(re=ohm)", "a number expected"},
    };
    for (const auto& Case : Cases) {
        TSimComponent Component;
        std::string Error;
        EXPECT_FALSE(TSimComponent::Parse(Case.Text, Component, Error)) << Case.Text;
        EXPECT_NE(Error.find(Case.Reason), std::string::npos) << Case.Text << ": " << Error;
    }
}
