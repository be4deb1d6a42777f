// The nutation, sidereal time and the planet, Moon and Pluto series with the
// committed ephemeris files, against ERFA and libnova over two centuries
// around J2000.
#include <gtest/gtest.h>

#include <erfa.h>
#include <libnova/libnova.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/ephemdata.h"
#include "astro/places.h"
#include "astro/precession.h"
#include "astro/series.h"
#include "astro/timecontext.h"
#include "tests/astro/context_fixtures.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::MakeSite;

constexpr double kArcsec = kArcsecToRad;

// The shared fixture (planet series and nutation) with the Moon and Pluto
// tables asserted as well.
class CommittedEphemeris : public ferrimo::test::CommittedEphemeris {
protected:
    // A failed ASSERT in the base SetUp leaves only that function, so the check for a fatal
    // failure keeps this one from going on without the tables. The site has both coordinates zero,
    // which lets the sidereal time test compare local values with Greenwich ones directly.
    void SetUp() override {
        ferrimo::test::CommittedEphemeris::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(IsMoonTableLoaded() && IsPlutoTableLoaded());
        site_ = MakeSite(0.0, 0.0);
    }

    // A context at the Julian day with T(TT) at that instant.
    TimeContext At(double jd) const { return ferrimo::test::ContextAtTT(jd, site_); }

    // A place on the J2000 ecliptic (radians) turned to the mean ecliptic and
    // equinox of the context's date, through equatorial coordinates.
    static void J2000EclipticToDate(const TimeContext& context, double* lon, double* lat) {
        // Only the copy gets the J2000 obliquity, so the first conversion uses the fixed ecliptic
        // while the caller's context still holds the obliquity of date for the last one. With the
        // same obliquity in both steps, the slow tilt of the ecliptic would stay in the result as
        // an error.
        TimeContext j2000 = context;
        j2000.meanObliquity = kObliquityJ2000;
        double ra = 0.0, dec = 0.0;
        ConvertEclipticToEquatorial(&j2000, &ra, &dec, *lon, *lat, kMeanPlace);
        PrecessionRecord precession;
        // Runs from T = 0 (J2000) to the date's T, with FK5 at both ends, so the step changes the
        // equinox and not the catalogue frame.
        InitPrecession(&precession, 0.0, context.centuriesTt, kFrameFk5, kFrameFk5);
        ApplyPrecession(&precession, &ra, &dec, 0.0, 0.0, 0);
        ConvertEquatorialToEcliptic(&context, ra, dec, lon, lat, kMeanPlace);
    }

    LocationRecord site_;
};

// Julian days spread from T = -1 to T = +1.
std::vector<double> Instants(int steps) {
    // Gives steps + 1 days, both ends included; steps must be above zero, as it is a divisor. The
    // extra 0.123 k varies the time of day: with 200 steps the plain spacing is 365.25 days, which
    // would repeat just four day fractions. It also carries the last instant 24.6 days past T =
    // +1.
    std::vector<double> days;
    for (int k = 0; k <= steps; ++k) days.push_back(2451545.0 + 36525.0 * (-1.0 + 2.0 * k / steps) + 0.123 * k);
    return days;
}

// The result lies within half a turn of zero, so two longitudes on either side of the 0/2 pi seam
// compare as close: a difference of 6.2831 becomes about -0.000085.
double Wrap(double x) { return std::remainder(x, kTwoPi); }

// A measured difference for the test report.
std::string Measured(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", x);
    return text;
}

