// Body record, name references and parallax.
#include "astro/body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "astro/constants.h"
#include "astro/parallax.h"
#include "astro/riseset.h"
#include "tests/astro/context_fixtures.h"

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

// Pins the byte layout. The name reference takes bytes 2 to 5 with its low byte first, the
// satellite count starts at 182, and the satellite arrays start at 216 with 64 bytes each.
TEST(BodyPosition, LayoutOfNamesCountAndSatelliteArrays) {
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    body.name = 0x01020304u;
    body.satelliteCount = 0xBEEF;
    // Every slot gets a different value, so a swapped array or index shows. Array 2, satellite 3
    // holds 23 and is read back below from byte 216 + 128 + 24 = 368.
    for (int k = 0; k < kSatelliteArrays; ++k)
        for (int i = 0; i < kMaxSatellites; ++i) body.satellites[k][i] = k * 10 + i;
    unsigned char bytes[sizeof body];
    std::memcpy(bytes, &body, sizeof body);
    EXPECT_EQ(sizeof body, 920u);
    EXPECT_EQ(bytes[2], 0x04);
    EXPECT_EQ(bytes[5], 0x01);
    EXPECT_EQ(bytes[182], 0xEF);
    EXPECT_EQ(bytes[183], 0xBE);
    for (int k = 0; k < kSatelliteArrays; ++k) {
        double v;
        std::memcpy(&v, bytes + 216 + 64 * k + 8 * 3, sizeof v);
        EXPECT_EQ(v, k * 10 + 3);
    }
}

TEST(BodyNames, TableAndReferences) {
    const char* names[kBodyCount] = {"Sun",    "Mercury", "Venus",   "Earth", "Mars", "Jupiter",
                                     "Saturn", "Uranus",  "Neptune", "Pluto", "Moon", "Earth Shadow"};
    for (int b = 0; b < kBodyCount; ++b) {
        ASSERT_NE(GetBodyName(b), nullptr);
        EXPECT_STREQ(GetBodyName(b), names[b]);
        // This compares addresses, not text: the reference must lead back to the very string that
        // the name lookup returns.
        EXPECT_EQ(ResolveNameRef(BodyNameRef(b)), GetBodyName(b));
        // Zero-padded to 13 bytes.
        for (std::size_t i = std::strlen(names[b]); i < 13; ++i) EXPECT_EQ(GetBodyName(b)[i], '\0');
    }
    // The twelve names take indexes 0 to 11, so the first index past the end and a negative one
    // both give null. The matching reference is 0, which resolves to null further down.
    EXPECT_EQ(GetBodyName(12), nullptr);
    EXPECT_EQ(GetBodyName(-1), nullptr);
    EXPECT_EQ(BodyNameRef(12), 0u);

    struct Sat {
        int planet;
        const char* names[8];
        int count;
    } sats[] = {
        {kBodyMars, {"Phobos", "Deimos"}, 2},
        {kBodyJupiter, {"Io", "Europa", "Ganymede", "Callisto"}, 4},
        {kBodySaturn, {"Mimas", "Enceladus", "Tethys", "Dione", "Rhea", "Titan", "Hyperion", "Iapetus"}, 8},
        {kBodyUranus, {"Ariel", "Umbriel", "Titania", "Oberon"}, 4},
        {kBodyNeptune, {"Triton"}, 1},
        {kBodyPluto, {"Charon"}, 1},
    };
    for (const Sat& s : sats) {
        for (int k = 0; k < s.count; ++k) {
            const char* name = ResolveNameRef(SatelliteNameRef(s.planet, k));
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, s.names[k]);
        }
        // The first index past a planet's own satellites must give 0 and not run on into the next
        // planet's names. For Mars, 0 and 1 are valid and 2 is refused.
        EXPECT_EQ(SatelliteNameRef(+s.planet, +s.count), 0u);
        EXPECT_EQ(SatelliteNameRef(+s.planet, -1), 0u);
    }
    EXPECT_EQ(SatelliteNameRef(kBodyVenus, 0), 0u);
    EXPECT_EQ(SatelliteNameRef(kBodyMoon, 0), 0u);
    EXPECT_EQ(ResolveNameRef(0), nullptr);
    EXPECT_EQ(ResolveNameRef(332), nullptr);  // past the last name's NUL
    EXPECT_STREQ(ResolveNameRef(SatelliteNameRef(kBodyPluto, 0)), "Charon");
    // The largest 32-bit reference must be caught by the range check as well, not used as an
    // offset.
    EXPECT_EQ(ResolveNameRef(0xFFFFFFFFu), nullptr);
}

namespace {

// A site and a context with the object near the meridian.
struct ParallaxSetup {
    // The site must stay declared above the context, because members are initialised in
    // declaration order and the context's initialiser reads the site. Longitude is west positive,
    // so -10 lies east of Greenwich.
    LocationRecord site = MakeSite(-10.0, 48.0, 500.0);
    TimeContext ctx = MakeContext(2451545.0, 2000.0, 64.0, site);
};

}  // namespace

