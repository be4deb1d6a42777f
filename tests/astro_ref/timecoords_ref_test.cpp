// Checks of the sidereal time, obliquity, precession, aberration, nutation,
// horizontal, ecliptic and galactic conversions, parallax and position angles
// against ERFA and libnova.
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>
#include <libnova/libnova.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/location.h"
#include "astro/parallax.h"
#include "astro/precession.h"
#include "astro/riseset.h"
#include "astro/timecontext.h"

namespace {

// Feeds grids of dates and sky places to the astro conversions and sets a tight limit on how far
// each result may lie from one worked out independently. Centuries and Places supply the grids,
// Site builds the observer, and Separation and Wrap turn two results into a difference that
// neither the poles nor the jump at 2 pi can inflate. The tests share no state: a time context is
// zeroed and given just the fields its conversion is to work from, so a failure points at that
// conversion. Many of the conversions change their arguments in place, so the loops work on copies
// and keep the starting place for the reference.
constexpr double kArcsec = kArcsecToRad;

// T from -2 to +2 Julian centuries, in uneven steps.
std::vector<double> Centuries() {
    // The step does not divide the range: the loop steps over 0 (from -0.0778 to 0.0595) and ends
    // at 1.9817. That is why 0.0 and 2.0 are added by hand, which leaves the list out of order.
    std::vector<double> ts;
    for (double t = -2.0; t <= 2.0; t += 0.1373) ts.push_back(t);
    ts.push_back(0.0);
    ts.push_back(2.0);
    return ts;
}

// Places spread over the sphere (RA, Dec), away from the poles.
std::vector<std::pair<double, double>> Places(double maxDecDeg = 85.0) {
    std::vector<std::pair<double, double>> places;
    // Eleven right ascensions by nine declinations give 99 places. The quarter steps used here
    // (for 85: 21.25 degrees) are exact in binary, so the loop reaches both +maxDecDeg and the
    // equator without rounding past them.
    for (double ra = 0.05; ra < kTwoPi; ra += 0.61)
        for (double dec = -maxDecDeg; dec <= maxDecDeg; dec += maxDecDeg / 4.0) places.push_back({ra, dec * kDegToRad});
    return places;
}

LocationRecord Site(double westLongitudeDeg, double latitudeDeg, double elevation) {
    LocationRecord site;
    // Zeroed first, so that no byte of the returned record depends on what was on the stack.
    std::memset(&site, 0, sizeof site);
    char name[] = "ref";
    InitLocation(&site, westLongitudeDeg * kDegToRad, latitudeDeg * kDegToRad, elevation, 6.5, 0.0, name);
    return site;
}

// Angular separation of two places (radians).
double Separation(double ra1, double dec1, double ra2, double dec2) { return eraSeps(ra1, dec1, ra2, dec2); }

// Brings a difference of angles into -pi to pi, so that values on either side of the zero point
// compare as close: 0.0001 - 6.2831 = -6.2830 becomes about 0.0002.
double Wrap(double a) { return std::remainder(a, kTwoPi); }

}  // namespace

TEST(AstroReference, GreenwichMeanSiderealTime) {
    LocationRecord site = Site(0.0, 0.0, 0.0);
    for (double t : Centuries()) {
        TimeContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        // The extra 0.3 day moves the instant off noon, so that the turn of the Earth within the
        // day is tested at t = 0 too. The Julian day has to be in place before the two calls
        // below, which build on it in turn.
        ctx.date.julianDay = 2451545.0 + t * 36525.0 + 0.3;
        ComputeTimeContext(&ctx, 60.0);
        ComputeSiderealTime(&site, &ctx);
        const double jd = ctx.date.julianDay;
        const double gmst = ctx.greenwichSiderealTime;
        // A Julian day held in one double near 2451545 has steps of about 4.7e-10 day, or 0.0006"
        // of sidereal time, so the limit is only about three such steps.
        EXPECT_LT(std::fabs(Wrap(gmst - eraGmst82(jd, 0.0))), 0.002 * kArcsec) << t;
        EXPECT_LT(std::fabs(Wrap(gmst - ln_get_mean_sidereal_time(jd) * kHourToRad)), 0.002 * kArcsec) << t;
    }
}

