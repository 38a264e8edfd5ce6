/*
 * Checks the reader of component texts such as "2ohm+1mH" and the complex impedance computed from
 * them, with no card or bench involved. Expected impedances come from the textbook formulas
 * written out below, and refused texts are held to their messages, including the character
 * position. The tests share no state: each parses into components of its own, directly or through
 * a small helper. Several parse again into a component that already holds a part, because a
 * refused text must leave it as it was and an accepted one must replace it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "uSimComponent.h"

using platform::sim::TSimComponent;
using Z = std::complex<long double>;

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// A failed parse is recorded without stopping the test, so the impedance returned after one is
// that of a default component and means nothing.
Z Read(const std::string& Text, long double Hz) {
    TSimComponent Component;
    std::string Error;
    EXPECT_TRUE(TSimComponent::Parse(Text, Component, Error)) << Error;
    return Component.Impedance(Hz);
}

Z L(long double H, long double Hz) { return Z(0, 2 * Pi * Hz * H); }
// Divides by both arguments, so it serves only above 0 Hz and 0 F; the open-circuit cases use
// IsOpen instead. 10 uF at 1000 Hz gives about -15.9j ohms.
Z C(long double F, long double Hz) { return Z(0, -1 / (2 * Pi * Hz * F)); }
Z Parallel(Z A, Z B) { return A * B / (A + B); }

}  // namespace

TEST(SimComponent, ReadsValuesPrefixesUnitsAndCombinations) {
    // The frequency in Hz here, not a capacitance as in the C helper.
    const long double F = 1000;
    // The case of a prefix matters: "1mohm" is 0.001 ohm, "2M" two million. "||" binds tighter
    // than "+", so "1 ohm + 2ohm || 2ohm" is 1 + 1 = 2 ohms; read from left to right it would be 3
    // || 2 = 1.2. Parentheses override this.
    const struct {
        const char* Text;
        Z Expected;
    } Cases[] = {
        {"1mH", L(1e-3L, F)},
        {"10uF", C(10e-6L, F)},
        {"10\u00b5F", C(10e-6L, F)},
        {"47ohm", 47},
        {"4.7kOhm", 4700},
        {"2M\u03a9", 2e6L},
        {"100pF", C(100e-12L, F)},
        {"33nH", L(33e-9L, F)},
        {"1.5e-3H", L(1.5e-3L, F)},
        {"2ohm+1mH", Z(2, 0) + L(1e-3L, F)},
        {"1kohm||100nF", Parallel(1000, C(100e-9L, F))},
        {" 1 ohm + 2ohm || 2ohm ", 2},
        {"(1ohm+1mH)||1uF", Parallel(Z(1, 0) + L(1e-3L, F), C(1e-6L, F))},
        {"1mohm", 1e-3L},
    };
    for (const auto& Case : Cases) {
        const Z Got = Read(Case.Text, F);
        // The error is relative because the expected magnitudes run from about 0.0002 ohm (33nH)
        // to 2 million ohms, too wide for one absolute limit.
        EXPECT_NEAR(static_cast<double>(std::abs(Got - Case.Expected) / std::abs(Case.Expected)), 0, 1e-15)
            << Case.Text;
    }
}

TEST(SimComponent, OpenAndShortCircuitsCombineSoundly) {
    EXPECT_TRUE(TSimComponent::IsOpen(Read("10uF", 0)));      // a capacitor at DC
    EXPECT_TRUE(TSimComponent::IsOpen(Read("1ohm+0F", 50)));  // in series with an open
    EXPECT_EQ(Read("1mH", 0), Z(0));                          // an inductor at DC
    EXPECT_EQ(Read("10ohm||0ohm", 50), Z(0));                 // shorted
    EXPECT_EQ(Read("10ohm||0F", 50), Z(10));                  // an open branch adds nothing
    // With both branches open, product over sum would be infinity over infinity, which is not a
    // number; the result has to stay open.
    EXPECT_TRUE(TSimComponent::IsOpen(Read("1uF||1uF", 0)));
}

TEST(SimComponent, TextItCannotReadIsReportedWithWhatAndWhere) {
    // Positions count from 1. A missing item is reported where it should have stood, possibly one
    // past the end ("1" gives 2), but an out-of-range or negative value at its first character, so
    // "1mH+-2ohm" gives 5.
    const struct {
        const char* Text;
        const char* Error;
    } Cases[] = {
        {"", "Can not read the component: a number expected at character 1."},
        {"1", "Can not read the component: a unit expected (H, F or ohm) at character 2."},
        {"1mX", "Can not read the component: a unit expected (H, F or ohm) at character 3."},
        {"abc", "Can not read the component: a number expected at character 1."},
        {"1mH+", "Can not read the component: a number expected at character 5."},
        {"1mH|1uF",
         "Can not read the component: '+', '||' or the end of the text expected at "
         "character 4."},
        {"(1mH", "Can not read the component: ')' expected at character 5."},
        {"1..2H", "Can not read the component: a number expected at character 1."},
        {"1GH", "Can not read the component: a unit expected (H, F or ohm) at character 2."},
        // Values the bench cannot compute with, like "inf H".
        {"1e999H", "Can not read the component: a value beyond what the bench computes with at character 1."},
        {"1mH+1e-999F",
         "Can not read the component: a value beyond what the bench computes with at character 5."},
        {"1e5000ohm",
         "Can not read the component: a value beyond what the bench computes with at character 1."},
        {"inf H", "Can not read the component: a number expected at character 1."},
        {"1mH+-2ohm", "Can not read the component: a part's value must be 0 or above at character 5."},
        {"1mH++2ohm", "Can not read the component: a number expected at character 5."},
    };
    for (const auto& Case : Cases) {
        TSimComponent Component;
        std::string Error;
        // Loads a known part first, so the last check can tell an untouched component from a
        // cleared or half-read one.
        ASSERT_TRUE(TSimComponent::Parse("47ohm", Component, Error));
        EXPECT_FALSE(TSimComponent::Parse(Case.Text, Component, Error)) << Case.Text;
        EXPECT_EQ(Error, Case.Error);
        EXPECT_EQ(Component.Text(), "47ohm") << "a failed read keeps the component";
    }
}

// 13,400 nested parentheses overflowed the stack before the depth was bounded.
TEST(SimComponent, NestingAndLengthAreBounded) {
    TSimComponent Component;
    std::string Error;
    const auto Nested = [](int Depth) {
        return std::string(static_cast<std::size_t>(Depth), '(') + "1mH" +
               std::string(static_cast<std::size_t>(Depth), ')');
    };
    EXPECT_TRUE(TSimComponent::Parse(Nested(TSimComponent::MaxDepth), Component, Error)) << Error;
    // Exact equality holds because parentheses only group and add no arithmetic.
    EXPECT_EQ(Component.Impedance(1000), Read("1mH", 1000));

    EXPECT_FALSE(TSimComponent::Parse(Nested(TSimComponent::MaxDepth + 1), Component, Error));
    EXPECT_NE(Error.find(": more than 50 parentheses open at character 51."), std::string::npos) << Error;
    EXPECT_FALSE(TSimComponent::Parse(std::string(100000, '('), Component, Error));

    // Each step adds 4 characters to the first 3, so the loop stops at 999, the longest such text
    // within 1000; one more part makes 1003, which is refused.
    std::string Long = "1mH";
    while (Long.size() + 4 <= TSimComponent::MaxTextLength) Long += "+1mH";
    EXPECT_TRUE(TSimComponent::Parse(Long, Component, Error)) << Error;
    Long += "+1mH";
    EXPECT_FALSE(TSimComponent::Parse(Long, Component, Error));
    EXPECT_EQ(Error, "Can not read the component: its text has " + std::to_string(Long.size()) +
                         " characters, more than 1000.");
    EXPECT_EQ(Component.Text().size(), Long.size() - 4) << "a refused text keeps the component";
}

// A core's inductance follows l / (1 + (I/isat)²) with the current through
// the part; its keys are read like a speaker's.
TEST(SimComponent, SaturatingCoreFallsWithItsCurrentAndReportsBadKeys) {
    TSimComponent Component;
    std::string Error;
    ASSERT_TRUE(TSimComponent::Parse("2ohm+core(l=1mH, isat=20mA)", Component, Error)) << Error;
    EXPECT_TRUE(Component.Saturates());
    const struct {
        long double Amperes;
        long double Henries;
    } Points[] = {{0, 1e-3L}, {0.02L, 0.5e-3L}, {0.01L, 0.8e-3L}, {0.06L, 0.1e-3L}};
    // With isat = 20 mA, 10 mA gives 1 mH / (1 + 0.25) = 0.8 mH and 60 mA gives 1 mH / (1 + 9) =
    // 0.1 mH. The 2 ohms in series do not change.
    for (const auto& Point : Points) {
        const Z Expected = Z(2, 0) + L(Point.Henries, 1000);
        EXPECT_LT(std::abs(Component.Impedance(1000, Point.Amperes) - Expected), 1e-15L * std::abs(Expected))
            << Point.Amperes;
    }
    // Reuses the component that held the core, so a saturation flag left over from the earlier
    // text would show.
    ASSERT_TRUE(TSimComponent::Parse("1mH||1kohm", Component, Error));
    EXPECT_FALSE(Component.Saturates());

    // A bad value is reported at its first character and an unknown key at its own, but a repeated
    // key just after it (13 is the "=") and a missing key after the closing parenthesis.
    const struct {
        const char* Text;
        const char* Error;
    } Bad[] = {
        {"core(l=1mH)", "the core needs \"isat\" at character 12"},
        {"core(l=0H,isat=1A)", "l must be above 0 at character 8"},
        {"core(l=1mH,isat=-1A)", "isat must be above 0 at character 17"},
        {"core(l=1mH,l=2mH)", "\"l\" given twice at character 13"},
        {"core(q=1)", "a core key expected (l, isat) at character 6"},
    };
    for (const auto& Case : Bad) {
        EXPECT_FALSE(TSimComponent::Parse(Case.Text, Component, Error)) << Case.Text;
        EXPECT_EQ(Error, std::string("Can not read the component: ") + Case.Error + ".") << Case.Text;
    }
}
