// The event drivers: the spans of the periods, the heads refused before the
// file is touched, the expiry of a custom set by each mode at its boundary
// under a test clock, and whole runs of every set on the committed
// ephemeris, each file in time order and unchanged by a second run.
#include "events/drivers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/localclock.h"
#include "events/almanac.h"
#include "events/ephemeris.h"
#include "events/galilean.h"
#include "events/moonsearch.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "tests/events/driver_fixtures.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/event_files.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kJan2000 = 2451544.5;  // 2000 January 1, 0 h UT
enum : uint8_t { kYears = 0, kMonths = 1, kWeeks = 2, kDays = 3 };

// ---- Spans ---------------------------------------------------------------------

class SpanTest : public ::testing::Test {
protected:
    EventFileHead Head(double start, double period, uint8_t unit) const {
        EventFileHead head;
        std::memset(&head, 0, sizeof head);
        head.site = site_;
        head.start = start;
        head.period = period;
        head.periodUnit = unit;
        return head;
    }
    // The span ComputeEventSpan gives, or -1 when it refuses.
    double Span(double start, double period, uint8_t unit) const {
        const EventFileHead head = Head(start, period, unit);
        TimeContext begin{};
        SetTimeContextJulianDay(&site_, &begin, start);
        double span = -1.0;
        return ComputeEventSpan(&head, &begin, &span) ? span : -1.0;
    }
    LocationRecord site_ = MakeSite(-8.0, 50.0, 0.0, 1.0);
};

