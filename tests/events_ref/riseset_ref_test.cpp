// The night's Sun and Moon times against an altitude root-finder on the
// reference's apparent topocentric places: the Moon's crossings by the
// textbook rule (its upper limb on the horizon, 34' of refraction: the centre
// at -(34' + its topocentric semidiameter)), the Sun's at -50'. Every rise,
// transit and set of the 24 hours around the night's midnight is reported, -1
// in the one slot whose event falls outside them; a Moon near the circumpolar
// limit, whose declination moves through the night, is "always above" or
// "never rises" only when the root-finder sees no crossing.
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/riseset.h"
#include "finder/dispatch.h"
#include "finder/riseset.h"
#include "finder/sunmoon.h"
#include "objects/identity.h"
#include "tests/astro/context_fixtures.h"
#include "tests/events/events_fixtures.h"
#include "tests/events_ref/reference.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 60.0 * kSecond;
const ref::Body kSun{ref::Kind::kSun};
const ref::Body kMoon{ref::Kind::kMoon};

// A site at 14.42 degrees east, zone +1, no daylight saving.
LocationRecord SiteAt(double latitude) { return MakeSite(-14.42, latitude, 0.0, 1.0); }

// The reference's events of one body in the 24 hours around a midnight (UT
// Julian day): rises and sets of its centre through the crossing altitude,
// and its upper meridian passages.
struct ReferenceNight {
    std::vector<double> rises, sets, transits;
    bool above = false;  // above the crossing altitude at the night's start
};

ReferenceNight FindReferenceNight(const ref::Body& body, const LocationRecord& site, double midnight, double step) {
    auto height = [&](double t) {
        const ref::Place p = ref::TopocentricApparent(body, site, t);
        const double h0 = body.kind == ref::Kind::kSun ? kSunStandardAltitude
                                                       : -(34.0 * kArcminToRad + ref::DiscRadius(kMoon, p.distance));
        return ref::Altitude(p, site, t) - h0;
    };
    auto hourAngle = [&](double t) {
        return eraAnpm(ref::LocalApparentSiderealTime(site, t) - ref::TopocentricApparent(body, site, t).ra);
    };
    // One step beyond the end, so that the grid covers it whatever the
    // rounding of its points.
    const double start = midnight - 0.5, end = midnight + 0.5;
    ReferenceNight night;
    night.above = height(start) > 0.0;
    for (double t : ref::FindCrossings(height, start, end + step, step)) {
        if (t >= end) continue;
        (height(t + kSecond) > 0.0 ? night.rises : night.sets).push_back(t);
    }
    // The hour angle also changes sign where it jumps from pi to -pi.
    for (double t : ref::FindCrossings(hourAngle, start, end + step, step, true)) {
        if (t < end && std::fabs(hourAngle(t)) < 0.01) night.transits.push_back(t);
    }
    return night;
}

// The Julian day (UT) of a stored clock hour of the night.
double EventJd(double midnight, double hours) { return midnight + WrapEveningHour(hours) / 24.0; }

// The night's midnight (UT Julian day) of an evening's local date.
double NightMidnight(const LocationRecord& site, int month, int day, int year) {
    const TimeContext evening = LocalContext(site, month, day, year, 20.0);
    TimeContext midnight;
    InitTimeContextAtMidnight(&site, &evening.date, &midnight);
    return midnight.date.julianDay;
}

// Compares one body's stored rise, transit and set with the reference's
// night: each event the reference has within the tolerance, -1 for each it
// has not; rise = set = 0 for a night above the altitude throughout, all -1
// for one below it. Returns the largest difference (days) of rise and set.
double ExpectNight(const ReferenceNight& night, double midnight, double rise, double transit, double set,
                   double tolerance) {
    double worst = 0.0;
    if (night.rises.empty() && night.sets.empty()) {
        if (night.above) {
            EXPECT_EQ(rise, 0.0);
            EXPECT_EQ(set, 0.0);
        } else {
            EXPECT_EQ(rise, -1.0);
            EXPECT_EQ(set, -1.0);
            EXPECT_EQ(transit, -1.0);
            return 0.0;
        }
    } else {
        for (auto [ours, events] : {std::pair{rise, &night.rises}, std::pair{set, &night.sets}}) {
            if (events->empty()) {
                EXPECT_EQ(ours, -1.0);
                continue;
            }
            EXPECT_GE(ours, 0.0);
            const double error = std::fabs(EventJd(midnight, ours) - events->front());
            EXPECT_LT(error, tolerance) << ours;
            worst = std::max(worst, error);
        }
    }
    if (night.transits.empty()) {
        EXPECT_EQ(transit, -1.0);
    } else {
        EXPECT_GE(transit, 0.0);
        EXPECT_NEAR(EventJd(midnight, transit), night.transits.front(), tolerance);
    }
    return worst;
}

class RiseSetReference : public EventsFolders {
protected:
    // The night's Sun and Moon times of the evening's date.
    void Times(LocationRecord site, int month, int day, int year, SunMoonTimes out) {
        TimeContext evening = LocalContext(site, month, day, year, 20.0);
        ASSERT_EQ(ComputeSunMoonTimes(&site, &evening, out), 1);
    }
};

