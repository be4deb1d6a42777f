/*
 * Checks two small stores: the group and place files opened together behind one PlacesHandle, and
 * the one-star file single.bin. Place records are tested first in memory, where decoding scales
 * the numbers and joins the stored name with a region, and then through files that a fixture
 * writes into the folder gsc. The handle tests need the catalog folders set before opening, while
 * the single-star tests set no folders and work in the current directory. A recurring rule is that
 * a refused read returns 0 and leaves the caller's data as it was.
 */
#include "catalogs/places.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include "catalogs/access.h"
#include "catalogs/supplemental.h"
#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::BuildPlaces;
using ferrimo::test::PlaceFixture;
using ferrimo::test::PlaceGroupFixture;
using ferrimo::test::PlacesFixture;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;
using ferrimo::test::WritePlacesFiles;

// Counts this process's open descriptors through Linux's /proc. The directory being listed takes a
// descriptor itself, the same in any call, so only the difference between two counts is
// meaningful.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Builds a record in memory. A name at least as long as the field fills it to the last byte, so
// the record then has no terminating NUL, which the decoder must cope with.
PlaceRecord Place(int16_t longitude, int16_t latitude, int16_t offset, uint8_t code, const std::string& name) {
    PlaceRecord r;
    std::memset(&r, 0, sizeof r);
    r.longitude = longitude;
    r.latitude = latitude;
    r.zoneOffset = offset;
    r.zoneCode = code;
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
    return r;
}

TEST(PlaceDecoding, NamesAndValues) {
    const std::string full(33, 'A');  // fills the field, no NUL
    // The decoder looks at no more than 32 stored characters. A '%' among them ends the name and
    // drops the region; otherwise a space and the region follow, and a null region still leaves
    // the space. Capacity counts the NUL: with 40, the 32 letters, the space and six of the R's
    // make 39 characters plus the NUL.
    struct Case {
        const char* what;
        std::string stored;
        const char* region;
        std::size_t capacity;
        std::string name;
    } cases[] = {
        {"cut at %", "Town%ST", "Ohio", 65, "Town"},
        {"with region", "Town", "Ohio", 65, "Town Ohio"},
        {"null region", "Town", nullptr, 65, "Town "},
        {"% first", "%XY", "Ohio", 65, ""},
        {"no NUL, long region", full, "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR", 40, std::string(32, 'A') + " RRRRRR"},
        {"no NUL, % past 32", std::string(32, 'B') + "%", "Ohio", 65, std::string(32, 'B') + " Ohio"},
        {"tiny output", "Town", "Ohio", 3, "To"},
    };
    for (const Case& c : cases) {
        // Coordinates are stored in hundredths and the zone offset in tenths, so -7750 becomes
        // -77.5 and -50 becomes -5.0.
        PlaceRecord r = Place(-7750, 4050, -50, 2, c.stored);
        char name[80];
        std::memset(name, 'x', sizeof name);
        double lon = 0, lat = 0, offset = 0;
        int code = -1;
        EXPECT_EQ(DecodePlaceRecord(&r, c.region, &lon, &lat, &code, &offset, name, c.capacity), 1);
        EXPECT_EQ(std::string(name), c.name) << c.what;
        EXPECT_DOUBLE_EQ(lon, -77.5);
        EXPECT_DOUBLE_EQ(lat, 40.5);
        EXPECT_DOUBLE_EQ(offset, -5.0);
        EXPECT_EQ(code, 2);
        // The buffer has 80 bytes and the largest capacity is 65, so this index stays inside it.
        EXPECT_EQ(name[c.capacity], 'x') << c.what << ": wrote past the capacity";
    }
}

