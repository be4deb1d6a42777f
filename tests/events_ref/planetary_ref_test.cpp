// The planetary events against the reference: conjunctions with the Sun and
// oppositions of Mars to Neptune, the conjunctions and greatest elongations
// of Mercury and Venus in 2000 to 2003, and the oppositions of a Vesta-like
// minor planet of the built-in catalog. The reference's conjunctions and
// oppositions are those of the apparent ecliptic longitudes of date; its
// greatest elongations the maxima of the geometric elongation.
#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "events/almanac.h"
#include "events/contact.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/events_ref/reference.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kArcsec = kArcsecToRad;
const double k2000 = JulianDayFromDate(1, 1, 2000, 0.0);
const double k2004 = JulianDayFromDate(1, 1, 2004, 0.0);

constexpr uint32_t kPlanetBit[9] = {0,
                                    kEventOptionMercury,
                                    kEventOptionVenus,
                                    0,
                                    kEventOptionMars,
                                    kEventOptionJupiter,
                                    kEventOptionSaturn,
                                    kEventOptionUranus,
                                    kEventOptionNeptune};

class PlanetaryReference : public EventsFolders {
protected:
    // The records of FindPlanetaryEvents over [startUt, startUt + span].
    std::vector<EventRecord> Events(uint32_t options, double startUt, double span, double limit = 10.0) {
        EventFileHead head = AlmanacHead(site_, options);
        head.magnitudeLimit = limit;
        const TimeContext start = TimeAt(head.site, startUt);
        EXPECT_GE(
            RunOnEmptyEventFile(
                &head, [&](FILE* file) { return FindPlanetaryEvents(&head, file, &start, span, 0, nullptr, nullptr); }),
            0);
        return ReadEvents(head);
    }

    // The one record of the kind in the 60 days around a reference instant,
    // of a search of the body alone: its time, or NaN (with a failure).
    double FoundAround(uint32_t type, uint32_t id, uint32_t options, int32_t kind, double instant,
                       double limit = 10.0) {
        double found = std::nan("");
        int matches = 0;
        for (const EventRecord& r : Events(options, instant - 30.0, 60.0, limit)) {
            if (r.body1Type == type && r.body1Id == id && r.subEvents[0].kind == kind) {
                found = r.time;
                ++matches;
            }
        }
        EXPECT_EQ(matches, 1) << "kind " << kind << " around " << instant;
        return found;
    }

    LocationRecord site_ = MakeSite(-8.0, 50.0, 200.0);
};

// One reference event of a planet: its instant and AlmanacKind.
struct PlanetEvent {
    double time;
    int32_t kind;
};

// The first conjunction and the first opposition of an outer planet in
// 2000 to 2003.
std::vector<PlanetEvent> OuterPlanetEvents(int planet) {
    const ref::Body body{ref::Kind::kPlanet, planet};
    const std::vector<double> conjunctions = ref::FindLongitudePassages(body, 0.0, k2000, k2004, 2.0);
    const std::vector<double> oppositions = ref::FindLongitudePassages(body, kPi, k2000, k2004, 2.0);
    std::vector<PlanetEvent> events;
    if (!conjunctions.empty()) events.push_back({conjunctions[0], kAlmanacSunConjunction});
    if (!oppositions.empty()) events.push_back({oppositions[0], kAlmanacOpposition});
    return events;
}

TEST_F(PlanetaryReference, ConjunctionsAndOppositionsOfTheOuterPlanets) {
    for (int planet = kBodyMars; planet <= kBodyNeptune; ++planet) {
        SCOPED_TRACE(planet);
        const std::vector<PlanetEvent> events = OuterPlanetEvents(planet);
        ASSERT_EQ(events.size(), 2u);
        for (const PlanetEvent& e : events) {
            const bool conjunction = e.kind == kAlmanacSunConjunction;
            const uint32_t options = kPlanetBit[planet] |
                                     (conjunction ? kEventOptionSunConjunctions : kEventOptionOppositions);
            const double found = FoundAround(kObjectSolarSystem, static_cast<uint32_t>(planet), options, e.kind,
                                             e.time);
            const double minutes = (found - e.time) / kMinute;
            RecordProperty(std::string(conjunction ? "conjunction_" : "opposition_") + std::to_string(planet),
                           std::to_string(minutes) + " min");
            // Apparent longitudes, as the reference's.
            EXPECT_LT(std::fabs(minutes), 1.0);
        }
    }
}

