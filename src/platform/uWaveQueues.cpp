/*
 * Moves frames between a backend and its queued headers, and returns each header through a
 * callback once it is finished. Playback keeps a loop's headers in the queue and steps an index
 * through them until the last round ends; outside a loop the header being played is always the
 * front one. Recording fills the front header. Both keep a byte offset between calls, so a header
 * may be served in many small pieces.
 */
#include "uWaveQueues.h"

#include <algorithm>

namespace platform {

void TWavePlayQueue::Push(WAVEHDR* Header) { FQueue.push_back(Header); }

std::uint64_t TWavePlayQueue::LoopFrames() const {
    std::uint64_t Bytes = 0;
    for (const WAVEHDR* Header : FQueue) {
        Bytes += Header->dwBufferLength;
        // With 4-byte frames, headers of 400 and 800 bytes up to the end flag make a round of 300
        // frames.
        if (Header->dwFlags & WHDR_ENDLOOP) return Bytes / FFrameBytes;
    }
    return 0;
}

bool TWavePlayQueue::CurrentLoop(std::uint64_t& StartFrame, std::uint64_t& Frames) const {
    if (!FInLoop) return false;
    Frames = LoopFrames();
    StartFrame = FLoopStart;
    return Frames != 0;
}

std::vector<const WAVEHDR*> TWavePlayQueue::LoopHeaders() const {
    std::vector<const WAVEHDR*> Headers;
    if (!FInLoop) return Headers;
    for (const WAVEHDR* Header : FQueue) {
        Headers.push_back(Header);
        if (Header->dwFlags & WHDR_ENDLOOP) return Headers;
    }
    return {};
}

std::uint64_t TWavePlayQueue::Advance(std::uint64_t Frames, const TPlay& Play, const THeaderDone& Done) {
    std::uint64_t Total = 0;
    while (Frames > 0 && FCurrent < FQueue.size()) {
        WAVEHDR* Header = FQueue[FCurrent];
        // Outside a loop FCurrent is 0, so a loop always begins at the front of the queue, as
        // LoopFrames and LoopHeaders assume.
        if (FOffset == 0 && !FInLoop && (Header->dwFlags & WHDR_BEGINLOOP)) {
            FInLoop = true;
            FLoopsLeft = std::max<DWORD>(Header->dwLoops, 1);
            FLoopStart = FPlayed;
        }
        // At the start of a round, whole rounds need no walk through the
        // headers when nobody wants the data.
        if (FInLoop && FCurrent == 0 && FOffset == 0 && !Play) {
            if (const std::uint64_t Round = LoopFrames(); Round != 0) {
                // The last round is never skipped, because walking it is what returns the headers.
                // With 5 rounds left, a round of 100 frames and 250 asked, 2 rounds are skipped,
                // leaving 3 rounds and 50 frames.
                const std::uint64_t Skipped = std::min<std::uint64_t>(FLoopsLeft - 1, Frames / Round);
                FLoopsLeft -= static_cast<DWORD>(Skipped);
                Frames -= Skipped * Round;
                FPlayed += Skipped * Round;
                Total += Skipped * Round;
                if (Frames == 0) break;
            }
        }
        const std::uint64_t Left = (Header->dwBufferLength - FOffset) / FFrameBytes;
        const std::uint64_t Step = std::min(Left, Frames);
        if (Play) Play(Header->lpData + FOffset, Step);
        FOffset += static_cast<DWORD>(Step * FFrameBytes);
        Frames -= Step;
        FPlayed += Step;
        Total += Step;
        // The request ended inside this header; FOffset keeps the place for the next call.
        if (Step < Left) break;

        FOffset = 0;
        if (!FInLoop) {
            FQueue.pop_front();
            Done(Header);
        } else if (!(Header->dwFlags & WHDR_ENDLOOP)) {
            // If the end header is not queued yet, FCurrent reaches the queue's size and playback
            // pauses until Push adds more.
            ++FCurrent;
        } else if (--FLoopsLeft > 0) {
            FCurrent = 0;
        } else {
            FInLoop = false;
            // FCurrent is the end header's index, so this returns the whole loop, end header
            // included.
            for (std::size_t N = 0; N <= FCurrent; ++N) {
                WAVEHDR* Finished = FQueue.front();
                FQueue.pop_front();
                Done(Finished);
            }
            FCurrent = 0;
        }
    }
    return Total;
}

void TWavePlayQueue::Clear(const THeaderDone& Done) {
    while (!FQueue.empty()) {
        WAVEHDR* Header = FQueue.front();
        FQueue.pop_front();
        Done(Header);
    }
    FCurrent = 0;
    FOffset = 0;
    FInLoop = false;
    FPlayed = 0;
}

void TWaveRecordQueue::Push(WAVEHDR* Header) { FQueue.push_back(Header); }

std::uint64_t TWaveRecordQueue::Record(std::uint64_t Frames, const TFill& Fill, const TRecorded& Done) {
    std::uint64_t Total = 0;
    while (Frames > 0 && !FQueue.empty()) {
        WAVEHDR* Header = FQueue.front();
        const std::uint64_t Room = (Header->dwBufferLength - FFilled) / FFrameBytes;
        const std::uint64_t Step = std::min(Room, Frames);
        Fill(Header->lpData + FFilled, Step);
        FFilled += static_cast<DWORD>(Step * FFrameBytes);
        Frames -= Step;
        Total += Step;
        if (Step == Room) {
            FQueue.pop_front();
            // FFilled is reset before the callback, so the next header starts empty.
            const DWORD Bytes = FFilled;
            FFilled = 0;
            Done(Header, Bytes);
        }
    }
    return Total;
}

std::uint64_t TWaveRecordQueue::Clear(const TRecorded& Done) {
    std::uint64_t Unfilled = 0;
    while (!FQueue.empty()) {
        WAVEHDR* Header = FQueue.front();
        FQueue.pop_front();
        // Just the front header can be partly filled; FFilled is 0 for those after it.
        Unfilled += (Header->dwBufferLength - FFilled) / FFrameBytes;
        const DWORD Bytes = FFilled;
        FFilled = 0;
        Done(Header, Bytes);
    }
    return Unfilled;
}

}  // namespace platform
