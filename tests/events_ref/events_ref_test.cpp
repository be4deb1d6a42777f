// The sky state, the places of the ephemeris context and the best observing
// time against the reference composed from ERFA and libnova; and the
// reference itself against a worked example.
#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "events/almanac.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "finder/riseset.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/events_ref/reference.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

// Holds the computed sky state, ephemeris places, best observing time and Moon phases against an
// independent reference, after testing the reference's own solvers and lunar theories. Both sides
// are evaluated at the same UT instants, and the worst difference is recorded for the report and
// checked against a tolerance. SkyAt and Refracted supply the reference sky, from which
// ReferenceProfile and ReferenceScore rebuild the score that the best-time search maximises, while
// ReferencePhases and MoonPhaseRecords give the two lists of phases to be paired. Times are in
// days and angles in radians.
constexpr double kArcsec = kArcsecToRad;
constexpr double kMinute = 1.0 / 1440.0;
// Refracted adds refraction below this altitude, and the sky state test compares altitudes above
// it, where none is added.
constexpr double kTenDegrees = 10.0 * kDegToRad;

// Brings an angle into -pi to pi, so that a difference of longitudes stays continuous through 0
// when one of them has passed 2 pi. A Moon at 0.1 and a Sun at 6.2 differ by -6.1, which becomes
// 0.183.
double WrapSigned(double x) { return std::remainder(x, kTwoPi); }

std::string Arcsec(double rad) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f\"", rad / kArcsec);
    return text;
}

// UT instants every `step` days from `first`, at uneven hours.
std::vector<double> Instants(double first, int count, double step) {
    std::vector<double> days;
    // The extra 0.0137 day, about 20 minutes, grows over eleven instants to 0.137 day and then
    // starts again, so a whole-day step would not stay at one hour. With first 2450450.5 and step
    // 3.1, k = 12 gives 2450450.5 + 37.2 + 0.0137.
    for (int k = 0; k < count; ++k) days.push_back(first + k * step + 0.0137 * (k % 11));
    return days;
}

class EventsReference : public EventsFolders {};

// The fixture's Hale-Bopp as the reference's orbit, from the very values
// the comet file holds (f32 elements).
ref::Body HaleBoppReference() {
    // Kept as floats on purpose. The semi-major axis is q / (1 - e), here about 185 au, and with 1
    // - e near 0.005 an error in e is magnified some 200 times in it, so double literals would
    // describe a slightly different orbit.
    const float q = 0.914142f, e = 0.995068f;
    // libnova takes its orbital angles in degrees. The angle goes to radians, is rounded to float
    // there and comes back, so it carries the rounding of a float held in radians.
    auto degrees = [](double deg) { return static_cast<double>(static_cast<float>(deg * kDegToRad)) * kRadToDeg; };
    ref::Body body{ref::Kind::kOrbit};
    body.orbit.a = static_cast<double>(q) / (1.0 - static_cast<double>(e));
    body.orbit.e = e;
    body.orbit.i = degrees(89.4296);
    body.orbit.w = degrees(130.5887);
    body.orbit.omega = degrees(282.4707);
    body.orbit.n = ln_get_ell_mean_motion(body.orbit.a);
    // The round trip through centuries from J2000 gives the date any rounding that CenturiesOfDay
    // applies.
    body.orbit.JD = kJulianDayJ2000 + CenturiesOfDay(2450539.6378) * kDaysPerCentury;
    return body;
}

// ---- The reference -------------------------------------------------------------

