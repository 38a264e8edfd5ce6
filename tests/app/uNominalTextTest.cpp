/*
 * Feeds component texts to ParseNominal and checks either the kind and value it returns or the
 * exact fault text it gives instead. One table holds both sorts of row, and its Fault column
 * decides which checks a row gets.
 */
#include <gtest/gtest.h>

#include "uNominalText.h"

namespace {

TEST(NominalText, TheUnitSaysTheKindAndThePrefixTheScale) {
    const struct {
        const char* Text;
        TQuantityKind Kind;
        // Not read in rows that expect a fault, and neither is Kind, so 0 there is only a filler.
        long double Value;
        const char* Fault;  // "" when taken
    } Cases[] = {
        {"4.7uF", TQuantityKind::Capacitance, 4.7e-6L, ""},
        {"4.7 \u00b5F", TQuantityKind::Capacitance, 4.7e-6L, ""},
        {"100nF", TQuantityKind::Capacitance, 100e-9L, ""},
        {"1mH", TQuantityKind::Inductance, 1e-3L, ""},
        {"15uH ", TQuantityKind::Inductance, 15e-6L, ""},
        {"47ohm", TQuantityKind::Resistance, 47, ""},
        {"2.2 k\u03a9", TQuantityKind::Resistance, 2200, ""},
        {"1MOhm", TQuantityKind::Resistance, 1e6L, ""},
        {"4.7u", TQuantityKind::Capacitance, 0, "has no unit (ohm, H or F)"},
        {"47", TQuantityKind::Capacitance, 0, "has no unit (ohm, H or F)"},
        {"uF", TQuantityKind::Capacitance, 0, "is not a value"},
        {"1e400F", TQuantityKind::Capacitance, 0, "is out of range"},
        {"1e-400F", TQuantityKind::Capacitance, 0, "is out of range"},
        {"nanF", TQuantityKind::Capacitance, 0, "is not a value"},
        {"0ohm", TQuantityKind::Resistance, 0, "is not above 0"},
        {"-1mH", TQuantityKind::Inductance, 0, "is not above 0"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        std::string Fault;
        const auto Nominal = ParseNominal(Case.Text, Fault);
        if (*Case.Fault) {
            EXPECT_FALSE(Nominal);
            EXPECT_EQ(Fault, Case.Fault);
            continue;
        }
        ASSERT_TRUE(Nominal) << Fault;
        EXPECT_EQ(Nominal->Kind, Case.Kind);
        // Dividing by the expected value makes the tolerance relative. An absolute 1e-15 would let
        // 100nF be wrong by one part in 10^8.
        EXPECT_NEAR(static_cast<double>(Nominal->Value / Case.Value), 1, 1e-15);
    }
}

}  // namespace
