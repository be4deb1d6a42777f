// Orbits, solvers, planetary magnitudes, semidiameters, illuminated fractions
// and phase angles against libnova, which follows the same textbook methods.
// (libnova's comet and minor-planet magnitudes are no reference: its comet
// formula takes 5 log10 r + k log10 r, and its elliptic phase angle, which its
// minor-planet magnitude uses, is not the angle at the body.)
#include <gtest/gtest.h>

#include <libnova/libnova.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/orbits.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "astro/series.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/mp_builtin.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

constexpr double kJ2000 = 2451545.0;

// Tests that compute places or magnitudes run with the ephemeris tables loaded; the solver test
// below passes plain numbers and does without the fixture.
class OrbitsRef : public ferrimo::test::CommittedEphemeris {};

// Brings a difference in degrees to within half a turn: 359.5 becomes -0.5, while 180 and -180
// stay as they are. The argument must be finite, as an infinite one would never leave the loop.
double Wrap180(double deg) {
    while (deg > 180.0) deg -= 360.0;
    while (deg < -180.0) deg += 360.0;
    return deg;
}

// libnova's heliocentric J2000 equatorial vector of the orbit at jd.
void LibnovaHelio(double q, double e, double a, const double angles[3], double tpJd, double jd, double out[3]) {
    // Picks libnova's solver by eccentricity. An ellipse is described by a, and q is ignored; a
    // parabola or hyperbola is described by q, and a is ignored. Callers may thus pass zero for
    // the one not used. The angles are in degrees in the order omega, node, inclination, but
    // libnova's structures want the inclination first, hence the index order 2, 0, 1.
    ln_rect_posn p{};
    if (e < 1.0) {
        // The mean motion, in degrees a day, follows from a alone, so a must be positive here; a =
        // 1 gives about 0.9856.
        ln_ell_orbit o{a, e, angles[2], angles[0], angles[1], ln_get_ell_mean_motion(a), tpJd};
        ln_get_ell_helio_rect_posn(&o, jd, &p);
    } else if (e == 1.0) {
        // Reached only when e is exactly 1. A value such as 0.999 goes to the ellipse and 1.001 to
        // the hyperbola, so the near-parabolic cases test our solver against libnova's general
        // ones.
        ln_par_orbit o{q, angles[2], angles[0], angles[1], tpJd};
        ln_get_par_helio_rect_posn(&o, jd, &p);
    } else {
        ln_hyp_orbit o{q, e, angles[2], angles[0], angles[1], tpJd};
        ln_get_hyp_helio_rect_posn(&o, jd, &p);
    }
    out[0] = p.X;
    out[1] = p.Y;
    out[2] = p.Z;
}

