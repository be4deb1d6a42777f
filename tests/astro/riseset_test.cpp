// Rise, transit, set, air mass and the horizontal place.
#include "astro/riseset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "astro/coords.h"
#include "tests/astro/context_fixtures.h"

using ferrimo::test::MakeSite;

TEST(RiseSet, TransitAndWrap) {
    const LocationRecord site = MakeSite(0.0, 50.0);
    double transit = 99.0;
    EXPECT_EQ(ComputeTransitTime(&site, 0.0, 0.3, 0.0, &transit), 1);
    EXPECT_EQ(transit, 0.0);
    // An hour angle of one hour means the object crossed the meridian one sidereal hour ago. In
    // solar time that is 0.99727 hours, hence the negative result relative to the base time 0.
    EXPECT_EQ(ComputeTransitTime(&site, kHourToRad, 0.3, 0.0, &transit), 1);
    EXPECT_NEAR(transit, -0.9972696632424821, 1e-12);
    EXPECT_EQ(ComputeTransitTime(nullptr, 0.0, 0.0, 0.0, &transit), 0);

    // The wrap moves a time by one sidereal day of 23.93447 hours, not by 24, so the result is
    // again a passage of the same object. Exactly 12 and -12 stay as they are. The value 30
    // becomes 6.06553 in a single step.
    struct Case {
        double in, out;
    } cases[] = {{12.5, 12.5 - 23.93447191781957},   {12.0, 12.0}, {-12.0, -12.0},
                 {-12.5, -12.5 + 23.93447191781957}, {3.0, 3.0},   {30.0, 30.0 - 23.93447191781957}};
    for (const Case& c : cases) {
        double h = c.in;
        WrapHours(&h);
        EXPECT_DOUBLE_EQ(h, +c.out) << c.in;
    }
    double h = 12.5;
    WrapHours(&h);
    EXPECT_NEAR(h, -11.43447, 1e-5);
}

TEST(RiseSet, CircumpolarAndNeverRising) {
    const LocationRecord north = MakeSite(0.0, 50.0);
    const LocationRecord south = MakeSite(0.0, -50.0);
    struct Case {
        const LocationRecord* site;
        double decDeg;
        int kind;  // 0 rises and sets, 1 circumpolar, 2 never rises
    } cases[] = {{&north, 41.0, 1},  {&north, -41.0, 2}, {&north, 39.0, 0}, {&north, -39.0, 0},
                 {&south, -41.0, 1}, {&south, 41.0, 2},  {&south, 0.0, 0}};
    // At latitude 50 the limit lies near a declination of 90 - 50 = 40 degrees, shifted by roughly
    // half a degree because the crossing altitude is below zero. The cases 41 and 39 stand on
    // either side of it, and the southern site mirrors the signs.
    for (const Case& c : cases) {
        double rise = 7.0, transit = 7.0, set = 7.0;
        const double dec = c.decDeg * kDegToRad;
        // The combined routine returns 1 for all three kinds, so the caller has to read the kind
        // from the times: rise and set both 0 mean circumpolar, and three values of -1 mean never
        // rising. The single routines report the kind in their return value instead.
        EXPECT_EQ(ComputeRiseTransitSet(+c.site, 0.5, dec, 2.0, 0.0, -1, &rise, &transit, &set), 1);
        double single = 7.0;
        const int riseResult = ComputeRiseTime(c.site, 0.5, dec, 2.0, 0.0, -1, &single);
        double singleSet = 7.0;
        const int setResult = ComputeSetTime(c.site, 0.5, dec, 2.0, 0.0, -1, &singleSet);
        if (c.kind == 1) {
            EXPECT_EQ(rise, 0.0);
            EXPECT_EQ(set, 0.0);
            // Half a radian is 1.90986 sidereal hours or 1.90464 solar hours, so the transit falls
            // at about 0.095. A circumpolar object still has a meridian passage, which is why this
            // output stays meaningful.
            EXPECT_NEAR(transit, 2.0 - 0.5 * kRadToHour * kSiderealToSolar, 1e-12);
            EXPECT_EQ(riseResult, 0);
            EXPECT_EQ(setResult, 0);
            EXPECT_EQ(single, 7.0);  // output left as the caller set it
            EXPECT_EQ(singleSet, 7.0);
        } else if (c.kind == 2) {
            EXPECT_EQ(rise, -1.0);
            EXPECT_EQ(transit, -1.0);
            EXPECT_EQ(set, -1.0);
            EXPECT_EQ(riseResult, -1);
            EXPECT_EQ(setResult, -1);
            EXPECT_EQ(single, 7.0);
        } else {
            EXPECT_EQ(riseResult, 1);
            EXPECT_EQ(setResult, 1);
            EXPECT_EQ(single, rise);
            EXPECT_EQ(singleSet, set);
            // This order isn't general, since a wrapped time can land on the other side of the
            // transit. It holds here because the transit is near 0.1 hours and the longest half
            // arc is about 11.3 hours, so nothing passes 12.
            EXPECT_LT(rise, transit);
            EXPECT_GT(set, transit);
        }
    }
    double r, t, s;
    // A null site gives -2 from the combined routine. The single ones return 0, the same value
    // they use for a circumpolar object.
    EXPECT_EQ(ComputeRiseTransitSet(nullptr, 0.0, 0.0, 0.0, 0.0, -1, &r, &t, &s), -2);
    EXPECT_EQ(ComputeRiseTime(nullptr, 0.0, 0.0, 0.0, 0.0, -1, &r), 0);
    EXPECT_EQ(ComputeSetTime(nullptr, 0.0, 0.0, 0.0, 0.0, -1, &s), 0);
}

