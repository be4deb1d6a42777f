// Meteor showers: the peak iteration (the shorter arc, the first peak after
// the activity start, the 50-move limit), the scan of a period (once a year,
// peaks at the period's ends, activity across the year's end), the records
// written, the nights of the radiant, and damaged or missing shower tables.
#include "events/showers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/series.h"
#include "events/observability.h"
#include "objects/identity.h"
#include "tests/events/moon_fixtures.h"
#include "tools/writers/event_files.h"

namespace {

using namespace ferrimo::test;

// Runs the shower code at three depths: the iteration on a single record, the lookup by table
// index or the scan of a period, and the whole finder, whose stored event records are read back.
// Fixtures become table bytes, and a shower's place in the table is its identity from there on, so
// the order of the rows in each test decides the expected indexes. Expected instants are checked
// by evaluating the Sun's longitude again at the peak found, or by computing the peak through
// another entry point. The shower table must be written before a scan or finder opens it. The
// planet series are shared by the whole process, and one test swaps them.
constexpr double kSunMotion = 0.017202124302995263;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ShowersTest : public MoonFolders {
protected:
    // The records that FindShowerPeaks writes from a start over a span, and
    // its result.
    std::vector<EventRecord> Peaks(double start, double span, int* added = nullptr) {
        // The span is in days. The finder gets the head and the stream from RunEventFinder, which
        // is also what returns the stored records, so a test sees what was written and not just
        // the finder's count.
        EventFileHead head = MakeMoonHead(site_, kEventSetAlmanac, 0);
        const TimeContext begin = StartAt(site_, start);
        return RunEventFinder(&head, added, [&](EventFileHead* h, FILE* file) {
            return FindShowerPeaks(h, file, 0, nullptr, &begin, span, 0);
        });
    }

    // The latitude of 45 degrees decides which radiants have nights: above declination +45 they
    // never set and below -45 they never rise. The Perseids' 1.01 rad is about 57.9 degrees.
    LocationRecord site_ = MakeSite(0.0, 45.0, 100.0);
};

// Showers like the Perseids, the Geminids and the Quadrantids (active across
// the year's end).
ShowerFixture Perseids() { return {"Perseids", 7, 17, 8, 24, 140.0 * kDegToRad, 0.84, 1.01, 100}; }
ShowerFixture Geminids() { return {"Geminids", 12, 4, 12, 17, 262.2 * kDegToRad, 1.96, 0.57, 150}; }
// The start month 12 is later than the end month 1, so an activity that starts in one year peaks
// in January of the next. The other two showers start and peak within one year.
ShowerFixture Quadrantids() { return {"Quadrantids", 12, 28, 1, 12, 283.2 * kDegToRad, 4.03, 0.86, 110}; }

// The Sun's geometric longitude at an instant, as the iteration takes it.
double SunLongitude(double julianDay) {
    // The Sun as seen from the Earth lies opposite the Earth as seen from the Sun, hence half a
    // turn is added: an Earth at 1.0 rad puts the Sun at 4.1416. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    TimeContext time{};
    SetTimeContextJulianDay(nullptr, &time, julianDay);
    EclipticPosition earth{};
    EXPECT_EQ(ComputeHeliocentricPosition(0, time.centuriesTt, &earth), 1);
    return NormalizeAngle(earth.longitude + kPi, kTwoPi);
}

TEST_F(ShowersTest, TheIterationTakesTheShorterArc) {
    // From the Sun's longitude at the activity start to the peak: about
    // -0.18 rad from 0.1 to 6.2, +0.18 from 6.2 to 0.1, +0.3 from 3.0 to 3.3.
    struct Case {
        int32_t month, day;
        double peak, arc;  // rad
    };
    // The first two cases lie on either side of longitude zero, where a plain difference goes
    // wrong; the third needs no wrapping.
    const Case cases[] = {{3, 26, 6.2, -0.183}, {3, 15, 0.1, 0.183}, {9, 15, 3.3, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        const ShowerFixture f{"Test", c.month, c.day, c.month + 1, 1, c.peak, 0.0, 0.0, 10};
        ShowerRecord shower;
        // Filling the record from its file bytes needs no table on disk. The temporary holding the
        // bytes lives until the end of the statement, so the pointer stays valid during the copy.
        std::memcpy(&shower, ShowerRecordBytes(f).data(), sizeof shower);
        const double start = JulianDayFromDate(c.month, c.day, 2023, 0.0);
        // In the first case 6.2 - 0.1 = 6.1 rad wraps to 6.1 - 6.283 = -0.183, so the peak is
        // expected some 10.6 days before the activity start instead of 355 days after it.
        const double arc = WrapAngleSigned(c.peak - SunLongitude(start));
        EXPECT_NEAR(arc, c.arc, 0.03);
        TimeContext peak{};
        const int steps = IterateShowerPeak(&shower, 2023, &peak);
        // Each move divides the arc left by the mean motion, which is off from the true one by up
        // to about 4 percent. One move therefore cannot be enough, and the arc shrinks quickly:
        // 0.3, about 0.012, about 0.0005, about 0.00002 rad.
        EXPECT_GE(steps, 2);
        EXPECT_LE(steps, 4);
        const double at = peak.date.julianDay;
        // The Sun moves by 0.0165 ... 0.0178 rad a day.
        EXPECT_NEAR((at - start) * kSunMotion, arc, 0.04 * std::fabs(arc));
        // The difference is wrapped as well, since a peak near 0 or 6.283 could otherwise leave
        // almost a full turn. The tolerance of 1e-5 rad is some 50 seconds of the Sun's motion.
        EXPECT_NEAR(WrapAngleSigned(SunLongitude(at) - c.peak), 0.0, 1e-5);
        const int16_t year = peak.date.year;
        EXPECT_EQ(year, 2023);
    }
}

TEST_F(ShowersTest, ThePeakIsTheFirstAfterTheActivityStartOfTheYear) {
    // The Perseids are the second row on purpose: index 1 must pick that row and not simply the
    // first one.
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Geminids(), Perseids()}));
    ShowerRecord shower;
    TimeContext peak{};
    for (int32_t year : {1998, 2024, 2031}) {
        SCOPED_TRACE(year);
        ASSERT_GT(ComputeShowerPeak(1, year, &shower, &peak), 0);
        EXPECT_STREQ(shower.name, "Perseids");
        const int16_t y = peak.date.year, month = peak.date.month, day = peak.date.day;
        EXPECT_EQ(y, year);
        EXPECT_EQ(month, 8);
        EXPECT_GE(day, 11);
        EXPECT_LE(day, 14);
    }
    // With two rows, index 2 is the first beyond the table. Bad indexes and null outputs are
    // refused with 0, the same result as for a shower without a peak.
    EXPECT_EQ(ComputeShowerPeak(2, 2024, &shower, &peak), 0);
    EXPECT_EQ(ComputeShowerPeak(-1, 2024, &shower, &peak), 0);
    EXPECT_EQ(ComputeShowerPeak(0, 2024, nullptr, &peak), 0);
    EXPECT_EQ(ComputeShowerPeak(0, 2024, &shower, nullptr), 0);
}