// The geocentric place against libnova's orbit solutions and Sun. libnova's
// own ln_get_*_body_equ_coords takes its light time from the distance
// between the heliocentric vector and the geocentric Sun vector (not their
// sum), which moves its places by up to 40"; the reference here is libnova's
// heliocentric vector at the instant less our light time, plus its Sun.
TEST_F(OrbitsRef, MinorBodyPlaceAgainstLibnova) {
    const double angles[3] = {110.0, 55.0, 25.0};  // omega, node, i (degrees)
    double worstPlace = 0.0, worstDistance = 0.0;
    int compared = 0;
    for (double jd : {kJ2000 - 4000.5, kJ2000 + 3000.5, kJ2000 + 9000.25}) {
        const LocationRecord site = MakeSite(0.0, 0.0);
        const TimeContext context = MakeContext(jd, 2000.0 + (jd - kJ2000) / 365.25, 0.0001, site);
        for (double q : {0.1, 0.5, 1.0, 2.0, 5.0}) {
            for (double e : {0.0, 0.01, 0.5, 0.97, 0.999, 1.0, 1.001, 1.02, 1.05, 1.1}) {
                for (double days : {-60.0, 40.0, 300.0}) {
                    SCOPED_TRACE(testing::Message() << "jd " << jd << " q " << q << " e " << e << " t " << days);
                    // A positive count of days places the instant after perihelion, so -60 looks
                    // at the body 60 days before it.
                    const double tpJd = jd - days;
                    // For q = 0.5 and e = 0.5 this gives a = 1. The formula has no use at e = 1,
                    // where q describes the orbit instead.
                    const double a = e < 1.0 ? q / (1.0 - e) : 0.0;
                    OrbitRecord orbit;
                    std::memset(&orbit, 0, sizeof orbit);
                    // Exactly one of a and q is passed as nonzero, matching the kind of orbit. The
                    // perihelion time goes in as centuries from J2000, not as a Julian day: for
                    // the second date and 40 days it is 2960.5 / 36525, about 0.08105.
                    ASSERT_EQ(InitOrbitRecord(&orbit, (tpJd - kJ2000) / 36525.0, 0.0, 0.0, a, e < 1.0 ? 0.0 : q, e,
                                              angles[0], angles[1], angles[2], 0.0, 5.0, 4.0, 1),
                              1);
                    // Comes after the elements are set and before the place is computed, since it
                    // prepares the record that ComputeMinorBodyPlace then reads.
                    PrepareOrbitVectors(&orbit);
                    double ra, dec, r, delta, phase, elong, mag;
                    ASSERT_EQ(ComputeMinorBodyPlace(&context, &orbit, &ra, &dec, &r, &delta, &phase, &elong, &mag), 1);

                    double helio[3];
                    LibnovaHelio(q, e, a, angles, tpJd, jd, helio);
                    ln_rect_posn sun{};
                    // The geocentric Sun is taken once, at jd, and serves both passes below.
                    // Adding it to the body's heliocentric vector gives the vector from Earth to
                    // body.
                    ln_get_solar_geo_coords(jd, &sun);
                    const double s[3] = {sun.X, sun.Y, sun.Z};
                    double place[3];
                    AddVectorsToSpherical(helio, s, place);
                    // The first pass only supplies the distance, place[2]. This one moves the body
                    // back by the light time, 0.0057755183 day for each AU, so 2 AU means about
                    // 16.6 minutes. One correction is enough for the limits below.
                    LibnovaHelio(q, e, a, angles, tpJd, jd - place[2] * 0.0057755183, helio);
                    AddVectorsToSpherical(helio, s, place);
                    // libnova's series fails where ours falls back to the hyperbola.
                    if (!std::isfinite(place[0])) continue;
                    // Wrapping comes before scaling, so a pair on either side of 0h does not
                    // differ by a whole turn. The cosine then makes it an arc: 0.001 degree in
                    // right ascension at declination 60 counts as 1.8", not 3.6".
                    const double dRa = Wrap180((ra - place[0]) * kRadToDeg) * 3600.0 * std::cos(dec);
                    const double dDec = (dec - place[1]) * kRadToDeg * 3600.0;
                    const double off = std::hypot(dRa, dDec);
                    EXPECT_LT(off, 1.0);
                    // The vector now belongs to the instant the light left the body, so the r
                    // checked here is the distance from the Sun at that instant, not at jd.
                    const double rl = std::sqrt(helio[0] * helio[0] + helio[1] * helio[1] + helio[2] * helio[2]);
                    EXPECT_NEAR(r, rl, 1e-6);
                    EXPECT_NEAR(delta, place[2], 1e-5);
                    worstPlace = std::max(worstPlace, off);
                    worstDistance = std::max(worstDistance, std::fabs(delta - place[2]));
                    ++compared;
                }
            }
        }
    }
    // The loops make 3 x 5 x 10 x 3 = 450 cases. Those libnova cannot solve are skipped, and this
    // bound keeps the test from passing when 50 or more drop out.
    EXPECT_GT(compared, 400);
    std::printf("minor-body place vs libnova: %d places, worst %.3f\", worst delta %.2e AU\n", compared, worstPlace,
                worstDistance);
}

