#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "uCurveFiles.h"

TEST(CurveFiles, ZmaRoundTripsAndReadsTheUsualVariants) {
    const std::vector<TSweepPoint> Curve = {
        {10.25L, {6.3L, 0.4L}, 0.01L}, {38.0L, {42.1L, -0.002L}, 0.02L}, {20000, {9.5L, 31.2L}, 0.1L}};
    const std::string Text = ZmaText(Curve);
    // hypot(6.3, 0.4) and atan2(0.4, 6.3) in degrees, as numpy gives them.
    double Hz = 0, Ohms = 0, Degrees = 0;
    ASSERT_EQ(std::sscanf(Text.c_str(), "%lf %lf %lf", &Hz, &Ohms, &Degrees), 3);
    EXPECT_EQ(Hz, 10.25);
    EXPECT_NEAR(Ohms, 6.312685640834652, 1e-14);
    EXPECT_NEAR(Degrees, 3.632950739488207, 1e-14);
    std::vector<TSweepPoint> Back;
    std::string Error;
    ASSERT_TRUE(ReadZma(Text, Back, Error)) << Error;
    ASSERT_EQ(Back.size(), Curve.size());
    for (std::size_t i = 0; i < Curve.size(); ++i) {
        EXPECT_EQ(Back[i].Freq, Curve[i].Freq);
        EXPECT_NEAR(static_cast<double>(Back[i].Z.Re), static_cast<double>(Curve[i].Z.Re), 1e-13);
        EXPECT_NEAR(static_cast<double>(Back[i].Z.Im), static_cast<double>(Curve[i].Z.Im), 1e-13);
        EXPECT_TRUE(std::isnan(Back[i].U));
    }
    // Comment lines first, a line break inside one a comment line of its own;
    // the reader skips them.
    const std::string Commented = ZmaText(Curve, {"Date: 2027-01-02", "Re  = 6.2\nfs  = 38"});
    EXPECT_TRUE(Commented.starts_with("* Date: 2027-01-02\n* Re  = 6.2\n* fs  = 38\n")) << Commented;
    ASSERT_TRUE(ReadZma(Commented, Back, Error)) << Error;
    EXPECT_EQ(Back.size(), Curve.size());
    // Commas alone between the fields separate them, decimal points or not.
    ASSERT_TRUE(ReadZma("10,6,0\n20,7.5,-2\n", Back, Error)) << Error;
    ASSERT_EQ(Back.size(), 2u);
    EXPECT_EQ(Back[1].Freq, 20);
    // A header, comments, CRLF, tabs, commas, a leading '+' and extra columns.
    ASSERT_TRUE(ReadZma(
        "Freq Mag Phase\r\n* made by hand\r\n\r\n10\t6.2\t+1.5\r\n20, 7.0, -2, 99\r\n# end\r\n", Back, Error))
        << Error;
    ASSERT_EQ(Back.size(), 2u);
    EXPECT_NEAR(static_cast<double>(std::hypot(Back[1].Z.Re, Back[1].Z.Im)), 7.0, 1e-15);
    EXPECT_NEAR(PhaseDegrees(Back[1]), -2, 1e-13);
}

TEST(CurveFiles, TextThatIsNoCurveNamesTheLine) {
    const struct {
        const char* Text;
        const char* Reason;
    } Cases[] = {
        {"", "no impedance points"},
        {"just words\nmore words\n", "no impedance points"},
        {"10 6 0\n20 7\n", "line 2: not frequency, magnitude and phase"},
        {"10 6 0\n5 7 0\n", "line 2: the frequency does not rise"},
        {"10 6 0\nabc\n", "line 2: not frequency"},
        {"0 6 0\n", "line 1: the frequency is not a positive number"},
        {"10 -6 0\n", "line 1: the magnitude"},
        {"10 6 nan\n", "line 1: the phase"},
        // A decimal comma, with blanks or semicolons between the fields, read
        // as separators would give points that are none (10, 5, 6 here).
        {"Freq Mag Phase\n10,5 6,2 -3,1\n", "line 2: a comma where a decimal point belongs"},
        {"10.5 6.2 -3.1\n20,5\t6,2\t-3,1\n", "line 2: a comma where a decimal point belongs"},
        {"10,5;6,2;-3,1\n", "line 1: a comma where a decimal point belongs"},
        // Lines ended by a CR alone are one line with CRs in it.
        {"Freq Mag Phase\r10 6 0\r20 7 0\r", "line 1: a CR alone ends a line"},
        {"10 6 0\n20 7 0\r30 8 0\n", "line 2: a CR alone ends a line"},
    };
    for (const auto& Case : Cases) {
        std::vector<TSweepPoint> Curve;
        std::string Error;
        EXPECT_FALSE(ReadZma(Case.Text, Curve, Error)) << Case.Text;
        EXPECT_NE(Error.find(Case.Reason), std::string::npos) << Case.Text << ": " << Error;
    }
}

TEST(CurveFiles, CsvHasEveryFigureAndAnEmptyUnknownUncertainty) {
    // The first point is a 3-4-5 triangle with a phase of 53.13 degrees. The NaN uncertainty of
    // the second leaves its field empty, but the comma stays, so each row keeps six columns.
    const std::vector<TSweepPoint> Curve = {{100, {3, 4}, 0.5L}, {200, {0, -2}, std::nanl("")}};
    EXPECT_EQ(CurveCsv(Curve),
              "freq_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,u_ohm\n"
              "100,3,4,5,53.13010235415598,0.5\n"
              "200,0,-2,2,-90,\n");
}
