// Precession, proper motion, nutation and aberration of a place.
#include "astro/precession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "astro/coords.h"
#include "tests/astro/context_fixtures.h"

namespace {

constexpr double kSecondsOfTime = kPi / 43200.0;  // radians per second of time

double Hms(double h, double m, double s) { return (h + m / 60.0 + s / 3600.0) * kHourToRad; }
double Dms(double d, double m, double s) { return (d + m / 60.0 + s / 3600.0) * kDegToRad; }

TimeContext ContextAt(double centuriesTt) {
    TimeContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.centuriesUt = ctx.centuriesTt = centuriesTt;
    ctx.meanObliquity = ComputeMeanObliquity(centuriesTt);
    return ctx;
}

}  // namespace

TEST(Precession, WorkedExampleWithProperMotion) {
    // Theta Persei, J2000 to 2028 November 13.19 TD, with its proper motion.
    PrecessionRecord rec;
    const double end = (2462088.69 - 2451545.0) / 36525.0;
    ASSERT_EQ(InitPrecession(&rec, kEpochJ2000, end, kFrameFk5, kFrameFk5), 1);
    double ra = Hms(2, 44, 11.986), dec = Dms(49, 13, 42.48);
    ASSERT_EQ(ApplyPrecession(&rec, &ra, &dec, 0.03425 * kSecondsOfTime, -0.0895 * kArcsecToRad, 0), 1);
    EXPECT_NEAR(ra, Hms(2, 46, 11.331), 0.002 * kSecondsOfTime);
    EXPECT_NEAR(dec, Dms(49, 20, 54.54), 0.02 * kArcsecToRad);
}

TEST(Precession, ZeroIntervalChangesNothing) {
    for (int angles : {kFrameFk5, kFrameFk4}) {
        for (uint16_t output : {kFrameFk5, kFrameFk4}) {
            PrecessionRecord rec;
            InitPrecession(&rec, 0.25, 0.25, angles, output);
            double ra = 1.0, dec = 0.5;
            EXPECT_EQ(ApplyPrecession(&rec, &ra, &dec, 1e-6, 1e-6, 0), 1);
            EXPECT_EQ(ra, 1.0);
            EXPECT_EQ(dec, 0.5);
            EXPECT_EQ(ApplyProperMotion(&rec, &ra, &dec, 1e-6, 1e-6), 1);
            EXPECT_EQ(ra, 1.0);
            EXPECT_EQ(dec, 0.5);
        }
    }
}

TEST(Precession, ProperMotionBeforeOrAfterTheRotation) {
    PrecessionRecord rec;
    InitPrecession(&rec, 0.0, 0.5, kFrameFk5, kFrameFk5);
    const double pmRa = 2e-7, pmDec = -3e-7, years = 50.0;
    // Flag 0: the place moved over the whole interval, then rotated.
    double ra0 = 1.0, dec0 = 0.4;
    ApplyPrecession(&rec, &ra0, &dec0, pmRa, pmDec, 0);
    double raMoved = 1.0 + pmRa * years, decMoved = 0.4 + pmDec * years;
    PrecessFk5(&rec, &raMoved, &decMoved, 0.0, 0.0, 0);
    EXPECT_NEAR(ra0, raMoved, 1e-14);
    EXPECT_NEAR(dec0, decMoved, 1e-14);
    // Flag 1: rotated, then moved over the whole interval.
    double ra1 = 1.0, dec1 = 0.4;
    ApplyPrecession(&rec, &ra1, &dec1, pmRa, pmDec, 1);
    double raRot = 1.0, decRot = 0.4;
    PrecessFk5(&rec, &raRot, &decRot, 0.0, 0.0, 0);
    EXPECT_NEAR(ra1, raRot + pmRa * years, 1e-14);
    EXPECT_NEAR(dec1, decRot + pmDec * years, 1e-14);
    // Proper motion alone over the record's interval.
    double ra = 6.28, dec = 0.1;
    ApplyProperMotion(&rec, &ra, &dec, 1e-4, 1e-5);
    EXPECT_NEAR(ra, 6.28 + 5e-3 - kTwoPi, 1e-12);
    EXPECT_NEAR(dec, 0.1 + 5e-4, 1e-15);
}