TEST_F(ShowersTest, TheIterationStopsAfter50Moves) {
    // An Earth that never moves: every move is the same 0.5 rad.
    FreeEphemerisData();
    std::filesystem::create_directories("still");
    ASSERT_TRUE(WritePlanetFiles("still", ConstantSeriesRecords(1.0, 0.0, 1.0)));
    // This replaces the series for the whole process, not just for this test's objects, so the
    // real ones are freed first.
    LoadEphemerisData("still/");
    ASSERT_TRUE(IsPlanetSeriesLoaded());
    const double sun = 1.0 + kPi;
    // The target stays 0.5 rad ahead however far the time moves. Each move is 0.5 / 0.0172021 =
    // 29.07 days, and 50 of them end some 1453 days after 1 May 2024.
    const ShowerFixture f{"Still", 5, 1, 6, 1, sun + 0.5, 0.0, 0.0, 10};
    ShowerRecord shower;
    std::memcpy(&shower, ShowerRecordBytes(f).data(), sizeof shower);
    TimeContext peak{};
    EXPECT_EQ(IterateShowerPeak(&shower, 2024, &peak), 50);
    const double at = peak.date.julianDay;
    const double start = JulianDayFromDate(5, 1, 2024, 0.0);
    EXPECT_NEAR(SunLongitude(start), sun, 1e-5);
    // The expected instant uses the longitude as computed, not the nominal one. A difference of
    // 1e-5 rad, repeated over 50 moves, would shift the result by about 0.03 day, far more than
    // the tolerance.
    EXPECT_NEAR(at, start + 50 * (sun + 0.5 - SunLongitude(start)) / kSunMotion, 1e-6);

    // Without the Earth's series there is no peak.
    FreeEphemerisData();
    EXPECT_EQ(IterateShowerPeak(&shower, 2024, &peak), 0);
}