TEST_F(EventsReference, NewMoonOf1977February) {
    // Lunation -283: the apparent longitudes of the Moon and the Sun equal
    // at JDE 2443192.6512 (TT).
    auto elongation = [](double ut) {
        double moon, sun, lat;
        ref::EclipticOfDate(ref::GeocentricApparent(ref::Body{ref::Kind::kMoon}, ut), ut, true, &moon, &lat);
        ref::EclipticOfDate(ref::GeocentricApparent(ref::Body{ref::Kind::kSun}, ut), ut, true, &sun, &lat);
        return WrapSigned(moon - sun);
    };
    // The Moon gains about 12 degrees a day on the Sun, so the elongation rises through 0 at new
    // moon. The last argument limits the search to one direction of crossing, and the five-day
    // window keeps the jump from pi to -pi at full moon out of reach.
    const std::vector<double> found = ref::FindCrossings(elongation, 2443190.5, 2443195.5, 0.25, true);
    ASSERT_EQ(found.size(), 1u);
    // In 1977 Terrestrial Time ran about 48 seconds ahead of UT, far more than the 10-second
    // tolerance, so the crossing has to be converted before it is compared.
    const double tt = ref::TtOfUt(found[0]);
    RecordProperty("new_moon_off_seconds", std::to_string((tt - 2443192.6512) * 86400.0));
    EXPECT_NEAR(tt, 2443192.6512, 10.0 / 86400.0);
}

TEST_F(EventsReference, TwoLunarTheoriesAgree) {
    double worst = 0.0;
    // The 200 instants cover about 20 years. A step of 37.3 days is ten days more than the Moon's
    // sidereal month, so successive samples fall well apart on its orbit.
    for (double ut : Instants(2451000.5, 200, 37.3)) {
        const ref::Place a = ref::GeocentricApparent(ref::Body{ref::Kind::kMoon}, ut);
        const ref::Place b = ref::GeocentricApparent(ref::Body{ref::Kind::kMoonLibnova}, ut);
        worst = std::max(worst, ref::Separation(a, b));
        EXPECT_NEAR(a.distance, b.distance, 1e-7);  // 15 km
    }
    RecordProperty("moon98_vs_libnova", Arcsec(worst));
    // The same 20 arcseconds serve as the Moon's tolerance in the sky state and context tests, so
    // the choice of lunar theory should not decide whether those pass.
    EXPECT_LT(worst, 20.0 * kArcsec);
}

TEST_F(EventsReference, SolversRefineToATenthOfASecond) {
    // A minimum and the two crossings of a parabola, off the grid.
    const double t0 = 2460000.123456;
    // The minimum is -0.01 at t0 and the zeros lie at t0 - 0.1 and t0 + 0.1. Steps of 0.07 from t0
    // - 1 pass t0 at -0.02 and 0.05, and the zeros between -0.16 and -0.09 and between 0.05 and
    // 0.12, so the solvers must refine to reach a tenth of a second.
    auto f = [t0](double t) { return (t - t0) * (t - t0) - 0.01; };
    const std::vector<double> minima = ref::FindMinima(f, t0 - 1.0, t0 + 1.0, 0.07);
    ASSERT_EQ(minima.size(), 1u);
    EXPECT_NEAR(minima[0], t0, ref::kTenthSecond);
    const std::vector<double> crossings = ref::FindCrossings(f, t0 - 1.0, t0 + 1.0, 0.07);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_NEAR(crossings[0], t0 - 0.1, ref::kTenthSecond);
    EXPECT_NEAR(crossings[1], t0 + 0.1, ref::kTenthSecond);
    // The parabola falls through 0 once and rises through it once, so a search in one direction
    // must drop one of the two crossings.
    EXPECT_EQ(ref::FindCrossings(f, t0 - 1.0, t0 + 1.0, 0.07, true).size(), 1u);
}

// ---- The sky state -------------------------------------------------------------------

