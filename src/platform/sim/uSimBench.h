// The virtual bench: the measuring circuit the simulated sound card plays
// into and records from.
//
// The fixture is driven by output channel 0 (the devices put the same values
// on every channel). In the calibration wiring both inputs see the driven
// end; in the measuring circuit the component is in series with the
// reference resistor to ground, the left input at the driven end and the
// right input at the junction (swapped: the left input at the junction and
// the right input at the driven end). While the output plays a loop, the
// inputs see the exact steady-state response to that periodic signal;
// otherwise (and when input and output run at different rates) the fixture
// is silent and the inputs see only their offsets and noise. The output is an
// ideal source, so a finite input impedance loads only the junction (it lies
// across the reference resistor).
//
// With the bench fixture switched on, test leads lie in series with the
// clips, a stray capacitance across the clips and the inputs' impedance to
// ground (the imperfections' Fixture). The clips hold the part, nothing
// (open), a short or the load part, as the compensation steps need.
//
// Each input has its own stage between the circuit and the converter: a
// first-order high-pass (the coupling capacitor), a first-order low-pass
// (the converter's roll-off, scaled to the sampling rate) and, on the right
// input, a delay against the left. They act on the periodic response in the
// frequency domain, so a fractional-sample delay is exact.
//
// An input sample is, for channel c, with v = InputLevel[c] * Gain[c] *
// response[c] * OutputLevel + Offset[c] + hum:
//   clip(v + a2[c]·v² + a3[c]·v³ + noise)
// quantised to AdcBits and then to the capture format. With a clock offset
// the response is read between its samples, at the loop's position on the
// playback's clock. The levels are 1 until
// the simulated mixer couples its volumes in.
//
// Threads: the setters may be called from the GUI thread at any time; the
// card's clock thread renders through the bench under the bench's own lock,
// so a change applies from the next rendered frame on.
#pragma once

#include <complex>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "uMMSystem.h"
#include "uSimComponent.h"

namespace platform::sim {

enum class TFixture { Calibration, Measurement };

// What the clips of the measuring circuit hold: the component, nothing, a
// short, or the load part.
enum class TBenchClips { Part, Open, Short, Load };

// The parasitics of a test fixture, in the circuit while the bench's fixture
// is switched on; zero values are absent parts.
struct TFixtureParasitics {
    long double LeadResistance = 0;    // ohms, the test leads in series with the clips
    long double LeadInductance = 0;    // henries, the same
    long double StrayCapacitance = 0;  // farads across the clips
    long double InputResistance = 0;   // ohms from each input to ground; 0: infinite
    long double InputCapacitance = 0;  // farads from each input to ground

    // Test leads of 40 mohm + 25 nH, 30 pF across the clips, inputs of
    // 10 kohm || 100 pF.
    static TFixtureParasitics Typical();
};

// The switchable imperfections; the defaults are an ideal bench.
struct TImperfections {
    long double Gain[2] = {1, 1};    // per input channel
    long double Offset[2] = {0, 0};  // per input channel, full-scale units
    long double NoiseRms = 0;        // Gaussian ADC noise per sample, full-scale units
    std::uint32_t NoiseSeed = 1;
    unsigned AdcBits = 0;            // the converter's resolution; 0: that of the capture format
    long double ClipLevel = 1;       // the input stage clips at +-ClipLevel (full-scale units)
    long double InputImpedance = 0;  // ohms from each input to ground; 0: infinite
    // The input stages: the right input lags the left by ChannelDelay seconds
    // (negative: leads); first-order high-pass corners in Hz and low-pass
    // corners as a fraction of the sampling rate, per input channel; 0: none.
    long double ChannelDelay = 0;
    long double HighPassHz[2] = {0, 0};
    long double LowPassFraction[2] = {0, 0};
    // In the circuit only while the bench's fixture is switched on.
    TFixtureParasitics Fixture;
    // Mains hum on both inputs: a sine of HumLevel (full-scale units; 0:
    // none) at HumHz, running on the capture's clock.
    long double HumLevel = 0;
    long double HumHz = 50;
    // The capture's clock against the playback's, ppm (positive: the
    // capture runs fast, so it sees the loop slowed by 1/(1 + ppm·1e-6)).
    long double ClockPpm = 0;
    // Each input converter's 2nd and 3rd harmonic of a full-scale sine, as
    // amplitude ratios (0: none): the converter reads v + a2·v² + a3·v³ with
    // a2 = 2·Harmonic2 and a3 = 4·Harmonic3.
    long double Harmonic2[2] = {0, 0};
    long double Harmonic3[2] = {0, 0};

