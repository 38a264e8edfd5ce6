// The commands of tarvik-cli, each returning the program's exit status.
// Their options arrive checked (uCliArguments.cpp); what can only be found
// out by running (devices, files, signals) the commands check themselves,
// with one clear line on stderr.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uBenchFlaws.h"
#include "uCompareVerdict.h"
#include "uComponentReading.h"
#include "uDisplayOptions.h"
#include "uFixtureCompensation.h"
#include "uLevelOptions.h"
#include "uReadingSpeed.h"
#include "uReadingWriter.h"
#include "uSweepStimulus.h"
#include "uSweepWriter.h"

class TSoundCards;
enum TExitCode : int {
    ExitDone = 0,
    ExitBadArguments = 2,
    ExitNoDevice = 3,      // no usable device, the chains could not be created, or a device did not run
    ExitNoSignal = 4,      // the calibration ended without signal
    ExitFileError = 5,     // a file that cannot be read or written
    ExitNoReading = 6,     // no reading came in the time or the audio given
    ExitPipeClosed = 141,  // the reader of standard output has gone (128 + SIGPIPE)
};

// How the estimator reads and what it shows: --estimator, --model,
// --frequency (--spot), --display, --average.
struct TEstimatorOptions {
    TEstimatorMode Mode = TEstimatorMode::Precise;
    TModelChoice Model = TModelChoice::Auto;
    double Spot = 1000;  // Hz
    TDisplayOptions Display;
};

struct TMeasureOptions {
    std::string Output;  // device index or part of its name; "" for the chains' choice
    std::string Input;
    std::optional<std::uint32_t> Rate;
    std::optional<std::uint16_t> Bits;
    double Resistor = 10;
    bool Swap = false;
    double Seconds = 3;
    bool Calibrate = true;
    TOutputFormat Format = TOutputFormat::Text;
    bool Log = false;
    bool Yes = false;
    std::string Component = "1mH";
    bool Ideal = false;
    std::optional<double> BenchSkew;  // us the bench's right input lags; none: the bench's own
    bool BenchFixture = false;
    TBenchFlaws BenchFlaws;  // hum, clock offset, converter distortion
    bool VirtualTime = false;
    TEstimatorOptions Estimator;
    // --speed: the precise reading's window (the described mode keeps its second).
    TReadingSpeed Speed = TReadingSpeed::Slow;
    // Where calibrations are kept (precise mode); "" keeps none and every
    // run calibrates.
    std::string CalibrationFile;
    bool Recalibrate = false;  // calibrate even when a kept calibration fits
    bool Compensate = false;   // open and short steps (and load with LoadValue) before measuring
    // tarvik-cli compensate: this one step, kept with the calibration in
    // use (made first when none is kept), and no measurement.
    std::optional<TCompensationStep> OnlyStep;
    double LoadValue = 0;        // ohms; 0 for no load step
    std::string InputImpedance;  // the junction input's impedance; "" for none
    // Each reading against the part's nominal; with Count (1 or more) that
    // many parts in a row, each read after a change of part.
    std::optional<TCompareSettings> Compare;
    std::size_t Count = 0;
    TLevelOptions Level;  // the output's volts and the test level
};

struct TAnalyzeOptions {
    std::string File;
    // A recording of the calibration wiring with the recording's stimulus
    // playing (the multi-sine, or the sweep with Sweep); "" for none.
    std::string Bridged;
    TEstimatorOptions Estimator;
    double Resistor = 10;
    bool Swap = false;
    TOutputFormat Format = TOutputFormat::Text;
    // Recordings of the compensation steps (the clips open, shorted, on the
    // load of LoadValue ohms); "" for a step not made.
    std::string Open, Short, Load;
    double LoadValue = 0;
    // A recording of the sweep stimulus (its settings as it was made with).
    bool Sweep = false;
    TSweepSettings SweepSettings;
    TCurveFormat CurveFormat = TCurveFormat::Text;
    std::optional<TCompareSettings> Compare;  // each reading against the part's nominal
};

// The set-up of a sweep: measure's options (devices, format, resistor,
// wiring, the virtual bench, the calibration and its file) with the bench's
// loudspeaker driver, 5 s of measuring (whole periods: 3 at 48000 Hz) and the
// virtual clock; its estimator options are not used.
TMeasureOptions SweepSetUp();

// A sweep of a set-up: the calibration with its sweep stage (or a kept one
// that has it), then the sweep.
struct TSweepOptions {
    TMeasureOptions SetUp = SweepSetUp();
    TSweepSettings Settings;  // its Sampling is the chains'
    TCurveFormat Format = TCurveFormat::Text;
};

// What a sweep gives.
struct TSweepResult {
    TSweepPlan Plan;
    std::vector<TSweepPoint> Curve;
    std::size_t Periods = 0;
    // The volts rms of a full-scale sine at the output's volume as the sweep
    // ended; none when the card's full-scale output is not known.
    std::optional<double> DriveVolts;
};

// Loudspeaker parameters from a curve file (or a sweep on the virtual bench),
// and Vas/BL from a second curve file; or a vented box's reading from the
// curve file, with the driver's free-air curve as the second.
struct TTsOptions {
    std::string File;
    bool Live = false;  // a sweep on the bench instead of File
    TSweepOptions Bench;
    std::string Second;    // the sweep with the added mass or in the box
    double AddedMass = 0;  // grams
    double Diameter = 0;   // the cone's effective diameter, millimetres
    double BoxVolume = 0;  // litres (with Vented: the box's net volume)
    bool Vented = false;   // File is the driver in a vented box; Second its free-air curve
    double Vas = 0;        // litres, with Vented: the driver's, for Vb
    bool Json = false;
};

int RunDevices();
// Path "" writes to stdout.
int RunMixers(const std::string& Path);
int RunMeasure(const TMeasureOptions& Options);
// The same on cards made by the caller (the options' clock is theirs).
int RunMeasure(const TMeasureOptions& Options, TSoundCards& Cards);
// The stimulus of Mode: the precise stimulus, or the octave table the
// described mode plays.
int RunStimulus(std::uint32_t Rate, const std::string& Path, double Seconds, TEstimatorMode Mode);
int RunAnalyze(const TAnalyzeOptions& Options);
// Lists the calibrations kept in the file at Path, or removes them all.
int RunCalibrations(const std::string& Path, bool Clear);
int RunAnalyzeSweep(const TAnalyzeOptions& Options);
int RunSweepStimulus(const TSweepSettings& Settings, const std::string& Path, double Seconds);
int RunSweep(const TSweepOptions& Options);
// The sweep of Options on Cards (the options' clock is theirs), its result
// in Result; the exit status.
int MeasureSweep(const TSweepOptions& Options, TSoundCards& Cards, TSweepResult& Result);
int RunTs(const TTsOptions& Options);

// "tarvik-cli: " and Text on stderr.
void ReportError(const std::string& Text);
// Bad arguments: Text as ReportError writes it, then the usage; returns
// ExitBadArguments.
int ReportBadArguments(const std::string& Text);
