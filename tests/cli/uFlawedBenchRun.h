// Parts of known value measured on the realistic bench with its signal
// flaws, calibrated, in virtual time, as the accuracy tests read them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCliMeasureRun.h"

struct TKnownPart {
    const char* Text;
    const char* Key;  // of the main value in the JSON reading: "l", "c" or "r"
    double Value;     // H, F or ohm
};

// The "reading" object of every JSON line of Part measured for Seconds with
// Flaws; none (and a failure) when the run fails.
inline std::vector<nlohmann::json> MeasureFlawed(const TKnownPart& Part, const TBenchFlaws& Flaws,
                                                 double Seconds) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TMeasureOptions Options = OnTheBench();
    Options.Component = Part.Text;
    Options.Seconds = Seconds;
    Options.Format = TOutputFormat::Json;
    Options.BenchFlaws = Flaws;
    const TMeasured Result = MeasureOn(Cards, Options);
    EXPECT_EQ(Result.Status, 0) << Result.Err;
    std::vector<nlohmann::json> Readings;
    std::istringstream Lines(Result.Out);
    for (std::string Line; std::getline(Lines, Line);)
        if (!Line.empty()) Readings.push_back(nlohmann::json::parse(Line)["reading"]);
    return Readings;
}

// The reading's relative error of Part's main value and that value's
// relative standard uncertainty.
struct TReadError {
    double Error = 0;
    double U = 0;
};
inline TReadError ReadError(const nlohmann::json& Reading, const TKnownPart& Part) {
    const bool Resistor = std::string(Part.Key) == "r";
    return {Reading[Part.Key].get<double>() / Part.Value - 1,
            Resistor ? Reading["u_r"].get<double>() / Part.Value : Reading["u_rel"].get<double>()};
}
