// The event list's texts and orders: the date and time of an instant by
// night or by day, the comparisons of values and scores, sub-events sorted
// by a column and written back to their record, and the user objects that
// the event files of "user/events" refer to.
#include "events/eventtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "files/storefile.h"
#include "finder/identity.h"
#include "tests/astro/context_fixtures.h"
#include "tests/events/driver_fixtures.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/event_files.h"

namespace {

using namespace ferrimo::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EventDateTime, TheLocalDateByNightOrByDayAndTheClockTime) {
    // Zone +2: local time is UT + 2 h.
    const LocationRecord site = MakeSite(-30.0, 50.0, 0.0, 2.0);
    struct Case {
        const char* name;
        double julianDay;
        int night;
        const char* date;
        const char* time;
    } cases[] = {
        {"evening", JulianDayFromDate(3, 9, 2024, 19.5), 0, "2024 Mar  9", "21:30"},
        {"after midnight by day", JulianDayFromDate(3, 9, 2024, 23.0), 0, "2024 Mar 10", "01:00"},
        {"after midnight by night", JulianDayFromDate(3, 9, 2024, 23.0), 1, "2024 Mar  9", "01:00"},
        {"noon by night", JulianDayFromDate(3, 10, 2024, 10.0), 1, "2024 Mar 10", "12:00"},
        {"the first night of a year", JulianDayFromDate(12, 31, 2023, 23.5), 1, "2023 Dec 31", "01:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char date[32], time[32];
        FormatEventDateTime(date, time, &site, c.julianDay, c.night);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
}

TEST(EventCompare, ValuesAndScores) {
    const struct {
        double a, b;
        int order;
    } doubles[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1}, {-0.0, 0.0, 0}, {kNaN, 1.0, 1}, {1.0, kNaN, -1}, {kNaN, kNaN, 0}};
    for (const auto& c : doubles) EXPECT_EQ(CompareDoubles(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareInts(-5, 3), -1);
    EXPECT_EQ(CompareInts(7, 7), 0);
    EXPECT_EQ(CompareInts(8, -7), 1);

    // Darkness in the high byte, altitude in the low byte: the darker, higher
    // sky scores better and comes first.
    const SkyRating dark = 0xF0C0, dim = 0x4020;
    EXPECT_EQ(CompareSubEventScores(dark, dim, kObjectSolarSystem, 5.0), -1);
    EXPECT_EQ(CompareSubEventScores(dim, dark, kObjectSolarSystem, 5.0), 1);
    EXPECT_EQ(CompareSubEventScores(dim, dim, kObjectSolarSystem, 5.0), 0);
    // Without a record being sorted, sub-events compare equal.
    SubEvent a{}, b{};
    a.time = 1.0;
    EXPECT_EQ(CompareSubEvents(&a, &b), 0);
}

// ---- Sorting ------------------------------------------------------------------

class SortTest : public UserStoreTest {
protected:
    static constexpr const char* kPath = "user/events/Home.bin";
    // A pair set of three records: the middle one a lunar eclipse whose
    // contacts (kind, time, separation, darkness, altitude, rating) are given.
    static void WriteSet(uint8_t type, const std::vector<SubEventFixture>& contacts) {
        EventHeadFixture head;
        head.kind = kEventSetPair;
        head.site.name = "Home";
        head.count = 3;
        std::vector<EventRecordFixture> records(3);
        for (int i = 0; i < 3; ++i) {
            records[i].type = kEventConjunction;
            records[i].time = 2451544.5 + i;
            records[i].subEvents = {SubEventFixture{0, 2451544.5 + i}};
        }
        records[1].type = type;
        records[1].body1Type = kObjectSolarSystem;
        records[1].subEventCount = static_cast<int32_t>(contacts.size());
        records[1].subEvents = contacts;
        ASSERT_TRUE(WriteEventFile(kPath, head, records));
    }
    static EventFileHead Head() {
        EventFileHead head;
        std::memset(&head, 0, sizeof head);
        head.kind = kEventSetPair;
        std::strcpy(head.site.name, "Home");
        return head;
    }
    static EventRecord Record(int32_t index) {
        EventFileHead head = Head();
        UniqueStoreFile file(OpenEventFile(&head));
        EventRecord record;
        std::memset(&record, 0, sizeof record);
        EXPECT_TRUE(file && ReadEventRecord(file.get(), index, &record));
        return record;
    }
    // The kinds of the record's sub-events in their order.
    static std::vector<int32_t> Kinds(const EventRecord& record) {
        std::vector<int32_t> kinds;
        const int32_t count = record.subEventCount;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t kind = record.subEvents[k].kind;
            kinds.push_back(kind);
        }
        return kinds;
    }
    // Contacts of a lunar eclipse: times rising with the kind, the Moon
    // highest at the third contact, the sky darkest at the first, the best
    // rating at the last.
    static std::vector<SubEventFixture> EclipseContacts() {
        return {
            {4, 2451564.60, 0.010, 0.90, 0.30, 0x1010},
            {5, 2451564.64, 0.004, 0.60, 0.40, 0x2020},
            {6, 2451564.70, 0.002, 0.50, 0.70, 0x3030},
            {7, 2451564.75, 0.008, 0.40, 0.20, 0xF0F0},
        };
    }
};

TEST_F(SortTest, AnEclipseByEachColumn) {
    struct Case {
        int32_t column;
        std::vector<int32_t> kinds;
    } cases[] = {
        {0, {4, 5, 6, 7}},  // time
        {1, {4, 5, 6, 7}},  // time
        {2, {6, 5, 7, 4}},  // separation, smallest first
        {3, {6, 5, 4, 7}},  // altitude, the Moon highest first
        {4, {4, 5, 6, 7}},  // darkness, darkest first
        {5, {7, 6, 5, 4}},  // score, best first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Stored out of order: the last contact first.
        std::vector<SubEventFixture> contacts = EclipseContacts();
        std::swap(contacts[0], contacts[3]);
        WriteSet(kEventLunarEclipse, contacts);
        const std::string before = ReadFileBytes(kPath);
        EventRecord record = Record(1);
        record.sortColumn = c.column;
        const EventFileHead head = Head();
        ASSERT_EQ(SortSubEvents(&head, &record, 1), 1);
        EXPECT_EQ(Kinds(record), c.kinds);
        // Written back at its index: the record as sorted, the rest as it was.
        const EventRecord stored = Record(1);
        EXPECT_EQ(std::memcmp(&stored, &record, sizeof record), 0);
        const std::string after = ReadFileBytes(kPath);
        ASSERT_EQ(after.size(), before.size());
        const std::size_t at = kEventHeadSize + kEventRecordSize;
        EXPECT_EQ(after.substr(0, at), before.substr(0, at));
        EXPECT_EQ(after.substr(at + kEventRecordSize), before.substr(at + kEventRecordSize));
    }
}

TEST_F(SortTest, TheColumnsOfContactsAndGalileanPhenomena) {
    struct Case {
        const char* name;
        uint8_t type;
        int32_t column;
        std::vector<int32_t> kinds;  // empty: any order
    } cases[] = {
        {"occultation by separation", kEventOccultation, 4, {6, 5, 7, 4}},
        {"occultation by altitude", kEventOccultation, 5, {6, 5, 4, 7}},
        {"occultation by darkness", kEventOccultation, 6, {4, 5, 6, 7}},
        {"transit by score", kEventTransit, 7, {7, 6, 5, 4}},
        {"Galilean by time", kEventGalilean, 1, {4, 5, 6, 7}},
        {"Galilean by altitude", kEventGalilean, 4, {6, 5, 4, 7}},
        {"Galilean by darkness", kEventGalilean, 5, {4, 5, 6, 7}},
        {"Galilean by score", kEventGalilean, 6, {7, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SubEventFixture> contacts = EclipseContacts();
        std::swap(contacts[1], contacts[3]);
        WriteSet(c.type, contacts);
        EventRecord record = Record(1);
        record.sortColumn = c.column;
        const EventFileHead head = Head();
        ASSERT_EQ(SortSubEvents(&head, &record, 1), 1);
        EXPECT_EQ(Kinds(record), c.kinds);
    }
}

TEST_F(SortTest, RecordsThatAreNotSortedLeaveTheFileAsItWas) {
    WriteSet(kEventLunarEclipse, EclipseContacts());
    const std::string before = ReadFileBytes(kPath);
    const EventFileHead head = Head();
    struct Case {
        const char* name;
        int32_t index;
        int32_t column;
        int32_t subEvents;
    } cases[] = {
        {"a negative index", -1, 3, 4},
        {"the index of the file's count", 3, 3, 4},
        {"beyond the count", 40, 3, 4},
        {"a negative column", 1, -1, 4},
        {"no sub-events", 1, 3, 0},
        {"a negative sub-event count", 1, 3, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventRecord record = Record(1);
        record.sortColumn = c.column;
        record.subEventCount = c.subEvents;
        EXPECT_EQ(SortSubEvents(&head, &record, c.index), 0);
        EXPECT_EQ(ReadFileBytes(kPath), before);
    }
    EventRecord record = Record(1);
    EXPECT_EQ(SortSubEvents(&head, nullptr, 1), 0);
    EXPECT_EQ(SortSubEvents(nullptr, &record, 1), 0);
    // A sub-event count beyond 9 sorts the nine slots.
    record.subEventCount = 1000;
    record.sortColumn = 3;
    EXPECT_EQ(SortSubEvents(&head, &record, 1), 1);
}

TEST_F(SortTest, AFailedWriteLeavesTheRecordAsItWas) {
    RunFaultTable({
        {"sort",
         [] {
             std::filesystem::create_directory("user");
             std::vector<SubEventFixture> contacts = EclipseContacts();
             std::swap(contacts[0], contacts[3]);
             WriteSet(kEventLunarEclipse, contacts);
         },
         [] {
             EventFileHead head = Head();
             EventRecord record;
             {
                 UniqueStoreFile file(OpenEventFile(&head));
                 if (!file || !ReadEventRecord(file.get(), 1, &record)) return 0;
             }
             record.sortColumn = 3;
             return SortSubEvents(&head, &record, 1);
         },
         [] { return WholeFileState(kPath); }},
    });
}

// ---- User objects of the event files --------------------------------------------

class EventObjectsTest : public UserStoreTest {
protected:
    static void WriteSet(const std::string& site, uint8_t kind, const std::vector<std::pair<uint32_t, uint32_t>>& bodies,
                         double start = 2451544.5, int32_t bodyCount = -1, std::size_t cutAt = std::string::npos) {
        EventHeadFixture head;
        head.kind = kind;
        head.site.name = site;
        head.start = start;
        if (kind == kEventSetCustom) {
            head.bodies = bodies;
            head.bodyCount = bodyCount < 0 ? static_cast<int32_t>(bodies.size()) : bodyCount;
        } else {
            head.body1Type = bodies[0].first;
            head.body1Id = bodies[0].second;
            head.body2Type = bodies[1].first;
            head.body2Id = bodies[1].second;
        }
        const std::string path =
            std::string("user/events/") + site + (kind == kEventSetCustom ? "CE" : "") + ".bin";
        ASSERT_TRUE(WriteEventFile(path, head, {}, cutAt));
    }
};

TEST_F(EventObjectsTest, TheUserObjectsOfEverySetSortedWithDuplicates) {
    WriteSet("Home", kEventSetCustom,
             {{kObjectUserDeepSky, 3}, {kObjectSolarSystem, kBodyMoon}, {kObjectUserStar, 9}, {kObjectUserComet, 2}});
    WriteSet("Home", kEventSetPair, {{kObjectUserMinorPlanet, 5}, {kObjectUserStar, 9}});
    // A negative identifier sorts before the others of its type.
    WriteSet("Field", kEventSetPair, {{kObjectUserStar, 0xFFFFFFFFu}, {kObjectStar, 4}});
    // Passed over: a start outside [0, 5000000], more than 100 bodies, a file
    // cut inside its head, a file that is not an event file.
    WriteSet("Past", kEventSetPair, {{kObjectUserStar, 70}, {kObjectUserStar, 71}}, -1.0);
    WriteSet("Future", kEventSetPair, {{kObjectUserStar, 72}, {kObjectUserStar, 73}}, 5000000.5);
    WriteSet("Unknown", kEventSetPair, {{kObjectUserStar, 74}, {kObjectUserStar, 75}}, kNaN);
    WriteSet("Many", kEventSetCustom, {{kObjectUserStar, 76}}, 2451544.5, 101);
    WriteSet("Cut", kEventSetPair, {{kObjectUserStar, 77}, {kObjectUserStar, 78}}, 2451544.5, -1, 1000);
    ASSERT_TRUE(WriteFileBytes("user/events/event_desc.txt", std::string(2000, 'x')));
    // The last start that counts, and a custom set listing its 100.
    WriteSet("Edge", kEventSetPair, {{kObjectUserComet, 1}, {kObjectNone, 0}}, 5000000.0);
    std::vector<std::pair<uint32_t, uint32_t>> hundred(100, {kObjectSolarSystem, 1});
    hundred[99] = {kObjectUserDeepSky, 1};
    WriteSet("Full", kEventSetCustom, hundred);

    ObjectPair* pairs = nullptr;
    const int32_t count = CollectEventUserObjects(&pairs);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (int32_t i = 0; i < count; ++i) got.emplace_back(pairs[i].objectType, pairs[i].objectId);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {kObjectUserStar, 0xFFFFFFFFu}, {kObjectUserStar, 9},     {kObjectUserStar, 9},
        {kObjectUserComet, 1},          {kObjectUserComet, 2},    {kObjectUserMinorPlanet, 5},
        {kObjectUserDeepSky, 1},        {kObjectUserDeepSky, 3},
    };
    EXPECT_EQ(got, expected);

    const struct {
        uint8_t type;
        uint32_t id;
        int found;
    } lookups[] = {{kObjectUserStar, 9, 1},     {kObjectUserStar, 0xFFFFFFFFu, 1}, {kObjectUserDeepSky, 3, 1},
                   {kObjectUserStar, 70, 0},    {kObjectStar, 4, 0},               {kObjectUserComet, 3, 0},
                   {kObjectUserDeepSky, 1, 1}};
    for (const auto& l : lookups) {
        ObjectRecord object;
        std::memset(&object, 0, sizeof object);
        object.objectType = l.type;
        object.objectId = l.id;
        EXPECT_EQ(IsObjectInEventObjects(pairs, &object, count) != 0, l.found != 0) << int(l.type) << " " << l.id;
    }
    std::free(pairs);
}

TEST_F(EventObjectsTest, NoFilesNoObjects) {
    ObjectPair* pairs = reinterpret_cast<ObjectPair*>(1);
    EXPECT_EQ(CollectEventUserObjects(&pairs), 0);
    EXPECT_EQ(pairs, nullptr);
    ObjectRecord object;
    std::memset(&object, 0, sizeof object);
    EXPECT_EQ(IsObjectInEventObjects(nullptr, &object, 0), 0);

    // Appending builds the array from nothing, pair by pair.
    int32_t count = 0;
    AppendObjectPair(&pairs, 12, 4, &count);
    AppendObjectPair(&pairs, 13, 5, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(pairs[1].objectType, 13u);
    EXPECT_EQ(pairs[1].objectId, 5u);
    const ObjectPair low{12, 4}, high{13, 0};
    EXPECT_EQ(CompareObjectPairs(&low, &high), -1);
    EXPECT_EQ(CompareObjectPairs(&high, &low), 1);
    EXPECT_EQ(CompareObjectPairs(&low, &pairs[0]), 0);
    std::free(pairs);
}

}  // namespace
