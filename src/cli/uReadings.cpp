#include "uReadings.h"

#include <cmath>
#include <numbers>

#include "uReadingFormat.h"

void TReadingCollector::ClearCurves() {
    FCurrent = TReading();
    FComplete = false;
}

void TReadingCollector::AddImpedancePoint(double Freq, double Re, double Im) {
    FCurrent.Points.push_back({Freq, Re, Im});
}

void TReadingCollector::SetFitResult(const std::string& Caption, const std::string& FitTitle) {
    FCurrent.Result = Caption;
    if (FitTitle == "Lx") FCurrent.Model = 'L';
    if (FitTitle == "Cx") FCurrent.Model = 'C';
    // The fit points follow this call; the output is complete once the block
    // that made it has been processed.
    FComplete = true;
}

void TReadingCollector::AddFitPoint(double Freq, double X) { FCurrent.Fit.push_back({Freq, X}); }

void TReadingCollector::ShowReading(const TComponentReading& Reading) { FCurrent.Component = Reading; }

std::optional<TReading> TReadingCollector::Take(double Time) {
    if (!FComplete) return std::nullopt;
    FComplete = false;
    TReading Reading = std::move(FCurrent);
    FCurrent = TReading();
    Reading.Time = Time;
    if (Reading.Component) {
        // The main value in full: "L" for Ls and Lp, "C" for Cs and Cp, none
        // for a resistor.
        const TCircuitModel M = Reading.Component->Model;
        if (M == TCircuitModel::SeriesL || M == TCircuitModel::ParallelL) Reading.Model = 'L';
        if (M == TCircuitModel::SeriesC || M == TCircuitModel::ParallelC) Reading.Model = 'C';
        if (Reading.Model) Reading.Value = static_cast<double>(MainValue(*Reading.Component));
        return Reading;
    }
    // The caption carries three digits; the fit curve gives the value in full:
    // X = ωL for an inductance, X = −1/(ωC) for a capacitance.
    if (Reading.Model && !Reading.Fit.empty()) {
        const TFitPoint& P = Reading.Fit.front();
        const double Omega = 2 * std::numbers::pi * P.Freq;
        const double Value = *Reading.Model == 'L' ? P.X / Omega : -1 / (Omega * P.X);
        if (std::isfinite(Value)) Reading.Value = Value;
    }
    return Reading;
}