TEST(RiseSet, StandardAltitudes) {
    // The standard altitude shows in the hour angle of the crossing: with the
    // object on the meridian at base 0, set = H0 x 0.99727 where
    // cos H0 = (sin h0 - sin d sin phi) / (cos d cos phi).
    const LocationRecord sea = MakeSite(0.0, 30.0, 0.0);
    const LocationRecord high = MakeSite(0.0, 30.0, 100.0);
    const double dec = 0.2;
    // This computes the setting time independently of the routine under test, from the sine and
    // cosine of latitude stored in the site. The arc cosine needs an object that does rise and
    // set, which a declination of 0.2 at latitude 30 does.
    auto setFor = [dec](const LocationRecord& site, double h0) {
        const double cosH0 = (std::sin(h0) - std::sin(dec) * site.sinLatitude) / (std::cos(dec) * site.cosLatitude);
        return std::acos(cosH0) * kRadToHour * kSiderealToSolar;
    };
    struct Case {
        const LocationRecord* site;
        // An input altitude of exactly 0 asks for the standard altitude of the body, to which the
        // site's negative horizon dip is added. In arcminutes the standards are about -50 for the
        // Sun, -44.3 for the Moon and -34 for Mars or for body -1.
        double h0;
        int body;
        double effective;
    } cases[] = {
        {&sea, 0.0, kBodySun, -0.01454}, {&high, 0.0, kBodySun, -0.01454 + high.horizonDip},
        {&sea, 0.0, kBodyMoon, -0.0129}, {&sea, 0.0, kBodyMars, -0.009891},
        {&sea, 0.0, -1, -0.009891},      {&high, 0.0, -1, -0.009891 + high.horizonDip},
        {&high, -0.05, kBodySun, -0.05},  // a given altitude is used unchanged
    };
    for (const Case& c : cases) {
        double rise, transit, set;
        ComputeRiseTransitSet(c.site, 0.0, dec, 0.0, c.h0, c.body, &rise, &transit, &set);
        EXPECT_NEAR(set, setFor(*c.site, +c.effective), 1e-12) << c.body << " " << c.h0;
        // With the object on the meridian at time 0 the two crossings lie symmetrically about the
        // transit, so one must be the negative of the other.
        EXPECT_NEAR(rise, -set, 1e-12);
    }
    EXPECT_LT(+high.horizonDip, 0.0);
    for (const Case& c : cases) EXPECT_EQ(ComputeCrossingAltitude(c.site, c.h0, c.body), c.effective);
}

TEST(RiseSet, TheMoonsTextbookAltitude) {
    // -(34' + the semidiameter at the topocentric distance): at 384,400 km
    // the semidiameter is 932.5", about -49.5' in all; nearer, lower.
    const LocationRecord sea = MakeSite(0.0, 30.0, 0.0);
    const LocationRecord high = MakeSite(0.0, 30.0, 100.0);
    EXPECT_NEAR(ComputeMoonStandardAltitude(&sea, 384400.0), -(2040.0 + 932.553) * kArcsecToRad, 1e-8);
    EXPECT_LT(ComputeMoonStandardAltitude(&sea, 360000.0), ComputeMoonStandardAltitude(&sea, 400000.0));
    EXPECT_DOUBLE_EQ(ComputeMoonStandardAltitude(&high, 384400.0),
                     ComputeMoonStandardAltitude(&sea, 384400.0) + high.horizonDip);
    // A null site is accepted here and means that no dip is applied, unlike the rise and set
    // routines, which refuse it.
    EXPECT_DOUBLE_EQ(ComputeMoonStandardAltitude(nullptr, 384400.0), ComputeMoonStandardAltitude(&sea, 384400.0));
}