TEST_F(EventsReference, SkyStateAltitudesAndMoonPhase) {
    const LocationRecord site = MakeSite(-8.0, 50.0, 250.0);
    double worstSun = 0.0, worstMoon = 0.0, worstFraction = 0.0;
    int sunCount = 0, moonCount = 0;
    // A step of 29.17 days is about 0.36 day short of a lunation, so the phase slips a little at
    // each sample and goes through its full range in some 80 of the 400 instants, which together
    // span about 32 years.
    for (double ut : Instants(2448000.3, 400, 29.17)) {
        double sunAlt, sunSep, moonAlt, moonFrac, moonSep;
        ComputeSkyState(&site, ut, 0.0, kPi, &sunAlt, &sunSep, &moonAlt, &moonFrac, &moonSep, nullptr, nullptr);
        const double refSun = ref::Altitude(ref::TopocentricApparent(ref::Body{ref::Kind::kSun}, site, ut), site, ut);
        const double refMoon = ref::Altitude(ref::TopocentricApparent(ref::Body{ref::Kind::kMoon}, site, ut), site, ut);
        // ref::Altitude is without refraction, as its use inside Refracted shows, so altitudes are
        // compared where the system adds none. The illuminated fraction below does not depend on
        // altitude and is compared at every instant.
        if (refSun > kTenDegrees) {
            worstSun = std::max(worstSun, std::fabs(sunAlt - refSun));
            ++sunCount;
        }
        if (refMoon > kTenDegrees) {
            worstMoon = std::max(worstMoon, std::fabs(moonAlt - refMoon));
            ++moonCount;
        }
        worstFraction = std::max(worstFraction, std::fabs(moonFrac - ref::MoonIlluminatedFraction(ut)));
    }
    RecordProperty("sun_altitude", Arcsec(worstSun));
    RecordProperty("moon_altitude", Arcsec(worstMoon));
    RecordProperty("moon_fraction", std::to_string(worstFraction));
    // Without enough samples above 10 degrees the worst differences would stay at 0 and the
    // tolerances would pass with nothing compared.
    EXPECT_GT(sunCount, 100);
    EXPECT_GT(moonCount, 100);
    EXPECT_LT(worstSun, 1.0 * kArcsec);
    EXPECT_LT(worstMoon, 20.0 * kArcsec);
    EXPECT_LT(worstFraction, 0.005);
}

// ---- The places of the context ------------------------------------------------------

TEST_F(EventsReference, ContextSkyPlacesOfTheSunMoonAndPlanets) {
    const LocationRecord site = MakeSite(71.06, 42.36, 150.0);
    // The Moon appears twice, the same context body against two lunar theories, and has to meet
    // the tolerance with both.
    const struct {
        const char* what;
        uint32_t id;
        ref::Body body;
        double tolerance;
    } bodies[] = {
        {"Sun", kBodySun, {ref::Kind::kSun}, 1.0 * kArcsec},
        {"Moon", kBodyMoon, {ref::Kind::kMoon}, 20.0 * kArcsec},
        {"Moon_libnova", kBodyMoon, {ref::Kind::kMoonLibnova}, 20.0 * kArcsec},
        {"Venus", kBodyVenus, {ref::Kind::kPlanet, 2}, 1.0 * kArcsec},
        {"Jupiter", kBodyJupiter, {ref::Kind::kPlanet, 5}, 1.0 * kArcsec},
    };
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.what);
        double worst = 0.0;
        for (double ut : Instants(2444000.5, 150, 101.3)) {
            // A new context is opened for each instant, so the place compared is the one at the
            // context's own start and no state carries over from the previous instant.
            TimeContext start{};
            SetTimeContextJulianDay(&site, &start, ut);
            EphemerisContext context;
            ASSERT_EQ(OpenEphemerisContext(&site, &context, &start, 0.020833333, 1.0, kObjectSolarSystem, b.id, 0, 0,
                                           kEphemerisApparent, 1, nullptr),
                      1);
            double values[kEphemerisValueCount], ra, dec, skyRa, skyDec;
            ComputeEphemerisPosition(&context, nullptr, values, &ra, &dec, &skyRa, &skyDec);
            // Exact equality is intended: for an apparent place the two right ascensions must be
            // the same double.
            EXPECT_EQ(ra, skyRa);
            const ref::Place reference = ref::TopocentricApparent(b.body, site, ut);
            worst = std::max(worst, ref::Separation({skyRa, skyDec, 0.0}, reference));
        }
        RecordProperty(std::string(b.what) + "_sky_place", Arcsec(worst));
        EXPECT_LT(worst, b.tolerance);
    }
}

