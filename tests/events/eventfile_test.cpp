// Event files: the layout of head and record, the time-ordered insert with its
// same-event test, deletions, the site operations, damaged files and failures.
#include "events/eventfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/fields.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/event_files.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// Event times are Julian days held as doubles, so short offsets have to be written as fractions of
// a day. Times computed as kT0 + n * kSecond are rounded; a test that compares them again must
// build both sides with the same expression.
constexpr double kSecond = 1.0 / 86400.0;
// Ends in .5, which a double holds exactly, so whole-day and quarter-day offsets from it are exact
// too. The EXPECT_EQ checks on literals such as kT0 - 10 rely on that.
constexpr double kT0 = 2460000.5;
// Both paths are relative, so they depend on the working directory the fixture sets up. They also
// follow from the default name "Home" in SiteFixture: change one and the other has to change, or
// the tests look at files the code never wrote.
const std::string kPath = "user/events/Home.bin";
const std::string kCustomPath = "user/events/HomeCE.bin";

class EventFileTest : public UserStoreTest {};

// The same values serve for the head's site and for the location store, which lets a test make the
// two agree or differ in one field. Sine and cosine are taken from the same 0.7 as the latitude,
// so a change of the latitude needs all three lines.
LocationFixture SiteFixture(const std::string& name = "Home") {
    LocationFixture f;
    f.name = name;
    f.longitude = 1.815;
    f.latitude = 0.7;
    f.elevation = 1600;
    f.sinLatitude = std::sin(0.7);
    f.cosLatitude = std::cos(0.7);
    f.zone = -7;
    return f;
}

// The count goes in as given and is not checked against any records. WriteEvents passes the
// matching number; the tests of damaged files pass a false one on purpose.
EventHeadFixture HeadFixture(int32_t count = 0, uint8_t kind = kEventSetAlmanac, const std::string& name = "Home") {
    EventHeadFixture h;
    h.count = count;
    h.kind = kind;
    h.site = SiteFixture(name);
    h.start = kT0;
    h.period = 1;
    return h;
}

// Turns the bytes of a test writer into the program's struct. It copies with memcpy because the
// string gives no promise of alignment for T, and T must be trivially copyable.
template <class T>
T FromBytes(const std::string& bytes) {
    T value;
    // EXPECT and not ASSERT, since a gtest ASSERT can only stand in a function returning void. The
    // test goes on after a mismatch, so the copy below takes the smaller of the two sizes and
    // never reads past the string.
    EXPECT_EQ(bytes.size(), sizeof value);
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

// The count in this head is 0, as HeadFixture is called with 0. Any other count a test later finds
// in it must have come from the file or from an insert.
EventFileHead Head(uint8_t kind = kEventSetAlmanac, const std::string& name = "Home") {
    return FromBytes<EventFileHead>(EventHeadBytes(HeadFixture(0, kind, name)));
}

// Only the first sizeof(LocationRecord) bytes of the entry are taken, so the size check in
// FromBytes holds even where an entry is longer than the record.
LocationRecord Site(const std::string& name = "Home") {
    return FromBytes<LocationRecord>(LocationEntryBytes(SiteFixture(name)).substr(0, sizeof(LocationRecord)));
}

// Builds an event with one sub-event at the event's own time. The fixture's subEventCount is left
// at its default; a test that adds sub-events and wants them counted has to set it as well.
EventRecordFixture Event(uint8_t type, double time, uint32_t id1, uint32_t id2, int32_t kind) {
    EventRecordFixture r;
    r.type = type;
    r.body1Type = 2;
    r.body1Id = id1;
    // An almanac event has no second body, so its type is 0 there; the other types get 2 for both
    // bodies.
    r.body2Type = type == kEventAlmanac ? 0 : 2;
    r.body2Id = id2;
    r.time = time;
    r.subEvents = {SubEventFixture{kind, time}};
    return r;
}
// The order of the two ids is kept in the record, so a swapped call gives different bytes for the
// same pair. The worked examples use this to show that the same-event test ignores the order.
EventRecordFixture Conjunction(double time, uint32_t id1, uint32_t id2) {
    return Event(kEventConjunction, time, id1, id2, 0);
}
// A phenomenon of Galilean moon `moon` (body 2) of Jupiter (body 1 = 5).
EventRecordFixture Galilean(double time, uint32_t moon, int32_t kind) {
    return Event(kEventGalilean, time, 5, moon, kind);
}
// The kind decides the category of an almanac event: 6 to 99 count as Moon phases. Callers must
// stay in that range if the record is to be deleted or counted as a phase.
EventRecordFixture MoonPhase(double time, int32_t kind) { return Event(kEventAlmanac, time, 10, 0, kind); }

EventRecord Record(const EventRecordFixture& f) { return FromBytes<EventRecord>(EventRecordBytes(f)); }

// Reads four bytes, lowest first, whatever the byte order of the machine: 04 03 02 01 gives
// 0x01020304. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the
// higher ones. A string too short for the value gives 0, so a truncated head reads as a count of
// 0.
int32_t GetI32(const std::string& bytes, std::size_t offset) {
    if (bytes.size() < offset + 4) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return static_cast<int32_t>(v);
}

// Reads the count at bytes 5 to 8 from the file itself, independent of the head in memory, so a
// test can check that the two agree.
int32_t FileCount(const std::string& path = kPath) { return GetI32(ReadFileBytes(path), 5); }

// The times of the counted records of an event file.
std::vector<double> StoredTimes(const std::string& path = kPath) {
    const std::string b = ReadFileBytes(path);
    std::vector<double> times;
    // Stops at the stored count or at the last complete record, whichever comes first, so a false
    // count cannot lead past the end. The head takes 1094 bytes, a record 388, and its time lies
    // at byte 21. With three records and the last byte cut off, the size is 2257; the third record
    // would need 2258, so two times are returned.
    for (int32_t i = 0; i < GetI32(b, 5) && 1094 + 388 * (i + 1) <= static_cast<int64_t>(b.size()); ++i)
        times.push_back(GetF64(b, 1094 + 388 * i + 21));
    return times;
}

// Hands over the head size 1094, the count's offset 5 and the record size 388. If the layout
// changes, these numbers must change together with those in StoredTimes.
std::string Counted(const std::string& path = kPath) { return CountedState(path, 1094, 5, true, 388); }

// Writes a count that matches the records and always a head of the almanac kind, even when the
// path is kCustomPath. An ASSERT that fails here ends only this helper, and the calling test runs
// on.
void WriteEvents(const std::vector<EventRecordFixture>& records, const std::string& path = kPath) {
    ASSERT_TRUE(WriteEventFile(path, HeadFixture(static_cast<int32_t>(records.size())), records));
}

// Opens the head's file and inserts the records in order: their results
// (none when the file does not open).
std::vector<int> InsertAll(EventFileHead* head, const std::vector<EventRecordFixture>& records) {
    std::vector<int> results;
    // The stream is local and closes on return, so callers can compare the bytes of the file right
    // after the call.
    StoreStream file = OpenEventFile(head);
    if (!file) return results;
    for (const EventRecordFixture& f : records) {
        const EventRecord r = Record(f);
        // A result of 1 means a new record, which raises the count. A result of 0 stands for a
        // stored copy replaced, but also for a record that was refused, so a test that expects 0
        // should check the file or the count too.
        results.push_back(InsertEventRecord(file.get(), head, &r));
    }
    return results;
}

// Records a day apart, from kT0 - 10 on.
std::vector<EventRecordFixture> DailyPhases(int n) {
    std::vector<EventRecordFixture> v;
    // The kinds run from 7 to 15 and then repeat, all within the Moon phase range, while the times
    // rise by exactly one day. The list is therefore already in file order and can be written
    // without sorting.
    for (int i = 0; i < n; ++i) v.push_back(MoonPhase(kT0 - 10 + i, 7 + i % 9));
    return v;
}

// Inserts whose order in the file the search must keep as the file's own
// inserts keep it: distinct events at one instant (they stay in the order
// they came), and a copy computed again 20 s later, which moves its stored
// time: the next event, of another moon 10 s after the first time, goes
// before it.
std::vector<EventRecordFixture> EqualTimesAndAMovedCopy() {
    // The two groups lie almost two days apart and cannot affect each other. Kinds 1 and 2 of moon
    // 1 belong to one family, which makes the later of them the moved copy; moon 2 between them is
    // a different event. The last entry repeats the conjunction of bodies 2 and 5 at the same
    // instant.
    const double instant = kT0 + 7.3, moved = kT0 + 9.1;
    return {MoonPhase(instant, 9),
            Conjunction(instant, 2, 5),
            Galilean(instant, 3, 1),
            Conjunction(instant, 4, 6),
            MoonPhase(instant, 10),
            Galilean(moved, 1, 1),
            Galilean(moved + 20 * kSecond, 1, 2),
            Galilean(moved + 10 * kSecond, 2, 7),
            Conjunction(instant, 2, 5)};
}

}  // namespace

