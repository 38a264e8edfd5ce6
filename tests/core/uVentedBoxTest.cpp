// The vented-box reading against boxes modelled in the acoustic domain
// (uVentedBoxModel.h), not in the fit's own electrical form.
#include <gtest/gtest.h>

#include <cmath>

#include "uVentedBox.h"
#include "uVentedBoxModel.h"

TEST(VentedBox, FindsBothPeaksTheTuningAndTheComplianceRatio) {
    const struct {
        const char* Name;
        double Vb, Fb, Ql, Qp, K, N, Le;
    } Cases[] = {
        {"30 l at 35 Hz, QL 7", 0.030, 35, 7, 40, 0, 0, 0.5e-3},
        {"15 l at 50 Hz, QL 15, lossy coil", 0.015, 50, 15, 80, 0.02, 0.7, 0.05e-3},
        {"60 l at 28 Hz, QL 5", 0.060, 28, 5, 30, 0, 0, 0.5e-3},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBox Box;
        Box.Vb = Case.Vb;
        Box.Fb = Case.Fb;
        Box.Ql = Case.Ql;
        Box.Qp = Case.Qp;
        Box.K = Case.K;
        Box.N = Case.N;
        Box.Le = Case.Le;
        const std::vector<double> Peaks = Box.Peaks();
        ASSERT_EQ(Peaks.size(), 2u);
        TVentedBox V;
        std::string Error;
        ASSERT_TRUE(FitVentedBox(Box.Curve(0.0005, 1), {}, V, Error)) << Error;
        EXPECT_NEAR(V.Fb.Value, Case.Fb, 0.01 * Case.Fb);
        EXPECT_NEAR(V.Fl, Peaks[0], 0.01 * Peaks[0]);
        EXPECT_NEAR(V.Fh, Peaks[1], 0.01 * Peaks[1]);
        EXPECT_LT(V.Fl, V.Fb.Value);
        EXPECT_GT(V.Fh, V.Fb.Value);
        const double Alpha = Box.Vas() / Case.Vb;
        EXPECT_NEAR(V.Alpha.Value, Alpha, 0.03 * Alpha);
        EXPECT_TRUE(V.QlFound);

        // With the driver's free-air fit and the box's volume: Vas.
        TBox Free = Box;
        Free.Boxed = false;
        TSpeakerParameters F;
        ASSERT_TRUE(FitSpeaker(Free.Curve(0.0005, 2), F, Error)) << Error;
        ASSERT_TRUE(FitVentedBox(Box.Curve(0.0005, 1), {&F, Case.Vb, 0}, V, Error)) << Error;
        EXPECT_TRUE(V.FreeAir);
        ASSERT_TRUE(V.Vas && V.Vb);
        EXPECT_NEAR(V.Vas->Value, Box.Vas(), 0.03 * Box.Vas());
        EXPECT_NEAR(V.Fb.Value, Case.Fb, 0.01 * Case.Fb);
        // Or with the driver's Vas: Vb.
        ASSERT_TRUE(FitVentedBox(Box.Curve(0.0005, 1), {&F, 0, Box.Vas()}, V, Error)) << Error;
        ASSERT_TRUE(V.Vb);
        EXPECT_NEAR(V.Vb->Value, Case.Vb, 0.03 * Case.Vb);
    }
}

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