TEST(Parallax, RigorousUpToTheLimitApproximateBeyond) {
    ParallaxSetup s;
    // Subtracting 0.7 from the sidereal time sets the hour angle to 0.7 radians, about 40 degrees
    // west of the meridian.
    const double ra0 = s.ctx.localApparentSiderealTime - 0.7, dec0 = 0.1;
    struct Case {
        double distance;
        bool rigorous;
    } cases[] = {{0.05, true}, {0.0501, false}, {0.01, true}, {5.0, false}};
    for (const Case& c : cases) {
        double ra = ra0, dec = dec0;
        ApplyParallax(&s.site, &s.ctx, c.distance, &ra, &dec);
        double raR = ra0, decR = dec0;
        // The rigorous routine takes the sine of the parallax, not a distance. At 0.05 the angle
        // is about 0.000853 radians.
        ApplyParallaxRigorous(&s.site, &s.ctx, std::sin(0.000042634515 / c.distance), &raR, &decR);
        double raA = ra0, decA = dec0;
        ApplyParallaxApprox(&s.site, &s.ctx, c.distance, &raA, &decA);
        // The two formulas differ measurably at these distances.
        ASSERT_GT(std::fabs(raR - raA) + std::fabs(decR - decA), 1e-12) << c.distance;
        // Exact equality shows which formula was chosen. The limit 0.05 itself still belongs to
        // the rigorous one.
        EXPECT_EQ(ra, c.rigorous ? raR : raA) << c.distance;
        EXPECT_EQ(dec, c.rigorous ? decR : decA) << c.distance;
        // West of the meridian the place moves further west and lower.
        EXPECT_LT(ra, ra0);
        EXPECT_LT(dec, dec0);
    }
}

TEST(Parallax, UnusableDistanceLeavesThePlace) {
    ParallaxSetup s;
    const double bad[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    // A distance has to be positive and finite. Both entry points are called because the
    // approximate routine can be used directly and needs its own check.
    for (double d : bad) {
        double ra = 1.0, dec = 0.2;
        ApplyParallax(&s.site, &s.ctx, d, &ra, &dec);
        EXPECT_EQ(ra, 1.0) << d;
        EXPECT_EQ(dec, 0.2) << d;
        ApplyParallaxApprox(&s.site, &s.ctx, d, &ra, &dec);
        EXPECT_EQ(ra, 1.0) << d;
        EXPECT_EQ(dec, 0.2) << d;
    }
}

TEST(Parallax, TopocentricPlaceAgreesWithTheRigorousFormula) {
    ParallaxSetup s;
    // The sine of the horizontal parallax is the Earth's radius over the distance, about 0.0166
    // here.
    const double sinPi = kEarthRadiusKm / 384400.0;
    for (double h : {-2.0, -0.3, 0.0, 1.1}) {
        for (double dec0 : {-0.4, 0.0, 0.5}) {
            const double ra0 = s.ctx.localApparentSiderealTime - h;
            double ra = ra0, dec = dec0, dist = 384400.0;
            ComputeTopocentricPlace(&s.site, &s.ctx, sinPi, &ra, &dec, &dist);
            double raR = ra0, decR = dec0;
            ApplyParallaxRigorous(&s.site, &s.ctx, sinPi, &raR, &decR);
            // The topocentric routine brings right ascension into 0 to 2 pi, while the starting
            // value may lie outside it. Taking the remainder makes two angles a full turn apart
            // count as equal.
            EXPECT_NEAR(std::remainder(ra - raR, kTwoPi), 0.0, 1e-12);
            EXPECT_NEAR(dec, decR, 1e-12);
            EXPECT_GE(ra, 0.0);
            EXPECT_LT(ra, kTwoPi);
            // The observer stands about one Earth radius from the centre, so the distance cannot
            // change by more than that.
            EXPECT_NEAR(dist, 384400.0, 6400.0);
            if (std::fabs(h) < 0.5 && dec0 > 0.0) {  // high in the sky
                // At declination 0.5 and latitude 48 degrees the object is within about 25 degrees
                // of the zenith, which brings the observer nearly 6000 km closer.
                EXPECT_LT(dist, 384400.0 - 4000.0);
            }
        }
    }
}

TEST(Parallax, BodyTopocentricPlace) {
    ParallaxSetup s;
    BodyPosition moon;
    std::memset(&moon, 0, sizeof moon);
    moon.body = kBodyMoon;
    // The Moon's distance is in kilometres and goes through the full topocentric conversion. Mars
    // below goes to the general parallax routine with its distance as it stands, so the two units
    // must not be mixed.
    moon.geoDistance = 384400.0;
    double ra = 1.0, dec = 0.3;
    ComputeBodyTopocentricPlace(&s.site, &s.ctx, &moon, &ra, &dec);
    double raE = 1.0, decE = 0.3, distE = 384400.0;
    ComputeTopocentricPlace(&s.site, &s.ctx, kEarthRadiusKm / 384400.0, &raE, &decE, &distE);
    EXPECT_EQ(ra, raE);
    EXPECT_EQ(dec, decE);
    EXPECT_EQ(+moon.geoDistance, distE);  // the field now holds the topocentric distance

    BodyPosition mars;
    std::memset(&mars, 0, sizeof mars);
    mars.body = kBodyMars;
    mars.geoDistance = 0.6;
    ra = 1.0;
    dec = 0.3;
    ComputeBodyTopocentricPlace(&s.site, &s.ctx, &mars, &ra, &dec);
    raE = 1.0;
    decE = 0.3;
    ApplyParallax(&s.site, &s.ctx, 0.6, &raE, &decE);
    EXPECT_EQ(ra, raE);
    EXPECT_EQ(dec, decE);
    // Unlike the Moon's, the distance of a planet is not replaced.
    EXPECT_EQ(+mars.geoDistance, 0.6);

    // A Moon without a distance keeps its place.
    moon.geoDistance = 0.0;
    ra = 1.0;
    dec = 0.3;
    ComputeBodyTopocentricPlace(&s.site, &s.ctx, &moon, &ra, &dec);
    EXPECT_EQ(ra, 1.0);
    EXPECT_EQ(dec, 0.3);
}