    // A typical sound card: channel gains 3 % apart, small offsets, noise at
    // the level of the 16-bit step, the right input 2 us late, coupling
    // corners of 7 and 8.5 Hz and low-pass corners at 1 and 0.95 times the
    // sampling rate; and a typical fixture, for when it is switched on.
    static TImperfections Realistic();
    // The same without the input stages: the flaws that offsets and gains
    // alone calibrate away.
    static TImperfections RealisticWithoutInputStages();
};

class TSimBench {
  public:
    // The bench's output: a full-scale sine at an output level of 1 is this
    // many volts rms at the driven end, a consumer line output's 2 V (the
    // currents of a saturating part follow from it).
    static constexpr long double FullScaleVolts = 2;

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
    // Swapped: the left input at the junction, the right input at the driven
    // end (the measuring circuit only). Off at creation.
    void SetInputsSwapped(bool Swapped);
    bool GetInputsSwapped() const;
    // Puts the imperfections' fixture parasitics into the circuit (an ideal
    // bench has none, so there the switch changes nothing). Off at creation.
    void SetBenchFixture(bool On);
    bool GetBenchFixture() const;
    // What the clips hold in the measuring circuit; the part at creation.
    // The load part is read as SetComponent reads the component ("10ohm" at
    // creation).
    void SetClips(TBenchClips Clips);
    TBenchClips GetClips() const;
    bool SetLoadComponent(const std::string& Text, std::string& Error);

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

    // The transfer from the driven end to input Channel at Hz: the circuit as
    // wired now, then that input's stage, whose low-pass scales with the rate
    // of the loop playing (none playing, no low-pass). The channel's gain and
    // the levels are not part of it.
    std::complex<long double> Transfer(unsigned Channel, long double Hz) const;

    // Used by the card's streams (under the card's lock):
    // the drive is the loop the output plays, decoded from channel 0 of its
    // PCM data (empty: no loop, the fixture is silent), at Rate frames/s.
    void SetDrive(std::vector<long double> Period, DWORD Rate);
    // Writes Frames input frames in Format to Data; Phase is the index within
    // the drive's period of the first frame (ignored without a drive at Rate).
    void Render(const WAVEFORMATEX& Format, std::uint64_t Phase, bool Driven, char* Data, DWORD Frames);

  private:
    // Sets a part of the circuit and recomputes the response, under FLock;
    // a value that is already there changes no response (the wiring is set
    // anew at every change of the run's state).
    template <class T>
    void Rewire(T& Field, T Value) {
        std::lock_guard Guard(FLock);
        if constexpr (std::equality_comparable<T>)
            if (Field == Value) return;
        Field = std::move(Value);
        Recompute();
    }
    // A field read under FLock.
    template <class T>
    T Read(const T& Field) const {
        std::lock_guard Guard(FLock);
        return Field;
    }
    // Reads Text into Part (the component or the load part).
    bool SetPart(TSimComponent& Part, const std::string& Text, std::string& Error);

    // Under FLock:
    std::complex<long double> TransferLocked(unsigned Channel, long double Hz) const;
    const TFixtureParasitics& ParasiticsLocked() const;
    std::complex<long double> LoadLocked(long double Hz) const;
    std::complex<long double> JunctionLocked(long double Hz) const;
    // The rms current through the clips that the drive (its unscaled
    // transform) gives with the part at FPartCurrent.
    long double DrivenCurrentLocked(const std::vector<std::complex<long double>>& Drive) const;
    // FPartCurrent for a saturating part held in the measuring circuit: the
    // current that gives itself; 0 otherwise.
    void SolveCurrentLocked(const std::vector<std::complex<long double>>& Drive);
    std::complex<long double> ClipsLocked(long double Hz) const;
    void Recompute();
    // The response of both channels at Frames capture frames from Phase on,
    // read between samples as the clock offset puts them.
    void RenderDrifted(std::uint64_t Phase, DWORD Frames, std::vector<double> (&Response)[2]) const;

    mutable std::mutex FLock;
    TFixture FFixture = TFixture::Measurement;
    TSimComponent FComponent;
    TSimComponent FLoadComponent;
    long double FRefResistor = 10;
    TImperfections FImperfections;
    bool FInputsSwapped = false;
    bool FBenchFixture = false;
    TBenchClips FClips = TBenchClips::Part;
    long double FOutputLevel = 1;
    long double FPartCurrent = 0;  // amperes rms through a saturating part
    long double FInputLevel[2] = {1, 1};
    bool FInputSignal = true;
    std::vector<long double> FDrive;
    DWORD FDriveRate = 0;
    // One period per input channel. Rendering works in double: its 53 bits
    // are far beyond the 16 of any capture format, and it is several times
    // faster than the extended type.
    std::vector<double> FResponse[2];
    // The same as lines, Σ Re(c·e^(2πi·k·x/N)) at position x, for reading it
    // between samples under a clock offset (only then made).
    struct TLine {
        double Cycles;  // k
        std::complex<double> Coefficient;
    };
    std::vector<TLine> FLines[2];
    std::uint64_t FHumFrames = 0;  // capture frames rendered since the hum began
    std::mt19937_64 FNoiseSource;
    std::normal_distribution<double> FNoise;
};

}  // namespace platform::sim
