#include "uBlockTransform.h"

#include <bit>
#include <cstdint>

#include "uFour1.h"
#include "uRealTransformPoint.h"

bool IsMeasurableBlock(const TDataMatrix& Block) {
    if (Block.size() < 2 || Block[0].size() != Block[1].size()) return false;
    const std::size_t length = Block[0].size();
    return length % 2 == 0 && std::has_single_bit(length / 2) && length / 2 >= 1024;
}

void ReadBlockBins(TDataMatrix& Block, const std::vector<std::size_t>& Bins, std::vector<TComplex>& Channel0,
                   std::vector<TComplex>& Channel1) {
    const std::size_t N = Block[0].size();
    std::vector<TComplex>* Out[2] = {&Channel0, &Channel1};
    for (int c = 0; c < 2; ++c) {
        Four1(Block[c], static_cast<std::int32_t>(N / 2), +1);
        Out[c]->resize(Bins.size());
        for (std::size_t b = 0; b < Bins.size(); ++b)
            (*Out[c])[b] = RealTransformPoint(Block[c], N, Bins[b], +1);
    }
}
