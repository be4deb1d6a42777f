// Coordinate transformations and refraction.
#include "astro/coords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "tests/astro/context_fixtures.h"

using ferrimo::test::MakeSite;

namespace {

TimeContext ContextWithSiderealTimes(double lmst, double last, double meanObliquity = 0.4090928, double dpsi = 0.0,
                                     double deps = 0.0) {
    TimeContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.localMeanSiderealTime = lmst;
    ctx.localApparentSiderealTime = last;
    ctx.meanObliquity = meanObliquity;
    ctx.nutationLongitude = dpsi;
    ctx.nutationObliquity = deps;
    return ctx;
}

}  // namespace

TEST(HourAngle, KindsMeridianAndOppositeMeridian) {
    const TimeContext ctx = ContextWithSiderealTimes(1.0, 1.2);
    EXPECT_EQ(ComputeHourAngle(&ctx, 0.5, 3), kNoValue);
    EXPECT_EQ(ComputeHourAngle(&ctx, 0.5, 0), kNoValue);
    EXPECT_EQ(ComputeHourAnglePositive(&ctx, 0.5, 3), kNoValue);
    EXPECT_EQ(ComputeHourAngle(nullptr, 0.5, 1), kNoValue);
    EXPECT_EQ(ComputeHourAngle(&ctx, 1.0, kMeanPlace), 0.0);
    EXPECT_EQ(ComputeHourAngle(&ctx, 1.2, kApparentPlace), 0.0);
    EXPECT_NEAR(ComputeHourAngle(&ctx, 1.0 - kPi, kMeanPlace), kPi, 1e-15);  // +pi, not -pi
    EXPECT_NEAR(ComputeHourAngle(&ctx, 1.0 + kPi, kMeanPlace), kPi, 1e-15);
    EXPECT_NEAR(ComputeHourAngle(&ctx, 1.5, kMeanPlace), -0.5, 1e-15);
    EXPECT_NEAR(ComputeHourAnglePositive(&ctx, 1.5, kMeanPlace), kTwoPi - 0.5, 1e-15);
    EXPECT_NEAR(ComputeHourAnglePositive(&ctx, 0.2, kApparentPlace), 1.0, 1e-15);
}

TEST(AltitudeAzimuth, NullSiteAndKnownPlaces) {
    EXPECT_EQ(ComputeAltitude(nullptr, 0.0, 0.0), kNoValue);
    EXPECT_EQ(ComputeAzimuth(nullptr, 0.0, 0.0), kNoValue);
    const LocationRecord site = MakeSite(0.0, 40.0);
    // On the meridian south of the zenith: altitude 90 - phi + dec, azimuth 0 (south).
    EXPECT_NEAR(ComputeAltitude(&site, 0.0, 10.0 * kDegToRad), 60.0 * kDegToRad, 1e-12);
    EXPECT_NEAR(ComputeAzimuth(&site, 0.0, 10.0 * kDegToRad), 0.0, 1e-12);
    // West of the meridian the azimuth lies between south and north through west.
    const double az = ComputeAzimuth(&site, 1.0, 0.0);
    EXPECT_GT(az, 0.0);
    EXPECT_LT(az, kPi);
    EXPECT_GT(ComputeAzimuth(&site, -1.0, 0.0), kPi);
    // North of the zenith on the meridian: azimuth pi.
    EXPECT_NEAR(ComputeAzimuth(&site, 0.0, 70.0 * kDegToRad), kPi, 1e-12);
}

