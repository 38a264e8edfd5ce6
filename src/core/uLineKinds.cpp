/*
 * Each line gets its kind by overwriting: products first, then hum, the two end lines and the
 * tones, so a later pass wins where two claims meet.
 */
#include "uLineKinds.h"

std::vector<TSpectrumLine> SpectrumLines(const TPrecisePlan& Plan) {
    const std::size_t Length = Plan.Length;
    const std::size_t Bins = Length / 2 + 1;
    const std::vector<std::uint8_t> Orders = ProductOrders(Plan.Bins, Length);
    std::vector<TSpectrumLine> Lines(Bins, TSpectrumLine::Free);
    for (std::size_t k = 0; k < Bins; ++k) {
        if (Orders[k] != 0) Lines[k] = Orders[k] == 2 ? TSpectrumLine::Order2 : TSpectrumLine::Order3;
        // The hum's lines hold far more than any product: the hum guard
        // belongs to the hum.
        if (IsHumGuardBin(k)) Lines[k] = TSpectrumLine::Hum;
    }
    Lines[0] = TSpectrumLine::Unused;
    if (Length % 2 == 0) Lines[Length / 2] = TSpectrumLine::Unused;
    // After the hum pass, so a tone on a hum guard bin still counts as Tone.
    for (const std::size_t k : Plan.Bins) Lines[k] = TSpectrumLine::Tone;
    // Last, since it withdraws just the lines still marked as products.
    for (std::size_t k = 0; k < Bins && k * PreciseBinHz <= HumGuardTopHz; ++k)
        if (Lines[k] == TSpectrumLine::Order2 || Lines[k] == TSpectrumLine::Order3)
            Lines[k] = TSpectrumLine::Unused;
    return Lines;
}
