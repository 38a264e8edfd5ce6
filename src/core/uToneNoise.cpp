/*
 * Estimates how far noise moves the ratio V/(U − V) within one block, from tone-free lines near
 * each tone. The constructor picks those lines once from the plan; RatioVariance reads them in
 * each block's two spectra and changes nothing in the object. Tones keep the plan's order
 * throughout, so U, V and JunctionFactor must come in that order.
 */
#include "uToneNoise.h"

#include "uComplex.h"
#include "uLineKinds.h"

TToneNoise::TToneNoise(const TPrecisePlan& Plan) : FLength(Plan.Length) {
    const std::vector<TSpectrumLine> Lines = SpectrumLines(Plan);
    const auto Free = [&Lines](std::ptrdiff_t k) {
        return k >= 0 && k < static_cast<std::ptrdiff_t>(Lines.size()) &&
               Lines[static_cast<std::size_t>(k)] == TSpectrumLine::Free;
    };
    for (const std::size_t Bin : Plan.Bins) {
        std::vector<std::size_t> Near;
        const auto Tone = static_cast<std::ptrdiff_t>(Bin);
        // Outwards from the tone, below before above, until the lines are
        // found or the spectrum ends on both sides.
        for (std::ptrdiff_t Step = 1;
             Near.size() < LinesPerTone && (Tone - Step >= 0 || Tone + Step < std::ssize(Lines)); ++Step)
            for (const std::ptrdiff_t k : {Tone - Step, Tone + Step})
                if (Near.size() < LinesPerTone && Free(k)) Near.push_back(static_cast<std::size_t>(k));
        FLines.push_back(std::move(Near));
    }
}

std::vector<long double> TToneNoise::RatioVariance(const TBlockSpectrum& Driven,
                                                   const TBlockSpectrum& Junction,
                                                   const std::vector<TComplex>& U,
                                                   const std::vector<TComplex>& V,
                                                   const std::vector<TComplex>& JunctionFactor) const {
    const std::size_t Points = FLength / 2 + 1;
    const std::size_t Tones = FLines.size();
    if (Driven.size() != Points || Junction.size() != Points || U.size() != Tones || V.size() != Tones ||
        JunctionFactor.size() != Tones)
        return {};
    // A line of the spectrum in the reading's terms: ReadBlockBins' sum is
    // N/2 times the conjugate of BlockSpectrum's.
    const long double Half = static_cast<long double>(FLength) / 2;
    // With FLength 8 a line of 1 + 2j becomes 4 − 8j.
    const auto Line = [Half](const std::complex<long double>& X) {
        return TComplex{Half * X.real(), -Half * X.imag()};
    };
    std::vector<long double> Variance(Tones, 0);
    for (std::size_t b = 0; b < Tones; ++b) {
        const TComplex D = CSub(U[b], V[b]);
        // The move has (U − V)² as divisor, so its squared size is divided by |U − V|⁴.
        const long double D4 = CSqrAbs(D) * CSqrAbs(D);
        // Such a tone keeps variance 0, which here means no estimate rather than no noise.
        if (FLines[b].empty() || !(D4 > 0)) continue;
        long double Sum = 0;
        for (const std::size_t k : FLines[b]) {
            const TComplex dU = Line(Driven[k]);
            // The noise needs the factor V already carries; otherwise noise common to both inputs
            // would not cancel below.
            const TComplex dV = CMul(Line(Junction[k]), JunctionFactor[b]);
            Sum += CSqrAbs(CSub(CMul(U[b], dV), CMul(V[b], dU)));
        }
        Variance[b] = Sum / static_cast<long double>(FLines[b].size()) / D4;
    }
    return Variance;
}