TEST_F(ShowersTest, AShowerOnceForEachYearInRecordAndYearOrder) {
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Perseids(), Geminids()}));
    ShowerScan scan;
    const TimeContext start = StartAt(site_, JulianDayFromDate(1, 1, 2024, 0.0));
    // The period ends at 18 h on 31 December 2026 (2024 has 366 days), late enough for the third
    // December peak.
    ASSERT_EQ(OpenShowerScan(&scan, &start, 3 * 365.25), 1);
    ShowerRecord shower;
    TimeContext peak{};
    // A value that is no row of the table, so an index that is never set would show up in the
    // pairs.
    uint32_t index = 99;
    std::vector<std::pair<uint32_t, int>> found;
    int result;
    // The loop ends on 0, the end of the table, and also on -1, a failed read; the check after it
    // tells the two apart.
    while ((result = NextShowerInPeriod(&scan, &shower, &peak, &index)) == 1) {
        const int16_t year = peak.date.year;
        found.push_back({index, year});
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(scan.file);
    // The years run inside each row, so the order is not by time: the Perseids of 2026 come before
    // the Geminids of 2024.
    const std::vector<std::pair<uint32_t, int>> expected = {{0, 2024}, {0, 2025}, {0, 2026},
                                                            {1, 2024}, {1, 2025}, {1, 2026}};
    EXPECT_EQ(found, expected);

    int added = 0;
    EXPECT_EQ(Peaks(JulianDayFromDate(1, 1, 2024, 0.0), 3 * 365.25, &added).size(), 6u);
    EXPECT_EQ(added, 6);
}

TEST_F(ShowersTest, PeaksAtThePeriodsStartAndEnd) {
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Perseids()}));
    ShowerRecord shower;
    TimeContext peak{};
    // The peak is computed first, without any period, so that the periods below can be laid
    // exactly against it.
    ASSERT_GT(ComputeShowerPeak(0, 2024, &shower, &peak), 0);
    const double at = peak.date.julianDay;
    struct Case {
        double start, span;
        size_t found;
    };
    const double second = 1.0 / 86400.0;
    // Both ends of the period belong to it, and a second's shift at either end loses the peak.
    // Taking 10 from a Julian day of this size and adding it again is exact in a double, so the
    // second case really ends at the peak. The last case reaches 200 days to each side, too short
    // for a neighbouring year's peak.
    const Case cases[] = {{at, 10.0, 1},
                          {at - 10.0, 10.0, 1},
                          {at + second, 10.0, 0},
                          {at - 10.0, 10.0 - second, 0},
                          {at - 200.0, 400.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start - at);
        const std::vector<EventRecord> records = Peaks(c.start, c.span);
        ASSERT_EQ(records.size(), c.found);
        if (c.found) {
            const double time = records[0].time;
            // Exact equality holds because the instant must not depend on where the period starts.
            EXPECT_EQ(time, at);
        }
    }
}