TEST(OrbitsRefSolvers, AnomaliesAgainstLibnova) {
    double worstKepler = 0.0, worstBarker = 0.0, worstHyper = 0.0;
    for (double e : {0.0, 0.1, 0.5, 0.9, 0.97, 0.99}) {
        // The range covers nearly a full turn either way, so negative mean anomalies and those
        // beyond half a turn are solved too. The two libraries may then answer a whole turn apart,
        // which is why the difference is wrapped before it is judged.
        for (double mDeg = -350.0; mDeg <= 350.0; mDeg += 17.5) {
            // The second argument is the factor between the half-angle tangents of the eccentric
            // and true anomalies: 1 for a circle, about 1.732 for e = 0.5. It needs e below 1.
            const double ours = TrueAnomalyFromEccentric(SolveKepler(mDeg * kDegToRad, e),
                                                         std::sqrt((1 + e) / (1 - e)));
            const double eDeg = ln_solve_kepler(e, mDeg);
            const double theirs = ln_get_ell_true_anomaly(e, eDeg) * kDegToRad;
            const double d = std::fabs(WrapAngleSigned(ours - theirs));
            EXPECT_LT(d, 1e-8) << e << " " << mDeg;
            worstKepler = std::max(worstKepler, d);
        }
    }
    for (double q : {0.1, 1.0, 4.0}) {
        for (double days : {-400.0, -30.0, -1.0, 0.5, 10.0, 100.0, 1000.0}) {
            // Our solvers take the time from perihelion in Julian centuries, libnova takes it in
            // days; the same t serves the parabola and the near-parabolic orbits below.
            const double t = days / 36525.0;
            const double ours = SolveParabolicTrueAnomaly(t, q);
            const double theirs = ln_get_par_true_anomaly(q, days) * kDegToRad;
            const double d = std::fabs(WrapAngleSigned(ours - theirs));
            EXPECT_LT(d, 1e-8) << q << " " << days;
            worstBarker = std::max(worstBarker, d);
            for (double e : {1.001, 1.01, 1.05, 1.1}) {
                const double theirsH = ln_get_hyp_true_anomaly(q, e, days) * kDegToRad;
                if (!std::isfinite(theirsH)) continue;  // libnova's series diverges
                // Each eccentricity here is above 1, so this checks the hyperbolic side of the
                // solver only; 1.001 comes closest to the parabola.
                const double oursH = SolveNearParabolicTrueAnomaly(t, q, e);
                const double dH = std::fabs(WrapAngleSigned(oursH - theirsH));
                EXPECT_LT(dH, 1e-8) << q << " " << days << " " << e;
                worstHyper = std::max(worstHyper, dH);
            }
        }
    }
    std::printf("true anomaly vs libnova: Kepler %.2e, Barker %.2e, near-parabolic %.2e rad\n", worstKepler,
                worstBarker, worstHyper);
}

using PlanetFn = double (*)(double);
// One planet's body code with libnova's functions of the Julian day. The semidiameter is in
// arcseconds, the disk a fraction from 0 to 1, the phase in degrees and the two distances in AU.
// Jupiter and Saturn use the equatorial semidiameter, to match the equatorial diameter read from
// our record.
struct PlanetRef {
    int body;
    PlanetFn magnitude, sdiam, disk, phase, solar, earth;
};