// The worst difference over 201 instants is kept for each reference and judged once after the
// loop, so a failure reports the size of the largest error and not a line for each date.
TEST_F(CommittedEphemeris, NutationAndApparentSiderealTime) {
    double worstErfa = 0.0, worstNova = 0.0, worstLast = 0.0, worstLastNova = 0.0;
    for (double jd : Instants(200)) {
        const TimeContext c = At(jd);
        double dpsi = 0.0, deps = 0.0;
        // ERFA takes the day in two parts to keep precision; their sum is jd. The angles come back
        // in radians, while libnova's below are in degrees, hence the different scale factors.
        eraNut80(2400000.5, jd - 2400000.5, &dpsi, &deps);
        worstErfa = std::max({worstErfa, std::fabs(c.nutationLongitude - dpsi) / kArcsec,
                              std::fabs(c.nutationObliquity - deps) / kArcsec});
        ln_nutation nutation;
        ln_get_nutation(jd, &nutation);
        worstNova = std::max({worstNova, std::fabs(c.nutationLongitude * kRadToDeg - nutation.longitude) * 3600.0,
                              std::fabs(c.nutationObliquity * kRadToDeg - nutation.obliquity) * 3600.0});
        // Greenwich apparent time is the mean time plus the equation of the equinoxes. The same jd
        // serves as UT1 for the first term and as TDB for the second, so the context must count
        // its sidereal time from jd as well: one second between the clocks would show as 15".
        const double last = eraAnp(eraGmst82(2400000.5, jd - 2400000.5) + eraEqeq94(2400000.5, jd - 2400000.5));
        worstLast = std::max(worstLast, std::fabs(Wrap(c.localApparentSiderealTime - last)) / kArcsec);
        // libnova's apparent sidereal time adds the nutation in longitude
        // without the factor cos(obliquity) (1.5" off): take its mean
        // sidereal time with the equation of the equinoxes of its nutation.
        const double novaLast = ln_get_mean_sidereal_time(jd) * kHourToRad +
                                nutation.longitude * kDegToRad * std::cos(nutation.ecliptic * kDegToRad);
        worstLastNova = std::max(worstLastNova, std::fabs(Wrap(c.localApparentSiderealTime - novaLast)) / kArcsec);
    }
    // The measured values go to the report on a passing run too, so a slow loss of accuracy can be
    // seen before a limit is reached.
    RecordProperty("nutation_vs_erfa_arcsec", Measured(worstErfa));
    RecordProperty("nutation_vs_libnova_arcsec", Measured(worstNova));
    RecordProperty("last_vs_erfa_arcsec", Measured(worstLast));
    RecordProperty("last_vs_libnova_arcsec", Measured(worstLastNova));
    EXPECT_LT(worstErfa, 0.002);
    EXPECT_LT(worstNova, 0.001);  // measured 0.00054"
    EXPECT_LT(worstLast, 0.005);
    EXPECT_LT(worstLastNova, 0.001);
}

TEST_F(CommittedEphemeris, PlanetsAgainstLibnova) {
    using Helio = void (*)(double, ln_helio_posn*);
    // libnova carries shortened series of the outer planets: their
    // tolerances are wider (measured 0.007", 0.013", 0.021", 0.004" and
    // 3.5e-8, 9e-8, 6.6e-7, 2.5e-7 AU for Jupiter ... Neptune).
    const struct {
        int record;
        Helio helio;
        double angle;   // arc-seconds
        double radius;  // AU
    } planets[] = {
        {1, ln_get_mercury_helio_coords, 0.01, 1e-8}, {2, ln_get_venus_helio_coords, 0.01, 1e-8},
        {3, ln_get_earth_helio_coords, 0.01, 1e-8},   {4, ln_get_mars_helio_coords, 0.01, 1e-8},
        {5, ln_get_jupiter_helio_coords, 0.03, 1e-6}, {6, ln_get_saturn_helio_coords, 0.03, 1e-6},
        {7, ln_get_uranus_helio_coords, 0.03, 1e-6},  {8, ln_get_neptune_helio_coords, 0.03, 1e-6},
    };
    // These two gather the inner planets only, for the report; the pair declared inside the loop
    // starts again at zero for each planet and is held against that planet's own limits.
    double worstAngle = 0.0, worstRadius = 0.0;
    for (const auto& planet : planets) {
        SCOPED_TRACE(planet.record);
        double planetAngle = 0.0, planetRadius = 0.0;
        for (double jd : Instants(40)) {
            const TimeContext c = At(jd);
            EclipticPosition ours{};
            ASSERT_EQ(ComputeVsopPosition(planet.record, c.centuriesTt, &ours), 1);
            ln_helio_posn nova;
            planet.helio(jd, &nova);
            double lon = nova.L * kDegToRad, lat = nova.B * kDegToRad;
            // libnova's place is on the J2000 ecliptic and ours on that of date. Without this step
            // precession alone, about 1.4 degrees a century, would swamp the limits.
            J2000EclipticToDate(c, &lon, &lat);
            // The cosine of the latitude turns a longitude difference into an arc on the sky, so
            // it can share one limit with the latitude difference.
            const double dl = Wrap(ours.longitude - lon) * std::cos(lat) / kArcsec;
            const double db = (ours.latitude - lat) / kArcsec;
            planetAngle = std::max({planetAngle, std::fabs(dl), std::fabs(db)});
            planetRadius = std::max(planetRadius, std::fabs(ours.radius - nova.R));
        }
        EXPECT_LT(planetAngle, planet.angle);
        EXPECT_LT(planetRadius, planet.radius);
        if (planet.record <= 4) {
            worstAngle = std::max(worstAngle, planetAngle);
            worstRadius = std::max(worstRadius, planetRadius);
        }
    }
    RecordProperty("vsop_inner_angle_vs_libnova_arcsec", Measured(worstAngle));
    // std::to_string prints six decimals, so a radius error of 3.2e-9 would come out as 0.000000.
    // Scaled first, it reads 3.200000e-9.
    RecordProperty("vsop_inner_radius_vs_libnova_au", std::to_string(worstRadius * 1e9) + "e-9");
}