TEST(RiseSet, CrossingsAreAtTheStandardAltitude) {
    // Fixed stars: at the hour angle of each returned rise and set the
    // altitude is h0.
    for (double lat = -80.0; lat <= 80.0; lat += 20.0) {
        const LocationRecord site = MakeSite(0.0, lat, 0.0);
        for (double decDeg = -75.0; decDeg <= 75.0; decDeg += 15.0) {
            const double dec = decDeg * kDegToRad;
            for (double hourAngle : {-2.5, 0.0, 1.0, 3.0}) {
                const double base = 1.5;
                double rise, transit, set;
                ComputeRiseTransitSet(&site, hourAngle, dec, base, 0.0, -1, &rise, &transit, &set);
                // Equal times cover both special kinds, as rise and set are then both 0 or both
                // -1. Neither pair is a real crossing, so the altitude check would be meaningless
                // for them.
                if (rise == set) continue;  // circumpolar or never rising
                for (double when : {rise, set}) {
                    // This reverses the routine's conversion: the solar hours since the base time,
                    // divided by 0.99727, are the sidereal hours by which the hour angle has
                    // grown.
                    const double hoursThen = hourAngle * kRadToHour + (when - base) / kSiderealToSolar;
                    EXPECT_NEAR(ComputeAltitude(&site, hoursThen * kHourToRad, dec), -0.009891, 1e-7)
                        << lat << " " << decDeg << " " << hourAngle;
                }
                // A wrap by one sidereal day changes the hour angle by exactly 24 hours, so the
                // remainder is zero whether or not the transit was wrapped.
                const double hoursAtTransit = hourAngle * kRadToHour + (transit - base) / kSiderealToSolar;
                EXPECT_NEAR(std::remainder(hoursAtTransit, 24.0), 0.0, 1e-9);
                // One wrap brings every time within 12 hours of midnight.
                for (double t : {rise, transit, set}) {
                    // With these inputs the unwrapped times stay within about 24 hours of
                    // midnight, so a single step of 23.93 hours is enough to bring them into the
                    // range.
                    EXPECT_GE(t, -12.0);
                    EXPECT_LE(t, 12.0);
                }
            }
        }
    }
}

TEST(Airmass, AndExtinction) {
    EXPECT_NEAR(ComputeAirmass(kHalfPi), 1.0, 1e-15);
    // At 30 degrees the plain 1 / sin h is 2, and the correction lowers it to 1.9928. The
    // extinction below carries no such correction: it is 0.1 / sin h, exactly 0.2.
    EXPECT_NEAR(ComputeAirmass(30.0 * kDegToRad), 2.0 * (1.0 - 0.0036), 1e-12);
    // At and below the horizon the air mass is 0, a marker and not a small amount of air. The
    // extinction there is a fixed 20 magnitudes, which avoids dividing by zero.
    EXPECT_EQ(ComputeAirmass(0.0), 0.0);
    EXPECT_EQ(ComputeAirmass(-0.1), 0.0);
    EXPECT_NEAR(ComputeExtinction(30.0 * kDegToRad), 0.2, 1e-12);
    EXPECT_EQ(ComputeExtinction(0.0), 20.0);
    EXPECT_EQ(ComputeExtinction(-1.0), 20.0);
}

