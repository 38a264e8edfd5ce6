// The meter on PipeWire, the sound server of today's desktops, through the
// ALSA "pipewire" plugin: a measurement reads the loopback, a server that
// dies mid-measurement ends it at once, and a signal gives the volumes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "uAlsaTestProgram.h"
#include "uAlsaTestServer.h"
#include "uPipeWireTestServer.h"

using namespace std::chrono_literals;

namespace {

const std::vector<std::string> Measure20s = {
    "measure", "--output", pipewiretest::Output, "--input", pipewiretest::Input, "--seconds", "20", "--yes"};

// The playback volume of the output's mixer and the capture volume of the
// input's, raw values per channel.
std::string Levels() {
    return alsatest::RawVolumes("tarvik_pw_out", "Master", "Playback") + " / " +
           alsatest::RawVolumes("tarvik_pw_in", "Capture", "Capture");
}

}  // namespace

// Both inputs capture the same played signal: the meter, calibrated over the
// loopback, sees a short (|Z| far below the reference resistor) at every tone.
TEST(PipeWire, AMeasurementReadsTheLoopback) {
    SKIP_WITHOUT_PIPEWIRE();
    const std::string Calibrations = testing::TempDir() + "tarvik-pipewire-calibrations.ini";
    std::remove(Calibrations.c_str());
    std::string Output;
    const int Status = alsatest::Run(
        std::string(TARVIK_CLI) + " measure --output '" + pipewiretest::Output + "' --input '" +
            pipewiretest::Input + "' --seconds 2 --yes --format json --calibration-file " + Calibrations,
        &Output);
    std::remove(Calibrations.c_str());
    ASSERT_EQ(Status, 0) << Output;
    std::istringstream Lines(Output);
    std::size_t Readings = 0;
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.empty() || Line[0] != '{') continue;
        const nlohmann::json Reading = nlohmann::json::parse(Line);
        ++Readings;
        ASSERT_FALSE(Reading.at("points").empty()) << Line;
        for (const nlohmann::json& Point : Reading.at("points"))
            EXPECT_LT(std::hypot(Point.at("re").get<double>(), Point.at("im").get<double>()), 0.01 * 10)
                << Point.dump();
    }
    EXPECT_GE(Readings, 1u) << Output;
}

// The server is killed mid-measurement: measure ends within 2 s with status 3
// and one line that says why.
TEST(PipeWire, AKilledServerEndsAMeasurementWithStatus3AndOneLine) {
    SKIP_WITHOUT_PIPEWIRE();
    alsatest::TProgram Program(Measure20s);
    ASSERT_TRUE(Program.WaitForLine("Measurement:", 30s)) << Program.Errors();
    std::this_thread::sleep_for(1s);
    pipewiretest::KillServer();
    const auto Killed = std::chrono::steady_clock::now();
    const bool Ended = Program.Wait(10s);
    const auto Took = std::chrono::steady_clock::now() - Killed;
    EXPECT_TRUE(pipewiretest::StartServer());  // the other tests need it
    ASSERT_TRUE(Ended) << Program.Errors();
    EXPECT_EQ(Program.Status(), 3) << Program.Errors();
    EXPECT_LT(Took, 2s) << Program.Errors();
    const std::string Errors = Program.Errors();
    const std::string After = Errors.substr(Errors.find("Measurement:"));
    std::size_t Lines = 0;
    for (std::size_t At = After.find("tarvik-cli: "); At != std::string::npos;
         At = After.find("tarvik-cli: ", At + 1))
        ++Lines;
    EXPECT_EQ(Lines, 1u) << Errors;
}

// SIGINT while the meter calibrates or measures: the server's volumes are
// back as they were before the run.
TEST(PipeWire, SigintGivesTheVolumesBack) {
    SKIP_WITHOUT_PIPEWIRE();
    alsatest::Amixer("tarvik_pw_out", "sset Master 41%");
    alsatest::Amixer("tarvik_pw_in", "sset Capture 37%");
    const std::string Before = Levels();
    ASSERT_NE(Before.find(' '), std::string::npos) << Before;
    bool Changed = false;  // else there is nothing to give back
    for (const char* Stage : {"Calibration:", "Measurement:"}) {
        SCOPED_TRACE(Stage);
        alsatest::TProgram Program(Measure20s);
        ASSERT_TRUE(Program.WaitForLine(Stage, 30s)) << Program.Errors();
        std::this_thread::sleep_for(1s);
        Changed = Changed || Levels() != Before;
        Program.Signal(SIGINT);
        ASSERT_TRUE(Program.Wait(10s)) << Program.Errors();
        EXPECT_EQ(Program.Status(), 128 + SIGINT) << Program.Errors();
        EXPECT_EQ(Levels(), Before) << Program.Errors();
    }
    EXPECT_TRUE(Changed) << "the meter changed no volume while it ran";
}