TEST_F(SpanTest, ThePeriodOfAStandingSetInEachUnit) {
    // 2000 December 15, 20 h local time (zone +1).
    const double december = JulianDayFromDate(12, 15, 2000, 19.0);
    // Thirteen months on: 2002 January 15 at the same local time.
    const double january = JulianDayFromDate(1, 15, 2002, 19.0);
    struct Case {
        const char* name;
        double period;
        uint8_t unit;
        double span;  // -1: refused
    } cases[] = {
        {"13 months from December", 13, kMonths, january - december + 1.0},
        {"13.9 months count 13", 13.9, kMonths, january - december + 1.0},
        {"0 months: one day", 0, kMonths, 1.0},
        {"1.5 years", 1.5, kYears, 1.5 * 365.25},
        {"2 weeks", 2, kWeeks, 14.0},
        {"40 days", 40, kDays, 40.0},
        {"0.5 days", 0.5, kDays, 0.5},
        {"0 years: no run", 0, kYears, -1},
        {"0 weeks: no run", 0, kWeeks, -1},
        {"0 days: no run", 0, kDays, -1},
        {"negative period", -1, kDays, -1},
        {"NaN period", kNaN, kDays, -1},
        {"infinite period", std::numeric_limits<double>::infinity(), kYears, -1},
        {"period beyond an i32", 3e9, kDays, -1},
        {"months whose year leaves the date range", 1e9, kMonths, -1},
        {"unit 4", 1, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double span = Span(december, c.period, c.unit);
        if (c.span < 0)
            EXPECT_EQ(span, -1.0);
        else
            EXPECT_NEAR(span, c.span, 1e-6);
    }
}

TEST_F(SpanTest, ACustomSetRunsToTheEndOfAMonth) {
    // Local dates (zone +1): the start at 0 h of the start's date, the end at
    // 24 h of the month's last day.
    auto local = [](int month, int day, int year) { return JulianDayFromDate(month, day, year, -1.0); };
    struct Case {
        const char* name;
        double day;  // local 0 h of the start date
        double period;
        double end;  // -1: refused
    } cases[] = {
        {"from the 14th, 1 month: the start month", local(7, 14, 2000), 1, local(8, 1, 2000)},
        {"from the 15th, 1 month: the next month", local(7, 15, 2000), 1, local(9, 1, 2000)},
        {"from the 15th, 0 months: the start month", local(7, 15, 2000), 0, local(8, 1, 2000)},
        {"from the 14th, 0 months: nothing", local(7, 14, 2000), 0, -1},
        {"from the 1st of December, 2 months: January", local(12, 1, 2000), 2, local(2, 1, 2001)},
        {"from the 20th of November, 2 months: January", local(11, 20, 2000), 2, local(2, 1, 2001)},
        {"February of a leap year", local(2, 20, 2000), 0, local(3, 1, 2000)},
        {"NaN period", local(7, 15, 2000), kNaN, -1},
        {"negative period", local(7, 15, 2000), -2, -1},
        {"NaN start", kNaN, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any time of the start date: the run starts at its 0 h.
        const EventFileHead head = Head(c.day + 0.6, c.period, kYears);
        TimeContext start{};
        double span = -1.0;
        const int result = ComputeCustomSpan(&head, &start, &span);
        if (c.end < 0) {
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_EQ(result, 1);
        const double startDay = start.date.julianDay, hours = start.date.localHours;
        EXPECT_NEAR(startDay, c.day, 1e-9);
        EXPECT_EQ(hours, 0.0);
        EXPECT_NEAR(startDay + span, c.end, 1e-9);
    }
}

TEST(SeparationLimit, TheUnitsOfTheLimit) {
    EventFileHead head;
    std::memset(&head, 0, sizeof head);
    head.separationLimit = 2.0;
    const struct {
        uint32_t unit;
        double radians;
    } cases[] = {{0, 2.0 * kDegToRad}, {1, 2.0 * kArcminToRad}, {2, 2.0 * kArcsecToRad}};
    for (const auto& c : cases) {
        head.separationUnit = c.unit;
        EXPECT_NEAR(EventSeparationLimit(&head), c.radians, 1e-15) << c.unit;
    }
}

// ---- Heads refused before the file is touched -------------------------------------

class RefusedHeadTest : public UserStoreTest {
protected:
    EventFileHead Head(uint8_t kind) const {
        EventFileHead head;
        std::memset(&head, 0, sizeof head);
        head.site = site_;
        head.kind = kind;
        head.start = kJan2000;
        head.period = 10;
        head.periodUnit = kDays;
        return head;
    }
    std::string Path(uint8_t kind) const { return EventFilePath(&site_, kind); }
    LocationRecord site_ = MakeSite(-8.0, 50.0);
};

TEST_F(RefusedHeadTest, APairOfOneBodyWithItselfOrAHeadThatCannotRun) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t pairEvent;
        double period;
        int result;
    } cases[] = {
        {"the Moon twice, conjunctions", kEventSetPair, kPairConjunctions, 10, 0},
        {"the Moon twice, occultations", kEventSetPair, kPairOccultations, 10, 0},
        {"kind 2", 2, 0, 10, -1},
        {"kind 9 (a custom set has its own driver)", kEventSetCustom, 0, 10, -1},
        {"kind 200", 200, 0, 10, -1},
        {"a NaN period", kEventSetGalilean, 0, kNaN, 0},
        {"a negative period", kEventSetElongations, 0, -3, 0},
        {"a period of 0 days", kEventSetAlmanac, 0, 0, 0},
    };
    int ticks = 0;
    static int* counter = nullptr;
    counter = &ticks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventFileHead head = Head(c.kind);
        head.pairEvent = c.pairEvent;
        head.body1Type = head.body2Type = kObjectSolarSystem;
        head.body1Id = head.body2Id = kBodyMoon;
        head.period = c.period;
        const unsigned long long opens = PlatformFopenCount();
        EXPECT_EQ(ComputeEvents(&head, nullptr, [](int) { ++*counter; }), c.result);
        EXPECT_EQ(PlatformFopenCount(), opens);
        EXPECT_FALSE(fs::exists("user/events"));
    }
    EXPECT_EQ(ticks, 0);

    EventFileHead custom = Head(kEventSetCustom);
    custom.period = kNaN;
    EXPECT_EQ(ComputeCustomEvents(&custom, nullptr, nullptr), 0);
    EXPECT_FALSE(fs::exists("user/events"));
}

TEST_F(RefusedHeadTest, AnEclipseSetOfOneBodyWithItselfIsNotRefused) {
    EventFileHead head = Head(kEventSetPair);
    head.pairEvent = kPairLunarEclipses;
    head.body1Type = head.body2Type = kObjectSolarSystem;
    head.body1Id = head.body2Id = kBodyMoon;
    EXPECT_EQ(ComputeEvents(&head, nullptr, nullptr), 0);
    EXPECT_TRUE(fs::exists(Path(kEventSetPair)));
}

