/*
 * Checks the location store in user/loc.bin, a 16-bit count followed by entries of 135 bytes: a
 * 132-byte record and a 3-byte extra. Fixtures give both the entries passed to the store calls
 * and, through a separate writer, the files expected afterwards. The tests cover appending and
 * deleting, reading by slot and in sequence, finding by name and position, and replacing an entry
 * with its derived values computed again. Files are compared after the stream is closed, including
 * old entries that remain past the count.
 */
#include "stores/locations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/store_samples.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// One arc-second in radians, pi / (180 * 3600), the unit of the longitudes and latitudes here.
constexpr double kArcSecond = 4.84813681109536e-06;

class LocationStoreTest : public UserStoreTest {};

const LocationFixture kHome = Site("Home", 1.815, 0.7, 3);
const LocationFixture kDark = Site("Dark Site", 1.9, 0.6, 1);
const LocationFixture kClub = Site("Club Field", 1.7, 0.65, 0);

// Copies the fixture's file bytes straight over the struct, which works only while the struct has
// the exact layout of an entry in the file.
LocationStoreEntry EntryOf(const LocationFixture& f) {
    LocationStoreEntry e;
    std::string bytes = LocationEntryBytes(f);
    std::memcpy(&e, bytes.data(), sizeof e);
    return e;
}

// The count is written as given, so it may be smaller than the number of entries, for slots left
// behind by a delete, or larger, for a file that ends early.
std::string FixtureFile(int16_t count, const std::vector<LocationFixture>& entries) {
    EXPECT_TRUE(WriteLocationStoreFile("expected.bin", count, entries));
    return ReadFileBytes("expected.bin");
}

// Runs op on the open store and closes it; 0 when the open fails.
int WithStore(const std::function<int(FILE*)>& op) { return WithOpenStore(OpenLocationStore, op); }

}  // namespace

TEST_F(LocationStoreTest, AppendAndDeleteWriteTheFixtureBytes) {
    // No create call comes first: the store is opened as an empty one, and the first entry goes
    // into slot 0.
    ASSERT_EQ(WithStore([](FILE* f) {
                  LocationStoreEntry e = EntryOf(kHome);
                  return AppendLocation(f, &e.record, &e.extra);
              }),
              1);
    // Slot 0 at offset 2 and count 1: 137 bytes.
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), FixtureFile(1, {kHome}));
    EXPECT_EQ(fs::file_size("user/loc.bin"), 137u);

    ASSERT_EQ(WithStore([](FILE* f) {
                  LocationStoreEntry d = EntryOf(kDark), c = EntryOf(kClub);
                  return AppendLocation(f, &d.record, &d.extra) && AppendLocation(f, &c.record, &c.extra);
              }),
              1);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), FixtureFile(3, {kHome, kDark, kClub}));

    // Deleting slot 0 moves entries 1 and 2 down; the file stays 407 bytes.
    ASSERT_EQ(WithStore([](FILE* f) { return DeleteLocation(f, 0); }), 1);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), FixtureFile(2, {kDark, kClub, kClub}));
    EXPECT_EQ(fs::file_size("user/loc.bin"), 407u);

    // Slot 2 still holds bytes in the file, but with a count of 2 the last valid index is 1.
    EXPECT_EQ(WithStore([](FILE* f) { return DeleteLocation(f, 2); }), 0);
    EXPECT_EQ(WithStore([](FILE* f) { return DeleteLocation(f, -1); }), 0);
    EXPECT_EQ(WithStore([](FILE* f) { return AppendLocation(f, nullptr, nullptr); }), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), FixtureFile(2, {kDark, kClub, kClub}));
}

TEST_F(LocationStoreTest, ReadsGiveTheFieldsAtTheirOffsets) {
    LocationFixture unterminated = Site(std::string(33, 'x'), 2.0, 0.1);
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 3, {kHome, kDark, unterminated}));
    uint16_t count = 0;
    StoreStream f = OpenLocationStore(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 3);

    // Names in slot order, no seek; a name without NUL gives its first 32 characters.
    char name[33];
    EXPECT_EQ(ReadNextLocationName(f.get(), name), 1);
    EXPECT_STREQ(name, "Home");
    EXPECT_EQ(ReadNextLocationName(f.get(), name), 1);
    EXPECT_STREQ(name, "Dark Site");
    EXPECT_EQ(ReadNextLocationName(f.get(), name), 1);
    EXPECT_EQ(std::string(name), std::string(32, 'x'));
    EXPECT_EQ(ReadNextLocationName(f.get(), name), 0);

    LocationRecord r;
    LocationExtra x;
    // Works although the sequential reads have just run into the end of the file, so the read by
    // slot must set its own position.
    ASSERT_EQ(ReadLocation(f.get(), 1, &r, &x), 1);
    EXPECT_STREQ(r.name, "Dark Site");
    EXPECT_EQ(+r.longitude, 1.9);
    EXPECT_EQ(+r.latitude, 0.6);
    EXPECT_EQ(+r.elevation, 1600);
    EXPECT_EQ(+r.zone, -7);
    EXPECT_EQ(r.dst.endWeek, 3);
    EXPECT_EQ(r.dst.endMonth, 10);
    EXPECT_EQ(x.zoneNameCode, 1);
    EXPECT_EQ(x.elevationFeet, 1);
    EXPECT_EQ(ReadLocation(f.get(), 3, &r, &x), 0);
    EXPECT_EQ(ReadLocation(f.get(), -1, &r, &x), 0);
    f.reset();
}