TEST(Refraction, TrueAltitude) {
    const double atMinus5 = ComputeRefractionFromTrueAltitude(-5.0 * kDegToRad);
    const double formula = (1.02 / std::tan((-5.0 + 10.3 / 0.11) * kDegToRad) + 0.00192792) / 60.0 * kDegToRad;
    EXPECT_NEAR(atMinus5, formula, 1e-15);
    EXPECT_GT(atMinus5, 0.0);
    EXPECT_EQ(ComputeRefractionFromTrueAltitude(-5.01 * kDegToRad), 0.0);
    EXPECT_NEAR(ComputeRefractionFromTrueAltitude(kHalfPi), 0.0, 1e-9);
    // About 29' at the horizon, about 1' at 45 degrees.
    EXPECT_NEAR(ComputeRefractionFromTrueAltitude(0.0) * kRadToDeg * 60.0, 28.9, 0.3);
    EXPECT_NEAR(ComputeRefractionFromTrueAltitude(45.0 * kDegToRad) * kRadToDeg * 60.0, 1.0, 0.05);
}

TEST(Refraction, ApparentAltitude) {
    EXPECT_NEAR(ComputeRefractionFromApparentAltitude(0.0) * kRadToDeg * 60.0, 34.5, 0.2);
    EXPECT_NEAR(ComputeRefractionFromApparentAltitude(kHalfPi), 0.0, 1e-8);
    // At and below the limit (in degrees) the 34' constant; just above it
    // Bennett's value, close to it.
    const double limitDeg = -0.009890199094634533;
    EXPECT_EQ(ComputeRefractionFromApparentAltitude(limitDeg * kDegToRad), 0.009890199094634533);
    EXPECT_EQ(ComputeRefractionFromApparentAltitude(-2.0 * kDegToRad), 0.009890199094634533);
    const double above = ComputeRefractionFromApparentAltitude(-0.0098 * kDegToRad);
    EXPECT_NEAR(above * kRadToDeg * 60.0, 34.6, 0.2);
}

TEST(EclipticEquatorial, PolesAndRoundTrip) {
    const TimeContext ctx = ContextWithSiderealTimes(0.0, 0.0, 23.44 * kDegToRad, 0.0, 0.0001);
    double ra = -1.0, dec = -1.0;
    ConvertEclipticToEquatorial(&ctx, &ra, &dec, 1.0, kHalfPi, kMeanPlace);
    EXPECT_DOUBLE_EQ(ra, 4.71238898038469);
    EXPECT_NEAR(dec, kHalfPi - 23.44 * kDegToRad, 1e-12);
    ConvertEclipticToEquatorial(&ctx, &ra, &dec, 1.0, -kHalfPi, kMeanPlace);
    EXPECT_DOUBLE_EQ(ra, kHalfPi);
    double lon = -1.0, lat = -1.0;
    ConvertEquatorialToEcliptic(&ctx, 2.0, kHalfPi, &lon, &lat, kMeanPlace);
    EXPECT_DOUBLE_EQ(lon, kHalfPi);
    ConvertEquatorialToEcliptic(&ctx, 2.0, -kHalfPi, &lon, &lat, kMeanPlace);
    EXPECT_DOUBLE_EQ(lon, 3.0 * kHalfPi);

    for (int kind : {int(kMeanPlace), int(kApparentPlace), 7}) {
        for (double l : {0.1, 2.0, 4.0, 6.0}) {
            for (double b : {-1.2, -0.3, 0.0, 0.7, 1.4}) {
                ConvertEclipticToEquatorial(&ctx, &ra, &dec, l, b, kind);
                EXPECT_GE(ra, 0.0);
                EXPECT_LT(ra, kTwoPi);
                ConvertEquatorialToEcliptic(&ctx, ra, dec, &lon, &lat, kind);
                EXPECT_NEAR(lon, l, 1e-12);
                EXPECT_NEAR(lat, b, 1e-12);
            }
        }
    }
    // The true obliquity differs from the mean one by the nutation in obliquity.
    double raMean, decMean, raTrue, decTrue;
    ConvertEclipticToEquatorial(&ctx, &raMean, &decMean, kHalfPi, 0.0, kMeanPlace);
    ConvertEclipticToEquatorial(&ctx, &raTrue, &decTrue, kHalfPi, 0.0, kApparentPlace);
    EXPECT_NEAR(decMean, 23.44 * kDegToRad, 1e-12);
    EXPECT_NEAR(decTrue, 23.44 * kDegToRad + 0.0001, 1e-12);
}