TEST_F(RefusedHeadTest, AnEventFileThatCannotBeOpenedGivesMinusOne) {
    // A folder where the event file should be.
    fs::create_directories(Path(kEventSetGalilean));
    EventFileHead head = Head(kEventSetGalilean);
    EXPECT_EQ(ComputeEvents(&head, nullptr, nullptr), -1);
    fs::create_directories(Path(kEventSetCustom));
    EventFileHead custom = Head(kEventSetCustom);
    custom.period = 1;
    EXPECT_EQ(ComputeCustomEvents(&custom, nullptr, nullptr), -1);
}

// ---- Expiry ---------------------------------------------------------------------

// Noon of 2024 March 10, local time of a site at zone 0 without daylight
// saving.
constexpr LocalClockTime kNow = {2024, 3, 10, 12, 0, 0};
const double kNowDay = JulianDayFromDate(3, 10, 2024, 12.0);
constexpr double kMinuteDays = 1.0 / 1440.0;

class ExpiryTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        SetLocalClockForTest(&kNow);
    }
    void TearDown() override {
        SetLocalClockForTest(nullptr);
        UserStoreTest::TearDown();
    }
    static LocationFixture Site() {
        LocationFixture site;
        site.name = "Home";
        site.latitude = 0.87;
        site.sinLatitude = std::sin(0.87);
        site.cosLatitude = std::cos(0.87);
        return site;
    }
    // A custom set of the mode whose records end at the given times: the
    // record's own time first, then a later sub-event when given.
    static void WriteSet(uint8_t mode, const std::vector<std::vector<double>>& times, int32_t expiryMonth = 0) {
        EventHeadFixture head;
        head.kind = kEventSetCustom;
        head.site = Site();
        head.start = kNowDay - 60.0;
        head.period = 3;
        head.expiryMode = mode;
        head.expiryMonth = expiryMonth;
        head.count = static_cast<int32_t>(times.size());
        std::vector<EventRecordFixture> records;
        for (const std::vector<double>& t : times) {
            EventRecordFixture r;
            r.type = kEventConjunction;
            r.time = t[0];
            r.body1Type = r.body2Type = kObjectSolarSystem;
            r.body1Id = kBodyMoon;
            r.body2Id = static_cast<uint32_t>(records.size());
            r.subEventCount = static_cast<int32_t>(t.size());
            for (double time : t) {
                SubEventFixture e;
                e.kind = 0;
                e.time = time;
                r.subEvents.push_back(e);
            }
            records.push_back(r);
        }
        ASSERT_TRUE(WriteEventFile(kCustomPath, head, records));
    }
    // The head as the file holds it (under the fault hook, its open may
    // fail: then the bare head of the set).
    static EventFileHead OpenedHead(bool mustOpen = true) {
        EventFileHead head;
        std::memset(&head, 0, sizeof head);
        head.kind = kEventSetCustom;
        std::strcpy(head.site.name, "Home");
        StoreStream file = OpenEventFile(&head);
        if (mustOpen) {
            EXPECT_TRUE(file.get());
        }
        return head;
    }
    // The body-2 identifiers of the records kept, in file order.
    static std::vector<uint32_t> Kept() {
        std::vector<uint32_t> ids;
        for (const EventRecord& r : StoredRecords(OpenedHead())) {
            const uint32_t id = r.body2Id;
            ids.push_back(id);
        }
        return ids;
    }

    static inline const std::string kCustomPath = "user/events/HomeCE.bin";
};