TEST(AstroReference, MeanObliquity) {
    for (double t : Centuries()) {
        const double ours = ComputeMeanObliquity(t);
        const double ref = eraObl80(2451545.0, t * 36525.0);
        // The limit grows with the distance from J2000, 0.02" at t = 2, and has a floor of 0.001"
        // so that it does not shrink to zero at t = 0.
        EXPECT_LT(std::fabs(ours - ref), 0.01 * kArcsec * std::max(std::fabs(t), 0.1)) << t;
    }
}

TEST(AstroReference, Fk5PrecessionAngles) {
    // Start and end both count centuries from J2000. The start 0.0 meets t = 0.0 from the list,
    // which covers a span of no length, where the angles are 0 and cosTheta is 1.
    for (double start : {-1.5, -0.5, 0.0, 0.7}) {
        for (double t : Centuries()) {
            PrecessionRecord rec;
            ComputeFk5PrecessionAngles(&rec, start, t);
            double zeta, z, theta;
            eraPrec76(2451545.0, start * 36525.0, 2451545.0, t * 36525.0, &zeta, &z, &theta);
            EXPECT_NEAR(+rec.zeta, zeta, 1e-14);
            EXPECT_NEAR(+rec.z, z, 1e-14);
            // The record holds the sine and cosine of theta, not the angle, so the reference is
            // converted before comparing.
            EXPECT_NEAR(+rec.sinTheta, std::sin(theta), 1e-14);
            EXPECT_NEAR(+rec.cosTheta, std::cos(theta), 1e-14);
        }
    }
}

TEST(AstroReference, PrecessFk5AgainstTheRotationMatrix) {
    for (double t : Centuries()) {
        // There is no rotation to compare over an empty span. The exact comparison works because
        // the list holds a literal 0.0.
        if (t == 0.0) continue;
        PrecessionRecord rec;
        InitPrecession(&rec, 0.0, t, kFrameFk5, kFrameFk5);
        double zeta, z, theta;
        eraPrec76(2451545.0, 0.0, 2451545.0, t * 36525.0, &zeta, &z, &theta);
        double r[3][3];
        eraIr(r);
        // The ERFA rotation calls multiply from the left, so they act on a vector in the order
        // written: zeta, then theta, then z. Swapping them gives another matrix.
        eraRz(-zeta, r);
        eraRy(theta, r);
        eraRz(-z, r);
        for (auto [ra0, dec0] : Places(89.0)) {
            double ra = ra0, dec = dec0;
            ApplyPrecession(&rec, &ra, &dec, 0.0, 0.0, 0);
            double p[3], q[3], raRef, decRef;
            eraS2c(ra0, dec0, p);
            eraRxp(r, p, q);
            eraC2s(q, &raRef, &decRef);
            EXPECT_LT(Separation(ra, dec, raRef, decRef), 1e-10) << t << " " << ra0 << " " << dec0;
        }
    }
}

TEST(AstroReference, Fk4ToFk5FromB1950) {
    // Epoch B1950 as a Julian date, turned into centuries from J2000: -18262.5765 / 36525 =
    // -0.500002, not quite -0.5.
    const double b1950 = (2433282.4235 - 2451545.0) / 36525.0;
    PrecessionRecord rec;
    InitPrecession(&rec, b1950, 0.0, kFrameFk4, kFrameFk5);
    double worst = 0.0;
    for (auto [ra0, dec0] : Places(80.0)) {
        double ra = ra0, dec = dec0;
        ApplyPrecession(&rec, &ra, &dec, 0.0, 0.0, 0);
        double raRef, decRef;
        // This reference takes the star to have no proper motion in FK5, whereas the next test
        // takes it to have none in FK4. The limit here is therefore much wider, 1" against 0.01".
        eraFk45z(ra0, dec0, 1950.0, &raRef, &decRef);
        const double sep = Separation(ra, dec, raRef, decRef);
        worst = std::max(worst, sep);
        EXPECT_LT(sep, 1.0 * kArcsec) << ra0 << " " << dec0;
    }
    // Fails if the loop visited no place, or if both routes gave bit-identical results throughout.
    EXPECT_GT(worst, 0.0);
}

