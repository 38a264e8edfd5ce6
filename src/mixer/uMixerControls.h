// Borrowing single controls of one mixer: each added control keeps the value
// it had (given back when the control is left), the value this component wants
// it to hold (defended while the control is captured) and a read-back copy.
//
// The component neither chooses nor opens a mixer: TMixer opens it and sets
// DeviceHandle and Active; this class closes it in Init. Everything runs on the
// GUI thread; the capture tests pump the message loop, so other handlers
// (OnChange of every mixer component among them) may run inside them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "uCommon.h"
#include "uMMSystem.h"
#include "uMMWinControl.h"

// The detail values of one control: Channels x Items 32-bit values,
// channel-major (channel c, item i at byte (c x Items + i) x 4).
using TCtrlDataArray = std::vector<std::uint8_t>;

struct TControlEntry {
    std::string Name;
    bool Captured = false;
    // This component wrote to the control (its capture test, SetValue):
    // leaving it gives the saved value back, captured or not.
    bool Written = false;
    platform::MIXERCONTROLDETAILS Details{};
    std::int32_t Channels = 0;
    std::int32_t Items = 0;
    platform::DWORD ControlType = 0;
    TCtrlDataArray Saved;
    TCtrlDataArray Current;
    TCtrlDataArray Query;
    std::array<TCtrlDataArray, 2> Check;
};

class TMixerControls : public TMMWinControl {
  public:
    TMixerControls(void* Owner, TMessageCallback OnMessage);
    ~TMixerControls() override;

    // Leaves every entry (last first), forgets them, closes the mixer and sets
    // DeviceIndex to -1.
    virtual void Init();

    // Adds a control as mixerGetLineControlsA returned it and reads its saved
    // value; the new entry index, or -1 (the entry stays, never captured).
    std::int32_t AddControl(const platform::MIXERCONTROLA& Control, std::int32_t ChannelCount);
    // True when this component holds the entry, or when a value written to the
    // control does not stay written (somebody else defends it). A control found
    // free holds the test's second pattern until it is captured or left.
    bool IsCaptured(std::int32_t Index);
    // The same test for several entries in one pass: each pattern is written to
    // all of them, the answers are awaited once, and all are read back. The
    // verdicts in the order of Indices; an entry whose test failed is not held.
    std::vector<bool> TestCaptures(const std::vector<std::int32_t>& Indices);
    // Tests the entry, then captures it unless somebody else holds it.
    bool CaptureControl(std::int32_t Index);
    // Captures an entry whose test has run: HeldElsewhere is its verdict.
    bool CaptureTested(std::int32_t Index, bool HeldElsewhere);
    // Reads what the control holds now (after a test found it free: the test's
    // second pattern) as the value a capture writes.
    bool ReadCurrent(std::int32_t Index);
    // Gives the saved value back.
    bool LeaveControl(std::int32_t Index);
    // Stores one value in the wanted details and writes them to the mixer;
    // fires OnMixerChange on success.
    bool SetValue(std::int32_t Index, std::int32_t Channel, std::int32_t Item, std::uint32_t Value);
    bool CheckIndex(std::int32_t Index, const std::string& Caller) const;
    // The name of the code in LastResult; "" for success.
    std::string GetErrorText() const;

    // Fired after this component changed a control: its own SetValue, or the
    // defence of a captured control. Sender is this component.
    TNotifyEvent OnMixerChange;
    // The name of the last control found held by another process (a capture
    // test saw it defended, or the mixer refused the write as allocated);
    // "" when none. Cleared by Init.
    std::string HeldControl;

  protected:
    void WndProc(const platform::TMessage& Message) override;
    void OnChange(const platform::TMessage& Message);

  private:
    bool ReadDetails(TControlEntry& Entry, TCtrlDataArray& Buffer);
    bool WriteDetails(TControlEntry& Entry, TCtrlDataArray& Buffer);
    // What a capture test waits, in milliseconds, for another program's
    // defence of a control to arrive.
    platform::DWORD AnswerTime() const;
    // Waits the answer time, then lets this process's defenders answer.
    void WaitForAnswers();
    void FireMixerChange();

    std::vector<TControlEntry> FEntries;
};