TEST_F(PlanetaryReference, OppositionsOf2024And2025WithinHalfAMinute) {
    // The almanacs' instants (UT, to the minute) and the reference's
    // passages of the apparent longitudes through opposition near them.
    const struct {
        int planet;
        int month, day, year;
        double hours;
    } cases[] = {
        {kBodyMars, 1, 16, 2025, 2.0 + 38.0 / 60.0},
        {kBodyJupiter, 12, 7, 2024, 20.0 + 58.0 / 60.0},
        {kBodySaturn, 9, 8, 2024, 4.0 + 35.0 / 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planet);
        const double almanac = JulianDayFromDate(c.month, c.day, c.year, c.hours);
        const std::vector<double> passages = ref::FindLongitudePassages(ref::Body{ref::Kind::kPlanet, c.planet}, kPi,
                                                                        almanac - 2.0, almanac + 2.0, 1.0);
        ASSERT_EQ(passages.size(), 1u);
        EXPECT_NEAR(passages[0], almanac, 1.5 * kMinute);
        const uint32_t options = kPlanetBit[c.planet] | kEventOptionOppositions;
        const double found = FoundAround(kObjectSolarSystem, static_cast<uint32_t>(c.planet), options,
                                         kAlmanacOpposition, passages[0]);
        RecordProperty("opposition_seconds_" + std::to_string(c.planet),
                       std::to_string((found - passages[0]) * 86400.0));
        EXPECT_NEAR(found, passages[0], 30.0 / 86400.0);
    }
}

TEST_F(PlanetaryReference, ConjunctionsAndElongationsOfMercuryAndVenus) {
    const ref::Body sun{ref::Kind::kSun};
    for (int planet : {kBodyMercury, kBodyVenus}) {
        SCOPED_TRACE(planet);
        const ref::Body body{ref::Kind::kPlanet, planet};
        // The conjunctions of 2000 to 2003, inferior when the planet is the
        // nearer body.
        double inferior = 0.0, superior = 0.0;
        for (double t : ref::FindLongitudePassages(body, 0.0, k2000, k2004, 1.0)) {
            const bool nearer = ref::GeocentricApparent(body, t).distance < ref::GeocentricApparent(sun, t).distance;
            double& first = nearer ? inferior : superior;
            if (first == 0.0) first = t;
        }
        ASSERT_NE(inferior, 0.0);
        ASSERT_NE(superior, 0.0);
        const uint32_t conjunctions = kPlanetBit[planet] | kEventOptionSunConjunctions;
        for (const PlanetEvent& e :
             {PlanetEvent{inferior, kAlmanacInferiorConjunction}, PlanetEvent{superior, kAlmanacSuperiorConjunction}}) {
            const double found = FoundAround(kObjectSolarSystem, static_cast<uint32_t>(planet), conjunctions, e.kind,
                                             e.time);
            RecordProperty("conjunction_" + std::to_string(planet) + "_" + std::to_string(e.kind),
                           std::to_string((found - e.time) / kMinute) + " min");
            EXPECT_NEAR(found, e.time, 5.0 * kMinute);
        }

        // The first greatest elongation east and west of the Sun: the
        // maxima of the geometric elongation, east when the planet's
        // longitude is the greater.
        auto negativeElongation = [&](double ut) { return -ref::GeometricElongation(body, ut); };
        double east = 0.0, west = 0.0;
        for (double t : ref::FindMinima(negativeElongation, k2000, k2004, 1.0)) {
            double& first = ref::LongitudeFromSun(body, t) > 0.0 ? east : west;
            if (first == 0.0) first = t;
        }
        ASSERT_NE(east, 0.0);
        ASSERT_NE(west, 0.0);
        const uint32_t elongations = kPlanetBit[planet] | kEventOptionElongations;
        for (const PlanetEvent& e :
             {PlanetEvent{east, kAlmanacEasternElongation}, PlanetEvent{west, kAlmanacWesternElongation}}) {
            const double found = FoundAround(kObjectSolarSystem, static_cast<uint32_t>(planet), elongations, e.kind,
                                             e.time);
            EXPECT_NEAR(found, e.time, 2.0 * 60.0 * kMinute);
            // The angle of the search the finder makes: 1 / its value.
            const TimeContext start = TimeAt(site_, e.time - 30.0);
            ContactSearch search;
            ASSERT_EQ(OpenContactSearch(&search, nullptr, &start, 60.0, kContactTolerance, 0.0, kObjectSolarSystem,
                                        static_cast<uint32_t>(planet), kObjectSolarSystem, kBodySun,
                                        kContactGeocentricJ2000, kContactElongation, 0.0, 0.0, nullptr),
                      1);
            double jd = 0.0, value = 0.0;
            int32_t code;
            do {
                code = NextContactEvent(&search, &site_, &jd, &value, nullptr);
            } while (code == -10);
            CloseContactSearch(&search);
            ASSERT_GT(code, 0);
            EXPECT_EQ(jd, found);
            const double angle = 1.0 / value, reference = ref::GeometricElongation(body, e.time);
            RecordProperty("elongation_" + std::to_string(planet) + "_" + std::to_string(e.kind),
                           std::to_string((found - e.time) / kMinute) + " min, " +
                               std::to_string((angle - reference) / kArcsec) + "\"");
            EXPECT_NEAR(angle, reference, 2.0 * kArcsec);
        }
    }
}