TEST_F(RiseSetReference, NightsWhoseEventsWereLost) {
    // One of rise, transit and set outside the night blanked all three: the
    // Moon at the equator on 2024-01-03/04 (risen before midnight, transit
    // in the morning, set after noon), the Sun on nights whose solar noon
    // lies just outside them. Near the circumpolar limit at 65 degrees south
    // the Moon's declination moves by degrees in a night: on 2024-01-11/12 it
    // sets after midnight and rises again two hours later, and on 2024-07-02
    // it shows above the horizon for twenty minutes; on the same nights at
    // other longitudes it grazes the horizon from above and from below.
    const struct {
        const char* what;
        double west, latitude, zone;
        int month, day, year;
        bool moon;
        std::size_t rises, transits, sets;  // the reference's events in the night
    } nights[] = {
        {"moon 0 2024-01-03", -14.42, 0.0, 1.0, 1, 3, 2024, true, 1, 1, 0},
        {"sun 50N 2024-12-19", -14.42, 50.0, 1.0, 12, 19, 2024, false, 1, 0, 1},
        {"sun 50N 2025-12-20", -14.42, 50.0, 1.0, 12, 20, 2025, false, 1, 0, 1},
        {"sun 65S 2024-11-10", -14.42, -65.0, 1.0, 11, 10, 2024, false, 1, 1, 1},
        {"moon 65S 70W 2024-01-11", 70.0, -65.0, -4.0, 1, 11, 2024, true, 1, 1, 1},
        {"moon 65S 160E 2024-07-02", -160.0, -65.0, 11.0, 7, 2, 2024, true, 1, 1, 1},
        {"moon 65S 2024-01-11 grazing above", -14.42, -65.0, 1.0, 1, 11, 2024, true, 0, 1, 0},
        {"moon 65S 2024-07-02 grazing below", -14.42, -65.0, 1.0, 7, 2, 2024, true, 0, 1, 0},
    };
    for (const auto& n : nights) {
        SCOPED_TRACE(n.what);
        const LocationRecord site = MakeSite(n.west, n.latitude, 0.0, n.zone);
        SunMoonTimes out;
        Times(site, n.month, n.day, n.year, out);
        const double midnight = NightMidnight(site, n.month, n.day, n.year);
        const ReferenceNight night = FindReferenceNight(n.moon ? kMoon : kSun, site, midnight, 5.0 * kMinute);
        EXPECT_EQ(night.rises.size(), n.rises);
        EXPECT_EQ(night.transits.size(), n.transits);
        EXPECT_EQ(night.sets.size(), n.sets);
        const int first = n.moon ? kMoonrise : kSunrise;
        const double rise = out[first], transit = out[first + 1], set = out[first + 2];
        RecordProperty(n.what, std::to_string(rise) + " " + std::to_string(transit) + " " + std::to_string(set));
        ExpectNight(night, midnight, rise, transit, set, 30.0 * kSecond);
    }
}

// A year of the Moon's nights at a site against the root-finder (grid of
// `step` days): the largest difference of rise and set, seconds.
double CompareMoonYear(const LocationRecord& site, double step, int* crossings) {
    double worst = 0.0;
    *crossings = 0;
    for (int night = 0; night < 366; ++night) {
        const double jd = JulianDayFromDate(1, 1, 2024, 19.0) + night;
        LocationRecord here = site;
        TimeContext evening = ContextAtJd(here, jd);
        SCOPED_TRACE(::testing::Message() << "night " << night << " jd " << jd);
        ObjectRecord moon;
        ClearObjectRecord(&moon);
        moon.objectType = kObjectSolarSystem;
        moon.objectId = kBodyMoon;
        EXPECT_EQ(ReloadObject(&moon, 0.0, &here, &evening), 1);
        TimeContext midnight;
        InitTimeContextAtMidnight(&here, &evening.date, &midnight);
        const ReferenceNight ref = FindReferenceNight(kMoon, site, midnight.date.julianDay, step);
        *crossings += static_cast<int>(ref.rises.size() + ref.sets.size());
        worst = std::max(worst, ExpectNight(ref, midnight.date.julianDay, moon.riseTime, moon.transitTime, moon.setTime,
                                            30.0 * kSecond));
    }
    return worst / kSecond;
}

TEST_F(RiseSetReference, AYearOfMoonrisesAndMoonsetsAt50North) {
    int crossings = 0;
    const double worst = CompareMoonYear(SiteAt(50.0), 0.5 / 24.0, &crossings);
    EXPECT_GT(crossings, 680);
    RecordProperty("worst_seconds", std::to_string(worst));
}

TEST_F(RiseSetReference, AYearOfTheMoonAtTheEquatorAndAt65South) {
    // At 65 degrees south the Moon stays up or down for days around its
    // extremes of declination and grazes the horizon between: a finer grid.
    for (const auto& [latitude, step] : {std::pair{0.0, 0.5 / 24.0}, std::pair{-65.0, 10.0 / 1440.0}}) {
        SCOPED_TRACE(latitude);
        int crossings = 0;
        const double worst = CompareMoonYear(SiteAt(latitude), step, &crossings);
        EXPECT_GT(crossings, latitude == 0.0 ? 680 : 400);
        RecordProperty("worst_seconds_" + std::to_string(static_cast<int>(latitude)), std::to_string(worst));
    }
}

}  // namespace