// FK4 of B1950 and of B1900 to FK5 of J2000 against ERFA's eraFk425 (zero
// proper motion in FK4): the rotation leaves the place in FK4 of J2000, whose
// equinox correction makes it FK5. From B1900 the place first goes to B1950
// by the FK4 precession, which is the rest of the same path.
TEST(AstroReference, Fk4ToFk5AgainstFk425) {
    const double b1950 = (2433282.4235 - 2451545.0) / 36525.0;
    for (const double start : {b1950, kEpochB1900}) {
        SCOPED_TRACE(start);
        PrecessionRecord rec, toB1950;
        InitPrecession(&rec, start, 0.0, kFrameFk4, kFrameFk5);
        // In the first round start is b1950 itself, so this spans no time; only the B1900 round
        // moves the place before eraFk425 sees it.
        InitPrecession(&toB1950, start, b1950, kFrameFk4, kFrameFk4);
        double worst = 0.0;
        for (auto [ra0, dec0] : Places(80.0)) {
            double ra = ra0, dec = dec0;
            ASSERT_EQ(ApplyPrecession(&rec, &ra, &dec, 0.0, 0.0, 0), 1);
            double ra1950 = ra0, dec1950 = dec0;
            ApplyPrecession(&toB1950, &ra1950, &dec1950, 0.0, 0.0, 0);
            double raRef, decRef, pmRa, pmDec, px, rv;
            eraFk425(ra1950, dec1950, 0.0, 0.0, 0.0, 0.0, &raRef, &decRef, &pmRa, &pmDec, &px, &rv);
            worst = std::max(worst, Separation(ra, dec, raRef, decRef));
        }
        // The two rounds need separate keys, since a second value under the same key replaces the
        // first. The recorded figure is in arcseconds.
        RecordProperty(start == kEpochB1900 ? "fk4_b1900_to_fk5_vs_erfa_arcsec" : "fk4_b1950_to_fk5_vs_erfa_arcsec",
                       std::to_string(worst / kArcsec));
        EXPECT_LT(worst, 0.01 * kArcsec);
    }
}

TEST(AstroReference, AnnualAberration) {
    for (double t : Centuries()) {
        TimeContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.centuriesUt = ctx.centuriesTt = t;
        ctx.meanObliquity = ComputeMeanObliquity(t);
        // Earth's barycentric velocity, turned from J2000 to the mean equator of date.
        double pvh[2][3], pvb[2][3], rp[3][3], v[3];
        eraEpv00(2451545.0, t * 36525.0, pvh, pvb);
        // Precession alone, without nutation, to match the mean obliquity given to the context.
        eraPmat76(2451545.0, t * 36525.0, rp);
        eraRxp(rp, pvb[1], v);
        double vc[3];  // in units of c (ERFA_DC is c in AU per day)
        for (int k = 0; k < 3; ++k) vc[k] = v[k] / ERFA_DC;
        const double v2 = vc[0] * vc[0] + vc[1] * vc[1] + vc[2] * vc[2];
        // The inverse Lorentz factor that eraAb expects along with the velocity. With v/c near
        // 1e-4 it differs from 1 by only about 5e-9.
        const double bm1 = std::sqrt(1.0 - v2);
        // Taken from the heliocentric position, in AU, while the velocity above is barycentric;
        // eraAb uses it for the small term of the Sun's gravity.
        const double sunDistance = std::sqrt(pvh[0][0] * pvh[0][0] + pvh[0][1] * pvh[0][1] + pvh[0][2] * pvh[0][2]);
        for (auto [ra0, dec0] : Places(85.0)) {
            double ra = ra0, dec = dec0;
            ApplyAberration(&ctx, &ra, &dec, 1, 1);
            double p[3], q[3], raRef, decRef;
            eraS2c(ra0, dec0, p);
            eraAb(p, vc, sunDistance, bm1, q);
            eraC2s(q, &raRef, &decRef);
            EXPECT_LT(Separation(ra, dec, raRef, decRef), 0.05 * kArcsec) << t << " " << ra0 << " " << dec0;
        }
    }
}