TEST_F(EventsReference, ContextPlaceOfAComet) {
    const LocationRecord site = MakeSite(-10.0, 50.0, 300.0);
    const ref::Body comet = HaleBoppReference();
    double worst = 0.0;
    // The 60 instants cover 183 days, from about 89 days before the perihelion at 2450539.6378 to
    // about 94 days after it, so both branches of the orbit are tested.
    for (double ut : Instants(2450450.5, 60, 3.1)) {
        TimeContext start{};
        SetTimeContextJulianDay(&site, &start, ut);
        EphemerisContext context;
        ASSERT_EQ(OpenEphemerisContext(&site, &context, &start, 0.020833333, 1.0, kObjectComet, kFixtureHaleBopp, 0, 0,
                                       kEphemerisApparent, 1, nullptr),
                  1);
        double values[kEphemerisValueCount], skyRa, skyDec;
        ComputeEphemerisPosition(&context, nullptr, values, nullptr, nullptr, &skyRa, &skyDec);
        worst = std::max(worst, ref::Separation({skyRa, skyDec, 0.0}, ref::TopocentricApparent(comet, site, ut)));
    }
    RecordProperty("comet_sky_place", Arcsec(worst));
    EXPECT_LT(worst, 2.0 * kArcsec);
}

// ---- The best observing time ----------------------------------------------------

// One night of one object at one site, and whether the darkness comes from
// a night profile.
struct BestCase {
    const char* what;
    LocationRecord site;
    double startUt;  // local noon
    // The type and id open the context under test, while body describes the same object to the
    // reference. Nothing ties them together, so a new case must keep them in agreement.
    uint32_t type, id;
    ref::Body body;
    bool profile;
};

// The sky of the reference at an instant: the Sun's and the Moon's
// topocentric apparent places and the Moon's phase.
struct ReferenceSky {
    ref::Place sun, moon;
    double fraction;
};
ReferenceSky SkyAt(const LocationRecord& site, double ut) {
    return {ref::TopocentricApparent(ref::Body{ref::Kind::kSun}, site, ut),
            ref::TopocentricApparent(ref::Body{ref::Kind::kMoon}, site, ut), ref::MoonIlluminatedFraction(ut)};
}

// The refraction of the system's altitudes: added below 10 degrees.
double Refracted(double trueAltitude) {
    // The altitude steps at the limit: just under 10 degrees it gains roughly 5 arcminutes, at 10
    // degrees nothing. The reference must repeat this step, or its scores and altitudes would part
    // from the system's near it. There is no lower bound, so altitudes below the horizon are
    // passed on too.
    return trueAltitude < kTenDegrees ? trueAltitude + ComputeRefractionFromTrueAltitude(trueAltitude) : trueAltitude;
}

// A night profile of 49 points, 30 minutes apart from the local noon of the
// start, of the reference sky's darkness.
std::vector<uint8_t> ReferenceProfile(const LocationRecord& site, double noonUt) {
    std::vector<uint8_t> profile(49);
    for (int k = 0; k < 49; ++k) {
        // Dividing by 48 puts point 0 at noon and point 48 at the next noon, which is why 49
        // points are needed for 48 half hours.
        const double ut = noonUt + k / 48.0;
        const ReferenceSky sky = SkyAt(site, ut);
        const double sunAlt = Refracted(ref::Altitude(sky.sun, site, ut));
        const double moonAlt = Refracted(ref::Altitude(sky.moon, site, ut));
        // The separations passed are zenith distances, as for a point overhead: a Sun 30 degrees
        // below the horizon is 120 degrees away. The shift keeps the high byte of the rating,
        // which ReferenceScore divides by 255 to get the darkness back.
        profile[static_cast<std::size_t>(k)] = static_cast<uint8_t>(
            RateSkyConditions(&site, sunAlt, kHalfPi - sunAlt, moonAlt, sky.fraction, kHalfPi - moonAlt, -kHalfPi,
                              nullptr, nullptr) >>
            8);
    }
    return profile;
}