TEST(Galactic, PoleAndRoundTrip) {
    double l = -1.0, b = -1.0;
    // The pole's sine and cosine are given to 9 digits, and asin near 1
    // magnifies their rounding: b within 0.4' of 90 deg.
    ConvertEquatorialToGalactic(192.25 * kDegToRad, 27.4 * kDegToRad, &l, &b);
    EXPECT_NEAR(b, kHalfPi, 1e-4);
    double ra, dec;
    for (double a : {0.3, 1.5, 3.0, 4.5, 6.0}) {
        for (double d : {-1.0, 0.0, 0.6, 1.3}) {
            ConvertEquatorialToGalactic(a, d, &l, &b);
            EXPECT_GE(l, 0.0);
            EXPECT_LT(l, kTwoPi);
            ConvertGalacticToEquatorial(&ra, &dec, l, b);
            EXPECT_GT(ra, -kPi + 0.2138);
            EXPECT_LE(ra, kPi + 0.2139);
            EXPECT_NEAR(std::remainder(ra - a, kTwoPi), 0.0, 1e-8);
            EXPECT_NEAR(dec, d, 1e-8);
        }
    }
}

TEST(Horizontal, BelowTheDipAndRoundTrip) {
    const LocationRecord site = MakeSite(0.0, 45.0, 1000.0);  // dip about -1.1 deg
    const double dip = site.horizonDip;
    ASSERT_LT(dip, -0.01);
    // The altitude is always written; with flag 0 below the dip the azimuth stays.
    const double decBelow = -45.0 * kDegToRad + dip - 0.001;  // on the meridian, just below the dip
    double az = 123.0, alt = 0.0;
    EXPECT_EQ(ConvertEquatorialToHorizontal(&site, 0.0, decBelow, &az, &alt, 0), 0);
    EXPECT_EQ(az, 123.0);
    EXPECT_NEAR(alt, dip - 0.001, 1e-12);
    EXPECT_EQ(ConvertEquatorialToHorizontal(&site, 0.0, decBelow, &az, &alt, 1), 0);
    EXPECT_NEAR(az, 0.0, 1e-12);
    // Between the dip and the horizon counts as visible.
    EXPECT_EQ(ConvertEquatorialToHorizontal(&site, 0.0, -45.0 * kDegToRad + dip / 2, &az, &alt, 0), 1);
    EXPECT_EQ(ConvertEquatorialToHorizontal(nullptr, 0.0, 0.0, &az, &alt, 1), -1);

    for (double h : {-3.0, -1.0, 0.5, 2.5}) {
        for (double d : {-0.8, 0.0, 0.4, 1.2}) {
            ASSERT_GE(ConvertEquatorialToHorizontal(&site, h, d, &az, &alt, 1), 0);
            EXPECT_NEAR(az, ComputeAzimuth(&site, h, d), 1e-12);
            double hBack = 0.0, dBack = 0.0;
            ConvertHorizontalToEquatorial(&site, &hBack, &dBack, az, alt);
            EXPECT_NEAR(hBack, h, 1e-10);
            EXPECT_NEAR(dBack, d, 1e-10);
        }
    }
    // Near the pole the azimuth is computed 0.0004 rad toward the equator.
    ConvertEquatorialToHorizontal(&site, 1.0, kHalfPi - 0.0001, &az, &alt, 1);
    EXPECT_NEAR(az, ComputeAzimuth(&site, 1.0, kHalfPi - 0.0005), 1e-12);
    // The zenith: declination = latitude, hour angle 0.
    double hz = 9.0, dz = 9.0;
    ConvertHorizontalToEquatorial(&site, &hz, &dz, 0.3, kHalfPi);
    EXPECT_NEAR(dz, 45.0 * kDegToRad, 1e-9);
    EXPECT_NEAR(hz, 0.0, 1e-9);
}