TEST_F(PlanetaryReference, OppositionsOfAVestaLikeMinorPlanet) {
    WriteVestaCatalog();
    const VestaElements v;
    const ref::Body vesta = ref::MinorPlanetOrbit(CenturiesOfDay(v.perihelionJd), v.a, v.e, v.inclination,
                                                  v.argPerihelion, v.node);
    const std::vector<double> oppositions = ref::FindLongitudePassages(vesta, kPi, k2000, k2004, 2.0);
    ASSERT_GE(oppositions.size(), 2u);
    const uint32_t options = kEventOptionOppositions | kEventOptionBrightMinorPlanets;
    // Each in a period of 60 days around it.
    for (int k = 0; k < 2; ++k) {
        const double found = FoundAround(kObjectMinorPlanet, 1, options, kAlmanacOpposition, oppositions[k]);
        RecordProperty("minor_planet_opposition_" + std::to_string(k),
                       std::to_string((found - oppositions[k]) / kMinute) + " min");
        EXPECT_NEAR(found, oppositions[k], 30.0 * kMinute);
    }
    // Both in one period. The minor planet's place is precessed to the
    // period's start for the whole search, so its longitude drifts by the
    // precession since the start (50.3" a year) against the Sun's: the
    // later opposition moves by that drift over the rate of the longitude
    // difference, on top of the 30 minutes.
    const double start = oppositions[0] - 30.0, span = oppositions[1] + 30.0 - start;
    std::vector<double> found;
    for (const EventRecord& r : Events(options, start, span)) {
        EXPECT_EQ(+r.body1Type, static_cast<uint32_t>(kObjectMinorPlanet));
        EXPECT_EQ(+r.body1Id, 1u);
        EXPECT_EQ(+r.subEvents[0].kind, kAlmanacOpposition);
        found.push_back(+r.time);
    }
    ASSERT_EQ(found.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const double t = oppositions[k];
        const double rate = std::fabs(
            eraAnpm(ref::LongitudeFromSun(vesta, t + 0.5) - ref::LongitudeFromSun(vesta, t - 0.5)));
        const double drift = 50.3 * kArcsec * (t - start) / 365.25 / rate;
        RecordProperty(
            "minor_planet_opposition_in_one_period_" + std::to_string(k),
            std::to_string((found[k] - t) / kMinute) + " min, drift " + std::to_string(drift / kMinute) + " min");
        EXPECT_NEAR(found[k], t, 30.0 * kMinute + drift);
    }
}

}  // namespace
