// The minima of the contact finder and the approaches of the conjunction
// finder against those the reference finds on a ten-minute grid, at a site
// at 50 degrees north: the Moon and a point of the ecliptic, Jupiter and
// Saturn in 2020, the Moon with both planets and a star, and a minor planet's
// opposition in ecliptic longitude, built-in and from the user store.
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "events/conjunction.h"
#include "events/contact.h"
#include "events/ephemeris.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/events_ref/reference.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

constexpr double kArcsec = kArcsecToRad;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kGrid = 10.0 * kMinute;

std::string Describe(double minutes, double arcsec) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f min, %.2f\"", minutes, arcsec);
    return text;
}

// A body of the system's searches.
struct Body {
    uint32_t type, id;
};

// A minimum the system reported: its instant, its value and the body it
// named first.
struct Found {
    double julianDay = 0.0, value = 0.0;
    int code = 0;
    int first = -1;
};

class ContactReference : public EventsFolders {
protected:
    TimeContext At(double jd) const { return TimeAt(site_, jd); }
    // Every minimum of the reference's function within [t0, t1] matches one
    // found instant, in order, and nothing else was found. The worst errors
    // are recorded under `what`.
    void ExpectSameMinima(const std::string& what, const std::function<double(double)>& separation, double t0,
                          double t1, const std::vector<Found>& found, double timeTolerance,
                          double separationTolerance) {
        SCOPED_TRACE(what);
        const std::vector<double> minima = ref::FindMinima(separation, t0, t1, kGrid);
        ASSERT_FALSE(minima.empty()) << "the period holds no minimum";
        ASSERT_EQ(found.size(), minima.size());
        double worstTime = 0.0, worstSeparation = 0.0;
        for (std::size_t k = 0; k < minima.size(); ++k) {
            const double dt = std::fabs(found[k].julianDay - minima[k]);
            const double ds = std::fabs(found[k].value - separation(minima[k]));
            worstTime = std::max(worstTime, dt);
            worstSeparation = std::max(worstSeparation, ds);
            EXPECT_LT(dt, timeTolerance) << "minimum " << k;
            EXPECT_LT(ds, separationTolerance) << "minimum " << k;
        }
        RecordProperty(what, Describe(worstTime / kMinute, worstSeparation / kArcsec));
    }
    std::vector<Found> RunContact(ContactSearch& search, const LocationRecord* site) {
        std::vector<Found> found;
        for (int guard = 0; guard < 10000; ++guard) {
            Found f;
            f.code = NextContactEvent(&search, site, &f.julianDay, &f.value, nullptr);
            if (f.code == 0) break;
            if (f.code > 0) found.push_back(f);
        }
        CloseContactSearch(&search);
        return found;
    }

    LocationRecord site_ = MakeSite(-8.0, 50.0, 200.0);
};

TEST_F(ContactReference, MoonAndAPointOfTheEcliptic) {
    // The point: where the Moon crosses the ecliptic in the first days of the
    // period, on the J2000 ecliptic. The Moon passes it once, and its far
    // side half a month later, both nearly through the point itself.
    const ref::Body moon{ref::Kind::kMoon};
    const double from = 2460384.5;  // 2024 March 15
    const std::vector<double> nodes = ref::FindCrossings(
        [&](double ut) {
            double longitude, latitude;
            ref::EclipticOfDate(ref::GeocentricApparent(moon, ut), ut, true, &longitude, &latitude);
            return latitude;
        },
        from, from + 14.0, 0.25);
    ASSERT_FALSE(nodes.empty());
    const double node = nodes[0];
    const ref::Place there = ref::ToPlace(ref::Astrometric(moon, ref::TtOfUt(node)));
    double p[3], lambda, beta;
    eraS2c(there.ra, there.dec, p);
    double r[3][3];
    eraIr(r);
    eraRx(eraObl80(ERFA_DJ00, 0.0), r);
    eraRxp(r, p, p);
    eraC2s(p, &lambda, &beta);
    eraS2c(lambda, 0.0, p);
    eraTrxp(r, p, p);
    ref::Body point{ref::Kind::kFixed};
    eraC2s(p, &point.ra, &point.dec);
    point.ra = eraAnp(point.ra);

    const double start = node - 4.0, span = 30.0;
    ContactSearch search;
    const TimeContext startTime = At(start);
    ASSERT_EQ(
        OpenContactSearch(&search, &site_, &startTime, span, kContactTolerance, 0.0, kObjectSolarSystem, kBodyMoon,
                          kObjectNone, 0, kContactApparent, kContactCentres, point.ra, point.dec, nullptr),
        1);
    const std::vector<Found> found = RunContact(search, &site_);
    ExpectSameMinima(
        "moon_point", [&](double ut) { return ref::TopocentricSeparation(moon, point, site_, ut); }, start,
        start + span, found, 1.0 * kMinute, 15.0 * kArcsec);
    for (const Found& f : found) EXPECT_EQ(f.code, 1);  // the point is as far as a star
}