// Record 0 is compared on the J2000 ecliptic itself, so no precession enters here, unlike the test
// of records 1 to 8. Only direction is checked, not distance.
TEST_F(CommittedEphemeris, J2000EarthAgainstErfa) {
    double worst = 0.0;
    for (double jd : Instants(100)) {
        const TimeContext c = At(jd);
        EclipticPosition ours{};
        ASSERT_EQ(ComputeVsopPosition(0, c.centuriesTt, &ours), 1);
        double pvh[2][3], pvb[2][3];
        eraEpv00(2400000.5, jd - 2400000.5, pvh, pvb);
        // The ICRS equator to the J2000 ecliptic.
        const double ce = std::cos(kObliquityJ2000), se = std::sin(kObliquityJ2000);
        // The heliocentric position, row 0 of pvh, is turned about the x axis by the J2000
        // obliquity: a vector (0, ce, se) becomes (0, 1, 0). The small offset between the ICRS and
        // the J2000 mean equator, some hundredths of an arcsecond, is left in and is far below the
        // 0.5" limit.
        const double x = pvh[0][0];
        const double y = ce * pvh[0][1] + se * pvh[0][2];
        const double z = -se * pvh[0][1] + ce * pvh[0][2];
        const double lon = std::atan2(y, x);
        const double lat = std::atan2(z, std::hypot(x, y));
        worst = std::max(
            {worst, std::fabs(Wrap(ours.longitude - lon)) / kArcsec, std::fabs(ours.latitude - lat) / kArcsec});
    }
    RecordProperty("earth_j2000_vs_erfa_arcsec", Measured(worst));
    EXPECT_LT(worst, 0.5);
}

TEST_F(CommittedEphemeris, MoonAgainstLibnova) {
    double worstL = 0.0, worstB = 0.0, worstR = 0.0;
    for (double jd : Instants(200)) {
        const TimeContext c = At(jd);
        BodyPosition moon;
        std::memset(&moon, 0, sizeof moon);
        ASSERT_EQ(ComputeMoonPosition(&c, &moon), 1);
        ln_lnlat_posn nova;
        ln_get_lunar_ecl_coords(jd, &nova, 0.0);
        double lon = nova.lng * kDegToRad, lat = nova.lat * kDegToRad;
        J2000EclipticToDate(c, &lon, &lat);
        worstL = std::max(worstL, std::fabs(Wrap(moon.geoLongitude - lon)) / kArcsec);
        worstB = std::max(worstB, std::fabs(moon.geoLatitude - lat) / kArcsec);
        // Both distances are in kilometres and need no turning, since precession leaves a distance
        // unchanged.
        worstR = std::max(worstR, std::fabs(moon.geoDistance - ln_get_lunar_earth_dist(jd)));
    }
    RecordProperty("moon_lon_vs_libnova_arcsec", Measured(worstL));
    RecordProperty("moon_lat_vs_libnova_arcsec", Measured(worstB));
    RecordProperty("moon_distance_vs_libnova_km", Measured(worstR));
    EXPECT_LT(worstL, 15.0);
    EXPECT_LT(worstB, 6.0);
    EXPECT_LT(worstR, 20.0);
}

TEST_F(CommittedEphemeris, PlutoAgainstLibnova) {
    // The two editions of the series differ by constant offsets in l, b and r.
    const double offsetL = -0.001331, offsetB = 0.000037, offsetR = 0.00059;
    double worstAngle = 0.0, worstRadius = 0.0;
    for (double jd : Instants(100)) {
        // Pluto's series takes T alone, so no context is built, and both places are compared as
        // they come, without the turn to the date.
        const double t = (jd - 2451545.0) / 36525.0;
        EclipticPosition ours{};
        ASSERT_EQ(ComputePlutoPosition(t, &ours), 1);
        ln_helio_posn nova;
        ln_get_pluto_helio_coords(jd, &nova);
        // The known offset is taken from the difference in degrees, after wrapping, so only what
        // the constant does not explain counts. The offset in longitude is about 4.8", and the
        // limit of 0.0002 degrees is 0.72".
        const double dl = Wrap(ours.longitude - nova.L * kDegToRad) * kRadToDeg - offsetL;
        const double db = (ours.latitude - nova.B * kDegToRad) * kRadToDeg - offsetB;
        worstAngle = std::max({worstAngle, std::fabs(dl), std::fabs(db)});
        worstRadius = std::max(worstRadius, std::fabs(ours.radius - nova.R - offsetR));
    }
    RecordProperty("pluto_angle_vs_libnova_deg", Measured(worstAngle));
    RecordProperty("pluto_radius_vs_libnova_au", Measured(worstRadius));
    EXPECT_LT(worstAngle, 0.0002);
    EXPECT_LT(worstRadius, 1e-6);
}

}  // namespace