// libnova's annual aberration follows the Ron-Vondrak expression in the frame
// of J2000, so it is compared over the days around J2000, where that frame and
// the equinox of date coincide; the two theories differ by up to 0.02".
TEST(AstroReference, AnnualAberrationAroundJ2000) {
    for (double day = -20.0; day <= 20.0; day += 2.5) {
        TimeContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        // At 20 days the equinox has moved by about 2.8", which alters an aberration of 20" by
        // only some 0.0003", far below the limit.
        const double t = day / 36525.0;
        ctx.centuriesUt = ctx.centuriesTt = t;
        ctx.meanObliquity = ComputeMeanObliquity(t);
        for (auto [ra0, dec0] : Places(85.0)) {
            double ra = ra0, dec = dec0;
            ApplyAberration(&ctx, &ra, &dec, 1, 1);
            ln_equ_posn mean{ra0 * kRadToDeg, dec0 * kRadToDeg}, out{};
            ln_get_equ_aber(&mean, 2451545.0 + day, &out);
            EXPECT_LT(Separation(ra, dec, out.ra * kDegToRad, out.dec * kDegToRad), 0.025 * kArcsec)
                << day << " " << ra0 << " " << dec0;
        }
    }
}

TEST(AstroReference, NutationInRightAscensionAndDeclination) {
    for (double t : Centuries()) {
        TimeContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.centuriesTt = t;
        ctx.meanObliquity = ComputeMeanObliquity(t);
        double dpsi, deps;
        eraNut80(2451545.0, t * 36525.0, &dpsi, &deps);
        // ERFA's own nutation angles go into the context, so the test judges how they are applied
        // and not the series that yields them.
        ctx.nutationLongitude = dpsi;
        ctx.nutationObliquity = deps;
        double rn[3][3];
        eraNumat(ctx.meanObliquity, dpsi, deps, rn);
        for (auto [ra0, dec0] : Places(85.0)) {
            double ra = ra0, dec = dec0;
            ApplyNutationToEquatorial(&ctx, &ra, &dec, 1);
            double p[3], q[3], raRef, decRef;
            eraS2c(ra0, dec0, p);
            eraRxp(rn, p, q);
            eraC2s(q, &raRef, &decRef);
            // Of the declinations in the grid, 0, 21.25 and 42.5 degrees get the strict limit,
            // 63.75 and 85 the wider one, on both sides of the equator.
            const double tolerance = std::fabs(dec0) < 60.0 * kDegToRad ? 0.01 : 0.1;
            EXPECT_LT(Separation(ra, dec, raRef, decRef), tolerance * kArcsec) << t << " " << dec0;
        }
    }
}

TEST(AstroReference, HorizontalCoordinates) {
    for (double lat : {-75.0, -33.0, 0.0, 20.0, 51.5, 78.0}) {
        const LocationRecord site = Site(0.0, lat, 0.0);
        const double phi = lat * kDegToRad;
        for (double h = -3.1; h < 3.14; h += 0.37) {
            for (double decDeg = -88.0; decDeg <= 88.0; decDeg += 11.0) {
                const double dec = decDeg * kDegToRad;
                double az, el;
                eraHd2ae(h, dec, phi, &az, &el);
                EXPECT_NEAR(ComputeAltitude(&site, h, dec), el, 1e-12);
                // ERFA counts azimuth from north through east, this library from south through
                // west, hence the half turn: due south is pi there and 0 here.
                EXPECT_NEAR(Wrap(ComputeAzimuth(&site, h, dec) + kPi - az), 0.0, 1e-12) << lat << " " << h;
                double ourAz = 0.0, ourAlt = 0.0;
                ConvertEquatorialToHorizontal(&site, h, dec, &ourAz, &ourAlt, 1);
                EXPECT_NEAR(ourAlt, el, 1e-12);
                // At the zenith azimuth has no definite value, so within 0.001 rad of it only the
                // altitude from this conversion is compared.
                if (el < kHalfPi - 1e-3) {
                    EXPECT_NEAR(Wrap(ourAz + kPi - az), 0.0, 1e-12) << lat << " " << h << " " << decDeg;
                }
                double ha, d;
                // The way back starts from ERFA's azimuth and altitude for both sides, so an error
                // in the forward conversion cannot hide one here.
                eraAe2hd(az, el, phi, &ha, &d);
                double ourH = 0.0, ourDec = 0.0;
                ConvertHorizontalToEquatorial(&site, &ourH, &ourDec, az - kPi, el);
                EXPECT_NEAR(ourDec, d, 1e-12);
                // The same holds for the hour angle at the celestial poles.
                if (std::fabs(d) < kHalfPi - 1e-3) {
                    EXPECT_NEAR(Wrap(ourH - ha), 0.0, 1e-12);
                }
            }
        }
    }
}