// The system's score of the instant with every place from the reference;
// only the magnitude, which sets the class and the limits, is the
// context's own.
double ReferenceScore(const BestCase& c, EphemerisContext& context, const std::vector<uint8_t>& profile, double ut) {
    const LocationRecord& site = c.site;
    // This moves the caller's context to ut, so it must not be a context whose time still matters
    // to the caller. It has to come before the position is computed, since that supplies the
    // magnitude for this instant.
    SetTimeContextJulianDay(&site, &context.time, ut);
    double values[kEphemerisValueCount];
    ComputeEphemerisPosition(&context, nullptr, values, nullptr, nullptr, nullptr, nullptr);
    const double magnitude = values[kEphemerisMagnitude];
    const ref::Place object = ref::TopocentricApparent(c.body, site, ut);
    const double objectAlt = ref::Altitude(object, site, ut);
    double darkness = 0.0, fraction = 0.0;
    if (!c.profile) {
        const ReferenceSky sky = SkyAt(site, ut);
        // Without a profile the darkness is rated for the object's own direction, from its true
        // separations from the Sun and the Moon, not for the zenith as in ReferenceProfile.
        RateSkyConditions(&site, Refracted(ref::Altitude(sky.sun, site, ut)), ref::Separation(object, sky.sun),
                          Refracted(ref::Altitude(sky.moon, site, ut)), sky.fraction, ref::Separation(object, sky.moon),
                          Refracted(objectAlt), &darkness, &fraction);
    } else {
        // The hour is counted on from noon, so that the morning follows the evening.
        const double hour = WrapMorningHour(context.time.date.localHours);
        // The profile has two points an hour from noon. A local hour of 22.4 gives 10.4 * 2 =
        // 20.8, rounded to point 21, which is 22:30. The clamp keeps the index within the 49
        // points.
        const int k = std::clamp(static_cast<int>(std::round((hour - 12.0) * 48.0 / 24.0)), 0, 48);
        darkness = profile[static_cast<std::size_t>(k)] / 255.0;
        double altitude = objectAlt;
        // An object more than 10 degrees below the horizon needs no refraction here, because the
        // next line raises its altitude to 0 in any case.
        if (std::fabs(altitude) < kTenDegrees) altitude += ComputeRefractionFromTrueAltitude(altitude);
        altitude = std::max(altitude, 0.0);
        // With no dip the fraction is 1 at the zenith and 0.5 at 45 degrees; a positive horizon
        // dip lowers it slightly.
        fraction = altitude / (kHalfPi + site.horizonDip);
    }
    double minAltitude, minDarkness;
    ComputeVisibilityLimits(magnitude, &minAltitude, &minDarkness);
    return BlendVisibilityScore(darkness, fraction, minAltitude, minDarkness,
                                ComputeVisibilityClass(c.type, magnitude));
}

