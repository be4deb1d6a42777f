// The hours of a night, the rise, transit and set of found objects against a
// threshold and a horizon profile, and the night's Sun and Moon times, against
// libnova, the textbook and an altitude root-finder of the test's own.
#include "finder/riseset.h"

#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>
#include <libnova/lunar.h>
#include <libnova/rise_set.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "astro/coords.h"
#include "astro/riseset.h"
#include "finder/dispatch.h"
#include "finder/place.h"
#include "finder/sunmoon.h"
#include "tests/astro/context_fixtures.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/fixtures/small_body_files.h"

namespace {

using namespace ferrimo::test;

constexpr double kMinute = 1.0 / 1440.0;  // days
constexpr double kSecond = kMinute / 60.0;

TEST(NightHours, MorningAndEveningWraps) {
    const struct {
        double hour, morning, evening;
    } cases[] = {
        {3.5, 27.5, 3.5},    {21.0, 21.0, -3.0}, {0.0, 24.0, 0.0},   {11.999, 35.999, 11.999},
        {12.0, 12.0, -12.0}, {24.0, 24.0, 0.0},  {-1.0, 23.0, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(WrapMorningHour(c.hour), c.morning) << c.hour;
        EXPECT_DOUBLE_EQ(WrapEveningHour(c.hour), c.evening) << c.hour;
    }
}

double MidnightJd(const LocationRecord& site, const TimeContext& time) {
    TimeContext midnight;
    InitTimeContextAtMidnight(&site, &time.date, &midnight);
    return midnight.date.julianDay;
}

// The Julian day of a stored clock hour of the night.
double EventJd(double midnightJd, double clockHours) { return midnightJd + WrapEveningHour(clockHours) / 24.0; }

// The three stored times of a record.
struct Times {
    double rise, transit, set;
};
Times StoredTimes(const ObjectRecord& r) { return {r.riseTime, r.transitTime, r.setTime}; }

// The stored pattern: both 0 (stays above, with its transit or -1 when that
// falls outside the night), all three -1 (never rises), or clock hours with
// -1 for an event outside the night (a rise or a set at least).
enum class Pattern { kAbove, kNever, kTimes, kBroken };
Pattern PatternOf(const Times& t) {
    auto hour = [](double h) { return h >= 0.0 && h <= 24.0; };
    auto hourOrNone = [&](double h) { return hour(h) || h == -1.0; };
    if (t.rise == 0.0 && t.set == 0.0 && hourOrNone(t.transit)) return Pattern::kAbove;
    if (t.rise == -1.0 && t.transit == -1.0 && t.set == -1.0) return Pattern::kNever;
    if (hourOrNone(t.rise) && hourOrNone(t.transit) && hourOrNone(t.set) && (hour(t.rise) || hour(t.set)))
        return Pattern::kTimes;
    return Pattern::kBroken;
}

// libnova's events: those of one day (0 normal, 1 circumpolar, -1 never
// rises), and the next ones after a Julian day.
using RstFunction = std::function<int(double jd, ln_rst_time* rst)>;

// Of libnova's events of the days around a Julian day, and of the next ones
// after it less six hours (its daily events lose one that falls within
// minutes of 0h UT), the one nearest it.
double NearestEvent(double jd, const RstFunction& daily, const RstFunction& next, double ln_rst_time::*field) {
    double best = 1e9;
    auto consider = [&](const RstFunction& rst, double at) {
        ln_rst_time t{};
        if (rst(at, &t) == 0 && std::fabs(t.*field - jd) < std::fabs(best - jd)) best = t.*field;
    };
    for (double day : {-1.0, -0.5, 0.0, 0.5, 1.0}) consider(daily, jd + day);
    consider(next, jd - 0.25);
    return best;
}

ln_lnlat_posn Observer(const LocationRecord& site) { return {-site.longitude * kRadToDeg, site.latitude * kRadToDeg}; }

class NightTimes : public FinderFolders {
protected:
    static ObjectRecord FixedStar(double ra, double dec) {
        ObjectRecord r;
        ClearObjectRecord(&r);
        r.objectType = kObjectStar;
        r.objectId = 1;
        r.rightAscension = ra;
        r.declination = dec;
        return r;
    }
    static ObjectRecord Body(uint32_t id) {
        ObjectRecord r;
        ClearObjectRecord(&r);
        r.objectType = kObjectSolarSystem;
        r.objectId = id;
        return r;
    }
};

TEST_F(NightTimes, FixedStarsAgainstLibnova) {
    const double horizon = -0.5667;
    int compared = 0;
    for (double latitude : {-60.0, -35.0, 0.0, 20.0, 45.0, 65.0}) {
        for (double declination = -75.0; declination <= 75.0; declination += 15.0) {
            // At least 2 degrees away from the circumpolar limits.
            const double limit = 90.0 - std::fabs(latitude);
            if (std::fabs(std::fabs(declination) - limit) < 2.0) continue;
            for (double ra : {1.0, 13.5}) {
                SCOPED_TRACE(::testing::Message() << latitude << " " << declination << " " << ra);
                LocationRecord site = MakeSite(75.0, latitude, 0.0, -5.0);
                TimeContext time = LocalContext(site, 11, 3, 2021, 20.0);
                ObjectRecord star = FixedStar(ra * kHourToRad, declination * kDegToRad);
                ASSERT_EQ(ComputeObjectRiseTransitSet(&site, &time, horizon * kDegToRad, &star), 1);
                ln_lnlat_posn observer = Observer(site);
                ln_equ_posn place{ra * 15.0, declination};
                const RstFunction rst = [&](double jd, ln_rst_time* t) {
                    return ln_get_object_rst_horizon(jd, &observer, &place, horizon, t);
                };
                const RstFunction next = [&](double jd, ln_rst_time* t) {
                    return ln_get_object_next_rst_horizon(jd, &observer, &place, horizon, t);
                };
                ln_rst_time probe{};
                const int state = rst(MidnightJd(site, time), &probe);
                const Times t = StoredTimes(star);
                if (state == 1) {
                    EXPECT_EQ(PatternOf(t), Pattern::kAbove);
                } else if (state == -1) {
                    EXPECT_EQ(PatternOf(t), Pattern::kNever);
                } else {
                    ASSERT_EQ(PatternOf(t), Pattern::kTimes);
                    const double midnight = MidnightJd(site, time);
                    for (auto [ours, field] :
                         {std::pair{t.rise, &ln_rst_time::rise}, std::pair{t.transit, &ln_rst_time::transit},
                          std::pair{t.set, &ln_rst_time::set}}) {
                        const double jd = EventJd(midnight, ours);
                        EXPECT_NEAR(jd, NearestEvent(jd, rst, next, field), kMinute);
                    }
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 70);
}

TEST_F(NightTimes, EveningHoursBeforeMidnightMorningHoursAfter) {
    LocationRecord site = MakeSite(-10.0, 45.0);
    TimeContext time = LocalContext(site, 6, 1, 2022, 21.0);
    TimeContext midnight;
    InitTimeContextAtMidnight(&site, &time.date, &midnight);
    // Stars whose meridian passage falls 3 hours before and 3 hours after
    // midnight, and one that never sets and one that never rises.
    const double lst = midnight.localApparentSiderealTime;
    ObjectRecord before = FixedStar(lst - 3.0 * kHourToRad, 0.1);
    ObjectRecord after = FixedStar(lst + 3.0 * kHourToRad, 0.1);
    ObjectRecord circumpolar = FixedStar(1.0, 80.0 * kDegToRad);
    ObjectRecord hidden = FixedStar(1.0, -80.0 * kDegToRad);
    for (ObjectRecord* r : {&before, &after, &circumpolar, &hidden})
        ASSERT_EQ(ComputeObjectRiseTransitSet(&site, &time, 0.0, r), 1);
    EXPECT_NEAR(+before.transitTime, 21.0, 0.02);
    EXPECT_NEAR(+after.transitTime, 3.0, 0.02);
    EXPECT_GE(+before.riseTime, 12.0);  // rose in the afternoon
    EXPECT_LT(+after.setTime, 12.0);    // sets in the morning
    EXPECT_EQ(+circumpolar.riseTime, 0.0f);
    EXPECT_EQ(+circumpolar.setTime, 0.0f);
    EXPECT_GE(+circumpolar.transitTime, 0.0f);
    EXPECT_LE(+circumpolar.transitTime, 24.0f);
    EXPECT_EQ(PatternOf(StoredTimes(hidden)), Pattern::kNever);

    // Without a site or a time the record is not touched.
    ObjectRecord untouched = FixedStar(1.0, 0.1);
    EXPECT_EQ(ComputeObjectRiseTransitSet(nullptr, &time, 0.0, &untouched), 0);
    EXPECT_EQ(ComputeObjectRiseTransitSet(&site, nullptr, 0.0, &untouched), 0);
    EXPECT_EQ(PatternOf(StoredTimes(untouched)), Pattern::kNever);
}

TEST_F(NightTimes, SunMoonTimesOfAWhiteNight) {
    LocationRecord site = MakeSite(-10.0, 60.0, 0.0, 1.0);
    TimeContext time = LocalContext(site, 6, 21, 2023, 20.0);
    double out[kSunMoonTimeCount];
    ASSERT_EQ(ComputeSunMoonTimes(&site, &time, out), 1);
    EXPECT_EQ(out[kMorningTwilight], 0.0);  // the Sun never goes below -18 degrees
    EXPECT_EQ(out[kEveningTwilight], 0.0);
    EXPECT_GT(out[kSunset], 21.0);
    EXPECT_LT(out[kSunrise], 4.5);
    for (int i : {kMoonrise, kMoonTransit, kMoonset}) EXPECT_TRUE(out[i] >= 0.0 && out[i] <= 24.0) << i;

    // Without a site or a time every value is -1.0; a null output gives 0.
    for (auto [location, context] : {std::pair{static_cast<LocationRecord*>(nullptr), &time},
                                     std::pair{&site, static_cast<TimeContext*>(nullptr)}}) {
        ASSERT_EQ(ComputeSunMoonTimes(location, context, out), 1);
        for (double v : out) EXPECT_EQ(v, -1.0);
    }
    EXPECT_EQ(ComputeSunMoonTimes(&site, &time, nullptr), 0);
}

// The Sun's geometric altitude (degrees) at a Julian day (UT) from ERFA: the
// Earth's barycentric and heliocentric vectors, aberration, the IAU 2006/2000A
// precession-nutation and the Greenwich apparent sidereal time, geocentric
// (the Sun's parallax is 9 arc seconds), with delta T as the time context
// gives it.
double ErfaSunAltitude(const LocationRecord& site, double jd) {
    const TimeContext c = ContextAtJd(site, jd);
    const double tt = jd + c.deltaT;
    double pvh[2][3], pvb[2][3];
    eraEpv00(2400000.5, tt - 2400000.5, pvh, pvb);
    double toSun[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]}, distance = 0.0, unit[3];
    eraPn(toSun, &distance, unit);
    double velocity[3];
    for (int i = 0; i < 3; ++i) velocity[i] = pvb[1][i] * ERFA_AULT / ERFA_DAYSEC;
    double apparent[3];
    eraAb(unit, velocity, distance, std::sqrt(1.0 - eraPm(velocity) * eraPm(velocity)), apparent);
    double npb[3][3], ofDate[3];
    eraPnm06a(2400000.5, tt - 2400000.5, npb);
    eraRxp(npb, apparent, ofDate);
    double ra = 0.0, dec = 0.0;
    eraC2s(ofDate, &ra, &dec);
    const double hourAngle = eraGst06a(2400000.5, jd - 2400000.5, 2400000.5, tt - 2400000.5) - site.longitude - ra;
    return std::asin(std::sin(dec) * site.sinLatitude + std::cos(dec) * site.cosLatitude * std::cos(hourAngle)) *
           kRadToDeg;
}

TEST_F(NightTimes, SunAgainstLibnovaAndErfa) {
    // libnova places the Sun in the J2000 frame against the sidereal time of
    // date, which shifts its times by the precession since 2000 (about 2
    // minutes in 1960), and its twilight times lie up to 3 minutes from the
    // Sun's crossing of -18 degrees: sunrise, sunset and transit are compared
    // with it on nights within five years of 2000, and every time with the
    // altitude that ERFA gives for the Sun at that moment.
    std::mt19937 random(20240601);
    std::uniform_real_distribution<double> latitude(-62.0, 62.0), longitude(-180.0, 180.0), day(0.0, 3652.0);
    for (int night = 0; night < 40; ++night) {
        const double west = longitude(random);
        LocationRecord site = MakeSite(west, latitude(random), 0.0, std::round(-west / 15.0));
        TimeContext time = ContextAtJd(site, 2449718.5 + std::floor(day(random)) + 0.75);
        SCOPED_TRACE(::testing::Message() << "night " << night << " jd " << +time.date.julianDay << " lat "
                                          << site.latitude * kRadToDeg << " west " << west);
        double out[kSunMoonTimeCount];
        ASSERT_EQ(ComputeSunMoonTimes(&site, &time, out), 1);
        ln_lnlat_posn observer = Observer(site);
        const double midnight = MidnightJd(site, time);
        const RstFunction sunrise = [&](double jd, ln_rst_time* t) {
            return ln_get_solar_rst_horizon(jd, &observer, -0.8333, t);
        };
        const RstFunction next = [&](double jd, ln_rst_time* t) {
            return ln_get_body_next_rst_horizon(jd, &observer, ln_get_solar_equ_coords, -0.8333, t);
        };
        for (auto [ours, field] :
             {std::pair{out[kSunrise], &ln_rst_time::rise}, std::pair{out[kSunTransit], &ln_rst_time::transit},
              std::pair{out[kSunset], &ln_rst_time::set}}) {
            ASSERT_TRUE(ours > 0.0 && ours <= 24.0) << ours;
            const double jd = EventJd(midnight, ours);
            EXPECT_NEAR(jd, NearestEvent(jd, sunrise, next, field), 2.0 * kMinute) << ours;
        }
        for (auto [ours, altitude] :
             {std::pair{out[kSunrise], kSunStandardAltitude * kRadToDeg},
              std::pair{out[kSunset], kSunStandardAltitude * kRadToDeg}, std::pair{out[kMorningTwilight], -18.0},
              std::pair{out[kEveningTwilight], -18.0}}) {
            if (altitude == -18.0 && out[kMorningTwilight] == 0.0) continue;
            EXPECT_NEAR(ErfaSunAltitude(site, EventJd(midnight, ours)), altitude, 0.01) << ours;
        }
        // A night whose Sun stays above -18 degrees has no twilight times.
        ln_rst_time twilight{};
        const int state = ln_get_solar_rst_horizon(midnight, &observer, -18.0, &twilight);
        if (out[kMorningTwilight] == 0.0 || out[kEveningTwilight] == 0.0) {
            EXPECT_EQ(out[kMorningTwilight], 0.0);
            EXPECT_EQ(out[kEveningTwilight], 0.0);
            EXPECT_EQ(state, 1);
        }
    }
}

// The Moon's topocentric altitude (no refraction) at its own place, less the
// textbook's altitude of its rise and set: its upper limb on the horizon with
// 34' of refraction, the centre at -(34' + its topocentric semidiameter).
double MoonAboveStandard(const LocationRecord& site, double jd) {
    TimeContext c = ContextAtJd(site, jd);
    BodyPosition moon;
    EXPECT_EQ(ComputeSolarSystemBodyPlace(&site, &c, kBodyMoon, &moon), 1);
    const double h0 = -(34.0 * kArcminToRad + 358473400.0 / moon.topoDistance * kArcsecToRad);
    return ComputeAltitude(&site, ComputeHourAngle(&c, moon.apparentRightAscension, kApparentPlace),
                           moon.apparentDeclination) -
           h0;
}

// The Moon's apparent hour angle in (-pi, pi].
double MoonHourAngle(const LocationRecord& site, double jd) {
    TimeContext c = ContextAtJd(site, jd);
    double ra = 0.0, dec = 0.0;
    EXPECT_EQ(ComputeMovingObjectPlace(&site, &c, kObjectSolarSystem, kBodyMoon, &ra, &dec), 1);
    return ComputeHourAngle(&c, ra, kApparentPlace);
}

// The Moon's events of the 24 hours around a midnight, by sampling every five
// minutes and bisecting each sign change to a tenth of a second.
struct RootEvents {
    std::vector<double> rises, sets, transits;
    bool alwaysAbove = false, alwaysBelow = false;
};
RootEvents FindMoonEvents(const LocationRecord& site, double midnight) {
    RootEvents events;
    auto bisect = [](const std::function<double(double)>& f, double a, double b) {
        double fa = f(a);
        while (b - a > 0.1 * kSecond) {
            const double m = 0.5 * (a + b), fm = f(m);
            if ((fm > 0.0) == (fa > 0.0)) {
                a = m;
                fa = fm;
            } else {
                b = m;
            }
        }
        return 0.5 * (a + b);
    };
    const auto altitude = [&](double jd) { return MoonAboveStandard(site, jd); };
    const auto hourAngle = [&](double jd) { return MoonHourAngle(site, jd); };
    const double step = 5.0 * kMinute;
    const double start = midnight - 0.5, end = midnight + 0.5;
    double a = start, fa = altitude(a), ha = hourAngle(a);
    bool above = fa > 0.0, below = fa <= 0.0;
    while (a < end) {
        const double b = std::min(a + step, end), fb = altitude(b), hb = hourAngle(b);
        above = above && fb > 0.0;
        below = below && fb <= 0.0;
        if (fa <= 0.0 && fb > 0.0) events.rises.push_back(bisect(altitude, a, b));
        if (fa > 0.0 && fb <= 0.0) events.sets.push_back(bisect(altitude, a, b));
        if (ha < 0.0 && hb >= 0.0 && hb - ha < kPi) events.transits.push_back(bisect(hourAngle, a, b));
        a = b;
        fa = fb;
        ha = hb;
    }
    events.alwaysAbove = above;
    events.alwaysBelow = below;
    // An event at the window's very end belongs to the next night.
    for (auto* list : {&events.rises, &events.sets, &events.transits})
        std::erase_if(*list, [&](double jd) { return jd >= end; });
    return events;
}

// Compares the Moon's stored times of a night with the root-finder's: each
// time within the tolerance of the first such event, -1 where there is none,
// the codes where it has no rise and no set. Returns the largest difference
// (days) of the events compared.
double CompareMoonNight(const LocationRecord& site, const TimeContext& time, const ObjectRecord& moon,
                        double tolerance) {
    const double midnight = MidnightJd(site, time);
    const RootEvents roots = FindMoonEvents(site, midnight);
    const Times t = StoredTimes(moon);
    const Pattern pattern = PatternOf(t);
    if (roots.alwaysBelow) {
        EXPECT_EQ(pattern, Pattern::kNever);
        return 0.0;
    }
    if (roots.alwaysAbove) {
        EXPECT_EQ(pattern, Pattern::kAbove);
    } else {
        EXPECT_EQ(pattern, Pattern::kTimes) << roots.rises.size() << roots.sets.size() << roots.transits.size();
    }
    double worst = 0.0;
    for (auto [ours, list] :
         {std::pair{t.rise, &roots.rises}, std::pair{t.transit, &roots.transits}, std::pair{t.set, &roots.sets}}) {
        if (list->empty()) {
            if (list != &roots.transits && roots.alwaysAbove) continue;  // rise = set = 0
            EXPECT_EQ(ours, -1.0);
            continue;
        }
        const double jd = EventJd(midnight, ours);
        EXPECT_NEAR(jd, list->front(), tolerance) << ours;
        worst = std::max(worst, std::fabs(jd - list->front()));
    }
    return worst;
}

TEST_F(NightTimes, MoonAgainstRootFinder) {
    std::mt19937 random(65);
    std::uniform_real_distribution<double> latitude(-60.0, 65.0), longitude(-180.0, 180.0), day(0.0, 36524.0),
        hour(0.0, 24.0);
    double worst = 0.0;
    for (int night = 0; night < 300; ++night) {
        const double west = longitude(random);
        LocationRecord site = MakeSite(west, latitude(random), 0.0, std::round(-west / 15.0));
        TimeContext time = ContextAtJd(site, 2433282.5 + std::floor(day(random)) + hour(random) / 24.0);
        SCOPED_TRACE(::testing::Message()
                     << "night " << night << " lat " << site.latitude * kRadToDeg << " jd " << +time.date.julianDay);
        ObjectRecord moon = Body(kBodyMoon);
        ASSERT_EQ(ReloadObject(&moon, 0.0, &site, &time), 1);
        worst = std::max(worst, CompareMoonNight(site, time, moon, 30.0 * kSecond));
    }
    RecordProperty("worst_seconds", static_cast<int>(worst / kSecond));
}

}  // namespace

namespace {

TEST_F(NightTimes, MoonAgainstLibnovaAndTheSingleEstimate) {
    // libnova's Moon, like its Sun, is placed in the J2000 frame: nights
    // within five years of 2000. The single estimate from the Moon's place
    // at midnight, without the refinement, is also compared.
    std::mt19937 random(2000);
    std::uniform_real_distribution<double> latitude(-55.0, 55.0), longitude(-180.0, 180.0), day(0.0, 3652.0);
    double worstSingle = 0.0;
    int compared = 0;
    for (int night = 0; night < 40; ++night) {
        const double west = longitude(random);
        LocationRecord site = MakeSite(west, latitude(random), 0.0, std::round(-west / 15.0));
        TimeContext time = ContextAtJd(site, 2449718.5 + std::floor(day(random)) + 0.75);
        SCOPED_TRACE(::testing::Message() << "night " << night << " jd " << +time.date.julianDay);
        ObjectRecord moon = Body(kBodyMoon);
        ASSERT_EQ(ReloadObject(&moon, 0.0, &site, &time), 1);
        const Times t = StoredTimes(moon);
        // A night without one of the events.
        if (PatternOf(t) != Pattern::kTimes || t.rise == -1.0 || t.transit == -1.0 || t.set == -1.0) continue;
        ln_lnlat_posn observer = Observer(site);
        const RstFunction daily = [&](double jd, ln_rst_time* r) { return ln_get_lunar_rst(jd, &observer, r); };
        const RstFunction next = [&](double jd, ln_rst_time* r) {
            return ln_get_body_next_rst_horizon(jd, &observer, ln_get_lunar_equ_coords, LN_LUNAR_STANDART_HORIZON, r);
        };
        // The single estimate: the Moon's apparent place at midnight.
        TimeContext midnight;
        InitTimeContextAtMidnight(&site, &time.date, &midnight);
        double ra = 0.0, dec = 0.0, rise = 0.0, transit = 0.0, set = 0.0;
        ASSERT_EQ(ComputeMovingObjectPlace(&site, &midnight, kObjectSolarSystem, kBodyMoon, &ra, &dec), 1);
        ComputeRiseTransitSet(&site, ComputeHourAngle(&midnight, ra, kApparentPlace), dec, 0.0, 0.0, kBodyMoon, &rise,
                              &transit, &set);
        const double midnightJd = midnight.date.julianDay;
        for (auto [ours, single, field] :
             {std::tuple{t.rise, rise, &ln_rst_time::rise}, std::tuple{t.transit, transit, &ln_rst_time::transit},
              std::tuple{t.set, set, &ln_rst_time::set}}) {
            const double jd = EventJd(midnightJd, ours);
            const double reference = NearestEvent(jd, daily, next, field);
            EXPECT_NEAR(jd, reference, 5.0 * kMinute) << ours;
            worstSingle = std::max(worstSingle, std::fabs(midnightJd + single / 24.0 - reference));
        }
        ++compared;
    }
    EXPECT_GT(compared, 30);
    // The refinement matters: somewhere the single estimate is more than ten
    // minutes off.
    EXPECT_GT(worstSingle, 10.0 * kMinute);
}

TEST_F(NightTimes, VenusAtBostonTextbookExample) {
    // 71 05' W, 42 20' N, zone -5, no daylight saving; 20 March 1988: rise
    // 12h25m UT, transit 19h41m UT, set 02h55m UT, as local clock hours.
    LocationRecord site = MakeSite(71.0 + 5.0 / 60.0, 42.0 + 20.0 / 60.0, 0.0, -5.0);
    TimeContext time = LocalContext(site, 3, 20, 1988, 18.0);
    ObjectRecord venus = Body(2);
    ASSERT_EQ(ReloadObject(&venus, 0.0, &site, &time), 1);
    const double tolerance = 5.0 / 60.0;
    EXPECT_NEAR(+venus.riseTime, 12.0 + 25.0 / 60.0 - 5.0, tolerance);
    EXPECT_NEAR(+venus.transitTime, 19.0 + 41.0 / 60.0 - 5.0, tolerance);
    EXPECT_NEAR(+venus.setTime, 2.0 + 55.0 / 60.0 + 24.0 - 5.0, tolerance);
}

TEST_F(NightTimes, HighLatitudeNightsKeepTheirCodes) {
    // Sixty nights at 70 degrees north, two lunar months: the Moon's
    // declination crosses +-20 degrees (the circumpolar limit there) on
    // several of them. A horizon profile of hills, with gaps, for the site.
    LocationRecord site = MakeSite(-20.0, 70.0, 0.0, 1.0);
    std::vector<double> hills(60);
    for (int i = 0; i < 60; ++i) hills[i] = (3.0 + 9.0 * std::fabs(std::sin(i * 0.21))) * kDegToRad;
    ASSERT_TRUE(WriteHorizonProfileFile("user/horizons/test site.bin", ProfilePoints(hills, site.latitude, 0.0)));
    int crossingNights = 0;
    for (int night = 0; night < 60; ++night) {
        TimeContext time = ContextAtJd(site, 2460310.5 + night + 0.8);
        SCOPED_TRACE(night);
        for (uint32_t body : {kBodySun, kBodyMoon}) {
            ObjectRecord r = Body(body);
            ASSERT_EQ(ReloadObject(&r, 0.0, &site, &time), 1);
            EXPECT_NE(PatternOf(StoredTimes(r)), Pattern::kBroken)
                << body << ": " << r.riseTime << " " << r.transitTime << " " << r.setTime;
            const double rise = r.horizonRise, set = r.horizonSet;
            const bool pair = (rise == 0.0 && set == 0.0) || (rise == -1.0 && set == -1.0) ||
                              (rise == -2.0 && set == -2.0) ||
                              (rise >= 0.0 && rise <= 24.0 && set >= 0.0 && set <= 24.0);
            EXPECT_TRUE(pair) << body << ": " << rise << " " << set;
        }
        // Count the nights on which the Moon's declination crosses +-20.
        const double midnight = MidnightJd(site, time);
        auto moonDec = [&](double jd) {
            TimeContext c = ContextAtJd(site, jd);
            double ra = 0.0, dec = 0.0;
            ComputeMovingObjectPlace(&site, &c, kObjectSolarSystem, kBodyMoon, &ra, &dec);
            return std::fabs(dec) * kRadToDeg;
        };
        if ((moonDec(midnight - 0.5) - 20.0) * (moonDec(midnight + 0.5) - 20.0) < 0.0) ++crossingNights;
    }
    EXPECT_GE(crossingNights, 4);
}

TEST_F(NightTimes, HorizonProfiles) {
    LocationRecord site = MakeSite(-10.0, 45.0, 0.0, 1.0);
    TimeContext time = LocalContext(site, 6, 1, 2022, 21.0);
    ObjectRecord star = FixedStar(1.0, 0.3);
    // Without a profile the horizon times stay -1.0.
    EXPECT_EQ(ComputeObjectHorizonTimes(&site, &time, &star), 0);
    EXPECT_EQ(+star.horizonRise, -1.0f);
    EXPECT_EQ(+star.horizonSet, -1.0f);
    EXPECT_EQ(ComputeObjectHorizonTimes(nullptr, &time, &star), 0);

    // A wall of 80 degrees all round: no declination circle clears it, for a
    // star and for a planet.
    ASSERT_TRUE(WriteHorizonProfileFile("user/horizons/test site.bin",
                                        FlatProfilePoints(80.0 * kDegToRad, site.latitude, 0.0)));
    ObjectRecord mars = Body(4);
    ASSERT_EQ(ReloadObject(&mars, 0.0, &site, &time), 1);
    EXPECT_EQ(+mars.horizonRise, -2.0f);
    EXPECT_EQ(+mars.horizonSet, -2.0f);
    EXPECT_EQ(ComputeObjectHorizonTimes(&site, &time, &star), 1);
    EXPECT_EQ(+star.horizonRise, -2.0f);
    EXPECT_EQ(+star.horizonSet, -2.0f);

    // A flat profile of 5 degrees: the star clears it after it rises and
    // sinks below it before it sets; one near the pole stays above it.
    ASSERT_TRUE(
        WriteHorizonProfileFile("user/horizons/test site.bin", FlatProfilePoints(5.0 * kDegToRad, site.latitude, 0.0)));
    ASSERT_EQ(ComputeObjectRiseTransitSet(&site, &time, 0.0, &star), 1);
    ASSERT_EQ(ComputeObjectHorizonTimes(&site, &time, &star), 1);
    const double midnight = MidnightJd(site, time);
    EXPECT_GT(EventJd(midnight, star.horizonRise), EventJd(midnight, star.riseTime));
    EXPECT_LT(EventJd(midnight, star.horizonSet), EventJd(midnight, star.setTime));
    ObjectRecord polaris = FixedStar(0.66, 89.0 * kDegToRad);
    ASSERT_EQ(ComputeObjectHorizonTimes(&site, &time, &polaris), 1);
    EXPECT_EQ(+polaris.horizonRise, 0.0f);
    EXPECT_EQ(+polaris.horizonSet, 0.0f);
    // A damaged (short) profile is refused, and the times stay -1.0.
    ASSERT_TRUE(WriteFileBytes("user/horizons/test site.bin", std::string(100, '\1')));
    EXPECT_EQ(ComputeObjectHorizonTimes(&site, &time, &star), 0);
    EXPECT_EQ(+star.horizonRise, -1.0f);
}

// The comets and minor planets, built-in and the user's, are timed at their
// own moving place: at the stored transit their hour angle is 0, at the rise
// and set their altitude the standard one. The same place held fixed (the
// record of a user star, which is not refined) gives times that are off.
TEST_F(NightTimes, SmallBodiesAreTimedAtTheirMovingPlace) {
    ASSERT_TRUE(WriteFixtureComets());
    ASSERT_TRUE(WriteFixtureMinorPlanets());
    ASSERT_TRUE(WriteFixtureUserSmallBodies());
    const LocationRecord site = MakeSite(-10.0, 40.0, 0.0, -1.0);
    struct Body {
        const char* name;
        uint8_t type;
        uint32_t id;
        double jd;  // the evening of the night
    } bodies[] = {
        {"Hale-Bopp near the Earth", kObjectComet, 1, kHaleBoppDay + 0.8},
        {"Eros", kObjectMinorPlanet, 433, kJ2000Day + 0.3},
        {"user Hale-Bopp", kObjectUserComet, kUserHaleBoppId, kJ2000Day + 0.3},
        {"user Encke", kObjectUserComet, kUserEnckeId, kJ2000Day + 0.3},
        {"user Eros", kObjectUserMinorPlanet, kUserErosId, kJ2000Day + 0.3},
    };
    for (const Body& b : bodies) {
        SCOPED_TRACE(b.name);
        LocationRecord here = site;
        TimeContext time = ContextAtJd(here, b.jd);
        ObjectRecord record;
        ClearObjectRecord(&record);
        record.objectType = b.type;
        record.objectId = b.id;
        ASSERT_EQ(ReloadObject(&record, 0.0, &here, &time), 1);
        const Times t = StoredTimes(record);
        ASSERT_EQ(PatternOf(t), Pattern::kTimes);

        const double midnight = MidnightJd(here, time);
        auto placeAt = [&](double hours, double* hourAngle, double* altitude) {
            TimeContext c = ContextAtJd(here, EventJd(midnight, hours));
            double ra = 0.0, dec = 0.0;
            ASSERT_EQ(ComputeMovingObjectPlace(&here, &c, b.type, b.id, &ra, &dec), 1);
            *hourAngle = ComputeHourAngle(&c, ra, kApparentPlace);
            *altitude = ComputeAltitude(&here, *hourAngle, dec);
        };
        // Within about two seconds of time: the hour angle turns by 7.3e-5
        // rad a second, and the altitude by less.
        double hourAngle = 0.0, altitude = 0.0;
        placeAt(t.transit, &hourAngle, &altitude);
        EXPECT_NEAR(hourAngle, 0.0, 1.5e-4);
        for (double hours : {t.rise, t.set}) {
            placeAt(hours, &hourAngle, &altitude);
            EXPECT_NEAR(altitude, kStarStandardAltitude, 1.5e-4) << hours;
        }

        // The first estimate alone, from the place at midnight: these bodies
        // move by 10 to 50 seconds of time between midnight and their
        // events, more than twice the tolerance above.
        ObjectRecord fixed = record;
        fixed.objectType = kObjectUserStar;
        ASSERT_EQ(ComputeObjectRiseTransitSet(&here, &time, 0.0, &fixed), 1);
        const double shift = std::max({std::fabs(fixed.riseTime - t.rise), std::fabs(fixed.transitTime - t.transit),
                                       std::fabs(fixed.setTime - t.set)});
        EXPECT_GT(shift * 3600.0, 5.0);
    }
}

}  // namespace