TEST_F(ContactReference, JupiterAndSaturnIn2020) {
    const ref::Body jupiter{ref::Kind::kPlanet, 5}, saturn{ref::Kind::kPlanet, 6};
    const double start = JulianDayFromDate(11, 21, 2020, 0.0), span = 60.0;
    ContactSearch search;
    const TimeContext startTime = At(start);
    ASSERT_EQ(
        OpenContactSearch(&search, &site_, &startTime, span, kContactTolerance, 0.0, kObjectSolarSystem, kBodyJupiter,
                          kObjectSolarSystem, kBodySaturn, kContactApparent, kContactCentres, 0.0, 0.0, nullptr),
        1);
    const std::vector<Found> found = RunContact(search, &site_);
    ExpectSameMinima(
        "jupiter_saturn", [&](double ut) { return ref::TopocentricSeparation(jupiter, saturn, site_, ut); }, start,
        start + span, found, 10.0 * kMinute, 2.0 * kArcsec);
}

TEST_F(ContactReference, ConjunctionsOfTheMoonJupiterAndSaturn) {
    // Every pair's approaches over 60 days, each with its nearer body first
    // and the code of touching discs where the reference's discs touch. A
    // user star on the ecliptic at longitude 298 degrees (J2000), which both
    // planets pass, is the fourth body.
    const double longitude = 298.0 * kDegToRad, obliquity = 23.4392911 * kDegToRad;
    const double ra = std::atan2(std::sin(longitude) * std::cos(obliquity), std::cos(longitude)) + kTwoPi;
    const uint32_t star = AddUserStar("Ecliptic star", ra, std::asin(std::sin(obliquity) * std::sin(longitude)), 6.0);
    ASSERT_NE(star, 0u);
    std::vector<std::pair<Body, ref::Body>> bodies = {
        {{kObjectSolarSystem, kBodyMoon}, ref::Body{ref::Kind::kMoon}},
        {{kObjectSolarSystem, kBodyJupiter}, ref::Body{ref::Kind::kPlanet, 5}},
        {{kObjectSolarSystem, kBodySaturn}, ref::Body{ref::Kind::kPlanet, 6}},
        {{kObjectUserStar, star}, ref::Body{ref::Kind::kFixed}},
    };
    const double start = JulianDayFromDate(11, 21, 2020, 0.0), span = 60.0;
    ConjunctionSearch search;
    const TimeContext startTime = At(start);
    ASSERT_EQ(OpenConjunctionSearch(&search, &site_, &startTime, span, kContactTolerance, kPi, nullptr), 1);
    for (const auto& b : bodies) ASSERT_EQ(AddConjunctionBody(&search, b.first.type, b.first.id), 1);
    // The reference takes the star's place as the store keeps it.
    bodies[3].second.ra = search.bodies[3].catalogRa;
    bodies[3].second.dec = search.bodies[3].catalogDec;
    const int32_t count = static_cast<int32_t>(bodies.size());
    std::map<std::pair<int32_t, int32_t>, std::vector<Found>> byPair;
    for (int guard = 0; guard < 10000; ++guard) {
        Found f;
        int32_t first = -1, second = -1;
        f.code = NextConjunction(&search, &f.julianDay, &f.value, &first, &second, nullptr);
        if (f.code == 0) break;
        if (f.code < 0) continue;
        f.first = first;
        byPair[{std::min(first, second), std::max(first, second)}].push_back(f);
    }
    CloseConjunctionSearch(&search);

    // Each body's reference place once per instant: the pairs share them.
    std::map<double, ref::Place> places[4];
    auto placeOf = [&](int32_t k, double ut) {
        auto [it, added] = places[k].try_emplace(ut);
        if (added) it->second = ref::TopocentricApparent(bodies[static_cast<std::size_t>(k)].second, site_, ut);
        return it->second;
    };
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            const ref::Body& a = bodies[static_cast<std::size_t>(i)].second;
            const ref::Body& b = bodies[static_cast<std::size_t>(j)].second;
            const bool moon = i == 0;
            const std::string what = "conjunction_" + std::to_string(i) + std::to_string(j);
            const std::vector<Found>& found = byPair[{i, j}];
            ExpectSameMinima(
                what, [&](double ut) { return ref::Separation(placeOf(i, ut), placeOf(j, ut)); }, start, start + span,
                found, (moon ? 1.0 : 10.0) * kMinute, (moon ? 15.0 : 2.0) * kArcsec);
            for (const Found& f : found) {
                const ref::Place pa = ref::TopocentricApparent(a, site_, f.julianDay);
                const ref::Place pb = ref::TopocentricApparent(b, site_, f.julianDay);
                EXPECT_EQ(f.first, pa.distance <= pb.distance ? i : j) << what;
                const bool touching = ref::Separation(pa, pb) <=
                                      ref::DiscRadius(a, pa.distance) + ref::DiscRadius(b, pb.distance);
                EXPECT_EQ(f.code, touching ? 2 : 1) << what;
            }
        }
    }
}