TEST_F(ExpiryTest, EachModeAtItsBoundary) {
    const double midnight = JulianDayFromDate(3, 1, 2024, 0.0);
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<std::vector<double>> times;
        std::vector<uint32_t> kept;  // body-2 identifiers
    } cases[] = {
        {"0: at once", 0, {{kNowDay - kMinuteDays}, {kNowDay}, {kNowDay + kMinuteDays}}, {1, 2}},
        {"1: from the start of the month",
         1,
         {{midnight - kMinuteDays}, {midnight}, {midnight + kMinuteDays}, {kNowDay + 1}},
         {1, 2, 3}},
        // The night of the 9th ends at noon of the 10th: local date of the
        // latest time less 12 h.
        {"2: each night", 2, {{kNowDay - kMinuteDays}, {kNowDay}, {kNowDay + 1}}, {1, 2}},
        {"3: a week after, the last contact six and eight days ago",
         3,
         {{kNowDay - 8.0}, {kNowDay - 6.0}, {kNowDay - 7.0}, {kNowDay - 7.0 - kMinuteDays}},
         {1, 2}},
        {"3: a later sub-event keeps a record",
         3,
         {{kNowDay - 9.0, kNowDay - 6.0}, {kNowDay - 9.0, kNowDay - 8.0}},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSet(c.mode, c.times);
        EventFileHead head = OpenedHead();
        head.expiryMode = c.mode;
        ASSERT_EQ(ExpireCustomEvents(&head), 1);
        EXPECT_EQ(Kept(), c.kept);
        const int32_t count = head.count, month = head.expiryMonth;
        EXPECT_EQ(count, static_cast<int32_t>(c.kept.size()));
        EXPECT_EQ(month, 3);
        // The file's own head holds the same count and month, and nothing
        // follows the kept records.
        const EventFileHead stored = OpenedHead();
        const int32_t storedCount = stored.count, storedMonth = stored.expiryMonth;
        EXPECT_EQ(storedCount, count);
        EXPECT_EQ(storedMonth, 3);
        EXPECT_EQ(fs::file_size(kCustomPath), static_cast<uintmax_t>(kEventHeadSize + kEventRecordSize * count));
    }
}

TEST_F(ExpiryTest, NothingToRemoveLeavesTheFileUntouched) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t kind;
    } cases[] = {
        {"never", 4, kEventSetCustom},
        {"an unknown mode", 9, kEventSetCustom},
        {"not a custom set", 0, kEventSetAlmanac},
        {"every record still to come", 0, kEventSetCustom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool old = c.kind != kEventSetCustom || c.mode != 0;
        // Expired this month already: a pass has no month to record either.
        WriteSet(c.mode, {{old ? kNowDay - 30.0 : kNowDay + 1.0}}, 3);
        const std::string before = ReadFileBytes(kCustomPath);
        EventFileHead head = OpenedHead();
        head.kind = c.kind;
        const EventFileHead kept = head;
        EXPECT_EQ(ExpireCustomEvents(&head), 0);
        EXPECT_EQ(ReadFileBytes(kCustomPath), before);
        EXPECT_EQ(std::memcmp(&head, &kept, sizeof head), 0);
    }
    EventFileHead missing = OpenedHead();
    fs::remove(kCustomPath);
    missing.expiryMode = 0;
    EXPECT_EQ(ExpireCustomEvents(&missing), 0);
    EXPECT_FALSE(fs::exists(kCustomPath));
}

TEST_F(ExpiryTest, MonthlyExpiryTwiceInOneMonthChangesNothingTheSecondTime) {
    WriteSet(1, {{kNowDay - 20.0}, {kNowDay - 2.0}, {kNowDay + 3.0}}, 2);
    EventFileHead head = OpenedHead();
    ASSERT_EQ(ExpireCustomEvents(&head), 1);
    EXPECT_EQ(Kept(), (std::vector<uint32_t>{1, 2}));
    const std::string after = ReadFileBytes(kCustomPath);
    // Later the same month: the records of this month stay.
    const LocalClockTime later = {2024, 3, 28, 23, 0, 0};
    SetLocalClockForTest(&later);
    EXPECT_EQ(ExpireCustomEvents(&head), 0);
    EXPECT_EQ(ReadFileBytes(kCustomPath), after);
}

TEST_F(ExpiryTest, AMonthlySetInTheMonthOfItsLastExpiryKeepsItsEvents) {
    // The stored month is the current one: a 40-day-old event stays.
    WriteSet(1, {{kNowDay - 40.0}, {kNowDay + 3.0}}, 3);
    const std::string before = ReadFileBytes(kCustomPath);
    EventFileHead head = OpenedHead();
    EXPECT_EQ(ExpireCustomEvents(&head), 0);
    EXPECT_EQ(ReadFileBytes(kCustomPath), before);
    const int32_t count = head.count;
    EXPECT_EQ(count, 2);
}

