/*
 * Checks a binary-star orbit record that is filled from elements in years and degrees and then
 * asked for a position angle in degrees and a separation. The record is also a cache: the first
 * position call derives the mean motion and anomaly factor and stores them, and later calls work
 * from what is stored. The tests therefore clear the record before filling it, and reuse one
 * record where they want the stored values to matter. Refusal is reported as 0 with the outputs
 * left as they were.
 */
#include "astro/binaryorbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

BinaryOrbitEntry EtaCoronaeBorealis() {
    // The worked example of the orbit solution: P = 41.623 y, T = 1934.008,
    // e = 0.2763, a = 0.907", i = 59.025, node = 23.717, omega = 219.907 deg.
    BinaryOrbitEntry e;
    std::memset(&e, 0, sizeof e);
    InitBinaryOrbit(&e, 41.623, 1934.008, 0.2763, 0.907, 59.025, 23.717, 219.907, 2000);
    return e;
}

}  // namespace

TEST(BinaryOrbitLayout, Offsets) {
    BinaryOrbitEntry e;
    std::memset(&e, 0, sizeof e);
    e.equinox = 1950;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&e);
    uint32_t eq;
    std::memcpy(&eq, b + 48, 4);
    EXPECT_EQ(eq, 1950u);
    EXPECT_EQ(sizeof e, 76u);
}

TEST(ComputeBinaryStarPosition, WorkedExampleAndReuse) {
    BinaryOrbitEntry e = EtaCoronaeBorealis();
    // Filling the record leaves the mean motion at 0, so the first position call still has to
    // derive it. The unary plus hands gtest a copied value instead of a reference to a field that
    // may be unaligned.
    EXPECT_EQ(+e.meanMotion, 0.0);
    EXPECT_NEAR(+e.inclination, 59.025 * M_PI / 180, 1e-15);
    double theta = 0, rho = 0;
    ASSERT_EQ(ComputeBinaryStarPosition(&e, 1980.0, &theta, &rho), 1);
    EXPECT_NEAR(theta, 318.424, 5e-3);
    EXPECT_NEAR(rho, 0.41102, 5e-5);
    EXPECT_NEAR(+e.meanMotion, 2 * M_PI / 41.623, 1e-15);
    // The factor is sqrt((1 + e) / (1 - e)); for e = 0.2763 that is about 1.328.
    EXPECT_NEAR(+e.anomalyFactor, std::sqrt(1.2763 / 0.7237), 1e-15);

    // A second call reuses the stored n: a changed n shows in the result.
    e.meanMotion = 2 * M_PI / 41.623;
    double theta2, rho2;
    ASSERT_EQ(ComputeBinaryStarPosition(&e, 1980.0 + 41.623, &theta2, &rho2), 1);
    EXPECT_NEAR(theta2, theta, 1e-6);  // one period later: the same place
    EXPECT_NEAR(rho2, rho, 1e-9);
    // A 20-year motion puts the date 87.615 / 20 = 4.38 turns past periastron instead of 2.10, so
    // the angle must move if the stored value is used.
    e.meanMotion = 2 * M_PI / 20.0;
    ASSERT_EQ(ComputeBinaryStarPosition(&e, 1980.0 + 41.623, &theta2, &rho2), 1);
    EXPECT_GT(std::fabs(theta2 - theta), 1.0);
}

TEST(ComputeBinaryStarPosition, CircularFaceOnOrbit) {
    BinaryOrbitEntry e;
    std::memset(&e, 0, sizeof e);
    InitBinaryOrbit(&e, 10.0, 2000.0, 0.0, 1.5, 0.0, 30.0, 0.0, 0);
    for (double t = 2000.0; t < 2010.0; t += 0.7) {
        double theta, rho;
        ASSERT_EQ(ComputeBinaryStarPosition(&e, t, &theta, &rho), 1);
        EXPECT_NEAR(rho, 1.5, 1e-12);
        // A ten-year period advances 36 degrees a year from the node at 30. At 2009.8 that is
        // 382.8, which wraps to 22.8.
        double expected = std::fmod(30.0 + 36.0 * (t - 2000.0), 360.0);
        EXPECT_NEAR(theta, expected, 1e-6) << t;
        EXPECT_GE(theta, 0.0);
        EXPECT_LE(theta, 360.0);
    }
}

TEST(ComputeBinaryStarPosition, RefusedElementsLeaveOutputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double period, eccentricity, inclination;
    } cases[] = {
        {0.0, 0.3, 60.0}, {40.0, 1.0, 60.0}, {40.0, 1.5, 60.0}, {40.0, -0.1, 60.0},
        {nan, 0.3, 60.0}, {40.0, nan, 60.0}, {40.0, 0.3, nan},  {INFINITY, 0.3, 60.0},
    };
    for (const Case& c : cases) {
        BinaryOrbitEntry e;
        std::memset(&e, 0, sizeof e);
        InitBinaryOrbit(&e, c.period, 1934.0, c.eccentricity, 0.9, c.inclination, 23.0, 219.0, 0);
        // Neither marker is a possible result, so an output written before the refusal would show.
        double theta = -7.0, rho = -8.0;
        EXPECT_EQ(ComputeBinaryStarPosition(&e, 1980.0, &theta, &rho), 0);
        EXPECT_EQ(theta, -7.0);
        EXPECT_EQ(rho, -8.0);
        EXPECT_EQ(+e.meanMotion, 0.0);  // nothing derived
    }
    BinaryOrbitEntry e = EtaCoronaeBorealis();
    double theta = -7.0, rho = -8.0;
    EXPECT_EQ(ComputeBinaryStarPosition(&e, nan, &theta, &rho), 0);
    EXPECT_EQ(theta, -7.0);
    EXPECT_EQ(ComputeBinaryStarPosition(nullptr, 1980.0, &theta, &rho), 0);
    EXPECT_EQ(InitBinaryOrbit(nullptr, 1, 1, 0, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(DeriveBinaryOrbitConstants(nullptr), 0);
}