TEST(AstroReference, EclipticCoordinates) {
    TimeContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.meanObliquity = ComputeMeanObliquity(0.3);
    // Makes the mean and apparent kinds differ by 7", about 3.4e-5 rad, so using the wrong
    // obliquity would far exceed the limit of 1e-12.
    ctx.nutationObliquity = 7.0 * kArcsec;
    for (int kind : {int(kMeanPlace), int(kApparentPlace)}) {
        const double eps = ctx.meanObliquity + (kind == kApparentPlace ? ctx.nutationObliquity : 0.0);
        double toEquator[3][3], toEcliptic[3][3];
        eraIr(toEquator);
        eraRx(-eps, toEquator);
        eraIr(toEcliptic);
        eraRx(eps, toEcliptic);
        for (double a = 0.02; a < kTwoPi; a += 0.29) {
            for (double b = -1.56; b <= 1.56; b += 0.13) {
                double p[3], q[3], ra, dec, raRef, decRef;
                eraS2c(a, b, p);
                // Ecliptic (a, b) to equatorial.
                eraRxp(toEquator, p, q);
                eraC2s(q, &raRef, &decRef);
                ConvertEclipticToEquatorial(&ctx, &ra, &dec, a, b, kind);
                EXPECT_NEAR(dec, decRef, 1e-12);
                // The cosine turns the difference in right ascension into an offset on the sky; b
                // runs to 1.56, close to the pole, where the bare difference would magnify
                // rounding.
                EXPECT_NEAR(Wrap(ra - raRef) * std::cos(decRef), 0.0, 1e-12) << a << " " << b;
                // Equatorial (a, b) to ecliptic.
                eraRxp(toEcliptic, p, q);
                double lonRef, latRef, lon, lat;
                eraC2s(q, &lonRef, &latRef);
                ConvertEquatorialToEcliptic(&ctx, a, b, &lon, &lat, kind);
                EXPECT_NEAR(lat, latRef, 1e-12);
                EXPECT_NEAR(Wrap(lon - lonRef) * std::cos(latRef), 0.0, 1e-12) << a << " " << b;
            }
        }
    }
}

// The pole's constants are given to nine digits: the two agree to 0.001".
TEST(AstroReference, GalacticCoordinates) {
    for (auto [ra0, dec0] : Places(89.0)) {
        double l, b;
        ConvertEquatorialToGalactic(ra0, dec0, &l, &b);
        ln_equ_posn equ{ra0 * kRadToDeg, dec0 * kRadToDeg};
        ln_gal_posn gal{};
        ln_get_gal_from_equ(&equ, &gal);
        EXPECT_LT(Separation(l, b, gal.l * kDegToRad, gal.b * kDegToRad), 5e-9) << ra0 << " " << dec0;
        double ra, dec;
        // The same pair of numbers now stands for galactic longitude and latitude, so this
        // direction is tested on its own and not as a round trip.
        ConvertGalacticToEquatorial(&ra, &dec, ra0, dec0);
        ln_gal_posn g{ra0 * kRadToDeg, dec0 * kRadToDeg};
        ln_equ_posn e{};
        ln_get_equ_from_gal(&g, &e);
        EXPECT_LT(Separation(ra, dec, e.ra * kDegToRad, e.dec * kDegToRad), 5e-9) << ra0 << " " << dec0;
    }
}

