// A change of part inside an averaging window, found from the window's own
// blocks: a step of the blocks' ratios V/(U − V) between two neighbouring
// blocks far beyond their block-to-block noise, at most of the read bins at
// once. The window's reading then rests on one run of blocks without a step
// (the part now in place when it has blocks enough), never on a mix.
#pragma once

#include <cstddef>
#include <vector>

#include "uDataTypes.h"

// The blocks [First, End) of a window that show one part.
struct TBlockRun {
    std::size_t First = 0;
    std::size_t End = 0;
    bool Straddled = false;  // the window held a step: the run is a part of it
};

// The fewest blocks a run needs for a reading with its own scatter.
inline constexpr std::size_t MinRunBlocks = 2;

// Ratios[i][b] is block i's V/(U − V) at read bin b (a non-finite value
// counts nowhere); BlockVariance[b] the variance of one block's ratio from
// the windows before (empty or 0 where unknown), the noise a window too
// short to tell its own is judged by. The run of the window's last blocks
// after its last step when it holds MinRunBlocks, else the longest run (the
// later of equals); the whole window without a step.
TBlockRun WholePartRun(const std::vector<std::vector<TComplex>>& Ratios,
                       const std::vector<long double>& BlockVariance);