TEST_F(OrbitsRef, PlanetPhotometryAgainstLibnova) {
    const PlanetRef planets[] = {
        {kBodyMercury, ln_get_mercury_magnitude, ln_get_mercury_sdiam, ln_get_mercury_disk, ln_get_mercury_phase,
         ln_get_mercury_solar_dist, ln_get_mercury_earth_dist},
        {kBodyVenus, ln_get_venus_magnitude, ln_get_venus_sdiam, ln_get_venus_disk, ln_get_venus_phase,
         ln_get_venus_solar_dist, ln_get_venus_earth_dist},
        {kBodyMars, ln_get_mars_magnitude, ln_get_mars_sdiam, ln_get_mars_disk, ln_get_mars_phase,
         ln_get_mars_solar_dist, ln_get_mars_earth_dist},
        {kBodyJupiter, ln_get_jupiter_magnitude, ln_get_jupiter_equ_sdiam, ln_get_jupiter_disk, ln_get_jupiter_phase,
         ln_get_jupiter_solar_dist, ln_get_jupiter_earth_dist},
        {kBodySaturn, ln_get_saturn_magnitude, ln_get_saturn_equ_sdiam, ln_get_saturn_disk, ln_get_saturn_phase,
         ln_get_saturn_solar_dist, ln_get_saturn_earth_dist},
        {kBodyUranus, ln_get_uranus_magnitude, ln_get_uranus_sdiam, ln_get_uranus_disk, ln_get_uranus_phase,
         ln_get_uranus_solar_dist, ln_get_uranus_earth_dist},
        {kBodyNeptune, ln_get_neptune_magnitude, ln_get_neptune_sdiam, ln_get_neptune_disk, ln_get_neptune_phase,
         ln_get_neptune_solar_dist, ln_get_neptune_earth_dist},
        {kBodyPluto, ln_get_pluto_magnitude, ln_get_pluto_sdiam, ln_get_pluto_disk, ln_get_pluto_phase,
         ln_get_pluto_solar_dist, ln_get_pluto_earth_dist},
    };
    for (const PlanetRef& p : planets) {
        double worstMag = 0.0, worstDiam = 0.0, worstDisk = 0.0, worstPhase = 0.0;
        for (double jd = kJ2000 - 7300.0; jd <= kJ2000 + 7300.0; jd += 731.3) {
            SCOPED_TRACE(testing::Message() << "body " << p.body << " jd " << jd);
            // Our formulas are fed libnova's own distances, so a difference found below comes from
            // the formulas and constants and not from two sets of planet positions.
            const double r = p.solar(jd), delta = p.earth(jd), bigR = ln_get_earth_solar_dist(jd);
            const double k = ComputeIlluminatedFraction(r, bigR, delta);
            const double phase = ComputePhaseAngle(r, bigR, delta);
            EXPECT_NEAR(k, p.disk(jd), 1e-4);
            // libnova's angle is in degrees and ours in radians, so the limit of 1e-4 is in
            // radians, about 0.006 degree.
            EXPECT_NEAR(phase, p.phase(jd) * kDegToRad, 1e-4);
            worstDisk = std::max(worstDisk, std::fabs(k - p.disk(jd)));
            worstPhase = std::max(worstPhase, std::fabs(phase - p.phase(jd) * kDegToRad));

            const LocationRecord site = MakeSite(0.0, 0.0);
            const TimeContext context = MakeContext(jd, 2000.0 + (jd - kJ2000) / 365.25, 0.0001, site);
            BodyPosition body;
            // Every field starts at zero because, except for Saturn, only the body code, the two
            // distances and the phase angle are filled in before the calls.
            std::memset(&body, 0, sizeof body);
            body.body = static_cast<int16_t>(p.body);
            if (p.body == kBodySaturn) {
                // libnova's Saturn leaves out the ring terms: delta U = B = 0.
                const EclipticPosition earth = ComputeEarthPosition(&context);
                // Saturn gets a full place first, then the two fields that carry the ring terms
                // are cleared. The clearing must follow this call and precede the magnitude, or
                // the rings would brighten our value and not libnova's.
                ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &body), 1);
                body.magnitude = 0.0;
                body.earthLatitude = 0.0;
            }
            // Set after Saturn's place has been computed, so that libnova's distances and phase
            // replace those in the record and all planets are compared on equal input.
            body.helioRadius = r;
            body.geoDistance = delta;
            body.phaseAngle = phase;
            ComputePlanetMagnitude(&body);
            const double mag = body.magnitude;
            EXPECT_NEAR(mag, p.magnitude(jd), 0.01);
            worstMag = std::max(worstMag, std::fabs(mag - p.magnitude(jd)));
            ComputeApparentDiameters(&context, &body);
            // Half the diameter, turned from radians to arcseconds: 0.0002 rad gives a
            // semidiameter of about 20.6".
            const double semidiameter = body.equatorialDiameter / 2.0 * kRadToArcsec;
            EXPECT_NEAR(semidiameter, p.sdiam(jd), 0.01);
            worstDiam = std::max(worstDiam, std::fabs(semidiameter - p.sdiam(jd)));
        }
        std::printf("body %d vs libnova: magnitude %.4f, semidiameter %.4f\", fraction %.2e, phase %.2e rad\n", p.body,
                    worstMag, worstDiam, worstDisk, worstPhase);
    }
}