// A pass that removes nothing still records its month, in the caller's head
// and the file's, so the next call of the month does not pass again; the
// records stay as they were. The result is 1 only when records were removed.
TEST_F(ExpiryTest, APassThatRemovesNothingRecordsTheMonth) {
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(mode));
        WriteSet(mode, {{kNowDay + 1.0}, {kNowDay + 3.0}}, 2);
        const std::vector<uint32_t> before = Kept();
        EventFileHead head = OpenedHead();
        EXPECT_EQ(ExpireCustomEvents(&head), 0);
        const int32_t month = head.expiryMonth, count = head.count;
        EXPECT_EQ(month, 3);
        EXPECT_EQ(count, 2);
        const EventFileHead stored = OpenedHead();
        const int32_t storedMonth = stored.expiryMonth;
        EXPECT_EQ(storedMonth, 3);
        EXPECT_EQ(Kept(), before);
        const std::string after = ReadFileBytes(kCustomPath);
        EXPECT_EQ(ExpireCustomEvents(&head), 0);
        EXPECT_EQ(ReadFileBytes(kCustomPath), after);
    }
}

TEST_F(ExpiryTest, AFailedReplacementLeavesTheFileAsItWas) {
    RunFaultTable({
        {"expire",
         [] {
             fs::create_directory("user");
             WriteSet(0, {{kNowDay - 2.0}, {kNowDay + 2.0}, {kNowDay - 1.0, kNowDay + 1.0}});
         },
         [] {
             EventFileHead head = OpenedHead(false);
             head.expiryMode = 0;
             const EventFileHead kept = head;
             const int result = ExpireCustomEvents(&head);
             // A failure leaves the caller's head as it was.
             if (result == 0) {
                 EXPECT_EQ(std::memcmp(&head, &kept, sizeof head), 0);
             }
             return result;
         },
         [] { return WholeFileState(kCustomPath); }, true},
    });
}

// ---- Whole runs -------------------------------------------------------------------

class DriverRunTest : public DriverFolders {
protected:
    // Runs ComputeEvents twice: the second run adds nothing and leaves the
    // file byte for byte. The records of the first run. The eclipse finders
    // take no progress function: their runs tick nothing.
    std::vector<EventRecord> RunTwice(EventFileHead* head, std::size_t atLeast, bool ticking = true) {
        static int ticks = 0;
        ticks = 0;
        auto progress = [](int) { ++ticks; };
        const int added = ComputeEvents(head, nullptr, progress);
        EXPECT_GE(added, static_cast<int>(atLeast));
        EXPECT_EQ(ticks > 0, ticking);
        const int32_t count = head->count;
        EXPECT_EQ(count, added);
        ExpectWellFormedFile(*head, atLeast);
        const std::string path = EventFilePath(&head->site, head->kind);
        const std::string first = ReadFileBytes(path);
        EventFileHead again = *head;
        EXPECT_EQ(ComputeEvents(&again, nullptr, nullptr), 0);
        EXPECT_EQ(ReadFileBytes(path), first);
        return StoredRecords(*head);
    }
};

TEST_F(DriverRunTest, AnAlmanacSetOverFortyDaysWithEveryOption) {
    EventFileHead head = Head(kEventSetAlmanac, kJan2000, 40, kDays);
    head.options = 0xFFFFFFFFu;
    const std::vector<EventRecord> records = RunTwice(&head, 5);
    // The Quadrantids peak on January 4; the Moon is new on January 6 and
    // February 5, full on January 21, at its quarters on January 14 and 28
    // (the run ends on February 10).
    bool quadrantids = false;
    std::vector<int32_t> phases;
    for (const EventRecord& r : records) {
        EXPECT_EQ(r.type, kEventAlmanac);
        const int32_t kind = r.subEvents[0].kind;
        const double time = r.time;
        if (kind == kAlmanacNewMoon || kind == kAlmanacFirstQuarter || kind == kAlmanacFullMoon ||
            kind == kAlmanacLastQuarter)
            phases.push_back(kind);
        if (kind != kAlmanacMeteorShowerPeak) continue;
        const uint32_t shower = r.body1Id;
        if (shower == 0 && std::fabs(time - JulianDayFromDate(1, 4, 2000, 12.0)) < 1.0) quadrantids = true;
    }
    EXPECT_TRUE(quadrantids);
    EXPECT_EQ(phases, (std::vector<int32_t>{kAlmanacNewMoon, kAlmanacFirstQuarter, kAlmanacFullMoon,
                                            kAlmanacLastQuarter, kAlmanacNewMoon}));
}

