/*
 * Checks whether a two-channel block has a length the readers accept, and picks chosen bins out of
 * each channel's transform.
 */
#include "uBlockTransform.h"

#include <bit>
#include <cstdint>

#include "uReadBins.h"
#include "uRealTransform.h"

bool IsMeasurableBlock(const TDataMatrix& Block, std::uint32_t Sampling) {
    if (Block.size() < 2 || Block[0].size() != Block[1].size()) return false;
    const std::size_t length = Block[0].size();
    // The length is tested first because the cast would otherwise wrap a huge one into a small
    // value that might match.
    if (length <= UINT32_MAX && IsPreciseTableBlock(Sampling, static_cast<std::uint32_t>(length)))
        return true;
    // 2048 halves to 1024 and passes; 1024 is too short, and 3000 halves to 1500, no power of two.
    return length % 2 == 0 && std::has_single_bit(length / 2) && length / 2 >= 1024;
}

void ReadBlockBins(const TDataMatrix& Block, const std::vector<std::size_t>& Bins,
                   std::vector<TComplex>& Channel0, std::vector<TComplex>& Channel1) {
    // Kept from block to block: a new length costs a plan lookup and new
    // buffers, the same length nothing.
    thread_local TRealTransform Transform;
    const std::size_t N = Block[0].size();
    if (Transform.Length() != N) Transform = TRealTransform(N);
    std::vector<TComplex>* Out[2] = {&Channel0, &Channel1};
    for (std::size_t c = 0; c < 2; ++c) {
        Transform.Forward(Block[c]);
        Out[c]->resize(Bins.size());
        for (std::size_t b = 0; b < Bins.size(); ++b) (*Out[c])[b] = Transform.Point(Bins[b], +1);
    }
}