TEST_F(EventsReference, BestTimeAgainstTheBruteForceMaximum) {
    const LocationRecord north = MakeSite(0.0, 50.0, 100.0);
    // Longitudes count positive to the west, so -150 lies ten hours east and has its noon at 2 h
    // UT. The southern cases therefore take 10/24 day off dates that stand at 12 h UT.
    const LocationRecord south = MakeSite(-150.0, -30.0, 400.0, 10.0);
    // Local noons: UT 12 h in the north, 2 h in the south.
    const double nov13 = 2460262.0, nov20 = 2460269.0, nov26 = 2460275.0;
    const double mar9 = 2450517.0, mar22 = 2450530.0;
    const ref::Body jupiter{ref::Kind::kPlanet, 5};
    const ref::Body moon{ref::Kind::kMoon};
    const ref::Body comet = HaleBoppReference();
    // A user star of November nights, at its place as the store keeps it.
    const uint32_t starId = AddUserStar("November star", 0.8, 0.17, 5.0);
    ASSERT_NE(starId, 0u);
    TimeContext reloadTime{};
    SetTimeContextJulianDay(&north, &reloadTime, nov13);
    // The reference star takes its place from what the store returns, not from the 0.8 and 0.17
    // given above, so any change made in storing it affects both sides alike.
    CatalogPlace stored;
    ASSERT_EQ(ReloadCatalogPlace(&north, &reloadTime, kObjectUserStar, starId, 0.0, 0.0, &stored), 1);
    ref::Body star{ref::Kind::kFixed};
    star.ra = stored.rightAscension;
    star.dec = stored.declination;
    const BestCase cases[] = {
        {"star, north, moonless", north, nov13, kObjectUserStar, starId, star, false},
        {"star, south, moonlit, profile", south, nov26 - 10.0 / 24.0, kObjectUserStar, starId, star, true},
        {"Jupiter, north, moonless", north, nov13, kObjectSolarSystem, kBodyJupiter, jupiter, false},
        {"Jupiter, south, moonlit, profile", south, nov26 - 10.0 / 24.0, kObjectSolarSystem, kBodyJupiter, jupiter,
         true},
        {"Moon, north, full", north, nov26, kObjectSolarSystem, kBodyMoon, moon, false},
        {"Moon, south, first quarter, profile", south, nov20 - 10.0 / 24.0, kObjectSolarSystem, kBodyMoon, moon, true},
        {"comet, north, moonless", north, mar9, kObjectComet, kFixtureHaleBopp, comet, false},
        {"comet, north, moonlit", north, mar22, kObjectComet, kFixtureHaleBopp, comet, false},
        {"comet, north, moonlit, profile", north, mar22, kObjectComet, kFixtureHaleBopp, comet, true},
    };
    for (const BestCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> profile = c.profile ? ReferenceProfile(c.site, c.startUt) : std::vector<uint8_t>();
        TimeContext start{};
        SetTimeContextJulianDay(&c.site, &start, c.startUt);
        EphemerisContext context;
        ASSERT_EQ(OpenEphemerisContext(&c.site, &context, &start, 0.020833333, 1.0, c.type, c.id, 0, 0,
                                       kEphemerisApparent, 1, nullptr),
                  1);
        double values[kEphemerisValueCount], best = 0.0, ra, dec, darkness, fraction;
        SkyRating rating = 0;
        ASSERT_EQ(
            FindBestObservingTime(&context, nullptr, values, &best, &ra, &dec, c.profile ? profile.data() : nullptr,
                                  c.profile ? 49 : 0, &darkness, &fraction, nullptr, &rating),
            1);

        // The brute-force maximum: ten-minute steps over the day, then
        // one-minute steps around the best of them.
        EphemerisContext probe;
        // ReferenceScore resets the time of the context it is given, so the scan has a context of
        // its own, opened from the same start and object as the one under test.
        ASSERT_EQ(OpenEphemerisContext(&c.site, &probe, &start, 0.020833333, 1.0, c.type, c.id, 0, 0,
                                       kEphemerisApparent, 1, nullptr),
                  1);
        double coarse = c.startUt, coarseScore = -1.0;
        // The strict comparison keeps the earliest of equal scores. Starting from -1 lets even a
        // score of 0 be taken, so an object that never becomes visible is caught by the check that
        // the best score is positive.
        for (double ut = c.startUt; ut <= c.startUt + 1.0; ut += 10.0 * kMinute) {
            const double s = ReferenceScore(c, probe, profile, ut);
            if (s > coarseScore) {
                coarseScore = s;
                coarse = ut;
            }
        }
        double brute = coarse, bruteScore = coarseScore;
        // Twelve minutes to either side reach a little past the neighbouring coarse steps, so a
        // peak lying between two of them is still covered.
        for (double ut = coarse - 12.0 * kMinute; ut <= coarse + 12.0 * kMinute; ut += kMinute) {
            const double s = ReferenceScore(c, probe, profile, ut);
            if (s > bruteScore) {
                bruteScore = s;
                brute = ut;
            }
        }
        ASSERT_GT(bruteScore, 0.0);
        RecordProperty(std::string(c.what) + " minutes", std::to_string((best - brute) * 1440.0));
        EXPECT_NEAR(best, brute, 2.0 * kMinute);
        // The instant found is scored by the reference as well, so it has to be nearly as good as
        // the brute-force maximum besides being close to it in time.
        EXPECT_NEAR(ReferenceScore(c, probe, profile, best), bruteScore, 0.002);
        CloseEphemerisContext(&probe);
        CloseEphemerisContext(&context);
    }
}

