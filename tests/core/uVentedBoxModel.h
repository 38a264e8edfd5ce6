// A driver in a vented box modelled in the acoustic domain, for tests: the
// driver's mechanical parts, the box's air as a compliance, the port as a
// mass with its own losses and the box's leakage, independently of the
// fit's electrical form.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "uSpeakerFit.h"

inline constexpr double RhoC2 = AirDensity * SoundSpeed * SoundSpeed;

struct TBox {
    using TZ = std::complex<double>;
    static constexpr double Pi = std::numbers::pi;

    // The driver: Re, Le, BL, Mms, Cms, Rms, a semi-inductance K·(jω)^n, Sd.
    double Re = 6.2, Le = 0.5e-3, Bl = 7.1, Mms = 0.0182, Cms = 0.00096, Rms = 1.4, K = 0, N = 0;
    double Sd = Pi * 0.13 * 0.13 / 4;
    // The box: net volume (m³), the port's tuning, the leakage's Q and the port's.
    double Vb = 0.030, Fb = 35, Ql = 7, Qp = 40;
    bool Boxed = true;

    double Vas() const { return RhoC2 * Sd * Sd * Cms; }
    TZ Z(double Hz) const {
        const double w = 2 * Pi * Hz, wb = 2 * Pi * Fb;
        const double Cab = Vb / RhoC2, Map = 1 / (wb * wb * Cab);
        const double Ral = Ql / (wb * Cab), Rap = wb * Map / Qp;
        TZ Mech = TZ(Rms, w * Mms - 1 / (w * Cms));
        if (Boxed) Mech += Sd * Sd / (TZ(0, w * Cab) + 1 / Ral + 1.0 / TZ(Rap, w * Map));
        TZ Result = TZ(Re, w * Le) + Bl * Bl / Mech;
        if (K > 0) Result += K * std::pow(TZ(0, w), N);
        return Result;
    }
    std::vector<TSweepPoint> Curve(double RelNoise, unsigned Seed) const {
        std::mt19937 Random(Seed);
        std::normal_distribution<double> Noise(0, RelNoise);
        std::vector<TSweepPoint> Points;
        for (double Hz = 10; Hz <= 20000; Hz *= std::exp2(1.0 / 24)) {
            TZ z = Z(Hz);
            z += std::abs(z) * TZ(Noise(Random), Noise(Random));
            Points.push_back({Hz, {z.real(), z.imag()}, 0});
        }
        return Points;
    }
    // The analytic curve's + to − phase crossings below 500 Hz, by bisection.
    std::vector<double> Peaks() const {
        std::vector<double> Found;
        for (double Hz = 5; Hz < 500; Hz *= 1.001) {
            double a = Hz, b = Hz * 1.001;
            if (!(Z(a).imag() > 0 && Z(b).imag() <= 0)) continue;
            for (int i = 0; i < 60; ++i) {
                const double m = std::sqrt(a * b);
                (Z(m).imag() > 0 ? a : b) = m;
            }
            Found.push_back(a);
        }
        return Found;
    }
};