TEST(HorizontalPlace, RefractionAzimuthAndMagnitude) {
    // Equator site, LAST 0, object at RA -60 deg on the equator: true altitude 30 deg.
    const LocationRecord site = MakeSite(0.0, 0.0);
    TimeContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    const double ra = kTwoPi - 60.0 * kDegToRad;
    // The variables are both input and output: they go in as right ascension and declination and
    // come back as azimuth and refracted altitude. That is why every later call starts from newly
    // set values.
    double az = ra, alt = 0.0, mag = 5.0;
    EXPECT_EQ(ComputeHorizontalPlace(&site, &ctx, &az, &alt, &mag, 0), 1);
    const double trueAlt = 30.0 * kDegToRad;
    const double refracted = trueAlt + ComputeRefractionFromTrueAltitude(trueAlt);
    EXPECT_NEAR(alt, refracted, 1e-12);
    // The extinction is taken at the refracted altitude, not the true one, so the order of the two
    // steps matters at this tolerance.
    EXPECT_NEAR(mag, 5.0 + 0.1 / std::sin(refracted), 1e-12);
    EXPECT_NEAR(mag - 5.0, 0.2, 0.001);
    EXPECT_NEAR(az, kTwoPi - ComputeAzimuth(&site, 60.0 * kDegToRad, 0.0), 1e-12);

    double az2 = ra, alt2 = 0.0, none = 99.9;
    ComputeHorizontalPlace(&site, &ctx, &az2, &alt2, &none, 0);
    // A magnitude of 99.9 stands for no magnitude and passes through without extinction. A null
    // pointer, as in the next call, does the same job.
    EXPECT_EQ(none, 99.9);
    double az3 = ra, alt3 = 0.0;
    EXPECT_EQ(ComputeHorizontalPlace(&site, &ctx, &az3, &alt3, nullptr, 0), 1);

    // Below the horizon: 0 unless the caller accepts it; magnitude + 20.
    double azB = 2.0, altB = -0.5, magB = 3.0;
    // The result 0 doesn't mean that nothing was written: the magnitude has already been raised by
    // 20, from 3 to 23.
    EXPECT_EQ(ComputeHorizontalPlace(&site, &ctx, &azB, &altB, &magB, 0), 0);
    EXPECT_EQ(magB, 23.0);
    azB = 2.0;
    altB = -0.5;
    EXPECT_EQ(ComputeHorizontalPlace(&site, &ctx, &azB, &altB, nullptr, 1), 1);
    // The zenith is capped at pi/2.
    double azZ = 0.0, altZ = 0.0;
    ComputeHorizontalPlace(&site, &ctx, &azZ, &altZ, nullptr, 0);
    // The object stands exactly overhead here, where any refraction added to the altitude would
    // carry it past a right angle.
    EXPECT_LE(altZ, kHalfPi);

    // And back: the inverse restores the place and the magnitude.
    double back = az, backAlt = alt, backMag = mag;
    EXPECT_EQ(ComputeEquatorialFromHorizontalPlace(&site, &ctx, &back, &backAlt, &backMag), 1);
    // The place returns only to within 5e-5 radians, about 10 arcseconds, while the magnitude is
    // restored far more closely because the extinction removed belongs to the same refracted
    // altitude.
    EXPECT_NEAR(back, ra, 5e-5);
    EXPECT_NEAR(backAlt, 0.0, 5e-5);
    EXPECT_NEAR(backMag, 5.0, 1e-12);
}

TEST(OffsetPosition, DistanceZeroAndDirections) {
    double ra = -1.0, dec = -1.0;
    ComputeOffsetPosition(1.0, 0.0, 2.0, 0.3, &ra, &dec);
    // A distance of zero must give back the start exactly, whatever the position angle, and must
    // still write both outputs over the -1 set before.
    EXPECT_EQ(ra, 2.0);
    EXPECT_EQ(dec, 0.3);
    ComputeOffsetPosition(kHalfPi, 0.01, 2.0, 0.3, &ra, &dec);  // east
    EXPECT_GT(ra, 2.0);
    ComputeOffsetPosition(3.0 * kHalfPi, 0.01, 2.0, 0.3, &ra, &dec);  // west
    EXPECT_LT(ra, 2.0);
    ComputeOffsetPosition(0.0, 0.01, 2.0, 0.3, &ra, &dec);  // north
    EXPECT_NEAR(dec, 0.31, 1e-12);
    EXPECT_NEAR(ra, 2.0, 1e-7);
    // East across RA 0 and west across it: one step back into [0, 2 pi].
    ComputeOffsetPosition(kHalfPi, 0.01, kTwoPi - 0.001, 0.0, &ra, &dec);
    EXPECT_NEAR(ra, 0.009, 1e-9);
    // A position angle of -pi/2 is accepted and means west, just like 3 pi/2 above.
    ComputeOffsetPosition(-kHalfPi, 0.01, 0.001, 0.0, &ra, &dec);
    EXPECT_NEAR(ra, kTwoPi - 0.009, 1e-9);
}

TEST(PositionAngle, BetweenTwoPoints) {
    EXPECT_NEAR(ComputePositionAngleBetween(1.0, 0.2, 1.0, 0.3), 0.0, 1e-15);      // north
    EXPECT_NEAR(ComputePositionAngleBetween(1.0, 0.0, 1.01, 0.0), kHalfPi, 1e-9);  // east
    // West comes out as 3 pi/2 and not as -pi/2, so results are counted from north through east
    // over a full turn.
    EXPECT_NEAR(ComputePositionAngleBetween(1.0, 0.0, 0.99, 0.0), 3.0 * kHalfPi, 1e-9);
    EXPECT_NEAR(ComputePositionAngleBetween(1.0, 0.3, 1.0, 0.2), kPi, 1e-12);
    // Going out and measuring back agree.
    double ra, dec;
    // An angle of 4.0 radians, about 229 degrees, points south-west, where a plain arc tangent
    // would land in the opposite quadrant.
    ComputeOffsetPosition(4.0, 0.05, 3.0, -0.5, &ra, &dec);
    EXPECT_NEAR(ComputePositionAngleBetween(3.0, -0.5, ra, dec), 4.0, 1e-9);
}
