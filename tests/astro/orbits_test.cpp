// Orbits of comets and minor planets: the set-up of the record, the choice of
// solver by eccentricity, the two-body laws on strongly hyperbolic orbits,
// state vectors, frame conversions and the geocentric place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/orbits.h"
#include "astro/photometry.h"
#include "tests/astro/context_fixtures.h"
#include "tools/writers/testdir.h"

namespace {

// In AU and days: k / a^1.5 is a mean motion in radians per day. Times in the records are Julian
// centuries, hence the many factors of 36525 below.
constexpr double kK = kGaussianGravitation;

OrbitRecord Blank() {
    OrbitRecord orbit;
    std::memset(&orbit, 0, sizeof orbit);
    return orbit;
}

// An orbit in the ecliptic with perihelion at the equinox (omega = Omega = i = 0),
// so that the true anomaly is the ecliptic longitude of the vector.
OrbitRecord PlanarOrbit(double q, double e, double tp) {
    OrbitRecord orbit = Blank();
    // An ellipse is given by a with q = 0, an open orbit by q with a = 0. For q = 0.8 and e =
    // 0.999 this makes a = 800.
    const double a = e < 1.0 ? q / (1.0 - e) : 0.0;
    EXPECT_EQ(InitOrbitRecord(&orbit, tp, 0.0, 0.0, a, e < 1.0 ? 0.0 : q, e, 0.0, 0.0, 0.0, 0.0, 5.0, 4.0, 1), 1);
    // The vectors are built from the angles, so this comes after InitOrbitRecord and before a
    // position is asked for.
    PrepareOrbitVectors(&orbit);
    return orbit;
}

// The vectors are equatorial: an ecliptic point (x, y, 0) appears as (x, y cos eps, y sin eps).
// Dividing by cos eps restores y, which holds just for orbits lying in the ecliptic, as
// PlanarOrbit makes them.
double AnomalyOf(const double v[3]) { return std::atan2(v[1] / kCosObliquityJ2000, v[0]); }
double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(Orbits, RecordLayout) {
    // 138 is no multiple of 8, so the record has no alignment padding at its end. anomalyFactor
    // starts at 130 and takes the last 8 bytes.
    EXPECT_EQ(sizeof(OrbitRecord), 138u);
    EXPECT_EQ(offsetof(OrbitRecord, magnitudeModel), 80u);
    EXPECT_EQ(offsetof(OrbitRecord, anomalyFactor), 130u);
}

TEST(Orbits, SolverIsChosenByEccentricity) {
    const double q = 0.8, tp = 0.01;
    const double t = tp + 40.0 / 36525.0;  // 40 days after perihelion
    struct Case {
        double e;
    } cases[] = {{0.999}, {1.0}, {1.001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        const OrbitRecord orbit = PlanarOrbit(q, c.e, tp);
        double v[3];
        ComputeOrbitHeliocentricVector(t, &orbit, v);
        double expected;
        if (c.e < 1.0) {
            // The elliptic branch goes the classical way: mean motion per day, times 36525 and the
            // centuries since perihelion for the mean anomaly, then Kepler's equation, then the
            // half-angle factor sqrt(1.999 / 0.001), about 44.7.
            const double n = kK / std::pow(q / (1.0 - c.e), 1.5);
            const double ecc = SolveKepler((t - tp) * n * 36525.0, c.e);
            expected = TrueAnomalyFromEccentric(ecc, std::sqrt((1.0 + c.e) / (1.0 - c.e)));
        } else if (c.e == 1.0) {
            expected = SolveParabolicTrueAnomaly(t - tp, q);
        } else {
            expected = SolveNearParabolicTrueAnomaly(t - tp, q, c.e);
        }
        // The direction must match the solver meant for this eccentricity, and the length must
        // match the conic equation at the same anomaly. Together they fix the point in the plane.
        EXPECT_NEAR(AnomalyOf(v), expected, 1e-12);
        // The rounded obliquity constants are orthonormal to about 5e-10.
        EXPECT_NEAR(Length(v), (1.0 + c.e) * q / (1.0 + c.e * std::cos(expected)), 1e-9);
    }
    // The three solutions agree closely with one another near e = 1.
    const double nuP = SolveParabolicTrueAnomaly(40.0 / 36525.0, q);
    EXPECT_NEAR(SolveNearParabolicTrueAnomaly(40.0 / 36525.0, q, 1.001), nuP, 2e-3);
}

TEST(Orbits, NearParabolicWithZeroGIsTheParabola) {
    for (double days : {-200.0, -3.0, 0.0, 1.0, 77.0, 900.0}) {
        const double t = days / 36525.0;
        EXPECT_NEAR(SolveNearParabolicTrueAnomaly(t, 1.3, 1.0), SolveParabolicTrueAnomaly(t, 1.3), 1e-12);
        // s + s^3 / 3 = W / 3 holds for the parabolic solution.
        const double s = std::tan(SolveParabolicTrueAnomaly(t, 1.3) / 2.0);
        // W is 3k / sqrt(2) * days / q^1.5, with 3k / sqrt(2) = 0.0364911624. Putting the solution
        // back into the cubic tests it without a second solver.
        EXPECT_NEAR(s + s * s * s / 3.0, 0.03649116245 * days / std::pow(1.3, 1.5) / 3.0, 1e-6);
    }
    // At perihelion nu = 0 and r = q, for every solver.
    for (double e : {0.5, 1.0, 1.001, 2.0}) {
        const OrbitRecord orbit = PlanarOrbit(0.7, e, 0.02);
        double v[3];
        ComputeOrbitHeliocentricVector(0.02, &orbit, v);
        EXPECT_NEAR(AnomalyOf(v), 0.0, 1e-15);
        EXPECT_NEAR(Length(v), 0.7, 1e-12);
    }
}

TEST(Orbits, InitDerivesMeanMotionAndPerihelionTime) {
    OrbitRecord orbit = Blank();
    // The 9.0 is a leftover that must not survive: for an ellipse given by its semi-major axis the
    // stored perihelion distance is 0.
    orbit.perihelionDistance = 9.0;
    // The arguments run perihelion time, epoch, mean anomaly, a, q, e, argument of perihelion,
    // node, inclination, mean motion, the two magnitude parameters and the model. Angles are in
    // degrees and are stored in radians.
    ASSERT_EQ(InitOrbitRecord(&orbit, 0.05, 0.0, 0.0, 2.5, 0.0, 0.2, 10.0, 20.0, 30.0, 0.0, 7.0, 0.15, 2), 1);
    EXPECT_DOUBLE_EQ(orbit.meanMotion, kK / std::pow(2.5, 1.5));
    EXPECT_DOUBLE_EQ(orbit.perihelionDistance, 0.0);
    EXPECT_DOUBLE_EQ(orbit.perihelionTime, 0.05);
    EXPECT_DOUBLE_EQ(orbit.inclination, 30.0 * kDegToRad);

    // Epoch and mean anomaly 90 degrees at 0.25 degree per day: 360 days earlier.
    orbit = Blank();
    ASSERT_EQ(InitOrbitRecord(&orbit, 0.0, 0.1, 90.0, 0.0, 0.0, 0.1, 0.0, 0.0, 0.0, 0.25, 7.0, 0.15, 2), 1);
    // 90 / 0.25 = 360 days, and 360 / 36525 = 0.0098562628 century. The semi-major axis comes from
    // Kepler's third law turned round, a = (k / n)^(2/3), about 2.496 AU.
    EXPECT_NEAR(orbit.perihelionTime, 0.1 - 0.0098562628, 1e-10);
    EXPECT_NEAR(orbit.semiMajorAxis, std::pow(kK / (0.25 * kDegToRad), 2.0 / 3.0), 1e-12);

    // No perihelion time and no mean motion: both follow from q and e.
    orbit = Blank();
    ASSERT_EQ(InitOrbitRecord(&orbit, 0.0, 0.1, 30.0, 0.0, 1.5, 0.25, 0.0, 0.0, 0.0, 0.0, 7.0, 0.15, 2), 1);
    // a = 1.5 / (1 - 0.25) = 2. The motion is then about 0.348 degree per day, so that 30 degrees
    // of mean anomaly put perihelion about 86 days before the epoch.
    EXPECT_DOUBLE_EQ(orbit.semiMajorAxis, 2.0);
    EXPECT_NEAR(orbit.perihelionTime, 0.1 - 30.0 / (kK / std::pow(2.0, 1.5) * kRadToDeg * 36525.0), 1e-12);

    // An open orbit given q = 0 takes q = a (1 - e).
    orbit = Blank();
    ASSERT_EQ(InitOrbitRecord(&orbit, 0.02, 0.0, 0.0, -2.0, 0.0, 1.5, 0.0, 0.0, 0.0, 0.0, 7.0, 4.0, 1), 1);
    // -2 * (1 - 1.5) = 1: a negative semi-major axis is the normal sign for a hyperbola and gives
    // a positive q.
    EXPECT_DOUBLE_EQ(orbit.perihelionDistance, 1.0);
}

TEST(Orbits, InitRefusesElementsThatDefineNoOrbit) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    // Zero stands for "not given" in a, q, mean motion and perihelion time. An orbit is refused if
    // the rest cannot supply the missing value, or if a value has the wrong sign or is not finite.
    struct Case {
        const char* what;
        double tp, epoch, m, a, q, e, n;
    } cases[] = {
        {"no a, q, perihelion time or mean motion", 0.0, 0.1, 10.0, 0.0, 0.0, 0.3, 0.0},
        {"perihelion time exactly 0", 0.0, 0.0, 0.0, 2.0, 0.0, 0.3, 0.0},
        {"negative eccentricity", 0.01, 0.0, 0.0, 2.0, 0.0, -0.1, 0.0},
        {"negative semi-major axis of an ellipse", 0.01, 0.0, 0.0, -2.0, 0.0, 0.3, 0.0},
        {"negative mean motion of an ellipse", 0.01, 0.0, 0.0, 0.0, 0.0, 0.3, -0.2},
        {"ellipse with neither a nor n", 0.01, 0.0, 0.0, 0.0, 0.0, 0.3, 0.0},
        {"open orbit with neither q nor a", 0.01, 0.0, 0.0, 0.0, 0.0, 1.2, 0.0},
        {"open orbit whose a (1 - e) is negative", 0.01, 0.0, 0.0, 2.0, 0.0, 1.2, 0.0},
        {"open orbit with negative q", 0.01, 0.0, 0.0, 0.0, -1.0, 1.0, 0.0},
        {"open orbit without perihelion time", 0.0, 0.1, 10.0, 0.0, 1.0, 1.3, 0.0},
        {"parabola without perihelion time", 0.0, 0.1, 10.0, 0.0, 1.0, 1.0, 0.0},
        {"NaN eccentricity", 0.01, 0.0, 0.0, 2.0, 0.0, nan, 0.0},
        {"infinite q", 0.01, 0.0, 0.0, 0.0, inf, 1.0, 0.0},
        {"NaN perihelion time", nan, 0.0, 0.0, 2.0, 0.0, 0.3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrbitRecord orbit = Blank();
        EXPECT_EQ(InitOrbitRecord(&orbit, c.tp, c.epoch, c.m, c.a, c.q, c.e, 1.0, 2.0, 3.0, c.n, 5.0, 4.0, 1), 0);
    }
    EXPECT_EQ(InitOrbitRecord(nullptr, 0.01, 0.0, 0.0, 2.0, 0.0, 0.3, 0.0, 0.0, 0.0, 0.0, 5.0, 4.0, 1), 0);
    OrbitRecord orbit = Blank();
    EXPECT_EQ(InitOrbitRecord(&orbit, 0.01, 0.0, 0.0, 0.0, 0.0, 0.3, 1.0, 2.0, 3.0, 0.0, 5.0, 4.0, 1), 0);
    // A refusal does not undo what was already stored, so a caller has to look at the return value
    // before using the record.
    EXPECT_DOUBLE_EQ(orbit.eccentricity, 0.3);  // partly filled
}

// Position and five-point velocity (AU per day) at t days from perihelion.
void StateAt(const OrbitRecord& orbit, double days, double position[3], double velocity[3]) {
    // Wide enough that the 1e-9 rad steps of the series where its term count
    // changes do not dominate the differences.
    const double h = 1.0;  // days
    double samples[5][3];
    // Samples lie at -2, -1, 0, 1 and 2 days around the wanted instant, so index 2 is the position
    // itself. The step passed on is in days, which makes the velocity AU per day although the
    // times are centuries.
    for (int j = 0; j < 5; ++j)
        ComputeOrbitHeliocentricVector(orbit.perihelionTime + (days + (j - 2) * h) / 36525.0, &orbit, samples[j]);
    for (int j = 0; j < 3; ++j) position[j] = samples[2][j];
    ComputeFivePointVelocity(samples, h, velocity);
}

TEST(Orbits, StronglyHyperbolicOrbitsObeyTheTwoBodyLaws) {
    for (double e : {1.2, 3.36}) {
        OrbitRecord orbit = Blank();
        ASSERT_EQ(InitOrbitRecord(&orbit, 0.03, 0.0, 0.0, 0.0, 1.0, e, 40.0, 120.0, 35.0, 0.0, 8.0, 4.0, 1), 1);
        PrepareOrbitVectors(&orbit);
        // Steps of 12.5 days meet day 0 exactly, so perihelion, where speed and curvature are
        // greatest, is among the points tested.
        for (double days = -300.0; days <= 300.0; days += 12.5) {
            SCOPED_TRACE(testing::Message() << "e " << e << " day " << days);
            double x[3], v[3];
            StateAt(orbit, days, x, v);
            const double r = Length(x);
            const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            // Vis-viva with 1 / a = (1 - e) / q; the final 1.0 is q. The angular momentum below is
            // k * sqrt(q * (1 + e)), for e = 1.2 about 0.0255 AU^2 per day.
            const double visViva = kK * kK * (2.0 / r + (e - 1.0) / 1.0);
            EXPECT_NEAR(v2 / visViva, 1.0, 1e-6);
            const double h[3] = {x[1] * v[2] - x[2] * v[1], x[2] * v[0] - x[0] * v[2], x[0] * v[1] - x[1] * v[0]};
            EXPECT_NEAR(Length(h) / (kK * std::sqrt(1.0 * (1.0 + e))), 1.0, 1e-6);
        }
    }
}

TEST(Orbits, AcceptedRecordsNeverGiveANaNPlace) {
    // The eccentricities crowd around 1, where the choice of solver changes, and the times reach 3
    // million days, about 82 centuries, to drive the iterations to their extremes.
    for (double e : {0.0, 0.5, 0.97, 0.999, 1.0, 1.001, 1.05, 1.2, 3.36, 20.0}) {
        for (double q : {0.01, 1.0, 30.0}) {
            OrbitRecord orbit = Blank();
            const double a = e < 1.0 ? q / (1.0 - e) : 0.0;
            ASSERT_EQ(
                InitOrbitRecord(&orbit, 0.01, 0.0, 0.0, a, e < 1.0 ? 0.0 : q, e, 100.0, 200.0, 150.0, 0.0, 8.0, 4.0, 1),
                1);
            PrepareOrbitVectors(&orbit);
            for (double days : {-3.0e6, -1.0e5, -2000.0, -1.0, 0.0, 0.5, 365.0, 1.0e5, 3.0e6}) {
                double v[3];
                ComputeOrbitHeliocentricVector(0.01 + days / 36525.0, &orbit, v);
                SCOPED_TRACE(testing::Message() << "e " << e << " q " << q << " day " << days);
                EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
                // No point of an orbit lies inside its perihelion. The slack of 1e-9 covers the
                // rounded obliquity constants.
                EXPECT_GE(Length(v), q * (1.0 - 1e-9));
            }
        }
    }
}

TEST(Orbits, StateVectorRoundTrip) {
    OrbitRecord orbit = Blank();
    ASSERT_EQ(InitOrbitRecord(&orbit, 0.013, 0.0, 0.0, 2.77, 0.0, 0.0758, 73.1, 80.3, 10.6, 0.0, 3.3, 0.12, 2), 1);
    const double t = 0.2;
    double x[3], v[3];
    ASSERT_EQ(ComputeOrbitStateVector(&orbit, t, x, v), 1);
    // The analytic velocity matches the differences of the positions.
    double xd[3], vd[3];
    StateAt(orbit, (t - orbit.perihelionTime) * 36525.0, xd, vd);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(x[j], xd[j], 1e-12);
        EXPECT_NEAR(v[j], vd[j], 1e-9);
    }
    OrbitRecord back = Blank();
    ASSERT_EQ(ComputeOrbitFromStateVector(t, x, v, &back), 1);
    // To the orthonormality of the rounded obliquity constants (5e-10); the
    // perihelion time is the one of the revolution in progress.
    EXPECT_NEAR(back.semiMajorAxis, 2.77, 1e-8);
    EXPECT_NEAR(back.eccentricity, 0.0758, 1e-8);
    EXPECT_NEAR(back.inclination, 10.6 * kDegToRad, 1e-8);
    EXPECT_NEAR(back.node, 80.3 * kDegToRad, 1e-8);
    EXPECT_NEAR(back.argPerihelion, 73.1 * kDegToRad, 1e-8);
    const double period = kTwoPi / orbit.meanMotion / 36525.0;
    // A state vector cannot tell which perihelion passage was meant. With a period of about 0.0461
    // century, 0.187 century hold 4.06 revolutions, so the time returned is 4 periods after 0.013,
    // near 0.1974, and the difference is tested for being a whole number.
    const double revolutions = (back.perihelionTime - 0.013) / period;
    EXPECT_NEAR(revolutions, std::round(revolutions), 1e-8);
    EXPECT_LE(+back.perihelionTime, t);
    EXPECT_GT(+back.perihelionTime, t - period);
    EXPECT_NEAR(back.meanMotion / orbit.meanMotion, 1.0, 1e-8);

    // A retrograde orbit keeps its inclination above 90 degrees.
    orbit = Blank();
    ASSERT_EQ(InitOrbitRecord(&orbit, 0.013, 0.0, 0.0, 17.8, 0.0, 0.967, 111.8, 58.4, 162.2, 0.0, 5.5, 4.0, 1), 1);
    ASSERT_EQ(ComputeOrbitStateVector(&orbit, t, x, v), 1);
    ASSERT_EQ(ComputeOrbitFromStateVector(t, x, v, &back), 1);
    EXPECT_NEAR(back.inclination, 162.2 * kDegToRad, 1e-8);
    EXPECT_NEAR(back.node, 58.4 * kDegToRad, 1e-8);
    EXPECT_NEAR(back.argPerihelion, 111.8 * kDegToRad, 1e-8);

    // Open orbits and null pointers.
    OrbitRecord open = PlanarOrbit(1.0, 1.2, 0.0 + 0.01);
    EXPECT_EQ(ComputeOrbitStateVector(&open, t, x, v), 0);
    // At 1 AU the escape speed is k * sqrt(2), about 0.0243 AU per day. 0.1 is far above it, so
    // the orbit is open and the elliptic conversion answers 0.
    const double fast[3] = {0.0, 0.1, 0.0};
    const double at[3] = {1.0, 0.0, 0.0};
    EXPECT_EQ(ComputeOrbitFromStateVector(t, at, fast, &back), 0);
    EXPECT_EQ(ComputeOrbitFromStateVector(t, nullptr, fast, &back), 0);
}

// The pole and the perihelion direction of an orbit, rectangular.
void OrbitAxes(double arg, double node, double inc, double pole[3], double perihelion[3]) {
    // Two unit vectors describe the orientation fully. Comparing them avoids the jumps of 2 pi and
    // the changes of quadrant that a comparison of node and argument would meet.
    pole[0] = std::sin(inc) * std::sin(node);
    pole[1] = -std::sin(inc) * std::cos(node);
    pole[2] = std::cos(inc);
    perihelion[0] = std::cos(arg) * std::cos(node) - std::sin(arg) * std::sin(node) * std::cos(inc);
    perihelion[1] = std::cos(arg) * std::sin(node) + std::sin(arg) * std::cos(node) * std::cos(inc);
    perihelion[2] = std::sin(arg) * std::sin(inc);
}

// Checks a conversion against the rotation it stands for: z by first, x by
// the tilt (cosine, sine), z by last.
void CheckRotation(void (*convert)(OrbitRecord*), double first, double cosTilt, double sinTilt, double last) {
    // Inclinations on both sides of 90 degrees and nodes in different quadrants catch an arcsine
    // or arctangent that settles in the wrong half of the circle.
    for (double incDeg : {5.0, 80.0, 100.0, 162.2, 179.0}) {
        for (double nodeDeg : {10.0, 170.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << "i " << incDeg << " node " << nodeDeg);
            OrbitRecord orbit = Blank();
            orbit.argPerihelion = 1.2;
            orbit.node = nodeDeg * kDegToRad;
            orbit.inclination = incDeg * kDegToRad;
            double pole[3], peri[3];
            OrbitAxes(orbit.argPerihelion, orbit.node, orbit.inclination, pole, peri);
            // Input and output are the same array here, so the rotation helpers must read both
            // components before they overwrite one.
            for (double* v : {pole, peri}) {
                RotateAboutZ(v, std::cos(first), std::sin(first), v);
                RotateAboutX(v, cosTilt, sinTilt, v);
                RotateAboutZ(v, std::cos(last), std::sin(last), v);
            }
            // The old axes are taken before this call, as it replaces the three angles in the
            // record.
            convert(&orbit);
            double pole2[3], peri2[3];
            OrbitAxes(orbit.argPerihelion, orbit.node, orbit.inclination, pole2, peri2);
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(pole2[j], pole[j], 1e-9);
                EXPECT_NEAR(peri2[j], peri[j], 1e-9);
            }
        }
    }
}

