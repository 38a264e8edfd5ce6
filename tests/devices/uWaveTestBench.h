// What the wave device tests share: a simulated sound card in virtual time,
// the log the components write to, and ways to run the card's clock as a
// prompt GUI would.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "uCommon.h"
#include "uDataTypes.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uSimCard.h"
#include "uSystem.h"

struct TLogLine {
    std::string Text;
    bool Ok;
    bool operator==(const TLogLine&) const = default;
};

inline void PrintTo(const TLogLine& Line, std::ostream* Out) { *Out << (Line.Ok ? "+" : "-") << Line.Text; }

class TWaveBench : public ::testing::Test {
  protected:
    TWaveBench() { Card.Bench().SetFixture(platform::sim::TFixture::Calibration); }
    ~TWaveBench() override {
        platform::GlobalAllocFaults().Clear();
        platform::GlobalFreeFaults().Clear();
    }

    platform::sim::TSimCard Card{platform::sim::TClockMode::Virtual};
    std::vector<TLogLine> Log;
    TMessageCallback Sink = [this](const std::string& Text, bool Ok) { Log.push_back({Text, Ok}); };
    const std::size_t BlocksBefore = platform::GlobalBlockCount();

    static void Pump() { platform::ProcessMessages(); }

    // Moves the clock on by Frames frames of the open input stream (else of
    // the output), Step frames at a time, delivering the notifications after
    // every step.
    void Run(std::uint64_t Frames, std::uint64_t Step = 256) {
        Pump();
        while (Frames > 0) {
            const std::uint64_t Now = std::min(Frames, Step);
            Card.AdvanceFrames(Now);
            Pump();
            Frames -= Now;
        }
    }

    bool Logged(const TLogLine& Line) const { return std::find(Log.begin(), Log.end(), Line) != Log.end(); }
    int CountLogged(const std::string& Text) const {
        return static_cast<int>(
            std::count_if(Log.begin(), Log.end(), [&](const TLogLine& L) { return L.Text == Text; }));
    }

    static std::string ErrorText(platform::MMRESULT Code) {
        char Text[128] = {};
        platform::waveInGetErrorTextA(Code, Text, sizeof Text);
        return Text;
    }
    // Every data block the components allocated is back.
    bool AllBlocksFreed() const { return platform::GlobalBlockCount() == BlocksBefore; }
};

// A gap-free capture of a looping table is the table read on from some
// index: every sample of Block equals Table[(Start + s) mod length] within
// Tolerance. A block that spans lost frames matches no start index (unless
// the gap happens to be a whole number of table lengths).
inline bool IsUnbrokenLoop(const TDataVector& Block, const TDataVector& Table, long double Tolerance) {
    const std::size_t Length = Table.size();
    for (std::size_t Start = 0; Start < Length; ++Start) {
        std::size_t S = 0;
        while (S < Block.size() && std::fabs(Block[S] - Table[(Start + S) % Length]) <= Tolerance) ++S;
        if (S == Block.size()) return true;
    }
    return false;
}