// The result is 0 when no entry has the name, 1 when the name and the position agree, and 2 when
// the name agrees but the position is too far off. Slot 3 is a second "Home", but the cases below
// stop at the first, slot 1, even when its position does not agree. A miss leaves the index at the
// count, 4; an empty name gives 0 and does not match the unnamed entry in slot 0.
TEST_F(LocationStoreTest, FindByName) {
    LocationFixture unnamed = Site("", 0.3, 0.3);
    LocationFixture unterminated = Site(std::string(33, 'y'), 2.5, 0.2);
    LocationFixture homeElsewhere = Site("Home", 0.1, 0.1);
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 4, {unnamed, kHome, unterminated, homeElsewhere}));

    struct Case {
        const char* what;
        std::string name;
        double dLongitude, dLatitude;
        int result;
        uint16_t index;
    };
    const Case cases[] = {
        {"10 arc-seconds apart in longitude", "Home", 10 * kArcSecond, 0, 1, 1},
        {"20 arc-seconds apart in longitude", "Home", 20 * kArcSecond, 0, 2, 1},
        {"2 arc-seconds apart in latitude", "Home", 0, 2 * kArcSecond, 2, 1},
        {"other letter case", "home", 0, 0, 0, 4},
        {"empty name, not read", "", 0, 0, 0, 0},
        {"stored name without NUL", std::string(32, 'y'), 2.5 - 1.815, 0.2 - 0.7, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The offsets are added to Home's position, so the last case reaches 2.5 and 0.2 only up
        // to rounding, well within the tolerance.
        LocationFixture q = Site(c.name, kHome.longitude + c.dLongitude, kHome.latitude + c.dLatitude);
        // Unlike the stored elevation, so the comparisons below can tell the stored record from
        // the query.
        q.elevation = 5;
        LocationStoreEntry query = EntryOf(q);
        // Nines show that the extra is cleared on results 0 and 2 too, while the query record
        // keeps its bytes.
        LocationExtra extra = {9, 9, 9};
        uint16_t index = 99;
        int result = WithStore([&](FILE* f) { return FindLocationByName(f, &query.record, &extra, &index); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(index, c.index);
        if (result == 1) {
            // The whole stored record and its extra replace the query.
            const LocationFixture& stored = c.index == 1 ? kHome : unterminated;
            EXPECT_EQ(std::memcmp(&query.record, LocationEntryBytes(stored).data(), 132), 0);
            EXPECT_EQ(std::memcmp(&extra, LocationEntryBytes(stored).data() + 132, 3), 0);
        } else {
            EXPECT_EQ(std::memcmp(&query.record, LocationEntryBytes(q).data(), 132), 0);
            EXPECT_EQ(extra.zoneNameCode, 0);
            EXPECT_EQ(extra.elevationFeet, 0);
            EXPECT_EQ(extra.unused, 0);
        }
    }

    // A count beyond the entries: the scan stops at the short read.
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 5, {kDark}));
    LocationStoreEntry query = EntryOf(kHome);
    uint16_t index = 0;
    EXPECT_EQ(WithStore([&](FILE* f) { return FindLocationByName(f, &query.record, nullptr, &index); }), 0);
}

TEST_F(LocationStoreTest, ReplaceRecomputesTheRecordAndKeepsAValidRule) {
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 2, {kHome, kDark}));
    LocationStoreEntry edited = EntryOf(kDark);
    edited.record.latitude = 0.5;
    // Must not reach the file: the derived fields are computed again from the edited latitude of
    // 0.5.
    edited.record.sinLatitude = 123;  // stale derived value
    DstRule refused = edited.record.dst;
    // Mode 3 is not accepted. The replacement still succeeds, but the record gets the default
    // rule, which starts in month 4 and not in 3.
    refused.mode = 3;
    refused.startMonth = 3;
    ASSERT_EQ(WithStore([&](FILE* f) { return ReplaceLocation(f, 1, &edited.record, &edited.extra, &refused); }), 1);

    LocationRecord expected;
    char name[] = "Dark Site";
    InitLocation(&expected, 1.9, 0.5, 1600, 6.5, -7, name);
    EXPECT_EQ(std::memcmp(&edited.record, &expected, sizeof expected), 0);
    EXPECT_EQ(edited.record.dst.mode, 0);
    EXPECT_EQ(edited.record.dst.startMonth, 4);  // the default rule
    std::string file = ReadFileBytes("user/loc.bin");
    // Slot 1 starts at 2 + 135 = 137. Slot 0 must come through unchanged.
    EXPECT_EQ(file.substr(2 + 135, 132), std::string(reinterpret_cast<const char*>(&expected), 132));
    EXPECT_EQ(file.substr(2, 135), LocationEntryBytes(kHome));

    // The record's own rule, valid in mode 2, survives the re-initialisation.
    LocationStoreEntry home = EntryOf(kHome);
    home.record.dst.mode = 2;
    home.record.dst.startMonth = 3;
    // The rule passed in lies inside the record that is being initialised again, so it has to be
    // copied before the record is overwritten, or the default rule would take its place.
    ASSERT_EQ(WithStore([&](FILE* f) { return ReplaceLocation(f, 0, &home.record, &home.extra, &home.record.dst); }),
              1);
    EXPECT_EQ(home.record.dst.mode, 2);
    EXPECT_EQ(home.record.dst.startMonth, 3);
    EXPECT_EQ(+home.record.sinLatitude, std::sin(0.7));

    // Outside the count nothing is written and the record is untouched.
    LocationStoreEntry outside = EntryOf(kClub);
    const std::string before = ReadFileBytes("user/loc.bin");
    EXPECT_EQ(WithStore([&](FILE* f) { return ReplaceLocation(f, 2, &outside.record, &outside.extra, &refused); }), 0);
    // The index is checked before the record is recomputed, so a refused call leaves the caller's
    // copy as it was.
    EXPECT_EQ(std::memcmp(&outside.record, LocationEntryBytes(kClub).data(), 132), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), before);
}