TEST(Orbits, FrameConversionsAreRotations) {
    // In both conversions the first and last turns add up to about 0.01219 rad, or 0.698 degree,
    // roughly fifty years of precession. The second reaches it through angles near pi with a tilt
    // of opposite sign.
    CheckRotation(ChangeOrbitFrameB1950J2000, 0.09073202483985779, 0.9999999936, 0.0001137895329, -0.07854011095132257);
    CheckRotation(PrecessOrbitAngles1950To2000, -3.042087628115827, 0.9999999935, -0.0001139788, 3.0542772170512658);
}

TEST(Orbits, FivePointVelocityOfAPolynomial) {
    // x = t^3, y = 2t, z = 5: exact for polynomials up to degree four.
    double p[5][3];
    for (int j = 0; j < 5; ++j) {
        const double t = 2.0 + (j - 2) * 0.1;
        p[j][0] = t * t * t;
        p[j][1] = 2.0 * t;
        p[j][2] = 5.0;
    }
    double v[3];
    ComputeFivePointVelocity(p, 0.1, v);
    // The samples are centred on t = 2, where the derivative of t^3 is 3 * 4 = 12.
    EXPECT_NEAR(v[0], 12.0, 1e-12);
    EXPECT_NEAR(v[1], 2.0, 1e-12);
    EXPECT_NEAR(v[2], 0.0, 1e-12);
}

