// The buffer queues every wave backend keeps, written once so backends stay
// thin: the playback queue with the loop flags, and the capture queue.
//
// Neither guards itself: a backend keeps them under its stream lock. The
// callbacks run inside the calls, in queue order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "uMMSystem.h"

namespace platform {

using THeaderDone = std::function<void(WAVEHDR* Header)>;

// Output headers in play order. A header with WHDR_BEGINLOOP starts a loop
// that runs through the header with WHDR_ENDLOOP and is played dwLoops times
// (taken from the first header; 0 plays it once); the loop's headers come
// back when the loop ends, other headers as soon as they are played. Loop
// flags inside a loop are ignored.
class TWavePlayQueue {
  public:
    using TPlay = std::function<void(const char* Data, std::uint64_t Frames)>;

    explicit TWavePlayQueue(DWORD FrameBytes) : FFrameBytes(FrameBytes) {}

    void Push(WAVEHDR* Header);
    bool Empty() const { return FQueue.empty(); }

    // Plays up to Frames frames: Play (may be empty) receives the data piece
    // by piece, Done every header that is finished. Returns the frames played,
    // fewer than asked when the queue runs empty.
    std::uint64_t Advance(std::uint64_t Frames, const TPlay& Play, const THeaderDone& Done);

    // Hands every queued header back, in order (reset).
    void Clear(const THeaderDone& Done);

    // Frames played since creation or the last Clear.
    std::uint64_t Played() const { return FPlayed; }
    // While a loop plays whose end header is queued: the frame (in Played()
    // counting) at which its first round began and its length in frames.
    bool CurrentLoop(std::uint64_t& StartFrame, std::uint64_t& Frames) const;
    // The headers of that loop, in play order (empty when there is none).
    std::vector<const WAVEHDR*> LoopHeaders() const;

  private:
    std::uint64_t LoopFrames() const;  // 0 while the end header is not queued

    DWORD FFrameBytes;
    std::deque<WAVEHDR*> FQueue;
    std::size_t FCurrent = 0;  // index of the header being played
    DWORD FOffset = 0;         // bytes of it already played
    bool FInLoop = false;      // the loop starts at FQueue.front()
    DWORD FLoopsLeft = 0;      // rounds still to play, the current one included
    std::uint64_t FLoopStart = 0;
    std::uint64_t FPlayed = 0;
};

// Input headers in fill order.
class TWaveRecordQueue {
  public:
    using TFill = std::function<void(char* Data, std::uint64_t Frames)>;
    using TRecorded = std::function<void(WAVEHDR* Header, DWORD BytesRecorded)>;

    explicit TWaveRecordQueue(DWORD FrameBytes) : FFrameBytes(FrameBytes) {}

    void Push(WAVEHDR* Header);
    bool Empty() const { return FQueue.empty(); }

    // Records up to Frames frames: Fill writes them piece by piece into the
    // headers, Done receives each header that is full. Returns the frames
    // recorded, fewer than asked when the queue runs dry.
    std::uint64_t Record(std::uint64_t Frames, const TFill& Fill, const TRecorded& Done);

    // Hands every queued header back with what it holds, in order (reset);
    // returns the frames the returned headers had room for and did not get.
    std::uint64_t Clear(const TRecorded& Done);

  private:
    DWORD FFrameBytes;
    std::deque<WAVEHDR*> FQueue;
    DWORD FFilled = 0;  // bytes recorded into the front header
};

}  // namespace platform
