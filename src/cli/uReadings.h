// The estimator's outputs as records the command-line program prints: the
// collector is the estimator's view and gathers one output at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uImpedanceEstimator.h"

struct TImpedancePoint {
    double Freq = 0;  // Hz
    double Re = 0;    // ohms
    double Im = 0;    // ohms
};

struct TFitPoint {
    double Freq = 0;  // Hz
    double X = 0;     // the fitted reactance, ohms
};

struct TReading {
    double Time = 0;              // seconds since measuring began
    std::string Result;           // "Lx= 1 mH", "Cx= 10 µF", "Lx, Cx= ?"
    std::optional<char> Model;    // 'L' or 'C'
    std::optional<double> Value;  // henries or farads, from the fit
    std::vector<TImpedancePoint> Points;
    std::vector<TFitPoint> Fit;
    // The whole reading of the precise mode; none in the described mode.
    std::optional<TComponentReading> Component;
};

class TReadingCollector : public TImpedanceView {
  public:
    void ClearCurves() override;
    void AddImpedancePoint(double Freq, double Re, double Im) override;
    void SetFitResult(const std::string& Caption, const std::string& FitTitle) override;
    void AddFitPoint(double Freq, double X) override;
    void ShowReading(const TComponentReading& Reading) override;

    // The output made since the last call, stamped with Time; empty when the
    // estimator has made none.
    std::optional<TReading> Take(double Time);

  private:
    TReading FCurrent;
    bool FComplete = false;
};
