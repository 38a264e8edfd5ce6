/*
 * Counts a batch of parts: each reading goes to the part sequence, and a Settled event raises the
 * count, prints the verdict and prompts for the next part.
 */
#include "uPartCount.h"

#include <iostream>

#include "uCompareVerdict.h"

std::vector<std::string> BenchParts(const std::string& Component) {
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    while (true) {
        const std::size_t End = Component.find(';', Start);
        // For the last piece End is npos, so the length covers whatever is left and substr stops
        // at the end.
        Parts.push_back(Component.substr(Start, End - Start));
        if (End == std::string::npos) return Parts;
        Start = End + 1;
    }
}

TPartCount::TPartCount(std::size_t Count, long double RefResistor,
                       std::function<void(const std::string&)> PutPart, std::vector<std::string> Parts)
    : FCount(Count), FSequence(RefResistor), FPutPart(std::move(PutPart)), FParts(std::move(Parts)) {}

bool TPartCount::Add(const TReadingRecord& Reading) {
    if (Done() || FSequence.Add(Reading) != TPartSequence::TEvent::Settled) return false;
    ++FJudged;
    std::cerr << "Part " << FJudged << " of " << FCount << ": "
              << (Reading.Compare ? VerdictCaption(Reading.Compare->Verdict) : std::string("measured"))
              << '\n';
    if (Done()) return true;
    std::cerr << "Put in part " << FJudged + 1 << " of " << FCount << "." << std::endl;
    // After part 1 the index is 1, the second part; past the last it wraps to the first.
    if (FPutPart && !FParts.empty()) FPutPart(FParts[FJudged % FParts.size()]);
    return true;
}