TEST(Precession, AngleFramesAndConversions) {
    // Any angle frame but 2 builds the IAU 1976 angles.
    PrecessionRecord a, b;
    InitPrecession(&a, 0.0, -1.25, 3, kFrameFk5);
    ComputeFk5PrecessionAngles(&b, 0.0, -1.25);
    EXPECT_EQ(+a.angleFrame, kFrameFk5);
    EXPECT_EQ(+a.z, +b.z);
    EXPECT_EQ(+a.zeta, +b.zeta);
    EXPECT_EQ(+a.sinTheta, +b.sinTheta);
    EXPECT_EQ(+a.interval, -1.25);
    // Newcomb's angles take the interval in tropical centuries.
    PrecessionRecord fk4;
    InitPrecession(&fk4, kEpochB1900, 0.0, kFrameFk4, kFrameFk4);
    EXPECT_EQ(+fk4.angleFrame, kFrameFk4);
    EXPECT_DOUBLE_EQ(+fk4.interval, -kEpochB1900 * kTropicalCenturyFactor);
    EXPECT_NEAR(fk4.zeta * kRadToArcsec, 2304.250 * fk4.interval + 0.302 + 0.018, 0.01);

    // FK5 angles with FK4 output (the constellation epoch): equinox
    // correction of the end epoch, rotation, E-terms removed.
    PrecessionRecord rec;
    InitPrecession(&rec, 0.0, kEpochB1875, kFrameFk5, kFrameFk4);
    double ra = 2.0, dec = 0.3;
    ApplyPrecession(&rec, &ra, &dec, 0.0, 0.0, 0);
    double raExpected = 2.0 - ComputeEquinoxCorrection(kEpochB1875), decExpected = 0.3;
    PrecessFk5(&rec, &raExpected, &decExpected, 0.0, 0.0, 0);
    ApplyETerms(1, &raExpected, &decExpected);
    EXPECT_DOUBLE_EQ(ra, raExpected);
    EXPECT_DOUBLE_EQ(dec, decExpected);
    // FK4 angles with FK5 output: E-terms added, rotation, correction of the
    // end epoch (the rotated place is FK4 of J2000 here).
    PrecessionRecord back;
    InitPrecession(&back, kEpochB1900, 0.0, kFrameFk4, kFrameFk5);
    ra = 2.0;
    dec = 0.3;
    ApplyPrecession(&back, &ra, &dec, 0.0, 0.0, 0);
    raExpected = 2.0;
    decExpected = 0.3;
    ApplyETerms(2, &raExpected, &decExpected);
    PrecessFk4(&back, &raExpected, &decExpected, 0.0, 0.0, 0);
    raExpected += ComputeEquinoxCorrection(0.0);
    EXPECT_DOUBLE_EQ(ra, raExpected);
    EXPECT_DOUBLE_EQ(dec, decExpected);
    // The equinox correction: 0.0775 s of time at J2000.
    EXPECT_NEAR(ComputeEquinoxCorrection(0.0), 0.0775 * kSecondsOfTime, 1e-18);
    // E-terms: add then subtract restores the place to first order.
    double re = 1.0, de = 0.5;
    ApplyETerms(2, &re, &de);
    EXPECT_GT(std::fabs(re - 1.0) + std::fabs(de - 0.5), 1e-7);
    ApplyETerms(1, &re, &de);
    EXPECT_NEAR(re, 1.0, 1e-11);
    EXPECT_NEAR(de, 0.5, 1e-11);
}

TEST(Precession, SetIntervalOnly) {
    PrecessionRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.z = 5.0;
    ASSERT_EQ(SetPrecessionInterval(&rec, 0.0, 1.0, kFrameFk4, kFrameFk5), 1);
    EXPECT_DOUBLE_EQ(+rec.interval, kTropicalCenturyFactor);
    EXPECT_EQ(+rec.outputFrame, kFrameFk5);
    EXPECT_EQ(+rec.z, 5.0);
    EXPECT_EQ(+rec.startEpoch, 0.0);
    SetPrecessionInterval(&rec, 0.0, 1.0, kFrameFk5, kFrameFk4);
    EXPECT_DOUBLE_EQ(+rec.interval, 1.0);
}

TEST(Nutation, WorkedExampleInRightAscensionAndDeclination) {
    // Theta Persei on 2028 November 13.19 TD: delta psi = +14.861",
    // delta epsilon = +2.705", epsilon = 23.436 deg.
    TimeContext ctx = ContextAt(0.288670500);
    ctx.meanObliquity = 23.436 * kDegToRad;
    ctx.nutationLongitude = 14.861 * kArcsecToRad;
    ctx.nutationObliquity = 2.705 * kArcsecToRad;
    const double ra0 = 41.5472 * kDegToRad, dec0 = 49.3485 * kDegToRad;
    double ra = ra0, dec = dec0;
    ApplyNutationToEquatorial(&ctx, &ra, &dec, 1);
    EXPECT_NEAR((ra - ra0) * kRadToArcsec, 15.843, 0.003);
    EXPECT_NEAR((dec - dec0) * kRadToArcsec, 6.218, 0.003);
    // Removing is the first-order inverse.
    ApplyNutationToEquatorial(&ctx, &ra, &dec, 0);
    EXPECT_NEAR(ra, ra0, 1e-8);
    EXPECT_NEAR(dec, dec0, 1e-8);
}