TEST_F(ShowersTest, AShowerActiveAcrossTheYearsEndIsFoundInAJanuaryPeriod) {
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Quadrantids()}));
    const double january = JulianDayFromDate(1, 1, 2025, 0.0);
    struct Case {
        double span;
        std::vector<int> years;
    };
    // The peak of January 2025 belongs to the activity that began in December 2024, so the scan
    // has to try the year before the period's start too. 730 days end at 0 h on 1 January 2027,
    // before that year's peak, and 2 days end at 0 h on 3 January 2025, also too early.
    for (const Case& c : {Case{365.0, {2025}}, Case{730.0, {2025, 2026}}, Case{2.0, {}}}) {
        SCOPED_TRACE(c.span);
        std::vector<int> years;
        for (const EventRecord& r : Peaks(january, c.span)) {
            DateRecord date{};
            date.julianDay = r.time;
            DateRecordFromJulianDay(nullptr, &date);
            const int16_t year = date.year, month = date.month;
            EXPECT_EQ(month, 1);
            years.push_back(year);
        }
        EXPECT_EQ(years, c.years);
    }
}

TEST_F(ShowersTest, TheRecordOfAPeak) {
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Geminids(), Perseids()}));
    // 100 days from 1 June reach 9 September, which takes in the August peak but not the December
    // one. The single record must therefore name row 1.
    const std::vector<EventRecord> records = Peaks(JulianDayFromDate(6, 1, 2024, 0.0), 100.0);
    ASSERT_EQ(records.size(), 1u);
    const EventRecord& r = records[0];
    // The fields are copied before they are compared: the EXPECT macros bind references to their
    // arguments, which a field of a packed record does not allow. A unary plus does the same
    // below.
    const uint8_t type = r.type;
    const uint32_t type1 = r.body1Type, id1 = r.body1Id, type2 = r.body2Type, id2 = r.body2Id, named = r.firstNamed;
    const int32_t count = r.subEventCount, column = r.sortColumn, kind = r.subEvents[0].kind;
    // Kind -1 marks a sub-event slot that is not in use.
    const int32_t unused = r.subEvents[1].kind;
    const double time = r.time, at = r.subEvents[0].time, value1 = r.subEvents[0].value1;
    const double darkness = r.subEvents[0].value2, altitude = r.subEvents[0].value3;
    const uint16_t rating = r.subEvents[0].rating;
    EXPECT_EQ(type, kEventAlmanac);
    EXPECT_EQ(type1, static_cast<uint32_t>(kObjectFixedPosition));
    EXPECT_EQ(id1, 1u);
    EXPECT_EQ(type2, 0u);
    EXPECT_EQ(id2, 0u);
    EXPECT_EQ(named, 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(kind, kAlmanacMeteorShowerPeak);
    EXPECT_EQ(unused, -1);
    EXPECT_EQ(at, time);
    EXPECT_EQ(value1, 0.0);
    // The sky at the peak for the radiant as stored.
    double expectDarkness = -1.0, expectAltitude = -1.0;
    const SkyRating expectRating = RateSkyAtInstant(&site_, time, Perseids().rightAscension, Perseids().declination,
                                                    &expectDarkness, &expectAltitude, nullptr, nullptr);
    // Equality without a tolerance is right here, because the same function gets the same site,
    // stored instant and radiant.
    EXPECT_EQ(darkness, expectDarkness);
    EXPECT_EQ(altitude, expectAltitude);
    EXPECT_EQ(rating, expectRating);
    // Marked: the radiant has a night; one that never rises here has none.
    EXPECT_EQ(+r.subEvents[0].marked, 1);
    ShowerFixture southern = Perseids();
    // At 45 degrees north this radiant culminates at 90 - 115 = -25 degrees. The peak is still
    // recorded, only without its mark.
    southern.declination = -70.0 * kDegToRad;
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Geminids(), southern}));
    const std::vector<EventRecord> unseen = Peaks(JulianDayFromDate(6, 1, 2024, 0.0), 100.0);
    ASSERT_EQ(unseen.size(), 1u);
    EXPECT_EQ(+unseen[0].subEvents[0].marked, 0);
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, {Geminids(), Perseids()}));

    // A second run replaces the record.
    EventFileHead head = MakeMoonHead(site_, kEventSetAlmanac, 0);
    StoreStream file = OpenMoonFile(&head);
    const TimeContext begin = StartAt(site_, JulianDayFromDate(6, 1, 2024, 0.0));
    EXPECT_EQ(FindShowerPeaks(&head, file.get(), 0, nullptr, &begin, 100.0, 0), 1);
    // The result counts records added, so the repeated run gives 0 while the head still counts
    // one.
    EXPECT_EQ(FindShowerPeaks(&head, file.get(), 0, nullptr, &begin, 100.0, 0), 0);
    const int32_t stored = head.count;
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(FindShowerPeaks(&head, file.get(), 0, nullptr, &begin, 100.0, 4), 0);
    EXPECT_EQ(FindShowerPeaks(&head, file.get(), 0, nullptr, &begin, kNaN, 0), 0);
}

