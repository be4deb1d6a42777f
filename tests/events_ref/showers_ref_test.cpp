// The meteor-shower peaks against the Sun's geometric longitude of the
// reference: at every stored peak the Sun stands at the shower's peak
// longitude.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/numeric.h"
#include "events/showers.h"
#include "tests/events/moon_fixtures.h"
#include "tests/events_ref/reference.h"
#include "tools/writers/event_files.h"

namespace {

using namespace ferrimo::test;
namespace ref = ferrimo::ref;

class ShowersReference : public MoonFolders {};

// A month and day from a Julian day.
void MonthDay(double jd, int32_t* month, int32_t* day) {
    DateRecord date{};
    date.julianDay = jd;
    DateRecordFromJulianDay(nullptr, &date);
    *month = date.month;
    *day = date.day;
}

TEST_F(ShowersReference, PeaksStandAtTheirSolarLongitude) {
    // Twelve showers, peaks 30 degrees apart; each active from ten days
    // before its peak to five days after. The one of 285 degrees is active
    // across the year's end.
    std::vector<ShowerFixture> rows;
    const double march = 2460024.5;  // 2023 March 21, the Sun near 0 degrees
    for (int k = 0; k < 12; ++k) {
        ShowerFixture s;
        const double longitude = 15.0 + 30.0 * k;
        s.name = "Shower " + std::to_string(k);
        s.peakLongitude = longitude * kDegToRad;
        const double peak = march + longitude / 0.9856;
        MonthDay(peak - 10.0, &s.startMonth, &s.startDay);
        MonthDay(peak + 5.0, &s.endMonth, &s.endDay);
        s.rightAscension = 1.0;
        s.declination = 0.5;
        rows.push_back(s);
    }
    ASSERT_EQ(rows[9].peakLongitude, 285.0 * kDegToRad);
    ASSERT_EQ(rows[9].startMonth, 12);
    ASSERT_EQ(rows[9].endMonth, 1);
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, rows));

    const LocationRecord site = MakeSite(105.0, 40.0, 1600.0, -7.0);
    EventFileHead head = MakeMoonHead(site, kEventSetAlmanac, 0);
    const TimeContext start = StartAt(site, JulianDayFromDate(1, 1, 2024, 7.0));
    const double first = start.date.julianDay;
    int added = -1;
    const std::vector<EventRecord> records = RunEventFinder(&head, &added, [&](EventFileHead* h, FILE* file) {
        return FindShowerPeaks(h, file, 0, nullptr, &start, 730.0, 0);
    });
    EXPECT_EQ(added, 24);

    std::vector<int> perShower(rows.size(), 0);
    for (const EventRecord& r : records) {
        const uint32_t index = r.body1Id;
        const double time = r.time;
        ASSERT_LT(index, rows.size());
        ++perShower[index];
        SCOPED_TRACE(rows[index].name);
        const double sun = ref::SunGeometricLongitudeJ2000(ref::TtOfUt(time));
        EXPECT_LT(std::fabs(WrapAngleSigned(sun - rows[index].peakLongitude)), 0.01 * kDegToRad);
        EXPECT_GE(time, first);
        EXPECT_LE(time, first + 730.0);
    }
    for (int n : perShower) EXPECT_EQ(n, 2);
}

}  // namespace