TEST_F(ContactReference, OppositionOfAMinorPlanetInLongitude) {
    // The fixture's Ceres, built-in and as a user minor planet whose
    // identifier needs more than 16 bits, against the Earth's shadow,
    // geocentric ecliptic longitudes (mode 6, place kind 1). The reference:
    // libnova's place on the same elements, ERFA's precession and nutation,
    // the instant at which the apparent ecliptic longitudes of the minor
    // planet and the Sun differ by 180 degrees.
    const double perihelion = CenturiesOfDay(2452000.5);
    V1MinorPlanetFixture user;
    user.name = "Ceres";
    user.number = 1;
    user.id = 65536 + 7;
    user.perihelionTime = user.epoch = perihelion;
    user.a = 2.7675;
    user.e = 0.0758;
    user.inclination = static_cast<float>(10.593 * kDegToRad);
    user.argPerihelion = static_cast<float>(73.597 * kDegToRad);
    user.node = static_cast<float>(80.305 * kDegToRad);
    ASSERT_TRUE(WriteMinorPlanetStore(user.id, {user}));
    // Degrees of the stored f32 radians, as the store's reader makes them.
    auto degreesOf = [](float radians) { return radians * 180.0 * 0.3183098861837907; };

    const struct {
        const char* what;
        uint32_t type, id;
        double i, w, omega;  // degrees
    } cases[] = {
        {"built-in", kObjectMinorPlanet, kFixtureCeres, static_cast<double>(10.593f), static_cast<double>(73.597f),
         static_cast<double>(80.305f)},
        {"user", kObjectUserMinorPlanet, user.id, degreesOf(user.inclination), degreesOf(user.argPerihelion),
         degreesOf(user.node)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ref::Body ceres = ref::MinorPlanetOrbit(perihelion, 2.7675, 0.0758, c.i, c.w, c.omega);
        auto beyondOpposition = [&](double ut) {
            return -std::remainder(ref::LongitudeFromSun(ceres, ut) - kPi, kTwoPi);
        };
        const std::vector<double> oppositions = ref::FindCrossings(beyondOpposition, 2459300.5, 2459550.5, 1.0, true);
        ASSERT_EQ(oppositions.size(), 1u);
        const double opposition = oppositions[0];

        ContactSearch search;
        const TimeContext startTime = At(opposition - 30.0);
        ASSERT_EQ(OpenContactSearch(&search, nullptr, &startTime, 60.0, kContactTolerance, 0.0, c.type, c.id,
                                    kObjectSolarSystem, kBodyEarthShadow, kContactGeocentricJ2000, kContactLongitude,
                                    0.0, 0.0, nullptr),
                  1);
        const std::vector<Found> found = RunContact(search, nullptr);
        ASSERT_EQ(found.size(), 1u);
        RecordProperty(std::string("opposition_minutes_") + c.what,
                       std::to_string((found[0].julianDay - opposition) / kMinute));
        EXPECT_NEAR(found[0].julianDay, opposition, 30.0 * kMinute);
    }
}

}  // namespace
