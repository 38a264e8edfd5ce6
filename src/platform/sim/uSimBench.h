// The virtual bench: the measuring circuit the simulated sound card plays
// into and records from.
//
// The fixture is driven by output channel 0 (the devices put the same values
// on every channel). In the calibration wiring both inputs see the driven
// end; in the measuring circuit the component is in series with the
// reference resistor to ground, the left input at the driven end and the
// right input at the junction. While the output plays a loop, the inputs see
// the exact steady-state response to that periodic signal; otherwise (and
// when input and output run at different rates) the fixture is silent and
// the inputs see only their offsets and noise. The output is an ideal
// source, so a finite input impedance loads only the junction (it lies
// across the reference resistor).
//
// An input sample is, for channel c:
//   clip(InputLevel[c] * Gain[c] * response[c] * OutputLevel + Offset[c] + noise)
// quantised to AdcBits and then to the capture format. The levels are 1 until
// the simulated mixer couples its volumes in.
//
// Threads: the setters may be called from the GUI thread at any time; the
// card's clock thread renders through the bench under the bench's own lock,
// so a change applies from the next rendered frame on.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "uMMSystem.h"
#include "uSimComponent.h"

namespace platform::sim {

enum class TFixture { Calibration, Measurement };

// The switchable imperfections; the defaults are an ideal bench.
struct TImperfections {
    long double Gain[2] = {1, 1};    // per input channel
    long double Offset[2] = {0, 0};  // per input channel, full-scale units
    long double NoiseRms = 0;        // Gaussian ADC noise per sample, full-scale units
    std::uint32_t NoiseSeed = 1;
    unsigned AdcBits = 0;            // the converter's resolution; 0: that of the capture format
    long double ClipLevel = 1;       // the input stage clips at +-ClipLevel (full-scale units)
    long double InputImpedance = 0;  // ohms from each input to ground; 0: infinite

    // A typical sound card: channel gains 3 % apart, small offsets, noise at
    // the level of the 16-bit step.
    static TImperfections Realistic();
};

class TSimBench {
  public:
    TSimBench();

    void SetFixture(TFixture Fixture);
    TFixture GetFixture() const;
    // Reads the component ("1mH", "2ohm+1mH", "1kohm||100nF", ...). On text it
    // cannot read it returns false, keeps the component it had and puts the
    // reason into Error.
    bool SetComponent(const std::string& Text, std::string& Error);
    std::string GetComponentText() const;
    void SetRefResistor(long double Ohms);  // 10 ohms at creation
    long double GetRefResistor() const;
    void SetImperfections(const TImperfections& Imperfections);
    TImperfections GetImperfections() const;

    // The level inputs the simulated mixer drives: the output level (speakers
    // and wave volume as one factor), the input level of each channel
    // (recording and source volume), and whether the selected recording
    // source carries the fixture's signal.
    void SetOutputLevel(long double Factor);
    void SetInputLevel(unsigned Channel, long double Factor);
    void SetInputSignal(bool Carried);
    long double GetOutputLevel() const;
    long double GetInputLevel(unsigned Channel) const;
    bool GetInputSignal() const;

    // The circuit's transfer from the driven end to input Channel at Hz, with
    // the current fixture, component, resistor and input impedance.
    std::complex<long double> Transfer(unsigned Channel, long double Hz) const;

    // Used by the card's streams (under the card's lock):
    // the drive is the loop the output plays, decoded from channel 0 of its
    // PCM data (empty: no loop, the fixture is silent), at Rate frames/s.
    void SetDrive(std::vector<long double> Period, DWORD Rate);
    // Writes Frames input frames in Format to Data; Phase is the index within
    // the drive's period of the first frame (ignored without a drive at Rate).
    void Render(const WAVEFORMATEX& Format, std::uint64_t Phase, bool Driven, char* Data, DWORD Frames);

  private:
    // Under FLock:
    std::complex<long double> TransferLocked(unsigned Channel, long double Hz) const;
    void Recompute();

    mutable std::mutex FLock;
    TFixture FFixture = TFixture::Measurement;
    TSimComponent FComponent;
    long double FRefResistor = 10;
    TImperfections FImperfections;
    long double FOutputLevel = 1;
    long double FInputLevel[2] = {1, 1};
    bool FInputSignal = true;
    std::vector<long double> FDrive;
    DWORD FDriveRate = 0;
    // One period per input channel. Rendering works in double: its 53 bits
    // are far beyond the 16 of any capture format, and it is several times
    // faster than the extended type.
    std::vector<double> FResponse[2];
    std::mt19937_64 FNoiseSource;
    std::normal_distribution<double> FNoise;
};

}  // namespace platform::sim
