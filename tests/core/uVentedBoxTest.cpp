// The vented-box reading against boxes modelled in the acoustic domain
// (uVentedBoxModel.h), not in the fit's own electrical form.
#include <gtest/gtest.h>

#include <cmath>

#include "uVentedBox.h"
#include "uVentedBoxModel.h"

// Each case is fitted three times: from the boxed curve alone, with a free-air fit plus the box
// volume, and with that fit plus Vas. Tolerances are relative: 1 % for frequencies, 3 % for the
// compliance ratio, Vas and Vb.
TEST(VentedBox, FindsBothPeaksTheTuningAndTheComplianceRatio) {
    const struct {
        const char* Name;
        TBox Box;
    } Cases[] = {
        {"30 l at 35 Hz, QL 7", {.Vb = 0.030, .Fb = 35, .Ql = 7, .Qp = 40}},
        {"15 l at 50 Hz, QL 15, lossy coil",
         {.Le = 0.05e-3, .K = 0.02, .N = 0.7, .Vb = 0.015, .Fb = 50, .Ql = 15, .Qp = 80}},
        {"60 l at 28 Hz, QL 5", {.Vb = 0.060, .Fb = 28, .Ql = 5, .Qp = 30}},
    };
    for (const auto& [Name, Box] : Cases) {
        SCOPED_TRACE(Name);
        // The reference peaks come from the noiseless model, while the fit sees 0.05 % noise.
        // There must be exactly two, as both are indexed below.
        const std::vector<double> Peaks = Box.Peaks();
        ASSERT_EQ(Peaks.size(), 2u);
        TVentedBox V;
        std::string Error;
        ASSERT_TRUE(FitVentedBox(Box.Curve(0.0005, 1), {}, V, Error)) << Error;
        EXPECT_NEAR(V.Fb.Value, Box.Fb, 0.01 * Box.Fb);
        EXPECT_NEAR(V.Fl, Peaks[0], 0.01 * Peaks[0]);
        EXPECT_NEAR(V.Fh, Peaks[1], 0.01 * Peaks[1]);
        EXPECT_LT(V.Fl, V.Fb.Value);
        EXPECT_GT(V.Fh, V.Fb.Value);
        const double Alpha = Box.Vas() / Box.Vb;
        EXPECT_NEAR(V.Alpha.Value, Alpha, 0.03 * Alpha);
        EXPECT_TRUE(V.QlFound);

        // With the driver's free-air fit and the box's volume: Vas.
        TBox Free = Box;
        // Without the box's term only the driver's own mechanical impedance is left. Seed 2 makes
        // this curve's noise differ from the boxed one's.
        Free.Boxed = false;
        TSpeakerParameters F;
        ASSERT_TRUE(FitSpeaker(Free.Curve(0.0005, 2), F, Error)) << Error;
        // Seed 1 repeats the first fit's curve, so a changed result can come only from the added
        // inputs. The 0 leaves Vas to be found.
        ASSERT_TRUE(FitVentedBox(Box.Curve(0.0005, 1), {&F, Box.Vb, 0}, V, Error)) << Error;
        EXPECT_TRUE(V.FreeAir);
        ASSERT_TRUE(V.Vas && V.Vb);
        EXPECT_NEAR(V.Vas->Value, Box.Vas(), 0.03 * Box.Vas());
        EXPECT_NEAR(V.Fb.Value, Box.Fb, 0.01 * Box.Fb);
        // Or with the driver's Vas: Vb.
        ASSERT_TRUE(FitVentedBox(Box.Curve(0.0005, 1), {&F, 0, Box.Vas()}, V, Error)) << Error;
        ASSERT_TRUE(V.Vb);
        EXPECT_NEAR(V.Vb->Value, Box.Vb, 0.03 * Box.Vb);
    }
}

// In free air the phase crosses from + to − once, so the fit must refuse the curve and report the
// count it found.
TEST(VentedBox, ACurveWithOnePeakIsNoVentedBox) {
    TBox Free;
    Free.Boxed = false;
    TVentedBox V;
    std::string Error;
    EXPECT_FALSE(FitVentedBox(Free.Curve(0.0005, 1), {}, V, Error));
    EXPECT_NE(Error.find("not a vented box's curve: the curve has 1 resonance peak(s); 2 expected"),
              std::string::npos)
        << Error;
}
