// The two chains of a run on the sound cards, for a front end that plays
// and records without reaching the chains itself: both made on the devices
// the chains choose, moved to the devices asked for, attached to a run
// control and closed again; what the set-up is and whether a device is
// lost or running.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "uCalibration.h"
#include "uChainSide.h"

class TRunControl;
class TSignalIn;
class TSignalOut;

class TMeasuringSession {
  public:
    using TLogSink = std::function<void(const std::string& Text, bool Ok)>;

    TMeasuringSession();
    // Detaches from the run control and closes the chains, the input first.
    ~TMeasuringSession();
    TMeasuringSession(const TMeasuringSession&) = delete;
    TMeasuringSession& operator=(const TMeasuringSession&) = delete;

    // Makes the output chain, then the input chain, each logging to Log;
    // false when one could not be made, with its side in Failed and its
    // held reason ("" when it gives none) in Reason.
    bool Open(const TLogSink& Log, TChainSide& Failed, std::string& Reason);

    std::int32_t DeviceCount(TChainSide Side) const;
    std::string DeviceName(TChainSide Side, std::int32_t Index) const;
    std::int32_t DeviceIndex(TChainSide Side) const;
    // Moves Side to the device Index; false when it cannot be used there,
    // with the chain's held reason ("" when it gives none) in Reason.
    bool UseDevice(TChainSide Side, std::int32_t Index, std::string& Reason);

    // The source lines of Side's mixer (the lines a device can play to or
    // record from) and the one in use; UseSource moves to line Index (the
    // chain keeps its line when it cannot).
    std::int32_t SourceCount(TChainSide Side) const;
    std::string SourceName(TChainSide Side, std::int32_t Index) const;
    std::int32_t Source(TChainSide Side) const;
    void UseSource(TChainSide Side, std::int32_t Index);
    // The chains are made (Open succeeded) and not closed.
    bool IsOpen() const { return FOut != nullptr && FIn != nullptr; }

    // Why Side's device cannot serve the run (gone, or its open refused);
    // "" while it is there.
    std::string LostNotice(TChainSide Side) const;
    // The output plays, or the input captures.
    bool IsActive(TChainSide Side) const;
    // The output's volume as a factor of full level (1 without a mixer or
    // chains).
    double OutputVolume() const;
    // The rate and bits the input runs at.
    std::uint32_t Sampling() const;
    std::uint16_t Bits() const;
    // The output set to the input's rate and bits.
    void FollowInputFormat();

    // The set-up of the chains as the calibration file tells entries apart
    // (see ChainSetUp).
    TCalibrationKey SetUpKey(double Resistor, const std::string& Bench) const;

    // Gives both chains to Run until Close.
    void Attach(TRunControl& Run);
    // Detaches and closes both chains, the input first.
    void Close();

    // Runs the program's message loop (the chains' and the cards' work)
    // until Done holds or Bound (wall time) passes; returns Done().
    static bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound);

  private:
    std::unique_ptr<TSignalOut> FOut;
    std::unique_ptr<TSignalIn> FIn;
    TRunControl* FRun = nullptr;
};
