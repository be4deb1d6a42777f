/*
 * Compares the deep-sky conversions (rounding, surface brightness, distances, colour from spectral
 * class) with values worked out by hand. The functions are called with plain arguments and share
 * no state, so the tests can run in any order.
 */
#include "astro/dsoconv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kSentinel = 2147483647.0;
}

TEST(RoundToSignificant, Cases) {
    EXPECT_DOUBLE_EQ(RoundToSignificant(1234.5, 2), 1200.0);
    EXPECT_DOUBLE_EQ(RoundToSignificant(-0.012345, 3), -0.0123);
    EXPECT_EQ(RoundToSignificant(0.0, 3), 0.0);
    EXPECT_DOUBLE_EQ(RoundToSignificant(2.5, 1), 3.0);  // halves away from zero
    EXPECT_DOUBLE_EQ(RoundToSignificant(-2.5, 1), -3.0);
    // 999.7 rounds up into a fourth digit, so the result has to carry over to 1000.
    EXPECT_DOUBLE_EQ(RoundToSignificant(999.7, 3), 1000.0);
    EXPECT_DOUBLE_EQ(RoundToSignificant(6.02e23, 2), 6.0e23);
    EXPECT_TRUE(std::isinf(RoundToSignificant(INFINITY, 2)));
}

TEST(SurfaceBrightness, AreaOfTheEllipse) {
    // 10' x 2' at magnitude 9: area 900 pi 20 square arc-seconds.
    EXPECT_NEAR(SurfaceBrightness(10.0, 2.0, 9.0), 9.0 + 2.5 * std::log10(900.0 * M_PI * 20.0), 1e-12);
    // A circle 1' across covers 900 pi = 2827.4 square arc-seconds; 2.5 log10 of that is 8.62848,
    // added to magnitude 10.
    EXPECT_NEAR(SurfaceBrightness(1.0, 1.0, 10.0), 18.62848, 1e-5);
    EXPECT_NEAR(ComputeAreaLogTerm(1.0), 0.375 * std::log10(900.0 * M_PI), 1e-12);
    EXPECT_EQ(ComputeAreaLogTerm(0.01), 0.0);  // area below one square arc-second
    EXPECT_EQ(ComputeAreaLogTerm(0.0), 0.0);
}

TEST(Distances, WorkedValues) {
    EXPECT_NEAR(CosmologicalDistance(0.01), 0.1487, 5e-5);
    EXPECT_NEAR(DistanceFromRedshift(0.01), 149.25, 0.005);
    EXPECT_NEAR(LookBackTime(0.0), -0.02, 0.005);
    EXPECT_NEAR(LookBackTime(1.0), 7.0, 1.0);  // about half the age
    EXPECT_DOUBLE_EQ(DistanceFromVelocity(1000.0), 50.0);
    // The tight tolerance pins the divisor at 300000: with 299792.458 the result would be
    // 0.010007.
    EXPECT_NEAR(RedshiftFromVelocity(3000.0), 0.01, 1e-15);
    EXPECT_EQ(DistanceFromRedshift(0.0), 0.0);
}

TEST(SpectralClassToColor, Cases) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"G2", 0.62},  {"K", 0.85},       {"O0", -0.32},      {"M9", 1.79},       {"B5V", -0.16},    {"A0p", 0.00},
        {"F 8", 0.54}, {"g2", kSentinel}, {"G12", kSentinel}, {"G-1", kSentinel}, {"X2", kSentinel}, {"", kSentinel},
    };
    // A lower-case letter, a two-digit or negative subclass and an unknown letter all give the
    // sentinel, while text after the subclass is ignored.
    for (const Case& c : cases) EXPECT_EQ(SpectralClassToColor(c.text), c.expected) << c.text;
    EXPECT_EQ(SpectralClassToColor(nullptr), kSentinel);
}