// ---- Layout ----

TEST(EventFileLayout, TheStructsReadEveryFieldAtItsOffset) {
    // Each field gets a value of its own, so two fields swapped, or one read at a shifted offset,
    // fail a check below. A field left at its default would not show such an error.
    EventHeadFixture h;
    h.reserved[0] = 7;
    h.reserved[1] = 8;
    h.minor = 1;
    h.revision = 'g';
    h.count = 0x01020304;
    h.kind = 9;
    h.pairEvent = 5;
    h.body1Id = 1101;
    h.body2Id = 1502;
    h.body1Type = 19;
    h.body2Type = 23;
    // All 100 slots are filled although bodyCount is set to 77 below: the layout must be right for
    // slots beyond the count, and slot 99 is checked to prove where the array ends.
    for (uint32_t i = 0; i < 100; ++i) h.bodies.push_back({i + 1, 5000 + i});
    h.bodyCount = 77;
    h.site = SiteFixture("Hilltop");
    h.start = 2460001.25;
    h.period = 3.5;
    h.periodUnit = 2;
    for (int k = 0; k < 4; ++k)
        h.criteria[k] = {static_cast<uint8_t>(k + 1),
                         static_cast<uint8_t>(k + 5),
                         18.5f + k,
                         5.25f + k,
                         static_cast<uint8_t>(40 + k),
                         0x100u << k,
                         static_cast<uint16_t>(2 + 4 * k)};
    h.separationLimit = 1.75;
    h.separationUnit = 1;
    h.magnitudeLimit = 11.5;
    h.expiryMode = 3;
    h.expiryMonth = 11;
    h.options = 0x80002011;
    h.satellites = 0x01E00044;
    h.families = 0xA;
    const std::string headBytes = EventHeadBytes(h);
    const EventFileHead head = FromBytes<EventFileHead>(headBytes);

    // The unary plus makes a temporary copy. The fields are packed without padding, so EXPECT_EQ,
    // which takes its arguments by reference, could not bind to an unaligned one directly. It also
    // turns one-byte fields into int, so a failure prints a number and not a character.
    EXPECT_EQ(+head.reserved0[0], 7);
    EXPECT_EQ(+head.reserved0[1], 8);
    EXPECT_EQ(+head.majorVersion, 2);
    EXPECT_EQ(+head.minorVersion, 1);
    EXPECT_EQ(+head.revision, 'g');
    EXPECT_EQ(+head.count, 0x01020304);
    EXPECT_EQ(+head.kind, 9);
    EXPECT_EQ(+head.pairEvent, 5);
    EXPECT_EQ(+head.body1Id, 1101u);
    EXPECT_EQ(+head.body2Id, 1502u);
    EXPECT_EQ(+head.body1Type, 19u);
    EXPECT_EQ(+head.body2Type, 23u);
    EXPECT_EQ(+head.bodies[0].type, 1u);
    EXPECT_EQ(+head.bodies[0].id, 5000u);
    EXPECT_EQ(+head.bodies[99].type, 100u);
    EXPECT_EQ(+head.bodies[99].id, 5099u);
    EXPECT_EQ(+head.bodyCount, 77);
    EXPECT_STREQ(head.site.name, "Hilltop");
    EXPECT_EQ(+head.site.zone, -7.0);
    EXPECT_EQ(+head.site.latitude, 0.7);
    EXPECT_EQ(+head.start, 2460001.25);
    EXPECT_EQ(+head.period, 3.5);
    EXPECT_EQ(+head.periodUnit, 2);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const ObservingCriteria& c = head.criteria[k];
        EXPECT_EQ(+c.horizonMode, k + 1);
        EXPECT_EQ(+c.darknessMode, k + 5);
        EXPECT_EQ(+c.windowStart, 18.5f + k);
        EXPECT_EQ(+c.windowEnd, 5.25f + k);
        EXPECT_EQ(+c.constellationFilter, 40 + k);
        EXPECT_EQ(+c.classFilter, 0x100u << k);
        EXPECT_EQ(+c.flags, 2 + 4 * k);
    }
    // The criteria entry of the Galilean set (kind 7) begins at 980 + 3 x 17.
    EXPECT_EQ(EventCriteriaIndex(kEventSetGalilean), 3);
    // 980 + 3 x 17 = 1031. The struct's own address difference is checked here and the raw byte on
    // the next line, where 4 is the horizonMode k + 1 of entry 3; together they tie the struct to
    // the file format.
    EXPECT_EQ(reinterpret_cast<const char*>(&head.criteria[3]) - reinterpret_cast<const char*>(&head), 1031);
    EXPECT_EQ(headBytes[1031], 4);
    EXPECT_EQ(+head.separationLimit, 1.75);
    EXPECT_EQ(+head.separationUnit, 1u);
    EXPECT_EQ(+head.magnitudeLimit, 11.5);
    EXPECT_EQ(+head.expiryMode, 3);
    EXPECT_EQ(+head.expiryMonth, 11);
    EXPECT_EQ(+head.options, 0x80002011u);
    EXPECT_EQ(+head.satellites, 0x01E00044u);
    EXPECT_EQ(+head.galileanFamilies, 0xAu);

    EventRecordFixture r;
    // The ids and types use different values in all their bytes, so a field read one byte off or
    // in the wrong byte order cannot give the expected number by chance.
    r.type = 7;
    r.body1Id = 0x11121314;
    r.body2Id = 0x21222324;
    r.body1Type = 0x31323334;
    r.body2Type = 0x41424344;
    r.firstNamed = 1;
    r.time = 2460002.75;
    // Nine is the full capacity of a record, so the loops cover the last slot as well.
    r.subEventCount = 9;
    r.sortColumn = 3;
    for (int k = 0; k < 9; ++k)
        r.subEvents.push_back({k + 1, 2460002.0 + k / 100.0, 0.5 + k, 0.25 * k, -0.125 * k,
                               static_cast<uint16_t>(0x0102 + k), static_cast<uint8_t>(k % 2)});
    const std::string recordBytes = EventRecordBytes(r);
    const EventRecord record = FromBytes<EventRecord>(recordBytes);
    EXPECT_EQ(+record.type, 7);
    EXPECT_EQ(+record.body1Id, 0x11121314u);
    EXPECT_EQ(+record.body2Id, 0x21222324u);
    EXPECT_EQ(+record.body1Type, 0x31323334u);
    EXPECT_EQ(+record.body2Type, 0x41424344u);
    EXPECT_EQ(+record.firstNamed, 1u);
    EXPECT_EQ(+record.time, 2460002.75);
    EXPECT_EQ(+record.subEventCount, 9);
    EXPECT_EQ(+record.sortColumn, 3);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const SubEvent& s = record.subEvents[k];
        EXPECT_EQ(+s.kind, k + 1);
        EXPECT_EQ(+s.time, 2460002.0 + k / 100.0);
        EXPECT_EQ(+s.value1, 0.5 + k);
        EXPECT_EQ(+s.value2, 0.25 * k);
        EXPECT_EQ(+s.value3, -0.125 * k);
        EXPECT_EQ(+s.rating, 0x0102 + k);
        EXPECT_EQ(+s.marked, k % 2);
    }
    // Sub-event 8 begins at record byte 349.
    EXPECT_EQ(reinterpret_cast<const char*>(&record.subEvents[8]) - reinterpret_cast<const char*>(&record), 349);
    // The last sub-event has the kind 8 + 1 = 9. Its fields take 4 + 4 x 8 + 2 + 1 = 39 bytes, and
    // 349 + 39 = 388, so it ends exactly where the record does.
    EXPECT_EQ(GetI32(recordBytes, 349), 9);
}