// ---- The Moon's phases ---------------------------------------------------------

// The phases of the reference in [t0, t1]: instant (UT) and AlmanacKind, in
// time order.
struct ReferencePhase {
    double time;
    int32_t kind;
};
std::vector<ReferencePhase> ReferencePhases(double t0, double t1, ref::Kind moon = ref::Kind::kMoon) {
    std::vector<ReferencePhase> phases;
    // Reference kinds are consecutive while almanac kinds go up by two, so reference kind 1
    // becomes kAlmanacNewMoon + 2 and kind 3 becomes kAlmanacNewMoon + 6.
    for (const ref::MoonPhase& p : ref::FindMoonPhaseInstants(t0, t1, moon))
        phases.push_back({p.time, kAlmanacNewMoon + 2 * p.kind});
    return phases;
}

// The records of FindMoonPhases over [startUt, startUt + span] at the site.
std::vector<EventRecord> MoonPhaseRecords(const LocationRecord& site, double startUt, double span) {
    EventFileHead head = AlmanacHead(site, kEventOptionMoonPhases);
    TimeContext start{};
    SetTimeContextJulianDay(&head.site, &start, startUt);
    // A result of 0 or more is accepted, since a short period may hold no phase. GoogleTest's
    // ASSERT macros need a function returning void, hence EXPECT in this helper.
    EXPECT_GE(RunOnEmptyEventFile(&head, [&](FILE* file) { return FindMoonPhases(&head, file, &start, span); }), 0);
    return ReadEvents(head);
}

