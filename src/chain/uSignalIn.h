// The capture side as the main window sees it: the wave input device, the
// mixer of that device and the calibrator, driven through one object.
//
// Of its own the chain adds the coupling of an input channel's attenuation
// step with the input volume (step s: volume 2^-s), the wiring of each run
// (processor, start and stop handlers, block length), the two calibration
// schedules (one captured block per step), and the invalidation of the
// capture on every input volume change. Main thread only; the step-end
// handlers run inside the wave input's close notification, or inside its
// block while the device is kept open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "uCommon.h"

class TWaveIn;
class TMixer;
class TCalibrIn;

class TSignalIn {
  public:
    // Creates the wave input (first usable device and its format), the mixer
    // of that device and the calibrator, in that order, stopping at the first
    // part that fails. Ok is true only when all three are ready.
    TSignalIn(void* Owner, TMessageCallback OnMessage, bool& Ok);
    // Frees the wave input (closing its device), the mixer (giving its
    // controls back) and the calibrator, one message each. A run still going
    // on just ends: neither OnStart nor the stop handler fires, and a
    // calibration takes no further step.
    ~TSignalIn();
    TSignalIn(const TSignalIn&) = delete;
    TSignalIn& operator=(const TSignalIn&) = delete;

    std::int32_t GetDeviceCount() const;
    std::string GetDeviceName(std::int32_t Index) const;
    bool SetDeviceIndex(std::int32_t Index);
    std::int32_t GetDeviceIndex() const;

    std::int32_t GetSourceCount() const;
    std::string GetSourceName(std::int32_t Index) const;
    std::int32_t GetSource() const;
    void SetSource(std::int32_t Index);

    std::uint32_t GetSampling() const;
    void SetSampling(std::uint32_t Rate);
    std::uint16_t GetBits() const;
    void SetBits(std::uint16_t Bits);

    // Attenuation steps: the calibrator's step of a channel together with the
    // input volume 2^-Step of that channel.
    std::int32_t GetStepCount() const;
    std::int32_t GetStep(std::int32_t Channel) const;
    void SetStep(std::int32_t Channel, std::int32_t Step);

    void Stop();
    // Discards the capture in flight (bound to the output mixer's change).
    void Invalidate(void* Sender);
    // The device is open: from its open notification until it has closed.
    bool IsActive() const;
    // Why the device cannot serve the run (gone, or its open refused); ""
    // while it is there. Handler fires when the backend said it is gone.
    std::string LostNotice() const;
    void SetOnLost(TNotifyEvent Handler);
    // Why the last device chosen cannot be used when another program holds
    // it or its mixer ("the input device is in use by another program", "the
    // mixer control "NAME" is held by another process"); "" for other
    // failures, which the log tells.
    std::string HeldReason() const;

    // Processors called, in registration order, with every corrected
    // measurement block.
    void AddProcessor(TProcessorCallback Processor);
    void SetOnSaturation(TLevelCallback Handler);
    void SetOnLowLevel(TLevelCallback Handler);
    // Receives every calibration block as captured.
    void SetOnCalibrData(TProcessorCallback Handler);
    // The end of a measurement or of a calibration stage; replaces the wave
    // input's stop handler at once, so a calibration in progress ends with
    // the next Stop.
    void SetOnStop(TNotifyEvent Handler);

    // The precise reading's timing, from the next start on: the capture
    // starts behind a false buffer as long as the stream's lead instead of
    // the fixed tenth of a second, and each amplitude step captures blocks of
    // some 10 ms until its gains are known (at most the tenth of a second of
    // periods a step takes otherwise).
    void SetPreciseTiming(bool On);
    // The running capture began behind the stream's lead (precise timing on
    // a backend that tells it): its first block holds the output's signal.
    bool CapturesFromTheSignal() const;
    // And the stream holds the played loop's steady state from its lead on
    // (the simulated card): the first block holds no output's start.
    bool CapturesSteadyState() const;

    // While On, a capture that ends (a calibration stage's last step, a
    // processor's non-zero result) leaves the device open: the stop handler
    // fires at once, the blocks that follow are dropped, and the next start
    // captures on the open device behind a new false buffer; a calibration's
    // steps change on the open device too. Stop still closes it. For runs
    // that keep one wiring, as a calibration's stages do.
    void SetKeepOpen(bool On);
    // While kept open between two captures: Handler fires once the blocks
    // dropped since the last capture ended span Frames (a capture that
    // waits for a signal that does not come starts all the same).
    void SetHoldBound(std::uint64_t Frames, TNotifyEvent Handler);

    void StartMeasurement();
    // One 10 ms block per step, all channels stepping together. A step table
    // that an earlier amplitude calibration cut short is restored to its
    // full length first.
    void StartOffsetCalibration();
    // One block of whole periods (about 0.1 s) of the calibration signal per
    // step; Frequency is its repetition rate in Hz, greater than 0.
    void StartAmplitudeCalibration(long double Frequency);

    // The calibrator's tables: for showing what a calibration found, and for
    // taking a kept calibration from and putting it back; nullptr when
    // binding the mixer failed.
    const TCalibrIn* Calibration() const { return CalibrIn.get(); }
    TCalibrIn* Calibration() { return CalibrIn.get(); }

    // Samples per measurement block; also the estimator's block length.
    std::uint32_t BlockSize = 0;
    // Fired each time capturing has started, every calibration step included.
    TNotifyEvent OnStart;

  private:
    void Send(const std::string& Text, bool Ok) const;
    void SetAllSteps(std::int32_t Step);
    void FireStop();
    // What the captured blocks go to.
    enum class TCapture { Held, Measurement, Offset, Amplitude, AmplitudeUntilKnown };
    std::int32_t ProcessCapture(TDataMatrix& Block);
    // Starts Capture in buffers of Frames: on the open device when it is
    // kept open, else by an open whose close calls StepEnd (the stop handler
    // without one).
    void BeginCapture(TCapture Capture, std::uint32_t Frames, TNotifyEvent StepEnd);
    // A calibration step's block is in. Kept open: the next step (Next) on
    // the open device, or the stage's end; else 1 and the close steps on.
    using TNextStep = bool (TSignalIn::*)();
    std::int32_t StepDone(TNextStep Next);
    // The close of a step: the next step's open, or the stage's end.
    void StepClosed(TNextStep Next);
    // The capture ends with the device open.
    void EndOnOpenDevice();
    // Move to the next step of the stage; false after its last step.
    bool NextOffsetStep();
    bool NextAmplitudeStep();
    // The whole periods of the calibration signal nearest Seconds, one at
    // least, and the frames they span.
    static std::int64_t WholePeriods(long double Frequency, long double Seconds);
    std::uint32_t PeriodsLength(std::int64_t Periods, long double Frequency) const;

    std::unique_ptr<TWaveIn> WaveIn;
    std::unique_ptr<TMixer> MixerIn;      // absent when the wave input failed
    std::unique_ptr<TCalibrIn> CalibrIn;  // absent when binding the mixer failed
    TMessageCallback OnMessage;
    TNotifyEvent OnStop;
    // The calibrator's step count as created; a calibration starts from it.
    std::int32_t FullStepCount = 0;
    bool PreciseTiming = false;
    bool KeepOpen = false;
    TCapture Capture = TCapture::Held;
    std::uint64_t HeldFrames = 0;  // dropped since the last capture ended
    std::uint64_t HoldBound = 0;
    TNotifyEvent OnHoldBound;
};
