// Tests of the numeric toolkit of the astronomy routines.
#include "astro/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "astro/constants.h"

namespace {

// Checks the angle, polynomial, interpolation, vector and orbit helpers against hand-worked
// values, the standard math functions and their own inverses. Much of the weight is on edges:
// arguments just outside a function's domain, half turns, zero radii and input that cannot
// converge. Exact comparison is used where a result is fixed by a rule, and a tolerance where
// rounding enters. In the first test, SafeAtan2 gives 3pi/2 for a negative y with x exactly zero,
// but about -pi/2 once x is slightly positive, and SafeAsin and SafeAcos clamp their argument to
// -1 to 1.
TEST(NumericTest, InverseFunctionsAtTheirLimits) {
    EXPECT_DOUBLE_EQ(SafeAtan2(-1, 0), 4.71238898038469);
    EXPECT_NEAR(SafeAtan2(-1, 1e-300), -kHalfPi, 1e-15);
    EXPECT_EQ(SafeAtan2(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(SafeAtan2(1, 0), kHalfPi);
    EXPECT_DOUBLE_EQ(SafeAtan2(0, -1), kPi);
    EXPECT_DOUBLE_EQ(SafeAsin(1.0000001), kHalfPi);
    EXPECT_DOUBLE_EQ(SafeAsin(-3), -kHalfPi);
    EXPECT_DOUBLE_EQ(SafeAsin(0.5), std::asin(0.5));
    EXPECT_DOUBLE_EQ(SafeAcos(-1.5), kPi);
    EXPECT_EQ(SafeAcos(1.5), 0.0);
}

TEST(NumericTest, AngleReduction) {
    struct Case {
        double x, period, expected;
    };
    // Both ends of the range can come back: 2pi stays 2pi, -2pi gives 0 and -4pi gives 2pi.
    // Callers cannot rely on a result strictly below the period.
    const Case cases[] = {
        {kTwoPi, kTwoPi, kTwoPi},
        {-kTwoPi, kTwoPi, 0.0},
        {-4 * kPi, kTwoPi, kTwoPi},
        {7.5, kTwoPi, 7.5 - kTwoPi},
        {-1, 360, 359},
        {0, 360, 0},
        {725, 360, 5},
        {1.0, kTwoPi, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(NormalizeAngle(c.x, c.period), c.expected, 1e-12) << c.x << " " << c.period;
    EXPECT_NEAR(NormalizeAngle(7.5, kTwoPi), 1.2168, 1e-4);
    EXPECT_DOUBLE_EQ(WrapAngleSigned(1.5 * kPi), -kHalfPi);
    EXPECT_DOUBLE_EQ(WrapAngleSigned(kPi), kPi);
    EXPECT_DOUBLE_EQ(WrapAngleSigned(-kHalfPi), -kHalfPi);
}

TEST(NumericTest, AngleDifferenceFoldsTheShortWay) {
    // The result is the second angle minus the first: 6.2 - 0.1 = 6.1, less 2pi, gives -0.1832.
    EXPECT_NEAR(AngleDifference(0.1, 6.2), -0.1832, 1e-4);
    EXPECT_NEAR(AngleDifference(6.2, 0.1), 0.1832, 1e-4);
    // An exact half turn is reported as +pi in both directions, so swapping the arguments does not
    // flip the sign there.
    EXPECT_DOUBLE_EQ(AngleDifference(0, kPi), kPi);
    EXPECT_DOUBLE_EQ(AngleDifference(kPi, 0), kPi);
    EXPECT_DOUBLE_EQ(AngleDifference(1, 2), 1.0);
    EXPECT_DOUBLE_EQ(AngleDifference(2, 1), -1.0);
}

TEST(NumericTest, PartsKeepTheSign) {
    // Truncation is toward zero, not down: -2.25 splits into -2 and -0.25, which still add up to
    // the input.
    EXPECT_EQ(IntegerPart(-2.25), -2.0);
    EXPECT_EQ(FractionalPart(-2.25), -0.25);
    EXPECT_EQ(IntegerPart(3.75), 3.0);
    EXPECT_EQ(FractionalPart(3.75), 0.75);
}

TEST(NumericTest, PolynomialAndMultiples) {
    const double c[] = {1, 2, 3};
    // The second argument is the degree, not the number of coefficients: 1 + 2*2 + 3*4 = 17.
    EXPECT_EQ(EvaluatePolynomial(c, 2, 2.0), 17.0);
    EXPECT_EQ(EvaluatePolynomial(c, 0, 2.0), 1.0);
    EXPECT_EQ(EvaluatePolynomial(nullptr, 2, 2.0), 0.0);

    double s[8], co[8];
    // Multiples are stored from index 1, so arrays need one element more than the count, and
    // element 0 must keep its marker.
    s[0] = co[0] = 42.0;
    ComputeSinCosMultiples(0.7, 7, s, co);
    EXPECT_EQ(s[0], 42.0);
    EXPECT_EQ(co[0], 42.0);
    for (int k = 1; k <= 7; ++k) {
        EXPECT_NEAR(s[k], std::sin(k * 0.7), 1e-14) << k;
        EXPECT_NEAR(co[k], std::cos(k * 0.7), 1e-14) << k;
    }
}

TEST(NumericTest, ThreePointInterpolation) {
    // The offset is counted from the middle value. The differences are 1 and 2, so the result is 2
    // + 0.25 * (1 + 2 + 0.5 * 1) = 2.875.
    EXPECT_DOUBLE_EQ(Interpolate3(1, 2, 4, 0.5), 2.875);
    EXPECT_NEAR(InvertInterpolation3(1, 2, 4, 2.875), 0.5, 1e-6);
    // A linear table inverts exactly.
    EXPECT_NEAR(InvertInterpolation3(1, 2, 3, 2.5), 0.5, 1e-12);
    // No slope between the outer points: no solution.
    EXPECT_EQ(InvertInterpolation3(1, 2, 1, 1.5), 0.0);
}

TEST(NumericTest, SphericalAndRectangular) {
    // The order is longitude, latitude, radius. A longitude of 4.0 exceeds pi, so the round trip
    // also shows that it comes back between 0 and 2pi.
    const double sph[3] = {4.0, -0.5, 2.5};
    double rect[3], back[3];
    SphericalToRectangular(sph, rect);
    EXPECT_NEAR(rect[0], 2.5 * std::cos(-0.5) * std::cos(4.0), 1e-15);
    RectangularToSpherical(rect, back);
    EXPECT_NEAR(back[0], 4.0, 1e-14);
    EXPECT_NEAR(back[1], -0.5, 1e-14);
    EXPECT_NEAR(back[2], 2.5, 1e-14);

    // Straight down the negative y axis: the longitude is 3pi/2.
    const double down[3] = {0, -1, 0};
    RectangularToSpherical(down, back);
    EXPECT_DOUBLE_EQ(back[0], 1.5 * kPi);

    const double a[3] = {1, 0, 0}, b[3] = {0, 1, 1};
    // The inputs are rectangular and sum to (1, 1, 1); only the output is spherical.
    AddVectorsToSpherical(a, b, back);
    EXPECT_NEAR(back[0], kPi / 4, 1e-15);
    EXPECT_NEAR(back[1], std::asin(1 / std::sqrt(3.0)), 1e-15);
    EXPECT_NEAR(back[2], std::sqrt(3.0), 1e-15);

    // a seen from b: the point (2, 0, 0) seen from (1, 0, 0) lies at x = 1.
    const double pa[3] = {0, 0, 2}, pb[3] = {0, 0, 1};
    // Unlike the addition above, this takes spherical triples, so the 2 and the 1 are radii.
    RelativePosition(pa, pb, back);
    EXPECT_NEAR(back[0], 0, 1e-15);
    EXPECT_NEAR(back[2], 1, 1e-15);
}

TEST(NumericTest, ZeroRadiusGivesTheOrigin) {
    const double zero[3] = {0, 0, 0}, a[3] = {1, 2, 3}, minusA[3] = {-1, -2, -3};
    // The sevens prove that the zeros are written, not left over; they are restored before each
    // further call.
    double out[3] = {7, 7, 7};
    RectangularToSpherical(zero, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);
    out[0] = out[1] = out[2] = 7;
    AddVectorsToSpherical(a, minusA, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);
    out[0] = out[1] = out[2] = 7;
    const double place[3] = {1.0, 0.3, 2.0};
    RelativePosition(place, place, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);
}

TEST(NumericTest, RotationsInPlace) {
    double v[3] = {1, 2, 3};
    double c = std::cos(0.3), s = std::sin(0.3);
    // Source and target are the same array, so the old x must still be available when the new y is
    // formed.
    RotateAboutZ(v, c, s, v);
    EXPECT_NEAR(v[0], c * 1 - s * 2, 1e-15);
    EXPECT_NEAR(v[1], s * 1 + c * 2, 1e-15);
    EXPECT_EQ(v[2], 3.0);
    double w[3] = {1, 2, 3};
    RotateAboutX(w, c, s, w);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_NEAR(w[1], c * 2 - s * 3, 1e-15);
    EXPECT_NEAR(w[2], s * 2 + c * 3, 1e-15);
}

TEST(NumericTest, AngularDistance) {
    EXPECT_NEAR(AngularDistance(0, 0, kHalfPi, 0), kHalfPi, 1e-15);
    EXPECT_NEAR(AngularDistance(0, kHalfPi, 0, -kHalfPi), kPi, 1e-15);
    EXPECT_NEAR(AngularDistance(0, 0, kPi, 0), kPi, 1e-15);
    EXPECT_EQ(AngularDistance(1, 0.5, 1, 0.5), 0.0);
}

TEST(NumericTest, KeplerEquation) {
    int steps = 0;
    double E = SolveKeplerCounted(0.1, 0.99, &steps);
    EXPECT_NEAR(E, 0.83166, 1e-5);
    // The step count is pinned too, so a change to the starting guess or stopping rule shows here
    // even if the root stays right.
    EXPECT_EQ(steps, 3);
    EXPECT_NEAR(E - 0.99 * std::sin(E), 0.1, 1e-10);

    E = SolveKepler(5.0, 0.1);
    // The mean anomaly is first reduced to 5 - 2pi = -1.2832, hence the negative root.
    EXPECT_NEAR(E, -1.38140, 1e-5);
    EXPECT_NEAR(E - 0.1 * std::sin(E), 5.0 - kTwoPi, 1e-10);

    EXPECT_EQ(SolveKepler(0.0, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(SolveKepler(1.0, 0.0), 1.0);
    // A case that cannot converge still returns after the step bound.
    SolveKeplerCounted(0.3, std::nan(""), &steps);
    EXPECT_LE(steps, 50);
}

TEST(NumericTest, TrueAnomaly) {
    // The caller supplies the factor k, here sqrt(1.3 / 0.7), about 1.363, so it can be computed
    // once per orbit.
    double e = 0.3, k = std::sqrt((1 + e) / (1 - e));
    double E = 1.2;
    double v = TrueAnomalyFromEccentric(E, k);
    // cos v = (cos E - e) / (1 - e cos E)
    EXPECT_NEAR(std::cos(v), (std::cos(E) - e) / (1 - e * std::cos(E)), 1e-14);
    // The cosine alone cannot tell v from -v; this check settles the sign.
    EXPECT_GT(v, E);
}

}  // namespace
