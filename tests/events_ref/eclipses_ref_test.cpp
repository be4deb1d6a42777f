// Eclipses, occultations and transits against the reference: the lunar
// eclipses of 2000 January and 2022 November (the geocentric Moon against
// the Earth's shadow), the solar eclipse of 1999 August in its path and
// outside it, a year of occultations of a point of the ecliptic by the
// Moon, Saturn behind the Moon and Mercury's transit of 2019 November (the
// topocentric separations against the sums and differences of the radii).
#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "events/eclipses.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/events_ref/reference.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

constexpr double kMinute = 1.0 / 1440.0;
const ref::Body kSun{ref::Kind::kSun};
const ref::Body kMoon{ref::Kind::kMoon};

// The reference's instants of an event: its middle and its contacts by
// ContactKind.
struct ReferenceEvent {
    double middle = 0.0;
    std::map<int, double> contacts;
};

// The two passages of `gap` (separation less a radius, both functions of
// time) through 0 within 0.25 day of the middle: the first gets `before`,
// the second `after`. Nothing when the gap stays positive.
void AddContacts(ReferenceEvent* event, const std::function<double(double)>& gap, int before, int after) {
    const std::vector<double> t = ref::FindCrossings(gap, event->middle - 0.25, event->middle + 0.25, 0.005);
    if (t.size() != 2) return;
    event->contacts[before] = t[0];
    event->contacts[after] = t[1];
}

// The record's instants by sub-event kind.
std::map<int, double> Instants(const EventRecord& r) {
    std::map<int, double> instants;
    for (int i = 0; i < r.subEventCount; ++i) instants[+r.subEvents[i].kind] = +r.subEvents[i].time;
    return instants;
}

class EclipsesReference : public EventsFolders {
protected:
    // Compares the record's middle and contacts with the reference's:
    // the same kinds, each within its tolerance (minutes by kind; the
    // middle under its own kind).
    void ExpectEvent(const std::string& what, const EventRecord& record, const ReferenceEvent& reference,
                     const std::map<int, double>& tolerances) {
        SCOPED_TRACE(what);
        std::map<int, double> expected = reference.contacts;
        expected[+record.subEvents[0].kind] = reference.middle;
        const std::map<int, double> found = Instants(record);
        std::vector<int> expectedKinds, foundKinds;
        for (const auto& [kind, t] : expected) expectedKinds.push_back(kind);
        for (const auto& [kind, t] : found) foundKinds.push_back(kind);
        ASSERT_EQ(foundKinds, expectedKinds);
        std::string minutes;
        for (const auto& [kind, t] : expected) {
            const double off = (found.at(kind) - t) / kMinute;
            minutes += std::to_string(kind) + ": " + std::to_string(off) + " ";
            EXPECT_LT(std::fabs(off), tolerances.at(kind)) << "kind " << kind;
        }
        RecordProperty(what, minutes);
    }
};

// A lunar eclipse of the reference near `near`: the geocentric Moon against
// the Earth's shadow, the middle and every contact that the eclipse has.
ReferenceEvent LunarEclipse(double near) {
    auto moonAt = [](double t) { return ref::GeocentricApparent(kMoon, t); };
    auto separation = [&](double t) { return ref::Separation(moonAt(t), ref::EarthShadowAt(t).centre); };
    auto moonRadius = [&](double t) { return ref::DiscRadius(kMoon, moonAt(t).distance); };
    ReferenceEvent reference;
    reference.middle = ref::RefineMinimum(separation, near - 0.1, near + 0.1, ref::kTenthSecond);
    AddContacts(
        &reference, [&](double t) { return separation(t) - ref::EarthShadowAt(t).umbra - moonRadius(t); },
        kContactFirst, kContactLast);
    AddContacts(
        &reference, [&](double t) { return separation(t) - ref::EarthShadowAt(t).umbra + moonRadius(t); },
        kContactSecond, kContactThird);
    AddContacts(
        &reference, [&](double t) { return separation(t) - ref::EarthShadowAt(t).penumbra - moonRadius(t); },
        kContactEnterPenumbra, kContactExitPenumbra);
    AddContacts(
        &reference, [&](double t) { return separation(t) - 0.825 * (ref::EarthShadowAt(t).penumbra + moonRadius(t)); },
        kContactPenumbraFirstVisible, kContactPenumbraLastVisible);
    return reference;
}

// Half a minute for the middle and every contact.
const std::map<int, double> kHalfMinute = {{1, 0.5}, {4, 0.5}, {5, 0.5},  {6, 0.5}, {7, 0.5},
                                           {8, 0.5}, {9, 0.5}, {10, 0.5}, {11, 0.5}};

