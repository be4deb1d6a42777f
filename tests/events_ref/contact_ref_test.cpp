// The minima of the contact finder and the approaches of the conjunction
// finder against those the reference finds on a ten-minute grid, at a site
// at 50 degrees north: the Moon and a point of the ecliptic, Jupiter and
// Saturn in 2020, the Moon with both planets, and a minor planet's
// opposition in ecliptic longitude.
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
#include "finder/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/events_ref/reference.h"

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
    ASSERT_EQ(OpenContactSearch(&search, &site_, &startTime, span, kContactTolerance, 0.0, kObjectSolarSystem,
                                kBodyMoon, kObjectNone, 0, kContactApparent, kContactCentres, point.ra, point.dec,
                                nullptr),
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
    ASSERT_EQ(OpenContactSearch(&search, &site_, &startTime, span, kContactTolerance, 0.0, kObjectSolarSystem,
                                kBodyJupiter, kObjectSolarSystem, kBodySaturn, kContactApparent, kContactCentres, 0.0,
                                0.0, nullptr),
              1);
    const std::vector<Found> found = RunContact(search, &site_);
    ExpectSameMinima(
        "jupiter_saturn", [&](double ut) { return ref::TopocentricSeparation(jupiter, saturn, site_, ut); }, start,
        start + span, found, 10.0 * kMinute, 2.0 * kArcsec);
}

TEST_F(ContactReference, ConjunctionsOfTheMoonJupiterAndSaturn) {
    // Every pair's approaches over 60 days, each with its nearer body first
    // and the code of touching discs where the reference's discs touch.
    const std::vector<std::pair<uint32_t, ref::Body>> bodies = {
        {kBodyMoon, ref::Body{ref::Kind::kMoon}},
        {kBodyJupiter, ref::Body{ref::Kind::kPlanet, 5}},
        {kBodySaturn, ref::Body{ref::Kind::kPlanet, 6}},
    };
    const double start = JulianDayFromDate(11, 21, 2020, 0.0), span = 60.0;
    ConjunctionSearch search;
    const TimeContext startTime = At(start);
    ASSERT_EQ(OpenConjunctionSearch(&search, &site_, &startTime, span, kContactTolerance, kPi, nullptr), 1);
    for (const auto& b : bodies) ASSERT_EQ(AddConjunctionBody(&search, kObjectSolarSystem, b.first), 1);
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
    std::map<double, ref::Place> places[3];
    auto placeOf = [&](int32_t k, double ut) {
        auto [it, added] = places[k].try_emplace(ut);
        if (added) it->second = ref::TopocentricApparent(bodies[static_cast<std::size_t>(k)].second, site_, ut);
        return it->second;
    };
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = i + 1; j < 3; ++j) {
            const ref::Body& a = bodies[static_cast<std::size_t>(i)].second;
            const ref::Body& b = bodies[static_cast<std::size_t>(j)].second;
            const bool moon = i == 0;
            const std::string what = "conjunction_" + std::to_string(i) + std::to_string(j);
            const std::vector<Found>& found = byPair[{i, j}];
            ExpectSameMinima(
                what, [&](double ut) { return ref::Separation(placeOf(i, ut), placeOf(j, ut)); }, start,
                start + span, found, (moon ? 1.0 : 10.0) * kMinute, (moon ? 15.0 : 2.0) * kArcsec);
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
    // The fixture's Ceres against the Earth's shadow, geocentric ecliptic
    // longitudes (mode 6, place kind 1). The reference: libnova's place on
    // the same elements, ERFA's precession and nutation, the instant at which
    // the apparent ecliptic longitudes of Ceres and the Sun differ by 180
    // degrees.
    ref::Body ceres{ref::Kind::kOrbit};
    ceres.orbit.a = 2.7675;
    ceres.orbit.e = 0.0758;
    ceres.orbit.i = static_cast<double>(10.593f);
    ceres.orbit.w = static_cast<double>(73.597f);
    ceres.orbit.omega = static_cast<double>(80.305f);
    ceres.orbit.n = ln_get_ell_mean_motion(ceres.orbit.a);
    ceres.orbit.JD = kJulianDayJ2000 + CenturiesOfDay(2452000.5) * kDaysPerCentury;
    const ref::Body sun{ref::Kind::kSun};
    auto beyondOpposition = [&](double ut) {
        double lc, ls, lat;
        ref::EclipticOfDate(ref::GeocentricApparent(ceres, ut), ut, true, &lc, &lat);
        ref::EclipticOfDate(ref::GeocentricApparent(sun, ut), ut, true, &ls, &lat);
        return -std::remainder(lc - ls - kPi, kTwoPi);
    };
    const std::vector<double> oppositions = ref::FindCrossings(beyondOpposition, 2459300.5, 2459550.5, 1.0, true);
    ASSERT_EQ(oppositions.size(), 1u);
    const double opposition = oppositions[0];

    ContactSearch search;
    const TimeContext startTime = At(opposition - 30.0);
    ASSERT_EQ(OpenContactSearch(&search, nullptr, &startTime, 60.0, kContactTolerance, 0.0, kObjectMinorPlanet,
                                kFixtureCeres, kObjectSolarSystem, kBodyEarthShadow, kContactGeocentricJ2000,
                                kContactLongitude, 0.0, 0.0, nullptr),
              1);
    const std::vector<Found> found = RunContact(search, nullptr);
    ASSERT_EQ(found.size(), 1u);
    RecordProperty("opposition_minutes", std::to_string((found[0].julianDay - opposition) / kMinute));
    EXPECT_NEAR(found[0].julianDay, opposition, 30.0 * kMinute);
}

}  // namespace