TEST_F(ShowersTest, TheNightsOfTheRadiant) {
    // A radiant that never sets at 45 degrees north.
    ShowerFixture f = Perseids();
    EventFileHead head = MakeMoonHead(site_, kEventSetAlmanac, 0);
    ShowerRecord shower;
    std::memcpy(&shower, ShowerRecordBytes(f).data(), sizeof shower);

    // A shower of 1 January alone has a night, from noon of 31 December.
    ShowerFixture newYear{"New Year", 1, 1, 1, 1, 280.0 * kDegToRad, 0.84, 1.01, 10};
    ShowerRecord oneNight;
    std::memcpy(&oneNight, ShowerRecordBytes(newYear).data(), sizeof oneNight);
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2025, &oneNight, 0), 1);
    // One that ends before it starts has none.
    newYear.startDay = 10;
    newYear.endDay = 5;
    // The record is a copy of the bytes, so a change to the fixture has no effect until it is
    // copied again. Days 10 to 5 within one month are not taken as an activity across the year's
    // end.
    std::memcpy(&oneNight, ShowerRecordBytes(newYear).data(), sizeof oneNight);
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2025, &oneNight, 0), 0);
    // The last argument is the index of the criteria; 4 is refused, while this same shower passes
    // with index 0 below.
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2025, &shower, 4), 0);

    // No criteria limits: the first night passes; a radiant that never
    // rises at 45 degrees north has no night, under any criteria.
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2024, &shower, 0), 1);
    ShowerFixture southern = Perseids();
    southern.declination = -70.0 * kDegToRad;
    ShowerRecord neverUp;
    std::memcpy(&neverUp, ShowerRecordBytes(southern).data(), sizeof neverUp);
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2024, &neverUp, 0), 0);
    // The best time of each night is what the window compares: it lies
    // after 18 h, and never after 11:54.
    head.criteria[0].flags = kCriteriaWindowStart;
    head.criteria[0].windowStart = 18.0f;
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2024, &shower, 0), 1);
    // A night runs from noon to noon, so 18.0 lies six hours into it, whereas 11.9 (11:54) comes
    // six minutes before its end and leaves no best time after it.
    head.criteria[0].windowStart = 11.9f;
    EXPECT_EQ(ShowerHasVisibleNight(&head, 0, nullptr, 2024, &shower, 0), 0);
}