TEST_F(EclipsesReference, LunarEclipses) {
    const LocationRecord site = MakeSite(-8.0, 50.0, 200.0);
    for (const auto& [month, year] : {std::pair{1, 2000}, std::pair{11, 2022}}) {
        const std::string what = "lunar_" + std::to_string(year);
        const double start = JulianDayFromDate(month, 1, year, 0.0);
        const std::vector<EventRecord> records = FindPairEvents(site, kPairLunarEclipses, {}, start, 30.0);
        ASSERT_EQ(records.size(), 1u) << what;
        const ReferenceEvent reference = LunarEclipse(records[0].time);
        ASSERT_EQ(reference.contacts.size(), 8u) << what;
        ExpectEvent(what, records[0], reference, kHalfMinute);
    }
}

TEST_F(EclipsesReference, ThePartialLunarEclipseOf2024SeptemberIsTheSameEverywhere) {
    // Greatest eclipse 02:44 UT on September 18. The contacts are instants of
    // the Moon's entry into the Earth's shadow: the same at Dallas, where
    // the Moon is up, and at Sydney, where it is below the horizon; the
    // site decides the Moon's altitude alone.
    const double start = JulianDayFromDate(9, 1, 2024, 0.0);
    const LocationRecord dallas = MakeSite(96.80, 32.78, 140.0), sydney = MakeSite(-151.21, -33.87, 40.0);
    std::vector<EventRecord> records[2];
    for (int k = 0; k < 2; ++k) {
        records[k] = FindPairEvents(k == 0 ? dallas : sydney, kPairLunarEclipses, {}, start, 30.0);
        ASSERT_EQ(records[k].size(), 1u) << k;
    }
    const ReferenceEvent reference = LunarEclipse(records[0][0].time);
    // A partial eclipse: no second and third contact.
    ASSERT_EQ(reference.contacts.size(), 6u);
    EXPECT_NEAR(reference.middle, JulianDayFromDate(9, 18, 2024, 2.0 + 44.0 / 60.0), 1.0 * kMinute);
    ExpectEvent("lunar_2024_dallas", records[0][0], reference, kHalfMinute);
    const EventRecord& a = records[0][0];
    const EventRecord& b = records[1][0];
    ASSERT_EQ(+a.subEventCount, +b.subEventCount);
    for (int i = 0; i < a.subEventCount; ++i) {
        EXPECT_EQ(+a.subEvents[i].kind, +b.subEvents[i].kind);
        EXPECT_EQ(+a.subEvents[i].time, +b.subEvents[i].time) << +a.subEvents[i].kind;
        EXPECT_NEAR(+a.subEvents[i].value1, +b.subEvents[i].value1, 1e-12);
        // The Moon's altitude at the site (value 3): up at Dallas, down at
        // Sydney.
        EXPECT_GT(+a.subEvents[i].value3, 0.0);
        EXPECT_LT(+b.subEvents[i].value3, 0.0);
    }
}

// The topocentric event of two bodies: the middle at the least separation
// near `near`; the outer contacts (or entry and exit for a point) and, where
// they exist, the inner ones.
ReferenceEvent TopocentricEvent(const ref::Body& a, const ref::Body& b, const LocationRecord& site, double near,
                                bool point) {
    auto placeOf = [&](const ref::Body& body, double t) { return ref::TopocentricApparent(body, site, t); };
    auto separation = [&](double t) { return ref::Separation(placeOf(a, t), placeOf(b, t)); };
    auto radius = [&](const ref::Body& body, double t) { return ref::DiscRadius(body, placeOf(body, t).distance); };
    ReferenceEvent event;
    event.middle = ref::RefineMinimum(separation, near - 0.1, near + 0.1, ref::kTenthSecond);
    AddContacts(
        &event, [&](double t) { return separation(t) - radius(a, t) - radius(b, t); },
        point ? kContactEntry : kContactFirst, point ? kContactExit : kContactLast);
    if (!point) {
        AddContacts(
            &event, [&](double t) { return separation(t) - std::fabs(radius(a, t) - radius(b, t)); }, kContactSecond,
            kContactThird);
    }
    return event;
}

const std::map<int, double> kOneMinute = {{1, 1.0}, {2, 1.0}, {3, 1.0},  {4, 1.0}, {5, 1.0},
                                          {6, 1.0}, {7, 1.0}, {12, 1.0}, {13, 1.0}};

