/*
 * Owns one output and one input chain and hides their two classes behind calls that take a side.
 * Open makes the chains, the device and source calls then read or change one of them, Attach lends
 * both to a run control, and Close takes them back and frees them. Calls that pick a side
 * dereference both pointers whichever side is asked for, so they need Open to have succeeded
 * first; OutputVolume checks for a missing chain instead.
 */
#include "uMeasuringSession.h"

#include "uChainCalibration.h"
#include "uMessageLoop.h"
#include "uRunControl.h"
#include "uSignalIn.h"
#include "uSignalOut.h"

namespace {

// The side's chain, whichever its class: F is called with it.
template <class TOut, class TIn, class F>
auto OnSide(TChainSide Side, TOut& Out, TIn& In, F&& Call) {
    // Both calls are compiled, so F has to take either class, and its two results need a common
    // type or both be void.
    return Side == TChainSide::Output ? Call(Out) : Call(In);
}

}  // namespace

TMeasuringSession::TMeasuringSession() = default;

TMeasuringSession::~TMeasuringSession() { Close(); }

bool TMeasuringSession::Open(const TLogSink& Log, TChainSide& Failed, std::string& Reason) {
    bool Ok = false;
    FOut = std::make_unique<TSignalOut>(nullptr, Log, Ok);
    if (!Ok) {
        Failed = TChainSide::Output;
        Reason = FOut->HeldReason();
        return false;
    }
    FIn = std::make_unique<TSignalIn>(nullptr, Log, Ok);
    if (!Ok) {
        Failed = TChainSide::Input;
        Reason = FIn->HeldReason();
        return false;
    }
    return true;
}

std::int32_t TMeasuringSession::DeviceCount(TChainSide Side) const {
    return OnSide(Side, *FOut, *FIn, [](const auto& Chain) { return Chain.GetDeviceCount(); });
}

std::string TMeasuringSession::DeviceName(TChainSide Side, std::int32_t Index) const {
    return OnSide(Side, *FOut, *FIn, [Index](const auto& Chain) { return Chain.GetDeviceName(Index); });
}

std::int32_t TMeasuringSession::DeviceIndex(TChainSide Side) const {
    return OnSide(Side, *FOut, *FIn, [](const auto& Chain) { return Chain.GetDeviceIndex(); });
}

bool TMeasuringSession::UseDevice(TChainSide Side, std::int32_t Index, std::string& Reason) {
    return OnSide(Side, *FOut, *FIn, [Index, &Reason](auto& Chain) {
        // Success needs the index read back too: a chain that accepts the call but ends on another
        // device counts as refused.
        if (Chain.SetDeviceIndex(Index) && Chain.GetDeviceIndex() == Index) return true;
        Reason = Chain.HeldReason();
        return false;
    });
}

std::int32_t TMeasuringSession::SourceCount(TChainSide Side) const {
    return OnSide(Side, *FOut, *FIn, [](const auto& Chain) { return Chain.GetSourceCount(); });
}

std::string TMeasuringSession::SourceName(TChainSide Side, std::int32_t Index) const {
    return OnSide(Side, *FOut, *FIn, [Index](const auto& Chain) { return Chain.GetSourceName(Index); });
}

std::int32_t TMeasuringSession::Source(TChainSide Side) const {
    return OnSide(Side, *FOut, *FIn, [](const auto& Chain) { return Chain.GetSource(); });
}

void TMeasuringSession::UseSource(TChainSide Side, std::int32_t Index) {
    OnSide(Side, *FOut, *FIn, [Index](auto& Chain) { Chain.SetSource(Index); });
}

std::string TMeasuringSession::LostNotice(TChainSide Side) const {
    return OnSide(Side, *FOut, *FIn, [](const auto& Chain) { return Chain.LostNotice(); });
}

bool TMeasuringSession::IsActive(TChainSide Side) const {
    return OnSide(Side, *FOut, *FIn, [](const auto& Chain) { return Chain.IsActive(); });
}

double TMeasuringSession::OutputVolume() const { return FOut ? FOut->GetVolume(0) : 1; }

std::uint32_t TMeasuringSession::Sampling() const { return FIn->GetSampling(); }

std::uint16_t TMeasuringSession::Bits() const { return FIn->GetBits(); }

void TMeasuringSession::FollowInputFormat() {
    FOut->SetBits(FIn->GetBits());
    FOut->SetSampling(FIn->GetSampling());
}

TCalibrationKey TMeasuringSession::SetUpKey(double Resistor, const std::string& Bench) const {
    return ChainSetUp(*FOut, *FIn, Resistor, Bench);
}

void TMeasuringSession::Attach(TRunControl& Run) {
    Run.AttachChains(*FOut, *FIn);
    // Only borrowed: Close calls DetachChains through it, so Run has to live until then.
    FRun = &Run;
}

void TMeasuringSession::Close() {
    // DetachChains still unbinds handlers on both chains, so it comes before they are freed. A
    // second Close, as from the destructor, finds null pointers and does nothing.
    if (FRun) FRun->DetachChains();
    FRun = nullptr;
    FIn.reset();
    FOut.reset();
}

bool TMeasuringSession::RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound) {
    // The qualifier picks the message loop's function; a bare RunUntil would name this method and
    // recurse without end.
    return platform::RunUntil(Done, Bound);
}
