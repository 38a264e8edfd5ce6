// The conversion to double held to the cast, bit for bit: the rounding's
// ties and carries, the ends of the double's range, values that are not
// normal, both signs, odd counts, and random samples at audio levels.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "uDoubleSamples.h"

namespace {

using Limits = std::numeric_limits<long double>;

std::vector<long double> SpecialValues() {
    const long double Ulp = std::ldexp(1.0L, -52), Below = std::ldexp(1.0L, -63);
    const long double DoubleMax = std::numeric_limits<double>::max();
    const long double DoubleMin = std::numeric_limits<double>::min();
    std::vector<long double> Values = {0.0L,
                                       1.0L,
                                       0.5L,
                                       1 - Below,            // rounds up into the next exponent
                                       1 + Ulp / 2,          // a tie: to the even 1
                                       1 + 3 * Ulp / 2,      // a tie: to the even 1 + 2 ulp
                                       1 + Ulp / 2 + Below,  // just above a tie: up
                                       1 + Ulp / 2 - Below,  // just below: down
                                       DoubleMax,
                                       DoubleMax * (1 + Ulp / 4),
                                       DoubleMax * (1 + Ulp / 2),  // the last rounds to infinity
                                       DoubleMin,
                                       DoubleMin * (1 - Ulp),
                                       DoubleMin / 3,  // subnormal results
                                       std::ldexp(1.0L, -1100),
                                       std::ldexp(1.0L, 1100),
                                       Limits::denorm_min(),
                                       Limits::min(),
                                       Limits::max(),
                                       Limits::infinity(),
                                       Limits::quiet_NaN(),
                                       32767.0L / 32768,
                                       1.0L / 32768,
                                       0.1L,
                                       1e-300L};
    const std::size_t Positive = Values.size();
    for (std::size_t i = 0; i < Positive; ++i) Values.push_back(-Values[i]);
    return Values;
}

std::uint64_t Bits(double X) { return std::bit_cast<std::uint64_t>(X); }

void ExpectAsTheCast(const std::vector<long double>& In) {
    std::vector<double> Out(In.size(), 7.0);
    ToDoubleSamples(In.data(), Out.data(), In.size());
    for (std::size_t n = 0; n < In.size(); ++n) {
        const double Want = static_cast<double>(In[n]);
        if (std::isnan(Want))
            EXPECT_TRUE(std::isnan(Out[n])) << n;
        else
            ASSERT_EQ(Bits(Out[n]), Bits(Want)) << "value " << n << ": " << static_cast<double>(In[n]);
    }
}

TEST(DoubleSamples, EveryValueRoundsAsTheCast) {
    const std::vector<long double> Values = SpecialValues();
    ExpectAsTheCast(Values);
    // Each special value beside ordinary ones, at every place of a group of
    // four converted together and in the rest after it.
    for (const long double V : Values)
        for (const std::size_t At : {0, 1, 2, 3, 4}) {
            std::vector<long double> In = {0.25L, -0.75L, 0.125L, 0.5L, -0.375L};
            In[At] = V;
            ExpectAsTheCast(In);
        }
}

TEST(DoubleSamples, RandomSamplesAtAudioLevelsAndOddCounts) {
    std::mt19937_64 Random(3);
    std::uniform_real_distribution<long double> Uniform(-1, 1);
    for (const std::size_t Count : {0, 1, 2, 3, 2048, 4801}) {
        std::vector<long double> In(Count);
        for (std::size_t n = 0; n < Count; ++n) In[n] = Uniform(Random) * std::ldexp(1.0L, -int(n % 40));
        ExpectAsTheCast(In);
    }
}

}  // namespace