TEST_F(ShowersTest, MissingAndDamagedTables) {
    int added = -1;
    uint32_t count = 99;
    ShowerRecord shower;
    TimeContext peak{};
    // No table.
    EXPECT_EQ(OpenShowerFile(&count), nullptr);
    EXPECT_EQ(count, 0u);
    // A missing table is an empty result and not an error: no records, and the count of added ones
    // is set to 0.
    EXPECT_TRUE(Peaks(JulianDayFromDate(1, 1, 2024, 0.0), 365.0, &added).empty());
    EXPECT_EQ(added, 0);
    EXPECT_EQ(ComputeShowerPeak(0, 2024, &shower, &peak), 0);
    // A count that cannot be read.
    ASSERT_TRUE(WriteFileBytes(kShowerFilePath, std::string(3, '\x01')));
    EXPECT_EQ(OpenShowerFile(&count), nullptr);

    // A count beyond the records, a name without its NUL, and records that
    // cannot be searched among two that can.
    ShowerFixture longName = Perseids();
    longName.name = std::string(30, 'P');
    std::vector<ShowerFixture> rows = {longName, Geminids()};
    for (int variant = 0; variant < 7; ++variant) {
        ShowerFixture bad = Perseids();
        switch (variant) {
            case 0: bad.startMonth = 13; break;
            case 1: bad.endMonth = 0; break;
            case 2: bad.startDay = 0; break;
            case 3: bad.endDay = 32; break;
            case 4: bad.peakLongitude = kNaN; break;
            case 5: bad.rightAscension = std::numeric_limits<double>::infinity(); break;
            case 6: bad.declination = kNaN; break;
        }
        // Each bad row goes in at index 1 and pushes the earlier ones back, so they fill 1 to 7
        // and the Geminids end at 8.
        rows.insert(rows.begin() + 1, bad);
    }
    // The table claims 40 rows but holds 9, and opening it must report the 9 that are there.
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, rows, 40));
    UniqueFile file(OpenShowerFile(&count));
    EXPECT_EQ(count, 9u);
    file.reset();

    std::vector<uint32_t> indexes;
    for (const EventRecord& r : Peaks(JulianDayFromDate(1, 1, 2024, 0.0), 365.0, &added)) {
        const uint32_t index = r.body1Id;
        indexes.push_back(index);
    }
    // Rows that are passed over keep their places, so the last good shower is still number 8.
    EXPECT_EQ(indexes, (std::vector<uint32_t>{0, 8}));
    ASSERT_GT(ComputeShowerPeak(0, 2024, &shower, &peak), 0);
    // Of the 30 letters 24 survive, and the name read back ends there although the file holds no
    // NUL for it.
    EXPECT_EQ(std::string(shower.name), std::string(24, 'P'));
    for (int32_t i = 1; i < 8; ++i) EXPECT_EQ(ComputeShowerPeak(i, 2024, &shower, &peak), 0) << i;
}

TEST_F(ShowersTest, ARecordThatCannotBeReadEndsTheScan) {
    // A table longer than the stream's buffer, cut short under the open
    // scan: one shower, then 99 that are passed over.
    std::vector<ShowerFixture> rows(100, Perseids());
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i].startMonth = 13;
    ASSERT_TRUE(WriteShowerFile(kShowerFilePath, rows));
    ShowerScan scan;
    const TimeContext start = StartAt(site_, JulianDayFromDate(1, 1, 2024, 0.0));
    ASSERT_EQ(OpenShowerScan(&scan, &start, 365.0), 1);
    ShowerRecord shower;
    TimeContext peak{};
    uint32_t index = 99;
    ASSERT_EQ(NextShowerInPeriod(&scan, &shower, &peak, &index), 1);
    EXPECT_EQ(index, 0u);
    // What remains is the 4-byte count, 70 whole records of 69 bytes and 10 bytes of the next. The
    // cut has to lie beyond what the stream has already buffered, or the scan would never notice
    // it.
    std::filesystem::resize_file(kShowerFilePath, 4 + 69 * 70 + 10);
    // The scan passes over the unusable rows up to the torn one and reports -1 once. It closes its
    // file then, so a further call gives 0 like any finished scan.
    EXPECT_EQ(NextShowerInPeriod(&scan, &shower, &peak, &index), -1);
    EXPECT_FALSE(scan.file);
    EXPECT_EQ(NextShowerInPeriod(&scan, &shower, &peak, &index), 0);

    EXPECT_EQ(OpenShowerScan(nullptr, &start, 365.0), 0);
    // A period must have a length above zero; NaN fails that too.
    EXPECT_EQ(OpenShowerScan(&scan, &start, 0.0), 0);
    EXPECT_EQ(OpenShowerScan(&scan, &start, kNaN), 0);
}

}  // namespace