TEST(PlaceDecoding, RecordIsLeftAlone) {
    const PlaceRecord r = Place(100, 200, 10, 0, "Town%ST");
    PlaceRecord before;
    std::memcpy(&before, &r, sizeof r);
    // The second pass shows whether the first changed the record: with a NUL written over the '%',
    // it would find no '%' and return "Town Ohio". The null pointers also show that numeric
    // outputs are optional.
    for (int pass = 0; pass < 2; ++pass) {
        char name[65];
        EXPECT_EQ(DecodePlaceRecord(&r, "Ohio", nullptr, nullptr, nullptr, nullptr, name, sizeof name), 1);
        EXPECT_STREQ(name, "Town") << "pass " << pass;
    }
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(DecodePlaceRecord(nullptr, "Ohio", nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

class PlacesFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCatalogFolders();
        ASSERT_EQ(SetCatalogFolders("small", "main", "gsc"), 1);
        // A group holds its child file, first child, end child and name. The negative range and
        // the 33-letter name below are there to show that the reader passes numbers through
        // unchecked but does terminate names.
        fixture_.groups[0] = {{1, 0, 2, "North America"}, {2, -3, -1, "Negative"}};
        fixture_.groups[1] = {{3, 0, 2, std::string(33, 'C')}};
        fixture_.groups[2] = {{3, 1, 2, "Ohio"}};
        fixture_.places = {{8450, 3975, -50, 1, "Columbus%OH"}, {-1000, -2000, 10, 0, "Dayton"}};
        ASSERT_TRUE(WritePlacesFiles("gsc", fixture_));
    }
    void TearDown() override { ResetCatalogFolders(); }
    TempWorkDir dir_;
    PlacesFixture fixture_;
};

TEST_F(PlacesFiles, ReadsGroupsAndPlaces) {
    PlacesHandle* handle = OpenPlacesFiles();
    ASSERT_NE(handle, nullptr);
    PlaceGroupRecord g;
    ASSERT_EQ(ReadPlaceGroupRecord(handle, 0, 1, &g), 1);
    EXPECT_EQ(g.childFile, 2);
    EXPECT_EQ(int{g.firstChild}, -3);  // handed out as stored
    EXPECT_EQ(int{g.endChild}, -1);
    EXPECT_STREQ(g.name, "Negative");
    // A name stored without its NUL comes back as its first 32 characters.
    ASSERT_EQ(ReadPlaceGroupRecord(handle, 1, 0, &g), 1);
    EXPECT_EQ(std::string(g.name), std::string(32, 'C'));
    ASSERT_EQ(ReadPlaceGroupRecord(handle, 2, 0, &g), 1);
    EXPECT_STREQ(g.name, "Ohio");

    PlaceRecord p;
    ASSERT_EQ(ReadPlaceRecord(handle, 1, &p), 1);
    EXPECT_EQ(int{p.longitude}, -1000);
    EXPECT_EQ(int{p.zoneOffset}, 10);
    EXPECT_STREQ(p.name, "Dayton");
    char name[65];
    double lon = 0, lat = 0, offset = 0;
    int code = -1;
    ASSERT_EQ(ReadPlaceRecord(handle, 0, &p), 1);
    DecodePlaceRecord(&p, g.name, &lon, &lat, &code, &offset, name, sizeof name);
    EXPECT_STREQ(name, "Columbus");
    EXPECT_DOUBLE_EQ(lon, 84.5);
    EXPECT_DOUBLE_EQ(lat, 39.75);
    EXPECT_EQ(code, 1);

    // Refused: a group file outside 0..2, negative records, records past the end.
    PlaceGroupRecord untouched;
    // A known pattern in the output shows that a refused read writes nothing. Records count from
    // 0, so {0, 2} and {2, 1} are each one past the end of their file.
    std::memset(&untouched, 0x5A, sizeof untouched);
    g = untouched;
    for (auto [file, record] : {std::pair{3, 0}, {-1, 0}, {0, -1}, {0, -2}, {0, 2}, {2, 1}}) {
        EXPECT_EQ(ReadPlaceGroupRecord(handle, file, record, &g), 0) << file << " " << record;
        EXPECT_EQ(std::memcmp(&g, &untouched, sizeof g), 0);
    }
    EXPECT_EQ(ReadPlaceRecord(handle, -1, &p), 0);
    EXPECT_EQ(ReadPlaceRecord(handle, 2, &p), 0);
    EXPECT_EQ(ReadPlaceRecord(handle, 0, nullptr), 0);
    EXPECT_EQ(ReadPlaceGroupRecord(nullptr, 0, 0, &g), 0);
    EXPECT_EQ(ReadPlaceRecord(nullptr, 0, &p), 0);
    ClosePlacesFiles(handle);
    ClosePlacesFiles(nullptr);
}

TEST_F(PlacesFiles, RecordCutShort) {
    std::string places = BuildPlaces(fixture_.places);
    // Records are 40 bytes, so the second one lacks its last byte. The first must still be
    // readable, and the failed read must not spill partial bytes over it in p.
    ASSERT_TRUE(WriteFileBytes("gsc/places03.bin", places.substr(0, 40 + 39)));
    PlacesHandle* handle = OpenPlacesFiles();
    ASSERT_NE(handle, nullptr);
    PlaceRecord p;
    EXPECT_EQ(ReadPlaceRecord(handle, 0, &p), 1);
    PlaceRecord before = p;
    EXPECT_EQ(ReadPlaceRecord(handle, 1, &p), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    ClosePlacesFiles(handle);
}

TEST_F(PlacesFiles, OpensAllOrNone) {
    std::filesystem::remove("gsc/places02.bin");
    const std::size_t before = OpenDescriptors();
    EXPECT_EQ(OpenPlacesFiles(), nullptr);
    // An equal count shows that files opened before the missing one was noticed have been closed
    // again.
    EXPECT_EQ(OpenDescriptors(), before);

    ResetCatalogFolders();
    // Makes the set of files complete again, so that the null below can only come from the
    // folders.
    ASSERT_TRUE(WritePlacesFiles("gsc", fixture_));
    EXPECT_EQ(OpenPlacesFiles(), nullptr) << "folders not set";
}

class SingleStar : public ::testing::Test {
protected:
    TempWorkDir dir_;
};

TEST_F(SingleStar, WriteThenRead) {
    // The name has 33 characters and loses its last one. The magnitude is kept to hundredths, so
    // 9.511 comes back as 9.51.
    ASSERT_EQ(WriteSingleStar("Barnard's Star of the long names!", 4.7028, 0.0819, 9.511), 1);
    EXPECT_EQ(ReadFileBytes("single.bin").size(), sizeof(SupplementalStarRecord));
    char name[kSupplementalStarNameSize];
    double ra = 0, dec = 0, mag = 0;
    ASSERT_EQ(ReadSingleStar(name, &ra, &dec, &mag), 1);
    EXPECT_STREQ(name, "Barnard's Star of the long names");  // 32 characters
    // One storage step of an angle, about 2.9e-9 radians, is the most that a write and read may
    // shift it.
    const double step = 2.0 * std::numbers::pi / 2147483647.0;
    EXPECT_NEAR(ra, 4.7028, step);
    EXPECT_NEAR(dec, 0.0819, step);
    EXPECT_NEAR(mag, 9.51, 1e-12);
}

TEST_F(SingleStar, MissingOrShortLeavesOutputs) {
    char name[kSupplementalStarNameSize] = "keep";
    double ra = 1, dec = 2, mag = 3;
    EXPECT_EQ(ReadSingleStar(name, &ra, &dec, &mag), 0);
    // The first read had no file at all; this one finds 46 bytes, too few for a record. Both must
    // fail without touching the four outputs.
    ASSERT_TRUE(WriteFileBytes("single.bin", std::string(46, 'S')));
    EXPECT_EQ(ReadSingleStar(name, &ra, &dec, &mag), 0);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(ra, 1);
    EXPECT_EQ(dec, 2);
    EXPECT_EQ(mag, 3);
}

}  // namespace
