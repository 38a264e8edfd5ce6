// measure --count N: N parts in a row. Each part's settled reading is the
// one written, with its verdict on stderr ("Part 1 of 3: PASS"); then the
// prompt for the next part, whose change the readings show
// (TPartSequence). On the virtual bench the next of the bench's parts is
// put in at the prompt.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "uPartSequence.h"

// The bench's parts of --component: "4.7uF;5uF;4.65uF" in turn (the
// component notation has no ';').
std::vector<std::string> BenchParts(const std::string& Component);

class TPartCount {
  public:
    // PutPart puts a part on the virtual bench (empty on a real card); Parts
    // the bench's parts, the first in place.
    TPartCount(std::size_t Count, long double RefResistor, std::function<void(const std::string&)> PutPart,
               std::vector<std::string> Parts);
    // One reading of the measurement; true when it is a part's settled
    // reading, the one to write.
    bool Add(const TReadingRecord& Reading);
    bool Done() const { return FJudged >= FCount; }
    std::size_t Judged() const { return FJudged; }

  private:
    std::size_t FCount;
    std::size_t FJudged = 0;
    TPartSequence FSequence;
    std::function<void(const std::string&)> FPutPart;
    std::vector<std::string> FParts;
};