TEST_F(EventsReference, MoonPhasesOf2000To2002) {
    const LocationRecord site = MakeSite(-8.0, 50.0, 250.0);
    const double t0 = JulianDayFromDate(1, 1, 2000, 0.0), t1 = JulianDayFromDate(1, 1, 2003, 0.0);
    const std::vector<EventRecord> records = MoonPhaseRecords(site, t0, t1 - t0);
    const struct {
        const char* what;
        ref::Kind moon;
    } references[] = {{"erfa", ref::Kind::kMoon}, {"libnova", ref::Kind::kMoonLibnova}};
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.what);
        const std::vector<ReferencePhase> phases = ReferencePhases(t0, t1, reference.moon);
        // Records and phases are paired by index below, so unequal counts must end the test here.
        ASSERT_EQ(records.size(), phases.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < phases.size(); ++i) {
            EXPECT_EQ(+records[i].subEvents[0].kind, phases[i].kind) << i;
            worst = std::max(worst, std::fabs(records[i].time - phases[i].time));
        }
        RecordProperty(std::string("phase_seconds_") + reference.what, std::to_string(worst * 86400.0));
        // The Moon gains about half an arcsecond a second on the Sun, so 30 seconds stand for some
        // 15 arcseconds of elongation.
        EXPECT_LT(worst, 30.0 / 86400.0);
    }

    // The sky at each phase: the Moon's altitude (refracted below 10
    // degrees), the darkness and the rating against the reference's sky.
    double worstAltitude = 0.0, worstDarkness = 0.0;
    for (const EventRecord& r : records) {
        // The reference sky is taken at the record's own time, so a small error in the phase's
        // instant does not show up as an error in altitude or darkness.
        const double ut = r.time;
        const SubEvent sub = r.subEvents[0];
        const ReferenceSky sky = SkyAt(site, ut);
        const double moonAlt = Refracted(ref::Altitude(sky.moon, site, ut));
        const double sunAlt = Refracted(ref::Altitude(sky.sun, site, ut));
        double darkness = 0.0;
        // The object rated is the Moon itself, hence a separation of 0 from the Moon and the
        // Moon's altitude as the object's.
        const SkyRating rating = RateSkyConditions(&site, sunAlt, ref::Separation(sky.moon, sky.sun), moonAlt,
                                                   sky.fraction, 0.0, moonAlt, &darkness, nullptr);
        worstAltitude = std::max(worstAltitude, std::fabs(sub.value3 - moonAlt));
        worstDarkness = std::max(worstDarkness, std::fabs(sub.value2 - darkness));
        // The rating packs two values, one in the low byte and one above it. They are compared
        // apart because a difference of 1 in the upper one would count as 256 in the whole number.
        EXPECT_NEAR(sub.rating & 0xff, rating & 0xff, 2) << ut;
        EXPECT_NEAR(sub.rating >> 8, rating >> 8, 2) << ut;
    }
    RecordProperty("phase_moon_altitude", Arcsec(worstAltitude));
    EXPECT_LT(worstAltitude, 60.0 * kArcsec);
    EXPECT_LT(worstDarkness, 0.01);
}

TEST_F(EventsReference, MoonPhasesOfPeriodsStartingOverTwoYears) {
    // Periods of 2 to 40 days whose starts move by 2.9 days over 2001 and
    // 2002: every phase of the reference inside a period is in its file,
    // and nothing else. Phases within a minute of an end are left out.
    const LocationRecord site = MakeSite(71.06, 42.36, 150.0, -5.0);
    const double first = JulianDayFromDate(1, 1, 2001, 0.0);
    // One list serves all the periods. The last start lies before day 730 and the longest span is
    // 40 days, so 775 days reach past the end of every period.
    const std::vector<ReferencePhase> phases = ReferencePhases(first - 1.0, first + 775.0);
    int periods = 0, checked = 0;
    for (double start = first; start < first + 730.0; start += 2.9, ++periods) {
        // The spans run from 2 to 40 days, and as 7 and 39 have no common factor, 39 successive
        // periods use each length once. Period 6 gives 42 % 39 = 3 and so 5 days.
        const double span = 2.0 + (periods * 7) % 39;
        std::vector<ReferencePhase> expected;
        bool nearAnEnd = false;
        for (const ReferencePhase& p : phases) {
            // The two sides may differ by up to 30 seconds, so a phase this close to an end could
            // be inside the period for one and outside for the other.
            if (std::fabs(p.time - start) < kMinute || std::fabs(p.time - start - span) < kMinute) nearAnEnd = true;
            if (p.time >= start && p.time <= start + span) expected.push_back(p);
        }
        if (nearAnEnd) continue;
        ++checked;
        const std::vector<EventRecord> records = MoonPhaseRecords(site, start, span);
        // Quarters are about a week apart, so many short periods expect no phase at all, and then
        // the file must be empty too.
        ASSERT_EQ(records.size(), expected.size()) << "start " << start << ", span " << span;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(+records[i].subEvents[0].kind, expected[i].kind);
            EXPECT_NEAR(+records[i].time, expected[i].time, 30.0 / 86400.0);
        }
    }
    // Steps of 2.9 days over 730 days make 252 periods, so at most 11 may be skipped for a phase
    // near an end.
    EXPECT_GT(checked, 240);
}

}  // namespace