TEST(Nutation, NearThePoleThroughTheEcliptic) {
    TimeContext ctx = ContextAt(0.2);
    ctx.nutationLongitude = 15.0 * kArcsecToRad;
    ctx.nutationObliquity = -8.0 * kArcsecToRad;
    const double ra0 = 1.0, dec0 = 89.999 * kDegToRad;
    double ra = ra0, dec = dec0;
    ApplyNutationToEquatorial(&ctx, &ra, &dec, 1);
    double lon, lat, raE, decE;
    ConvertEquatorialToEcliptic(&ctx, ra0, dec0, &lon, &lat, kMeanPlace);
    ConvertEclipticToEquatorial(&ctx, &raE, &decE, lon + ctx.nutationLongitude, lat, kApparentPlace);
    EXPECT_DOUBLE_EQ(ra, raE);
    EXPECT_DOUBLE_EQ(dec, decE);
    // Removing goes the other way round (away from the 0.0004-rad band, where
    // the ecliptic longitude is fixed at 90 deg).
    const double dec1 = 88.5 * kDegToRad;
    ra = ra0;
    dec = dec1;
    ApplyNutationToEquatorial(&ctx, &ra, &dec, 1);
    EXPECT_GT(std::fabs(dec - dec1), 1e-6);
    ApplyNutationToEquatorial(&ctx, &ra, &dec, 0);
    EXPECT_NEAR(dec, dec1, 1e-12);
    EXPECT_NEAR(std::remainder(ra - ra0, kTwoPi), 0.0, 1e-10);
}

TEST(Aberration, PoleIsUntouchedAndRemovingUndoesAdding) {
    const TimeContext ctx = ContextAt(0.288670500);
    double ra = 1.0, dec = 89.999 * kDegToRad;
    ApplyAberration(&ctx, &ra, &dec, 1, 1);
    EXPECT_EQ(ra, 1.0);
    EXPECT_EQ(dec, 89.999 * kDegToRad);
    dec = -89.99 * kDegToRad;  // within 1' of the south pole
    ApplyAberration(&ctx, &ra, &dec, 0, 1);
    EXPECT_EQ(dec, -89.99 * kDegToRad);

    for (int ecc : {0, 1}) {
        double a = 0.725, d = 0.861;
        ApplyAberration(&ctx, &a, &d, ecc, 1);
        // Of the order of the aberration constant.
        const double shift = std::hypot((a - 0.725) * std::cos(0.861), d - 0.861) * kRadToArcsec;
        EXPECT_GT(shift, 5.0);
        EXPECT_LT(shift, 20.9);
        // Removing is the first-order inverse.
        ApplyAberration(&ctx, &a, &d, ecc, 0);
        EXPECT_NEAR(a, 0.725, 5e-8);
        EXPECT_NEAR(d, 0.861, 5e-8);
    }
}

TEST(Aberration, SunLongitudeWorkedExample) {
    // 1992 October 13.0 TD: true longitude 199.90988 deg, e = 0.016711651.
    const TimeContext ctx = ContextAt(-0.072183436);
    double sun = 0.0, e = 0.0;
    ComputeSunLongitudeAndEccentricity(&ctx, &sun, &e);
    EXPECT_NEAR(std::remainder(sun * kRadToDeg - 199.90988, 360.0), 0.0, 1e-4);
    EXPECT_NEAR(e, 0.016711651, 1e-9);
}

TEST(ApparentPlace, MeanToApparentAndBack) {
    TimeContext ctx = ContextAt(0.288670500);
    ctx.nutationLongitude = 14.861 * kArcsecToRad;
    ctx.nutationObliquity = 2.705 * kArcsecToRad;
    double ra = 0.725, dec = 0.861;
    ConvertMeanToApparent(&ctx, &ra, &dec, 1);
    double ra2 = 0.725, dec2 = 0.861;
    ApplyNutationToEquatorial(&ctx, &ra2, &dec2, 1);
    ApplyAberration(&ctx, &ra2, &dec2, 1, 1);
    EXPECT_DOUBLE_EQ(ra, ra2);
    EXPECT_DOUBLE_EQ(dec, dec2);
    ConvertApparentToMean(&ctx, &ra, &dec, 1);
    EXPECT_NEAR(ra, 0.725, 5e-8);
    EXPECT_NEAR(dec, 0.861, 5e-8);
}
