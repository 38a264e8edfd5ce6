// RunMeasure on sound cards a test made, its stdout and stderr captured.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCommands.h"
#include "uSoundCards.h"

struct TMeasured {
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline TMeasured MeasureOn(TSoundCards& Cards, const TMeasureOptions& Options) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TMeasured Result;
    Result.Status = RunMeasure(Options, Cards);
    Result.Out = ::testing::internal::GetCapturedStdout();
    Result.Err = ::testing::internal::GetCapturedStderr();
    return Result;
}

// A measurement on the virtual bench in virtual time, without prompts.
inline TMeasureOptions OnTheBench() {
    TMeasureOptions Options;
    Options.Output = Options.Input = "Virtual bench";
    Options.VirtualTime = true;
    Options.Yes = true;
    return Options;
}

// Every reading of a JSON measurement, in order.
inline std::vector<nlohmann::json> JsonReadings(const std::string& Out) {
    std::vector<nlohmann::json> Readings;
    std::istringstream Lines(Out);
    for (std::string Line; std::getline(Lines, Line);)
        if (!Line.empty()) Readings.push_back(nlohmann::json::parse(Line));
    return Readings;
}