TEST(AstroReference, TopocentricParallax) {
    for (double lat : {-60.0, -10.0, 35.0, 67.0}) {
        for (double height : {0.0, 2500.0}) {
            const LocationRecord site = Site(20.0, lat, height);
            TimeContext ctx;
            std::memset(&ctx, 0, sizeof ctx);
            // Set directly instead of being computed, so the observer's vector below must point to
            // this same right ascension, 1.234; the site's longitude plays no part in the
            // reference.
            ctx.localApparentSiderealTime = 1.234;
            // The observer's geocentric vector, Earth radii, in the equator of date.
            double xyz[3];
            ASSERT_EQ(eraGd2gce(6378140.0, 1.0 / 298.257, 0.0, lat * kDegToRad, height, xyz), 0);
            // The longitude passed above is 0, so the vector gives the distances from the axis and
            // from the equator, which are then divided by the equatorial radius in metres.
            const double rhoCos = std::hypot(xyz[0], xyz[1]) / 6378140.0;
            const double rhoSin = xyz[2] / 6378140.0;
            const double observer[3] = {rhoCos * std::cos(1.234), rhoCos * std::sin(1.234), rhoSin};
            for (double distanceKm : {356500.0, 384400.0, 406700.0}) {
                const double r = distanceKm / 6378.14;  // Earth radii
                for (auto [ra0, dec0] : Places(80.0)) {
                    double p[3];
                    eraS2c(ra0, dec0, p);
                    double topo[3];
                    // Moves the origin from the Earth's centre to the observer; the direction and
                    // length of what is left are the topocentric place and distance.
                    for (int k = 0; k < 3; ++k) topo[k] = r * p[k] - observer[k];
                    double raRef, decRef;
                    eraC2s(topo, &raRef, &decRef);
                    const double distRef = std::sqrt(topo[0] * topo[0] + topo[1] * topo[1] + topo[2] * topo[2]);
                    double ra = ra0, dec = dec0, dist = distanceKm;
                    // The parallax goes in as its sine, 1 / r: 384400 km is 60.27 radii, giving
                    // 0.01659, or about 57'. The distance goes in geocentric and comes back
                    // topocentric, in kilometres, and is held to a millimetre.
                    ComputeTopocentricPlace(&site, &ctx, 1.0 / r, &ra, &dec, &dist);
                    EXPECT_LT(Separation(ra, dec, raRef, decRef), 1e-9);
                    EXPECT_NEAR(dist, distRef * 6378.14, 1e-6);
                    double raR = ra0, decR = dec0;
                    ApplyParallaxRigorous(&site, &ctx, 1.0 / r, &raR, &decR);
                    EXPECT_LT(Separation(raR, decR, raRef, decRef), 1e-9);
                }
            }
        }
    }
}

TEST(AstroReference, PositionAngleAndOffset) {
    for (auto [ra1, dec1] : Places(80.0)) {
        for (double dra : {-0.3, 0.001, 0.2, 2.0}) {
            for (double ddec : {-0.2, 0.0, 0.15}) {
                // From declination 80 degrees (1.396) an offset of 0.15 would give 1.546, so the
                // clamp keeps the second place short of the pole.
                const double ra2 = ra1 + dra, dec2 = std::clamp(dec1 + ddec, -1.5, 1.5);
                const double pa = ComputePositionAngleBetween(ra1, dec1, ra2, dec2);
                // ERFA's angle lies between -pi and pi, this one between 0 and 2 pi as checked
                // next: -0.5 there is 5.783 here, and Wrap removes the full turn.
                EXPECT_NEAR(Wrap(pa - eraPas(ra1, dec1, ra2, dec2)), 0.0, 1e-12);
                EXPECT_GE(pa, 0.0);
                EXPECT_LE(pa, kTwoPi);
            }
        }
        for (double pa = 0.1; pa < kTwoPi; pa += 0.7) {
            for (double d : {0.001, 0.05, 0.4}) {
                double ra, dec;
                ComputeOffsetPosition(pa, d, ra1, dec1, &ra, &dec);
                EXPECT_NEAR(eraSeps(ra1, dec1, ra, dec), d, 1e-12);
                // The direction, as the offset across the line of sight it makes.
                EXPECT_NEAR(Wrap(eraPas(ra1, dec1, ra, dec) - pa) * std::sin(d), 0.0, 2e-12) << pa << " " << d;
            }
        }
    }
}