TEST(EventFileLayout, CriteriaEntriesFamiliesAndCategories) {
    struct KindCase {
        int kind, criteria;
    };
    // Kinds without an entry of their own, here 2 and 255 as well as 0 and 9, fall back to entry
    // 0. Each result can thus be used as an index into the four criteria of a head without a
    // further check.
    for (KindCase c : {KindCase{0, 0}, {1, 1}, {6, 2}, {7, 3}, {9, 0}, {2, 0}, {255, 0}})
        EXPECT_EQ(EventCriteriaIndex(c.kind), c.criteria) << c.kind;

    // Three kinds form one family: 1 to 3 give 0, 4 to 6 give 1, 7 to 9 give 2 and 10 to 12 give
    // 3. Values outside 1 to 12 also give 0, so family 0 alone does not prove that a kind is
    // valid. The insert depends on this grouping to tell a transit from a shadow transit of the
    // same moon.
    const int families[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0};  // kinds 0..13
    for (int kind = 0; kind <= 13; ++kind) EXPECT_EQ(GalileanPhenomenonFamily(kind), families[kind]) << kind;
    EXPECT_EQ(GalileanPhenomenonFamily(-1), 0);

    struct CategoryCase {
        uint8_t type;
        int32_t kind;
        int category;
    };
    // For type 0 the kind of the sub-event decides: up to 5 a planetary event, 6 to 99 a Moon
    // phase, from 100 a meteor shower. The pairs 5/6 and 99/100 pin both borders. The other types
    // are mapped by type alone or have no category.
    for (CategoryCase c : {CategoryCase{5, 0, kCategoryConjunction},
                           {4, 2, kCategoryOccultation},
                           {8, 3, kCategoryTransit},
                           {6, 1, kCategoryMoonElongation},
                           {2, 1, kCategorySolarEclipse},
                           {3, 8, kCategoryLunarEclipse},
                           {0, -1, kCategoryPlanetaryEvent},
                           {0, 5, kCategoryPlanetaryEvent},
                           {0, 6, kCategoryMoonPhase},  // "Appulse" counts as a Moon phase
                           {0, 99, kCategoryMoonPhase},
                           {0, 100, kCategoryMeteorShower},
                           {7, 12, kCategoryGalilean},
                           {10, 0, kCategoryNone},
                           {1, 0, kCategoryNone},
                           {9, 0, kCategoryNone},
                           {77, 0, kCategoryNone}}) {
        const EventRecord r = Record(Event(c.type, kT0, 1, 2, c.kind));
        // The type is cast to int for the message because a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(GetEventCategory(&r), c.category) << int(c.type) << "/" << c.kind;
    }
    EXPECT_EQ(GetEventCategory(nullptr), kCategoryNone);
}

// ---- The insert ----