TEST_F(DriverRunTest, ALunarEclipseSetOverJanuary2000) {
    // The total eclipse of January 21, greatest at 4:44 UT, seen from the
    // site with the Moon high in the west.
    EventFileHead head = Head(kEventSetPair, kJan2000, 1, kMonths);
    head.pairEvent = kPairLunarEclipses;
    const std::vector<EventRecord> records = RunTwice(&head, 1, false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, kEventLunarEclipse);
    const double time = records[0].time;
    const int32_t contacts = records[0].subEventCount;
    EXPECT_NEAR(time, JulianDayFromDate(1, 21, 2000, 4.74), 0.15);
    EXPECT_GE(contacts, 5);
}

TEST_F(DriverRunTest, AMoonJupiterConjunctionSetInEachLimitUnit) {
    // The Moon passes Jupiter twice in the first 60 days of 2000 (January 14
    // and February 10), within 5 degrees both times.
    const struct {
        uint32_t unit;
        double limit;
    } units[] = {{0, 6.0}, {1, 360.0}, {2, 21600.0}};
    std::vector<double> first;
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        EventFileHead head = MoonJupiterHead(u.limit, u.unit);
        const std::vector<EventRecord> records = RunTwice(&head, 2);
        std::vector<double> times;
        for (const EventRecord& r : records) {
            const uint32_t b1 = r.body1Id, b2 = r.body2Id;
            EXPECT_EQ(r.type, kEventConjunction);
            EXPECT_EQ(b1, kBodyMoon);
            EXPECT_EQ(b2, kBodyJupiter);
            const double separation = r.subEvents[0].value1;
            EXPECT_LE(separation, 6.0 * kDegToRad);
            const double time = r.time;
            times.push_back(time);
        }
        if (first.empty())
            first = times;
        else
            EXPECT_EQ(times, first);
    }
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NEAR(first[0], JulianDayFromDate(1, 14, 2000, 12.0), 1.0);
    EXPECT_NEAR(first[1], JulianDayFromDate(2, 10, 2000, 12.0), 1.0);

    // A limit of one degree keeps neither.
    EventFileHead tight = MoonJupiterHead(1.0);
    EXPECT_EQ(ComputeEvents(&tight, nullptr, nullptr), 0);
}

TEST_F(DriverRunTest, ThePairConjunctionKeepsOnlyWhatPassesTheCriteria) {
    // Horizon mode 1: only the conjunctions with the Moon above the horizon.
    EventFileHead head = MoonJupiterHead(6.0);
    head.criteria[1].horizonMode = kHorizonAboveDip;
    ComputeEvents(&head, nullptr, nullptr);
    const double dip = site_.horizonDip;
    for (const EventRecord& r : StoredRecords(head)) {
        const double altitude = r.subEvents[0].value3;
        EXPECT_GT(altitude, dip);
    }
}

TEST_F(DriverRunTest, ElongationAndGalileanSetsOverAWeek) {
    EventFileHead elongations = Head(kEventSetElongations, kJan2000, 1, kWeeks);
    elongations.satellites = (1u << 20) - 1;
    const std::vector<EventRecord> e = RunTwice(&elongations, 10);
    for (const EventRecord& r : e) EXPECT_EQ(r.type, kEventMoonElongation);

    EventFileHead galilean = Head(kEventSetGalilean, kJan2000, 7, kDays);
    galilean.satellites = 0xFu << kEventSatGalileanFirstBit;
    galilean.galileanFamilies = 0xF;
    const std::vector<EventRecord> g = RunTwice(&galilean, 10);
    for (const EventRecord& r : g) EXPECT_EQ(r.type, kEventGalilean);
}