class MinorBodyPlace : public ::testing::Test {
protected:
    void SetUp() override {
        // Data left by an earlier test is dropped first, so that the assertion below speaks for
        // this load. If it fails, the test body does not run.
        FreeEphemerisData();
        LoadEphemerisData(ferrimo::test::CommittedEphemerisFolder().c_str());
        ASSERT_TRUE(IsPlanetSeriesLoaded());
    }
    void TearDown() override { FreeEphemerisData(); }
};

TEST_F(MinorBodyPlace, MagnitudeModelsAndGeometry) {
    const LocationRecord site = ferrimo::test::MakeSite(0.0, 0.0);
    const TimeContext context = ferrimo::test::MakeContext(2451545.0 + 400.0, 2001.1, 0.0001, site);
    for (uint16_t model : {uint16_t{1}, uint16_t{2}, uint16_t{0}}) {
        SCOPED_TRACE(model);
        OrbitRecord orbit = Blank();
        ASSERT_EQ(InitOrbitRecord(&orbit, 0.005, 0.0, 0.0, 2.2, 0.0, 0.3, 60.0, 30.0, 12.0, 0.0, 6.5, 0.25, model), 1);
        PrepareOrbitVectors(&orbit);
        double ra, dec, r, delta, phase, elong, mag;
        ASSERT_EQ(ComputeMinorBodyPlace(&context, &orbit, &ra, &dec, &r, &delta, &phase, &elong, &mag), 1);
        EXPECT_GE(ra, 0.0);
        EXPECT_LT(ra, kTwoPi);
        if (model == 1)
            EXPECT_DOUBLE_EQ(mag, ComputeCometMagnitude(r, delta, 6.5, 0.25));
        else
            EXPECT_DOUBLE_EQ(mag, ComputeAsteroidMagnitude(r, delta, phase, 6.5, 0.25));
        // The angles of the triangle Sun-Earth-body close to pi.
        double helio[3];
        // 1.58125e-07 century is the light time for 1 AU, about 499 seconds. The body is seen
        // where it was when the light left it, so the distance must be compared at that earlier
        // instant.
        ComputeOrbitHeliocentricVector(context.centuriesTt - delta * 1.5812507323750856e-07, &orbit, helio);
        EXPECT_NEAR(r, Length(helio), 1e-7);  // light time from the first pass's delta
        // The law of cosines gives the Sun-Earth side from r, delta and the phase angle, and then
        // the angle at the Sun. The elongation enters separately, so the sum tests it against the
        // other two.
        const double bigR2 = r * r + delta * delta - 2.0 * r * delta * std::cos(phase);
        const double bigR = std::sqrt(bigR2);
        const double atSun = std::acos((r * r + bigR2 - delta * delta) / (2.0 * r * bigR));
        EXPECT_NEAR(phase + elong + atSun, kPi, 1e-9);
    }
    // One variable serves as all the outputs, because both calls are expected to return 0 and no
    // result is read.
    double x = 0.0;
    OrbitRecord orbit = Blank();
    EXPECT_EQ(ComputeMinorBodyPlace(&context, &orbit, &x, &x, &x, nullptr, &x, &x, &x), 0);
    FreeEphemerisData();
    EXPECT_EQ(ComputeMinorBodyPlace(&context, &orbit, &x, &x, &x, &x, &x, &x, &x), 0);
}

}  // namespace