TEST_F(EventFileTest, WorkedExamplesOfTheInsert) {
    // slotResult is 0 when the file is empty or the record at the slot is the same event, 1 when
    // the new record goes before the slot, and 2 when it goes after the last one. Since 0 covers
    // two situations, the stored count is needed to tell them apart; insertResult is 1 for the
    // empty file and 0 for a replaced copy.
    struct Case {
        const char* name;
        std::vector<EventRecordFixture> stored;
        EventRecordFixture added;
        int slotResult;
        int32_t slot;
        int insertResult;
    };
    // Three conjunctions a day apart, each of another pair. A new Moon phase can match none of
    // them, so its slot depends on time alone: kT0 + 0.5 falls between indices 1 and 2 and takes
    // slot 2.
    const std::vector<EventRecordFixture> three = {Conjunction(kT0 - 1, 2, 5), Conjunction(kT0, 4, 5),
                                                   Conjunction(kT0 + 1, 2, 6)};
    const std::vector<Case> cases = {
        {"an empty file", {}, MoonPhase(kT0, 7), 0, 0, 1},
        {"a conjunction again, bodies swapped, 30 s later", three, Conjunction(kT0 + 30 * kSecond, 5, 4), 0, 1, 0},
        {"transit ingress, then mid-transit of the same moon 20 s later",
         {Galilean(kT0, 1, 2)},
         Galilean(kT0 + 20 * kSecond, 1, 1),
         0,
         0,
         0},
        {"a transit 20 s before a shadow transit of the same moon",
         {Galilean(kT0 + 20 * kSecond, 1, 4)},
         Galilean(kT0, 1, 1),
         1,
         0,
         1},
        {"a shadow transit 20 s after a transit of the same moon",
         {Galilean(kT0, 1, 1)},
         Galilean(kT0 + 20 * kSecond, 1, 4),
         2,
         1,
         1},
        {"later than all others", three, MoonPhase(kT0 + 2, 11), 2, 3, 1},
        {"earlier than all others", three, MoonPhase(kT0 - 2, 11), 1, 0, 1},
        {"between two", three, MoonPhase(kT0 + 0.5, 11), 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEvents(c.stored);
        const std::string before = ReadFileBytes(kPath);
        // The head starts with count 0, so the check after the open proves that the count was read
        // from the file.
        EventFileHead head = Head();
        StoreStream file = OpenEventFile(&head);
        ASSERT_TRUE(file.get());
        const int32_t n = static_cast<int32_t>(c.stored.size());
        ASSERT_EQ(+head.count, n);

        const EventRecord added = Record(c.added);
        // Preset to a value that no search returns, so a slot left unset would show.
        int32_t slot = -5;
        // The search is called by itself first and must leave the file as it is, because the
        // insert that follows makes its own search from the same state.
        EXPECT_EQ(FindEventSlot(file.get(), &added, n, &slot), c.slotResult);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(InsertEventRecord(file.get(), &head, &added), c.insertResult);
        // Closes the stream before the file is read by path, so that nothing remains in its
        // buffer.
        file.reset();

        const int32_t expectedCount = c.insertResult == 1 ? n + 1 : n;
        EXPECT_EQ(+head.count, expectedCount);
        EXPECT_EQ(FileCount(), expectedCount);
        // Holds for replaced copies too: the stored record takes the new time and the new order of
        // bodies. The conjunction computed 30 s later ends up at slot 1 with exactly the bytes of
        // the added record.
        const std::string after = ReadFileBytes(kPath);
        // The new record lies at its slot, and the records stay in time order.
        EXPECT_EQ(after.substr(1094 + 388 * c.slot, 388), EventRecordBytes(c.added));
        const std::vector<double> times = StoredTimes();
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        if (c.slotResult == 2) {
            // An append moves no record: only the count changes before the end.
            EXPECT_EQ(after.substr(0, 5), before.substr(0, 5));
            // The count fills bytes 5 to 8, so the comparison skips them and goes on at 9 up to
            // the old end of the file.
            EXPECT_EQ(after.substr(9, before.size() - 9), before.substr(9));
        }
    }
}

// The two sets of one site live in separate files, so calculating a custom set cannot disturb the
// almanac set. The functions that take a site and no kind have to look at both files.
TEST_F(EventFileTest, AlmanacAndCustomFilesOfOneSiteDifferOnlyByCE) {
    const LocationRecord site = Site();
    EXPECT_EQ(EventFilePath(&site, kEventSetAlmanac), kPath);
    EXPECT_EQ(EventFilePath(&site, kEventSetGalilean), kPath);
    EXPECT_EQ(EventFilePath(&site, kEventSetCustom), kCustomPath);
    // Characters that do not suit a file name are replaced one for one: the dot by ], the colon by
    // @, the quote by ~ and the slash by &. Spaces stay. The suffix is added after the
    // replacement, and the dot of .bin is not touched.
    const LocationRecord odd = Site("M.A: \"x\"/y");
    EXPECT_EQ(EventFilePath(&odd, kEventSetCustom), "user/events/M]A@ ~x~&yCE.bin");

    EXPECT_EQ(LocationHasEvents(&site), 0);
    EventFileHead custom = Head(kEventSetCustom);
    // Writing a head creates the file when there is none, with no records. Such a file already
    // counts as events of the site in the checks below.
    ASSERT_EQ(WriteEventHead(&custom), 1);
    EXPECT_TRUE(fs::exists(kCustomPath));
    EXPECT_FALSE(fs::exists(kPath));
    EXPECT_NE(LocationHasEvents(&site), 0);
    fs::remove(kCustomPath);
    EventFileHead almanac = Head(kEventSetAlmanac);
    ASSERT_EQ(WriteEventHead(&almanac), 1);
    EXPECT_NE(LocationHasEvents(&site), 0);
    // Writes the custom file again so that both exist when the site's events are deleted; with one
    // file only, a deletion that forgets the other would pass.
    ASSERT_EQ(WriteEventHead(&custom), 1);

    EXPECT_EQ(DeleteLocationEvents(&site), 1);
    EXPECT_FALSE(fs::exists(kPath));
    EXPECT_FALSE(fs::exists(kCustomPath));
    EXPECT_EQ(LocationHasEvents(&site), 0);
    EXPECT_EQ(DeleteLocationEvents(&site), 1);  // nothing left to delete is no error
}

TEST_F(EventFileTest, DeleteRecordByIndex) {
    WriteEvents(DailyPhases(4));
    const std::string before = ReadFileBytes(kPath);
    EventFileHead head = Head();
    StoreStream file = OpenEventFile(&head);
    ASSERT_TRUE(file.get());
    // Index 4 equals the count and is the first one out of range. The largest int32_t is tried
    // because even index + 1 overflows there. A refused index must leave file and count alone,
    // which the two checks after the loop confirm.
    for (int32_t index : {4, -1, std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(DeleteEventRecord(file.get(), &head, index), 0) << index;
    EXPECT_EQ(ReadFileBytes(kPath), before);
    EXPECT_EQ(+head.count, 4);

    // Changed only in memory, and differently from the file. Finding it at byte 1082 later shows
    // that the deletion writes the whole head, not just the count, so a caller's unsaved head
    // fields reach the file as well.
    head.options = kEventOptionMoonPhases;
    EXPECT_EQ(DeleteEventRecord(file.get(), &head, 1), 1);
    file.reset();
    EXPECT_EQ(+head.count, 3);
    // Index 1 was kT0 - 9. The records after it move up one place and keep their order.
    EXPECT_EQ(StoredTimes(), (std::vector<double>{kT0 - 10, kT0 - 8, kT0 - 7}));
    // The head is written with the new count.
    EXPECT_EQ(GetI32(ReadFileBytes(kPath), 1082), static_cast<int32_t>(kEventOptionMoonPhases));
}

TEST_F(EventFileTest, ARecomputedEventFindsItsCopyAmongCloseNeighbours) {
    // Distinct events a few seconds apart, amid records days away, so that the
    // bisection can meet either neighbour first.
    const EventRecordFixture x = Conjunction(kT0, 2, 5);
    const EventRecordFixture b = Conjunction(kT0 + 20 * kSecond, 4, 6);
    const EventRecordFixture xLater = Conjunction(kT0 + 20 * kSecond, 2, 5);
    const EventRecordFixture bEarlier = Conjunction(kT0, 4, 6);
    // The kinds 1, 5 and 11 are of three different families, so the events are distinct although
    // moon 1 is in all of them and they lie within 39 s.
    const EventRecordFixture transit = Galilean(kT0 + 3, 1, 1);
    const EventRecordFixture shadow = Galilean(kT0 + 3 + 19 * kSecond, 1, 5);
    const EventRecordFixture eclipse = Galilean(kT0 + 3 + 39 * kSecond, 1, 11);
    struct Case {
        const char* name;
        std::vector<EventRecordFixture> cluster;
        std::vector<EventRecordFixture> again;
    };
    const std::vector<Case> cases = {
        {"X, then B 20 s later", {x, b}, {x, b}},
        {"B, then X 20 s later", {bEarlier, xLater}, {xLater, bEarlier}},
        {"three distinct events within 40 s", {transit, shadow, eclipse}, {eclipse, transit, shadow}},
        {"the same phenomenon of two moons 20 s apart",
         {Galilean(kT0, 1, 2), Galilean(kT0 + 20 * kSecond, 2, 2)},
         {Galilean(kT0 + 20 * kSecond, 2, 2), Galilean(kT0, 1, 2)}},
    };
    for (const Case& c : cases) {
        // The number of records around the cluster changes where the bisection lands, so the
        // search meets the cluster from either side or starts inside it.
        for (int padding : {0, 1, 6}) {
            SCOPED_TRACE(std::string(c.name) + ", padding " + std::to_string(padding));
            std::vector<EventRecordFixture> stored;
            // Counts down so that the times rise towards the cluster. The records after it begin
            // at kT0 + 6, later than the cluster around kT0 + 3, which keeps the hand-written file
            // sorted as the search requires.
            for (int i = padding; i > 0; --i) stored.push_back(MoonPhase(kT0 - i, 7));
            stored.insert(stored.end(), c.cluster.begin(), c.cluster.end());
            for (int i = 1; i <= padding; ++i) stored.push_back(MoonPhase(kT0 + 5 + i, 7));
            WriteEvents(stored);
            const std::string before = ReadFileBytes(kPath);

            EventFileHead head = Head();
            // Each event is found and replaced by an identical copy, so the results are all 0 and
            // the file keeps its bytes. Taking a close neighbour for the copy would overwrite that
            // neighbour and change the file.
            EXPECT_EQ(InsertAll(&head, c.again), std::vector<int>(c.again.size(), 0));
            EXPECT_EQ(+head.count, static_cast<int32_t>(stored.size()));
            EXPECT_EQ(ReadFileBytes(kPath), before);
        }
    }
}

TEST_F(EventFileTest, AnyInsertOrderGivesTheSameSortedFile) {
    // Records hours apart, and clusters of distinct events within 45 s; no
    // two at the same instant.
    std::vector<EventRecordFixture> all;
    // Steps of 0.37 days keep these phases well clear of the clusters: the one nearest to kT0 +
    // 5.5 is at 15 x 0.37 = 5.55, more than an hour away.
    for (int i = 0; i < 30; ++i) all.push_back(MoonPhase(kT0 + 0.37 * i, 7 + i % 9));
    struct Phenomenon {
        int seconds;
        uint32_t moon;
        int32_t kind;
    };
    const double c1 = kT0 + 2.0;
    // Each pair differs in the moon or in the family: moon 1 appears with kinds 1, 4 and 10, and
    // kind 1 returns 44 s later with moon 3. None of them may be taken for a copy of another.
    for (Phenomenon p : {Phenomenon{0, 1, 1}, {10, 1, 4}, {25, 2, 7}, {40, 1, 10}, {44, 3, 1}})
        all.push_back(Galilean(c1 + p.seconds * kSecond, p.moon, p.kind));
    const double c2 = kT0 + 5.5;
    // The three conjunctions share single bodies but no pair, so a test for one common body would
    // wrongly merge them.
    all.push_back(Conjunction(c2, 2, 5));
    all.push_back(Conjunction(c2 + 15 * kSecond, 4, 6));
    all.push_back(Conjunction(c2 + 30 * kSecond, 2, 6));
    all.push_back(MoonPhase(c2 + 44 * kSecond, 11));

    std::vector<double> sortedTimes;
    for (const EventRecordFixture& r : all) sortedTimes.push_back(r.time);
    std::sort(sortedTimes.begin(), sortedTimes.end());

    std::string first;
    // The fixed seed makes a failing round repeatable with the same standard library. The order
    // std::shuffle produces may differ in another library, so no check depends on a particular
    // order.
    std::mt19937 random(37);
    // Round 0 inserts in the order built, round 1 in reverse, and the others shuffled. The result
    // of round 0 is the reference for the rest.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Without the folder each round starts from nothing, and OpenEventFile has to create it
        // and the file again.
        fs::remove_all("user/events");
        std::vector<EventRecordFixture> order = all;
        if (round == 1) std::reverse(order.begin(), order.end());
        if (round > 1) std::shuffle(order.begin(), order.end(), random);
        EventFileHead head = Head();
        EXPECT_EQ(InsertAll(&head, order), std::vector<int>(order.size(), 1));
        EXPECT_EQ(StoredTimes(), sortedTimes);
        const std::string state = Counted();
        if (round == 0) first = state;
        EXPECT_EQ(state, first);

        // A second pass in yet another order must find a copy of each record, whatever order built
        // the file, and change nothing.
        std::shuffle(order.begin(), order.end(), random);
        EXPECT_EQ(InsertAll(&head, order), std::vector<int>(order.size(), 0));
        EXPECT_EQ(Counted(), first);
    }
}

TEST_F(EventFileTest, AnInsertMakesAtMostFourWritesAndAnAppendTwo) {
    WriteEvents(DailyPhases(20));
    EventFileHead head = Head();
    StoreStream file = OpenEventFile(&head);
    ASSERT_TRUE(file.get());
    struct Case {
        double time;
        long writes;
    };
    // The file holds kT0 - 10 to kT0 + 9. An insert at kT0 + 8.5 has only the last record to move
    // and needs one write less than an insert further forward; an append moves none and needs two.
    // The cost does not grow with the number of records to be moved.
    for (Case c : {Case{kT0 - 30, 4}, {kT0 - 0.5, 4}, {kT0 + 8.5, 3}, {kT0 + 100, 2}, {kT0 + 101, 2}}) {
        SCOPED_TRACE(c.time);
        const EventRecord r = Record(MoonPhase(c.time, 8));
        // Sets the counter of store calls back to 0, so each case counts the calls of its own
        // insert and not those of the open or of earlier cases.
        StoreFaultReset();
        EXPECT_EQ(InsertEventRecord(file.get(), &head, &r), 1);
        EXPECT_EQ(StoreFaultCalls(), c.writes);
    }
    file.reset();
    const std::vector<double> times = StoredTimes();
    EXPECT_EQ(times.size(), 25u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

// A driver's run of inserts in memory gives the results, the head's count and
// the file, byte for byte, that the same inserts made one by one in the file
// give: new records, stored copies replaced, appends, events a few seconds
// apart, and bytes beyond the counted records that an insert overwrites in
// place or leaves.
TEST_F(EventFileTest, ARunOfInsertsInMemoryWritesWhatInsertsInPlaceWrite) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> day(-12.0, 12.0);
    std::vector<EventRecordFixture> inserts;
    // The 120 random times spread over 24 days, both before and after the stored daily records, so
    // the inserts land at the front, in the middle and at the end.
    for (int i = 0; i < 120; ++i) inserts.push_back(MoonPhase(kT0 + day(random), 7 + i % 9));
    // Six hours apart, with an extra 0, 10 or 20 s, over moons 0 to 3 and all twelve kinds.
    for (int i = 0; i < 20; ++i)
        inserts.push_back(Galilean(kT0 + 0.25 * i + (i % 3) * 10 * kSecond, i % 4, 1 + i % 12));
    // Takes the entries 0, 13, 26 up to 117, all among the first 120 phases, so each is an exact
    // copy of a record already inserted.
    for (int i = 0; i < 10; ++i) inserts.push_back(inserts[static_cast<std::size_t>(i) * 13]);  // computed again
    for (const EventRecordFixture& r : EqualTimesAndAMovedCopy()) inserts.push_back(r);
    inserts.push_back(MoonPhase(kT0 + 40, 8));
    struct Case {
        const char* name;
        std::vector<EventRecordFixture> stored;
        std::string beyond;   // bytes after the counted records
        std::size_t inserts;  // the first of the inserts
    };
    // The bytes beyond the count make room for three records and 100 bytes more. Many inserts run
    // over all of it; two inserts take at most two of the places, so the rest must still be there
    // afterwards, in memory as in place.
    const std::vector<Case> cases = {
        {"an empty file", {}, "", inserts.size()},
        {"a file of daily records", DailyPhases(15), "", inserts.size()},
        {"bytes beyond the count", DailyPhases(4), std::string(388 * 3 + 100, '\x5A'), inserts.size()},
        {"bytes beyond the count, two inserts", DailyPhases(4), std::string(388 * 3 + 100, '\x5A'), 2},
    };
    // Makes the same inserts in either way, so that the only difference between two calls is
    // inMemory. It returns nothing because it uses ASSERT; a failure ends the lambda but not the
    // test.
    auto fill = [&](const Case& c, bool inMemory, std::vector<int>* results) {
        fs::remove_all("user/events");
        WriteEvents(c.stored);
        if (!c.beyond.empty()) {
            ASSERT_TRUE(WriteFileBytes(kPath, ReadFileBytes(kPath) + c.beyond));
        }
        EventFileHead head = Head();
        // The head comes with count 0 and takes the count from the file here. The run must begin
        // after this, on the stream returned, because the search needs the true count.
        StoreStream file = RewriteEventHead(&head);
        ASSERT_TRUE(file.get());
        if (inMemory) {
            ASSERT_EQ(BeginEventInserts(file.get(), &head), 1);
        }
        for (std::size_t i = 0; i < c.inserts; ++i) {
            const EventRecord r = Record(inserts[i]);
            results->push_back(InsertEventRecord(file.get(), &head, &r));
        }
        // Taken before the run ends: the head's count has to be up to date while the records are
        // still only in memory, as callers may use it between inserts.
        results->push_back(+head.count);
        if (inMemory) {
            // Must come before the stream is closed, since the run writes its records only when it
            // ends.
            ASSERT_EQ(EndEventInserts(file.get(), &head), 1);
        }
        file.reset();
        ASSERT_EQ(WriteEventHead(&head), 1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> inPlace, inMemory;
        fill(c, false, &inPlace);
        const std::string expected = ReadFileBytes(kPath);
        // Sets the counter of syncs back, so the limit below covers the filling in memory and not
        // the one in place before it.
        StoreFaultReset();
        fill(c, true, &inMemory);
        EXPECT_EQ(inMemory, inPlace);
        EXPECT_EQ(ReadFileBytes(kPath), expected);
        EXPECT_LE(StoreFaultSyncs(), 2);  // the one replacement: its file, then its folder
    }

    // One run at a time, on the head's own file; a run that changes nothing
    // writes nothing.
    WriteEvents(DailyPhases(3));
    const std::string before = ReadFileBytes(kPath);
    EventFileHead head = Head();
    StoreStream file = OpenEventFile(&head);
    StoreStream other = StoreOpen(kCustomPath.c_str(), "w+b");
    ASSERT_TRUE(file && other.get());
    // The stream belongs to another file than the head names, so the run is refused. The next line
    // shows that a run never begun cannot be ended either.
    EXPECT_EQ(BeginEventInserts(other.get(), &head), 0);
    EXPECT_EQ(EndEventInserts(file.get(), &head), 0);
    ASSERT_EQ(BeginEventInserts(file.get(), &head), 1);
    // A second run is refused while one is open; the first stays valid and can still be ended.
    EXPECT_EQ(BeginEventInserts(file.get(), &head), 0);
    StoreFaultReset();
    EXPECT_EQ(EndEventInserts(file.get(), &head), 1);
    EXPECT_EQ(StoreFaultCalls(), 0);
    EXPECT_EQ(ReadFileBytes(kPath), before);
}

// Inside a batch the inserts through one stream are held in memory and
// written once, in place: the same results and the same bytes as inserts
// made one by one outside it, however the batch goes on around them (a read
// of the file in the middle writes them first; a change of the batch that
// reads the file and goes back leaves them to be written again).
TEST_F(EventFileTest, InsertsInsideABatchWriteWhatInsertsInPlaceWrite) {
    // Both ways of filling use this one list, so the random numbers are drawn once and the
    // comparison does not depend on the library's distribution.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> day(-12.0, 12.0);
    std::vector<EventRecordFixture> inserts;
    for (int i = 0; i < 90; ++i) inserts.push_back(MoonPhase(kT0 + day(random), 7 + i % 9));
    for (int i = 0; i < 8; ++i) inserts.push_back(inserts[static_cast<std::size_t>(i) * 11]);  // computed again
    for (const EventRecordFixture& r : EqualTimesAndAMovedCopy()) inserts.push_back(r);
    inserts.push_back(MoonPhase(kT0 + 40, 8));
    // Room for two records and 50 bytes more. The inserts overwrite it, and the batch must treat
    // it as the inserts in place do.
    const std::string beyond(388 * 2 + 50, '\x5A');  // bytes after the counted records
    // What happens around the held inserts. Four of the values act after the insert at half of the
    // list or do nothing; kBatchEndsFirst acts after the last insert, before the stream closes.
    enum class Middle { kNothing, kRead, kReadInAChangeRolledBack, kReadInAChangeCommitted, kBatchEndsFirst };
    const struct {
        const char* name;
        Middle middle;
    } cases[] = {
        {"the stream closed before the batch ends", Middle::kNothing},
        {"every record read in the middle", Middle::kRead},
        {"a change of the batch reads the file and goes back", Middle::kReadInAChangeRolledBack},
        {"a change of the batch reads the file and is committed", Middle::kReadInAChangeCommitted},
        {"the batch ends with the stream open", Middle::kBatchEndsFirst},
    };
    auto fill = [&](Middle middle, bool inBatch, std::vector<int>* results) {
        fs::remove_all("user/events");
        WriteEvents(DailyPhases(6));
        ASSERT_TRUE(WriteFileBytes(kPath, ReadFileBytes(kPath) + beyond));
        if (inBatch) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        EventFileHead head = Head();
        StoreStream file = RewriteEventHead(&head);
        ASSERT_TRUE(file.get());
        for (std::size_t i = 0; i < inserts.size(); ++i) {
            const EventRecord r = Record(inserts[i]);
            results->push_back(InsertEventRecord(file.get(), &head, &r));
            // Outside a batch nothing is held, so the run that gives the expected file skips the
            // middle step.
            if (!inBatch || i != inserts.size() / 2) continue;
            auto readAll = [&] {
                std::vector<double> times;
                EventRecord read;
                // Stops at the first record that cannot be read. Callers compare the number of
                // times with the head's count, so an unwritten insert shows as a missing record.
                for (int32_t k = 0; k < head.count && ReadEventRecord(file.get(), k, &read); ++k)
                    times.push_back(double{read.time});
                return times;
            };
            if (middle == Middle::kRead) {
                const std::vector<double> times = readAll();
                EXPECT_EQ(times.size(), static_cast<std::size_t>(head.count));
                EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
                // StoredTimes reads the file by its path and not through the stream. That it
                // agrees shows that the read has brought the held inserts into the file, with the
                // batch still open.
                EXPECT_EQ(StoredTimes(), times);
            }
            if (middle == Middle::kReadInAChangeRolledBack || middle == Middle::kReadInAChangeCommitted) {
                StoreChange change;
                ASSERT_TRUE(change.Begun());
                EXPECT_EQ(readAll().size(), static_cast<std::size_t>(head.count));
                if (middle == Middle::kReadInAChangeRolledBack) {
                    // Rolling back also takes back the inserts that the read had written within
                    // this change. They belong to the batch and not to the change, so they must be
                    // held again and not be lost; the comparison with the expected file proves it.
                    EXPECT_EQ(change.Rollback(), 1);
                } else {
                    EXPECT_EQ(change.Commit(), 1);
                }
            }
        }
        results->push_back(+head.count);
        // Here the held inserts have to be written by the end of the batch, while the stream is
        // still open. Clearing inBatch keeps the batch from being ended a second time below, and
        // the closing head is then written outside it.
        if (inBatch && middle == Middle::kBatchEndsFirst) {
            EXPECT_EQ(StoreEndBatch(), 1);
            inBatch = false;
        }
        file.reset();
        // In the other cases this runs inside the batch, after the stream has closed, and must not
        // overwrite the count with an older one.
        ASSERT_EQ(WriteEventHead(&head), 1);
        if (inBatch) {
            EXPECT_EQ(StoreEndBatch(), 1);
        }
    };
    std::vector<int> inPlace;
    fill(Middle::kNothing, false, &inPlace);
    const std::string expected = ReadFileBytes(kPath);
    // fill puts the head's count at the end of the results, so back() is the count and not the
    // result of an insert.
    ASSERT_EQ(FileCount(), inPlace.back());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> inBatch;
        fill(c.middle, true, &inBatch);
        EXPECT_EQ(inBatch, inPlace);
        // Compared with EXPECT_TRUE so that a difference prints the short message instead of two
        // binary files.
        EXPECT_TRUE(ReadFileBytes(kPath) == expected) << "the file differs from the inserts made one by one";
        EXPECT_EQ(LeftoversInWorkFolder(), "");
    }
}

// ---- Failures ----

TEST_F(EventFileTest, FailuresLeaveTheOldFileOrTheNewOne) {
    // Phases and conjunctions alternate, so deleting the conjunctions has to close gaps in the
    // middle of the file and keep records on both sides of each.
    const std::vector<EventRecordFixture> mixed = {MoonPhase(kT0, 7), Conjunction(kT0 + 1, 2, 5),
                                                   MoonPhase(kT0 + 2, 11), Conjunction(kT0 + 3, 4, 5),
                                                   MoonPhase(kT0 + 4, 7)};
    auto fiveRecords = [&] { WriteEvents(mixed); };
    // Returns an action that opens, inserts one record and closes. It gives 1 only for a new
    // record; a file that did not open leaves no result and counts as 0.
    auto insert = [](EventRecordFixture f) {
        return [f] {
            EventFileHead head = Head();
            const std::vector<int> results = InsertAll(&head, {f});
            return results.empty() ? 0 : results[0];
        };
    };
    // Inserts and a single deletion work in place and may leave other bytes after the counted
    // records, so their states are compared by the counted part. Where the file is replaced,
    // written in a batch or created, the whole file is compared.
    auto counted = [] { return Counted(); };
    auto whole = [] { return WholeFileState(kPath); };
    RunFaultTable({
        {"insert into an empty file", [] { WriteEvents({}); }, insert(MoonPhase(kT0, 7)), counted},
        {"insert in the middle", fiveRecords, insert(MoonPhase(kT0 + 1.5, 8)), counted},
        {"insert at the start", fiveRecords, insert(MoonPhase(kT0 - 1.5, 8)), counted},
        {"insert at the end", fiveRecords, insert(MoonPhase(kT0 + 9, 8)), counted},
        {"delete a record", fiveRecords,
         [] {
             EventFileHead head = Head();
             StoreStream file = OpenEventFile(&head);
             return file ? DeleteEventRecord(file.get(), &head, 1) : 0;
         },
         counted},
        {"delete a category", fiveRecords,
         [] {
             EventFileHead head = Head();
             // The sample's bodies 7 and 8 occur in no stored record: only its category matters,
             // so both stored conjunctions go.
             const EventRecord sample = Record(Conjunction(kT0, 7, 8));
             return DeleteEventsOfCategory(&head, &sample);
         },
         whole, true},
        {"a run of inserts in memory", fiveRecords,
         [] {
             EventFileHead head = Head();
             StoreStream file = RewriteEventHead(&head);
             if (!file || !BeginEventInserts(file.get(), &head)) return 0;
             // Four new times, at the front, twice in the middle and at the end, so the run ends
             // with 5 + 4 = 9 records.
             for (double t : {kT0 - 1.5, kT0 + 1.5, kT0 + 2.5, kT0 + 9.0}) {
                 const EventRecord r = Record(MoonPhase(t, 8));
                 InsertEventRecord(file.get(), &head, &r);
             }
             const int ended = EndEventInserts(file.get(), &head);
             // The results of the single inserts are not looked at, so a successful end is not
             // enough: the count of 9 proves that none of them failed on the way.
             return ended && head.count == 9 ? 1 : 0;
         },
         whole, true},
        {"inserts held in a batch", fiveRecords,
         [] {
             if (!StoreBeginBatch()) return 0;
             EventFileHead head = Head();
             {
                 // The inner block closes the stream before the batch ends. A stream that did not
                 // open gives no early return, because the batch already begun must be ended in
                 // any case.
                 StoreStream file = RewriteEventHead(&head);
                 for (double t : {kT0 - 1.5, kT0 + 1.5, kT0 + 2.5, kT0 + 9.0}) {
                     const EventRecord r = Record(MoonPhase(t, 8));
                     if (file) InsertEventRecord(file.get(), &head, &r);
                 }
             }
             const int ended = StoreEndBatch();
             return ended && head.count == 9 ? 1 : 0;
         },
         whole, true},
        {"create on open", [] { fs::create_directory("user"); },
         [] {
             // The setup made only the folder user, so this open has to create the folder events
             // and the file with its head.
             EventFileHead head = Head();
             StoreStream file = OpenEventFile(&head);
             return file ? 1 : 0;
         },
         whole, true},
    });
}

TEST_F(EventFileTest, ACrashDuringAnInsertKeepsEveryOldRecordCountedInOrder) {
    const std::vector<EventRecordFixture> stored = DailyPhases(6);
    std::vector<double> oldTimes;
    for (const EventRecordFixture& r : stored) oldTimes.push_back(r.time);
    // Covers the ways an insert can go with records from kT0 - 10 to kT0 - 5: before all, in the
    // middle, before the last one only, and after all.
    for (double time : {kT0 - 20, kT0 - 7.5, kT0 - 5.5, kT0 + 10}) {
        SCOPED_TRACE(time);
        auto run = [&] {
            WriteEvents(stored);
            EventFileHead head = Head();
            InsertAll(&head, {MoonPhase(time, 8)});
        };
        StoreFaultReset();
        run();
        // The first run has no fault and only counts the store calls; then a crash is set at each
        // of these calls in turn, so no step of the insert is left out.
        const long calls = StoreFaultCalls();
        for (long k = 1; k <= calls; ++k) {
            SCOPED_TRACE(k);
            // Starts again from an empty user folder, so nothing left by the crash before can hide
            // or cause a loss.
            fs::remove_all("user");
            fs::create_directory("user");
            StoreFaultReset();
            StoreFaultArm(k, kStoreFaultCrash, 0);
            run();
            // Ends the simulated crash before the file is examined.
            StoreFaultReset();
            const std::vector<double> times = StoredTimes();
            EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
            ASSERT_GE(times.size(), oldTimes.size());
            // The count may already include one more place while the records are being moved.
            // Equal neighbours pass is_sorted, so a record present twice for a moment is allowed,
            // but a gap or a record out of order is not.
            ASSERT_LE(times.size(), oldTimes.size() + 1);
            // Every old record, once, and at most one more: the new one or a
            // second copy of an old one.
            std::vector<double> rest = times;
            // Takes out one stored time for each old record, so a record that is present twice
            // cannot stand in for one that is lost.
            for (double t : oldTimes) {
                auto it = std::find(rest.begin(), rest.end(), t);
                ASSERT_NE(it, rest.end()) << "lost the record at " << t;
                rest.erase(it);
            }
            if (!rest.empty()) {
                EXPECT_TRUE(rest[0] == time || std::count(oldTimes.begin(), oldTimes.end(), rest[0]) == 1);
            }
        }
    }
}

TEST_F(EventFileTest, AnExistingFileThatDoesNotOpenIsNotEmptied) {
    WriteEvents(DailyPhases(3));
    const std::string before = ReadFileBytes(kPath);
    EventFileHead head = Head();
    // The first store call fails although the file exists. Treating this like a missing file and
    // creating a new one would wipe the stored records, so the open must return null and leave the
    // bytes alone.
    StoreFaultArm(1, kStoreFaultSingle, 0);  // the open for update
    EXPECT_EQ(OpenEventFile(&head), nullptr);
    StoreFaultReset();
    EXPECT_EQ(ReadFileBytes(kPath), before);
    StoreFaultArm(1, kStoreFaultSingle, 0);
    EXPECT_EQ(RewriteEventHead(&head), nullptr);
    StoreFaultReset();
    EXPECT_EQ(ReadFileBytes(kPath), before);
}

TEST_F(EventFileTest, AFileThatCannotBeRemovedIsReported) {
    const LocationRecord site = Site();
    WriteEvents(DailyPhases(2));
    WriteEvents(DailyPhases(1), kCustomPath);
    EventFileHead head = Head();
    head.count = 2;
    StoreFaultArm(1, kStoreFaultSingle, 0);
    // A deletion that fails leaves the head's count as it was, since the records still exist; only
    // a successful one sets it to 0, as the custom file shows below.
    EXPECT_EQ(DeleteEventFile(&head), 0);
    EXPECT_EQ(+head.count, 2);
    // The first deletion goes through and the second fails. The result is 0 although one file is
    // gone, and the site still has events until the other is removed too.
    StoreFaultArm(2, kStoreFaultSingle, 0);  // the "CE" file, after the standing one
    EXPECT_EQ(DeleteLocationEvents(&site), 0);
    StoreFaultReset();
    EXPECT_FALSE(fs::exists(kPath));
    EXPECT_TRUE(fs::exists(kCustomPath));
    EXPECT_NE(LocationHasEvents(&site), 0);

    EventFileHead custom = Head(kEventSetCustom);
    custom.count = 1;
    EXPECT_EQ(DeleteEventFile(&custom), 1);
    EXPECT_EQ(+custom.count, 0);
    EXPECT_EQ(LocationHasEvents(&site), 0);
    // Deleting a file that no longer exists counts as success, so the call can be repeated.
    EXPECT_EQ(DeleteEventFile(&custom), 1);
}

// ---- The count belongs to the file ----

TEST_F(EventFileTest, AHeadSetUpAnewKeepsTheStoredRecords) {
    WriteEvents(DailyPhases(3));
    EventFileHead fresh = Head();  // count 0, as a driver sets it up
    fresh.options = kEventOptionMoonPhases | kEventOptionMeteorShowers;
    StoreStream file = RewriteEventHead(&fresh);
    ASSERT_TRUE(file.get());
    // The head given had count 0. Writing that to the file would have dropped the three records
    // from the count, so the stored number wins and is copied back into the caller's head.
    EXPECT_EQ(+fresh.count, 3);
    EXPECT_EQ(FileCount(), 3);
    const EventRecord r = Record(MoonPhase(kT0, 8));
    EXPECT_EQ(InsertEventRecord(file.get(), &fresh, &r), 1);
    file.reset();
    EXPECT_EQ(StoredTimes(), (std::vector<double>{kT0 - 10, kT0 - 9, kT0 - 8, kT0}));

    // The same rule for WriteEventHead: the options come from the caller and the count from the
    // file, which holds four records after the insert above.
    EventFileHead stale = Head();
    stale.count = 0;
    stale.options = kEventOptionMoonPhases;
    EXPECT_EQ(WriteEventHead(&stale), 1);
    EXPECT_EQ(+stale.count, 4);
    const std::string bytes = ReadFileBytes(kPath);
    EXPECT_EQ(GetI32(bytes, 5), 4);
    EXPECT_EQ(GetI32(bytes, 1082), static_cast<int32_t>(kEventOptionMoonPhases));

    EventFileHead attached = Head();
    // A false count, to show that attaching a site replaces it by the count of that site's file: 4
    // here, and 0 for Elsewhere, which has no file.
    attached.count = 99;
    EXPECT_EQ(AttachEventLocation(&attached, &fresh.site), 1);
    EXPECT_EQ(+attached.count, 4);
    EventFileHead elsewhere = Head();
    const LocationRecord other = Site("Elsewhere");
    EXPECT_EQ(AttachEventLocation(&elsewhere, &other), 1);
    EXPECT_EQ(+elsewhere.count, 0);
    EXPECT_STREQ(elsewhere.site.name, "Elsewhere");
}

TEST_F(EventFileTest, DeletingACategoryReplacesTheFileAndSetsTheCount) {
    // Four of the five are almanac events, but only the kinds 7 and 11 are Moon phases. Kind 3 is
    // a planetary event and 100 a meteor shower, so a deletion by type alone would take too many.
    std::vector<EventRecordFixture> records = {MoonPhase(kT0, 7), Conjunction(kT0 + 1, 2, 5),
                                               Event(kEventAlmanac, kT0 + 2, 4, 0, 3), MoonPhase(kT0 + 3, 11),
                                               Event(kEventAlmanac, kT0 + 4, 0, 0, 100)};
    EventHeadFixture h = HeadFixture(5);
    // Set in the file only and not in the head passed in. The comparison below expects 0x1234 to
    // remain, so the new file keeps the stored head and changes just the count.
    h.options = 0x1234;
    ASSERT_TRUE(WriteEventFile(kPath, h, records));
    EventFileHead head = Head();
    head.count = 77;
    // Neither time nor kind 15 of the sample occurs in the file; it only names the category.
    const EventRecord sample = Record(MoonPhase(kT0 + 50, 15));
    EXPECT_EQ(DeleteEventsOfCategory(&head, &sample), 1);
    EXPECT_EQ(+head.count, 3);
    h.count = 3;
    EXPECT_EQ(ReadFileBytes(kPath), EventFileBytes(h, {records[1], records[2], records[4]}));
    const EventRecord user = Record(Event(kEventUser, kT0, 0, 0, 0));
    EXPECT_EQ(DeleteEventsOfCategory(&head, &user), 0);
}

// ---- Reading ----

TEST_F(EventFileTest, OpenTakesTheStoredSiteOnlyWhenNameAndPlaceAgree) {
    // Same name and place as the caller's site, but another zone and limiting magnitude. These two
    // are the fields that show whether the stored site was taken.
    LocationFixture same = SiteFixture();
    same.zone = -6;
    same.limitingMagnitude = 5.0;
    LocationFixture moved = SiteFixture("Moved");
    // The name agrees and the longitude does not, so the caller's zone of -7 has to stay: another
    // place under the same name must not change the calculation.
    moved.longitude += 0.01;
    moved.zone = -6;
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 2, {same, moved}));

    EventFileHead head = Head();
    StoreStream file = OpenEventFile(&head);
    ASSERT_TRUE(file.get());
    EXPECT_EQ(+head.site.zone, -6.0);
    EXPECT_EQ(+head.site.limitingMagnitude, 5.0);
    // The open leaves the stream at the first record, right after the head, so a caller can read
    // on from there.
    EXPECT_EQ(ftello(file.get()), 1094);
    file.reset();
    // The new file holds the caller's head, with count 0 and version 2, 0, 'f'.
    const std::string bytes = ReadFileBytes(kPath);
    EXPECT_EQ(bytes, EventHeadBytes(HeadFixture(0)));

    EventFileHead movedHead = Head(kEventSetAlmanac, "Moved");
    file = OpenEventFile(&movedHead);
    ASSERT_TRUE(file.get());
    EXPECT_EQ(+movedHead.site.zone, -7.0);
}

TEST_F(EventFileTest, DamagedFilesAreReadWithinBounds) {
    struct Case {
        const char* name;
        int32_t count;      // written count
        int32_t bodyCount;  // written listed bodies
        std::string siteName;
        std::vector<int32_t> subCounts;  // one record per entry
        std::size_t cutAt;
        bool opens;
        int32_t readCount, readBodies;
        std::vector<int32_t> readSubCounts;
    };
    // One character more than the 32 that are used, so the name fills its field with no NUL at the
    // end. Code that looks for the NUL without a limit would read on into the next field.
    const std::string longName(33, 'N');
    const std::vector<Case> cases = {
        {"a head cut short", 0, 0, "Home", {}, 1000, false, 0, 0, {}},
        {"a negative count", -5, 0, "Home", {1, 1}, std::string::npos, true, 0, 0, {}},
        {"a count beyond the records", 1000, 0, "Home", {1, 1}, std::string::npos, true, 2, 0, {1, 1}},
        {"a last record cut short", 3, 0, "Home", {1, 1, 1}, 1094 + 388 * 3 - 1, true, 2, 0, {1, 1}},
        {"sub-event counts 0, 10 and -1", 3, 0, "Home", {0, 10, -1}, std::string::npos, true, 3, 0, {0, 9, 0}},
        {"150 listed bodies", 0, 150, "Home", {}, std::string::npos, true, 0, 100, {}},
        {"a negative number of listed bodies", 0, -3, "Home", {}, std::string::npos, true, 0, 0, {}},
        {"a site name without NUL", 0, 0, longName, {}, std::string::npos, true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("user/events");
        EventHeadFixture h = HeadFixture(c.count, kEventSetAlmanac, c.siteName);
        h.bodyCount = c.bodyCount;
        // All 100 slots are filled in each case, so only the written number of bodies is false and
        // not the list itself.
        for (int i = 0; i < 100; ++i) h.bodies.push_back({5, static_cast<uint32_t>(i)});
        std::vector<EventRecordFixture> records;
        for (int32_t n : c.subCounts) {
            records.push_back(MoonPhase(kT0 + records.size(), 7));
            records.back().subEventCount = n;
        }
        // The file of a name that fills its field is named by its first 32 characters.
        const std::string path = "user/events/" + c.siteName.substr(0, 32) + ".bin";
        ASSERT_TRUE(WriteEventFile(path, h, records, c.cutAt));
        const std::string before = ReadFileBytes(path);

        EventFileHead head = Head(kEventSetAlmanac, c.siteName);
        StoreStream file = OpenEventFile(&head);
        EXPECT_EQ(file.get() != nullptr, c.opens);
        // A file with an incomplete head is refused, not repaired: it must stay as it was.
        if (!file) {
            EXPECT_EQ(ReadFileBytes(path), before);
            continue;
        }
        EXPECT_EQ(+head.count, c.readCount);
        EXPECT_EQ(+head.bodyCount, c.readBodies);
        EXPECT_EQ(ferrimo::FieldLength(head.site.name), std::min<std::size_t>(c.siteName.size(), 32));
        for (int32_t i = 0; i < head.count; ++i) {
            EventRecord r;
            ASSERT_EQ(ReadEventRecord(file.get(), i, &r), 1);
            // The count of sub-events is brought into 0 to 9 on reading, 10 becoming 9 and -1
            // becoming 0, so loops over it stay within the nine slots.
            EXPECT_EQ(+r.subEventCount, c.readSubCounts[i]) << i;
        }
        EventRecord r;
        EXPECT_EQ(ReadEventRecord(file.get(), -1, &r), 0);
        // An insert into the damaged file keeps it readable and ordered.
        const EventRecord added = Record(MoonPhase(kT0 + 0.5, 9));
        EXPECT_EQ(InsertEventRecord(file.get(), &head, &added), 1);
        file.reset();
        const std::vector<double> times = StoredTimes(path);
        // The insert writes the corrected count. Where the file claimed 1000 records and held two,
        // it now says three.
        EXPECT_EQ(times.size(), static_cast<std::size_t>(c.readCount + 1));
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    }
}

TEST_F(EventFileTest, TimesThatAreNotNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A stored record with a NaN time is never matched, and the search stays bounded.
    std::vector<EventRecordFixture> stored = DailyPhases(7);
    // Comparisons with NaN are false, so the bisection gets no usable order at this record. It
    // must still end and stay within the counted records.
    stored[3].time = nan;
    WriteEvents(stored);
    EventFileHead head = Head();
    StoreStream file = OpenEventFile(&head);
    ASSERT_TRUE(file.get());
    for (double t : {kT0 - 7.0 + 0.1, kT0 - 20.0, kT0 + 20.0}) {
        // Kind 10 is the one the record with the NaN time has, so only the time keeps the two from
        // matching.
        EventRecord again = Record(MoonPhase(t, 7 + 3));
        EXPECT_EQ(InsertEventRecord(file.get(), &head, &again), 1) << t;
    }
    EXPECT_EQ(+head.count, 10);

    // A new record whose time or a counted sub-event's time is not finite is refused.
    const std::string before = ReadFileBytes(kPath);
    EventRecordFixture bad = MoonPhase(nan, 8);
    EventRecordFixture badSub = MoonPhase(kT0, 8);
    badSub.subEvents.push_back({9, inf});
    // The infinite time in slot 1 now counts and the record is refused. The NaN in the next
    // fixture stands in a slot beyond its count, is ignored, and the record is accepted.
    badSub.subEventCount = 2;
    EventRecordFixture uncountedNan = MoonPhase(kT0 + 0.25, 8);
    uncountedNan.subEvents.push_back({9, nan});  // slot 1 is not counted
    for (const EventRecordFixture& f : {bad, badSub}) {
        const EventRecord r = Record(f);
        EXPECT_EQ(InsertEventRecord(file.get(), &head, &r), 0);
    }
    EXPECT_EQ(ReadFileBytes(kPath), before);
    EXPECT_EQ(+head.count, 10);
    const EventRecord r = Record(uncountedNan);
    EXPECT_EQ(InsertEventRecord(file.get(), &head, &r), 1);
}

TEST_F(EventFileTest, ASiteWithoutNameOrAMissingUserFolderFails) {
    EventFileHead head = Head(kEventSetAlmanac, "");
    const LocationRecord nameless = Site("");
    // A site without a name has no file of its own. Each call must refuse before it touches the
    // disk, or all nameless sites would share one file called .bin.
    EXPECT_EQ(OpenEventFile(&head), nullptr);
    EXPECT_EQ(RewriteEventHead(&head), nullptr);
    EXPECT_EQ(WriteEventHead(&head), 0);
    EXPECT_EQ(OpenEventRecords(&head), nullptr);
    EXPECT_EQ(DeleteEventFile(&head), 0);
    const EventRecord sample = Record(MoonPhase(kT0, 7));
    EXPECT_EQ(DeleteEventsOfCategory(&head, &sample), 0);
    EXPECT_EQ(AttachEventLocation(&head, &nameless), 0);
    EXPECT_EQ(LocationHasEvents(&nameless), 0);
    EXPECT_EQ(DeleteLocationEvents(&nameless), 0);
    EXPECT_EQ(EventFilePath(&nameless, kEventSetCustom), "");
    EXPECT_FALSE(fs::exists("user/events/.bin"));
    EXPECT_FALSE(fs::exists("user/events/CE.bin"));

    fs::remove_all("user");
    EventFileHead home = Head();
    // The open creates the folder events when needed, but not the folder user above it: without
    // that it fails and leaves nothing behind.
    EXPECT_EQ(OpenEventFile(&home), nullptr);
    EXPECT_FALSE(fs::exists("user"));
}

TEST_F(EventFileTest, FindNextMarkedEventReadsOnFromThePosition) {
    std::vector<EventRecordFixture> records = DailyPhases(6);
    records[1].subEvents[0].marked = 1;
    // The mark is on the second sub-event, and the count is raised to 2, so the search has to look
    // at all counted sub-events and not only at the first.
    records[4].subEvents.push_back({8, kT0, 0, 0, 0, 0, 1});
    records[4].subEventCount = 2;
    records[5].subEvents.push_back({8, kT0, 0, 0, 0, 0, 1});  // beyond its count of 1
    WriteEvents(records);
    EventFileHead head = Head();
    StoreStream file = OpenEventRecords(&head);
    ASSERT_TRUE(file.get());
    EXPECT_EQ(ftello(file.get()), 1094);
    // Set by hand to the number of records written, because the search stops at the head's count.
    head.count = 6;
    EventRecord r;
    // The result is the number of the record counted from 1, so index 1 gives 2 and index 4 gives
    // 5. That leaves 0 free to mean that no further marked record follows.
    EXPECT_EQ(FindNextMarkedEvent(file.get(), &head, &r), 2);
    EXPECT_EQ(+r.time, kT0 - 9);
    EXPECT_EQ(FindNextMarkedEvent(file.get(), &head, &r), 5);
    EXPECT_EQ(FindNextMarkedEvent(file.get(), &head, &r), 0);
    // From a position inside the head the search begins at the first record, so going back to the
    // start of the file is enough to search again.
    fseeko(file.get(), 0, SEEK_SET);
    head.count = 4;  // only the counted records are read
    EXPECT_EQ(FindNextMarkedEvent(file.get(), &head, &r), 2);
    EXPECT_EQ(FindNextMarkedEvent(file.get(), &head, &r), 0);
}

TEST(EventLists, AppendListValueGrowsByOne) {
    // An address that would crash if it were read or freed, which proves that a count of 0 makes
    // the function ignore the old pointer.
    uint32_t* values = reinterpret_cast<uint32_t*>(0x1);  // count 0: the old pointer is not used
    uint32_t count = 0;
    for (uint32_t v : {7u, 9u, 4u}) AppendListValue(&values, v, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(values[0], 7u);
    EXPECT_EQ(values[1], 9u);
    EXPECT_EQ(values[2], 4u);
    // The list belongs to the caller and is released with free, so the function has to allocate it
    // with malloc or realloc and not with new.
    std::free(values);
    // Without a list the call does nothing and leaves the count at 3, so the count never promises
    // a value that was not stored.
    AppendListValue(nullptr, 1, &count);
    EXPECT_EQ(count, 3u);
}