TEST_F(EclipsesReference, SolarEclipseOf1999August) {
    const double start = JulianDayFromDate(8, 1, 1999, 0.0);
    const struct {
        const char* what;
        LocationRecord site;
        std::size_t contacts;
    } cases[] = {
        {"solar_1999_in_the_path", MakeSite(-11.58, 48.14, 520.0), 4},
        {"solar_1999_partial", MakeSite(0.1, 51.5, 20.0), 2},
    };
    for (const auto& c : cases) {
        const std::vector<EventRecord> records = FindPairEvents(c.site, kPairSolarEclipses, {}, start, 20.0);
        ASSERT_EQ(records.size(), 1u) << c.what;
        const ReferenceEvent reference = TopocentricEvent(kSun, kMoon, c.site, records[0].time, false);
        ASSERT_EQ(reference.contacts.size(), c.contacts) << c.what;
        ExpectEvent(c.what, records[0], reference, kOneMinute);
    }
}

TEST_F(EclipsesReference, SaturnBehindTheMoonAndMercuryAcrossTheSun) {
    const LocationRecord munich = MakeSite(-11.58, 48.14, 520.0);
    const ref::Body saturn{ref::Kind::kPlanet, 6}, mercury{ref::Kind::kPlanet, 1};
    {
        const std::vector<EventRecord> records = FindPairEvents(
            munich, kPairOccultations, {kObjectSolarSystem, kBodyMoon, kObjectSolarSystem, kBodySaturn},
            JulianDayFromDate(10, 25, 2001, 0.0), 20.0);
        ASSERT_EQ(records.size(), 1u);
        const ReferenceEvent reference = TopocentricEvent(kMoon, saturn, munich, records[0].time, false);
        ASSERT_EQ(reference.contacts.size(), 4u);
        ExpectEvent("saturn_2001", records[0], reference, kOneMinute);
    }
    {
        // The contacts lie outside their windows: the middle alone.
        const std::vector<EventRecord> records = FindPairEvents(
            munich, kPairOccultations, {kObjectSolarSystem, kBodySun, kObjectSolarSystem, kBodyMercury},
            JulianDayFromDate(11, 1, 2019, 0.0), 20.0);
        ASSERT_EQ(records.size(), 1u);
        ReferenceEvent reference = TopocentricEvent(kSun, mercury, munich, records[0].time, false);
        ASSERT_EQ(reference.contacts.size(), 4u);
        for (const auto& [kind, t] : reference.contacts) EXPECT_GT(std::fabs(t - reference.middle), 0.1);
        reference.contacts.clear();
        ExpectEvent("mercury_2019", records[0], reference, kOneMinute);
    }
}

TEST_F(EclipsesReference, AYearOfOccultationsOfAPointOfTheEcliptic) {
    // The point a body of type 0 stands for in the searches: the equinox of
    // J2000. Every occultation that the reference finds from 50 degrees
    // north in a year is in the file with its entry and exit; grazes, whose
    // least separation lies within a tenth of the Moon's radius of its limb,
    // are left out.
    const LocationRecord site = MakeSite(-10.0, 50.0, 100.0);
    const ref::Body point{ref::Kind::kFixed};
    const double t0 = JulianDayFromDate(8, 1, 2006, 0.0), t1 = t0 + 365.0;
    const std::vector<EventRecord> records = FindPairEvents(
        site, kPairOccultations, {kObjectSolarSystem, kBodyMoon, kObjectNone, 0}, t0, t1 - t0);
    auto separation = [&](double t) { return ref::TopocentricSeparation(kMoon, point, site, t); };
    auto moonRadius = [&](double t) {
        return ref::DiscRadius(kMoon, ref::TopocentricApparent(kMoon, site, t).distance);
    };
    int checked = 0;
    for (double m : ref::FindMinima(separation, t0, t1, 0.05)) {
        const double s = separation(m), r = moonRadius(m);
        if (s >= 0.9 * r) continue;
        ++checked;
        const auto match = std::find_if(records.begin(), records.end(),
                                        [&](const EventRecord& e) { return std::fabs(e.time - m) < 0.05; });
        ASSERT_NE(match, records.end()) << "no record of the occultation at " << m;
        ReferenceEvent reference = TopocentricEvent(kMoon, point, site, m, true);
        ASSERT_EQ(reference.contacts.size(), 2u);
        // The middle of a year-long search takes the point's place at the
        // precession of the period's start: only the contacts are compared.
        std::map<int, double> tolerances = kOneMinute;
        tolerances[kContactMidOccultation] = 1e9;
        ExpectEvent("occultation_" + std::to_string(checked), *match, reference, tolerances);
    }
    EXPECT_GE(checked, 2);
}

}  // namespace