TEST_F(DriverRunTest, ACustomSetOfOneMonthWithEveryOptionAndThreeBodies) {
    // From 2000 January 20: to the end of February.
    EventFileHead head = Head(kEventSetCustom, JulianDayFromDate(1, 20, 2000, 0.0), 1, kYears);
    head.options = 0xFFFFFFFFu;
    head.satellites = 0xFFFFFFFFu;
    head.galileanFamilies = 0xF;
    head.separationLimit = 8.0;
    head.bodyCount = 3;
    head.bodies[0] = {kObjectSolarSystem, kBodyMoon};
    head.bodies[1] = {kObjectSolarSystem, kBodyJupiter};
    head.bodies[2] = {kObjectSolarSystem, kBodySaturn};
    static std::vector<int> stages;
    stages.clear();
    const int added = ComputeCustomEvents(&head, nullptr, [](int n) {
        if (n != 0) stages.push_back(n);
    });
    EXPECT_GT(added, 20);
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    const uint8_t kind = head.kind;
    EXPECT_EQ(kind, kEventSetCustom);
    ExpectWellFormedFile(head, 20);

    // The Moon passes Jupiter and Saturn once each in the run, on February
    // 10 and 11 (their January passes come before the 20th); the Moon is
    // eclipsed on January 21 and goes through six phases from that night.
    int moonConjunctions = 0, lunarEclipses = 0, phases = 0;
    for (const EventRecord& r : StoredRecords(head)) {
        if (r.type == kEventLunarEclipse) ++lunarEclipses;
        const int32_t kind = r.subEvents[0].kind;
        if (r.type == kEventAlmanac && kind >= kAlmanacNewMoon && kind <= kAlmanacLastQuarter) ++phases;
        if (r.type != kEventConjunction) continue;
        const uint32_t b1 = r.body1Id, b2 = r.body2Id;
        const double separation = r.subEvents[0].value1, time = r.time;
        EXPECT_LE(separation, 8.0 * kDegToRad);
        if (b1 == kBodyMoon || b2 == kBodyMoon) ++moonConjunctions;
        EXPECT_GT(time, JulianDayFromDate(1, 20, 2000, 0.0));
        EXPECT_LT(time, JulianDayFromDate(3, 1, 2000, 0.0));
    }
    EXPECT_EQ(moonConjunctions, 2);
    EXPECT_EQ(lunarEclipses, 1);
    EXPECT_EQ(phases, 6);

    const std::string path = EventFilePath(&head.site, kEventSetCustom);
    const std::string first = ReadFileBytes(path);
    EventFileHead again = head;
    EXPECT_EQ(ComputeCustomEvents(&again, nullptr, nullptr), 0);
    EXPECT_EQ(ReadFileBytes(path), first);
}

TEST_F(DriverRunTest, ListedBodiesWhoseDiscsTouchGiveTheirOccultation) {
    // The Moon covers Saturn on 2001 November 3: the custom set of the two
    // (listed Saturn first) records the occultation, not a conjunction, and
    // stores the pair with the Moon, the nearer body, first.
    EventFileHead head = Head(kEventSetCustom, JulianDayFromDate(11, 1, 2001, 0.0), 1, kYears);
    head.separationLimit = 1.0;
    head.bodyCount = 2;
    head.bodies[0] = {kObjectSolarSystem, kBodySaturn};
    head.bodies[1] = {kObjectSolarSystem, kBodyMoon};
    EXPECT_GE(ComputeCustomEvents(&head, nullptr, nullptr), 1);
    ExpectWellFormedFile(head, 1);
    bool occultation = false;
    for (const EventRecord& r : StoredRecords(head)) {
        EXPECT_NE(r.type, kEventConjunction);
        const double time = r.time;
        if (r.type == kEventOccultation && std::fabs(time - JulianDayFromDate(11, 3, 2001, 12.0)) < 1.0)
            occultation = true;
    }
    EXPECT_TRUE(occultation);
    const uint32_t b1 = head.body1Id, b2 = head.body2Id;
    EXPECT_EQ(b1, kBodyMoon);
    EXPECT_EQ(b2, kBodySaturn);
}

TEST_F(DriverRunTest, ACancelledRunStillStoresItsHead) {
    EventFileHead head = Head(kEventSetGalilean, kJan2000, 7, kDays);
    head.satellites = 0xFu << kEventSatGalileanFirstBit;
    head.galileanFamilies = 0xF;
    int cancel = 1;
    EXPECT_EQ(ComputeEvents(&head, &cancel, nullptr), 0);
    ExpectWellFormedFile(head, 0);
}

}  // namespace