// The built-in catalogs' places from their files (minor-planet angles in
// degrees, comet angles in radians, perihelion times in Julian centuries)
// against libnova with the same elements: libnova's heliocentric vector at
// the instant less the light time, plus its Sun, as above.
TEST_F(OrbitsRef, BuiltinCatalogPlacesAgainstLibnova) {
    // The folder names are relative, so the work directory must exist before they are set, and the
    // tables must be written under the same names before a position is asked for.
    ferrimo::test::TempWorkDir dir;
    SetMinorPlanetFolders("mp", "el");
    const double jd = kJ2000 + 3000.5;
    // The element-epoch number of jd: the day x 0.025, rounded.
    const int32_t epoch = static_cast<int32_t>(std::floor(std::trunc(jd) * 0.025 + 0.5));
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("mp/limits.bin", ferrimo::test::BuildMinorPlanetLimits(epoch, epoch)));
    const ferrimo::test::MinorPlanetElementFixture vesta{
        (jd - 210.0 - kJ2000) / 36525.0, 2.3615, 0.0887, 7.134f, 150.73f, 103.85f};
    // The perihelion distance a (1 - e), about 2.152 here, and a itself repeat the orbit given in
    // the element fixture, so a change to one has to be made in the other.
    ferrimo::test::MinorPlanetDataFixture data{5.2f, 3.2f, 0.32f, static_cast<float>(2.3615 * (1 - 0.0887)), 2.3615f};
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("mp/mp_data.bin", ferrimo::test::BuildMinorPlanetData({data})));
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("el/elements/" + std::to_string(epoch) + ".bin",
                                              ferrimo::test::BuildMinorPlanetElements({vesta})));
    auto rad = [](double deg) { return static_cast<float>(deg * kDegToRad); };
    ferrimo::test::CometFixture ellipse, parabola;
    ellipse.number = 2;
    ellipse.type = 'P';
    ellipse.name = "Encke";
    // The perihelion lies 25 days before jd for this comet and 40 days after it for the parabola,
    // so the two are seen on opposite legs of their orbits.
    ellipse.perihelionTime = ellipse.epoch = (jd - 25.0 - kJ2000) / 36525.0;
    ellipse.q = 0.336f;
    ellipse.e = 0.85f;
    ellipse.argPerihelion = rad(186.5);
    ellipse.node = rad(334.6);
    ellipse.inclination = rad(11.8);
    parabola.name = "Parabola";
    parabola.designation = "2008 P1";
    parabola.perihelionTime = parabola.epoch = (jd + 40.0 - kJ2000) / 36525.0;
    parabola.q = 1.2f;
    parabola.e = 1.0f;
    parabola.argPerihelion = rad(40.0);
    parabola.node = rad(100.0);
    parabola.inclination = rad(60.0);
    // The order in this list sets the index by which each comet is later asked for: 0 for the
    // ellipse, 1 for the parabola.
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("mp/comets.bin", ferrimo::test::BuildComets({ellipse, parabola})));

    const LocationRecord site = MakeSite(0.0, 0.0);
    const TimeContext context = MakeContext(jd, 2000.0 + (jd - kJ2000) / 365.25, 0.0001, site);
    // Takes the perihelion time in centuries as the fixtures hold it and turns it into a Julian
    // day for libnova. As in the minor-body test, the first pass finds the distance and the second
    // steps back by the light time; out receives right ascension, declination and distance.
    auto reference = [&](double q, double e, double a, const double angles[3], double tp, double out[3]) {
        ln_rect_posn sun{};
        ln_get_solar_geo_coords(jd, &sun);
        const double s[3] = {sun.X, sun.Y, sun.Z};
        double helio[3];
        LibnovaHelio(q, e, a, angles, tp * 36525.0 + kJ2000, jd, helio);
        AddVectorsToSpherical(helio, s, out);
        LibnovaHelio(q, e, a, angles, tp * 36525.0 + kJ2000, jd - out[2] * 0.0057755183, helio);
        AddVectorsToSpherical(helio, s, out);
    };
    // The separation in arcseconds between our place and the reference, with the right ascension
    // wrapped and shortened by the cosine of the declination.
    auto offset = [](double ra, double dec, const double place[3]) {
        const double dRa = Wrap180((ra - place[0]) * kRadToDeg) * 3600.0 * std::cos(dec);
        return std::hypot(dRa, (dec - place[1]) * kRadToDeg * 3600.0);
    };
    double ra, dec, r, delta, elongation, magnitude, place[3];

    MinorPlanetPositionHandle* handle = OpenMinorPlanetPositionHandle();
    ASSERT_NE(handle, nullptr);
    // Minor planets are asked for by number, so the first record is 1, while the comets below are
    // counted from 0.
    ASSERT_EQ(ComputeMinorPlanetPosition(handle, &context, 1, &ra, &dec, &r, &delta, &elongation, &magnitude), 1);
    CloseMinorPlanetPositionHandle(handle);
    const double mpAngles[3] = {vesta.argPerihelion, vesta.node, vesta.inclination};
    // The orbit is an ellipse, for which LibnovaHelio uses a and never q, so q is given as zero.
    reference(0.0, vesta.e, vesta.a, mpAngles, vesta.perihelionTime, place);
    const double mpOff = offset(ra, dec, place);
    EXPECT_LT(mpOff, 1.0);
    EXPECT_NEAR(delta, place[2], 1e-6);

    double comOff[2];
    const ferrimo::test::CometFixture* comets[2] = {&ellipse, &parabola};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(comets[i]->name);
        const ferrimo::test::CometFixture& c = *comets[i];
        ASSERT_EQ(ComputeCometPosition(&context, i, nullptr, 0, &ra, &dec, &r, &delta, &elongation, &magnitude, nullptr,
                                       nullptr, nullptr, nullptr, nullptr),
                  1);
        // The reference starts from the floats stored in the fixture, not from the degrees typed
        // above, so rounding to float affects both sides alike and does not count as a difference.
        // The long factor is 1 / pi.
        auto deg = [](float radians) { return radians * 180.0 * 0.3183098861837907; };
        const double angles[3] = {deg(c.argPerihelion), deg(c.node), deg(c.inclination)};
        const double q = c.q, e = c.e;
        // The ellipse gives a = 0.336 / 0.15 = 2.24. The parabola's 1.0f widens to exactly 1.0, so
        // it reaches libnova's parabolic solver with a set to zero.
        reference(q, e, e < 1.0 ? q / (1.0 - e) : 0.0, angles, c.perihelionTime, place);
        comOff[i] = offset(ra, dec, place);
        EXPECT_LT(comOff[i], 1.0);
        EXPECT_NEAR(delta, place[2], 1e-6);
    }
    std::printf("built-in catalogs vs libnova: minor planet %.4f\", comet e = 0.85 %.4f\", comet e = 1 %.4f\"\n", mpOff,
                comOff[0], comOff[1]);
    // The folder names outlive this test's objects, so they are put back lest later tests in the
    // same process look in the temporary ones.
    ResetMinorPlanetFolders();
}

}  // namespace
