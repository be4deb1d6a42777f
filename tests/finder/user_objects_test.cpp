/*
 * Checks the lookups that find a user star or a user deep-sky object by identifier, number or name
 * prefix. The fixtures add known records through the stores in SetUp; the tests then call the
 * finder and compare the returned count and the filled record. The place tests look an object up
 * twice, first without and then with a site and a time, and build the second expectation from the
 * first result. One test calls the fill function directly, without a store, and the last covers
 * stores that are absent or do not open.
 */
#include "finder/solar_user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "astro/constants.h"
#include "finder/place.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// ---- User stars -----------------------------------------------------------------

class UserStarFinder : public FinderFolders {
protected:
    // The order of the additions matters: the tests use the identifiers 1, 2 and 3 as literals.
    // The asserts stop the setup when a store hands out others.
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_EQ(AddUserStar("Barnard runaway", 4.7, 0.08, 9.5), 1u);
        ASSERT_EQ(AddUserStar("Test star", 5.1, 0.7, 6.25, &star_), 2u);
        ASSERT_EQ(AddUserStar("Tegmine B", 2.1, 0.3, 5.0), 3u);
        context_ = ContextAtTT(2458849.61, site_);
    }
    // Record 2 in its packed form. Expected places are unpacked from it, so they have been through
    // the same packing as the values the finder reads.
    SupplementalStarRecord star_{};
    TimeContext context_{};
};

// After the label a row holds the number, the text, a 1, the flag for lookup by identifier, the
// expected count and the expected identifier. 0x80000002 has the low bits of the existing record
// 2, so its 0 shows that the high bit is not dropped.
TEST_F(UserStarFinder, IdentifierFromIdNumberOrName) {
    // 9 + 300 = 309 characters. The stored name is a prefix of this text and not the reverse, so
    // no match is expected.
    const std::string longText = "Test star" + std::string(300, ' ');
    ExpectFinderCases(FindUserStarObjects, kObjectUserStar, nullptr, nullptr,
                      {
                          {"by id", 2, nullptr, 1, 1, 1, 2},
                          {"by number, the text ignored", 3, "Test", 1, 0, 1, 3},
                          {"name", 0, "Test star", 1, 0, 1, 2},
                          {"name prefix, case ignored", 0, "TEG", 1, 0, 1, 3},
                          {"no such name", 0, "Vega", 1, 0, 0, 0},
                          {"empty name", 0, "", 1, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"a long text is cut", 0, longText.c_str(), 1, 0, 0, 0},
                          {"id 0", 0, nullptr, 1, 1, 0, 0},
                          {"an identifier no record bears", 4, nullptr, 1, 1, 0, 0},
                          {"id turned negative", 0x80000002u, nullptr, 1, 1, 0, 0},
                      });
    // Record 2 exists, yet a null output record must give 0.
    EXPECT_EQ(FindUserStarObjects(2, nullptr, nullptr, nullptr, nullptr, 1), 0);
}

TEST_F(UserStarFinder, PointAtTheStoredPlace) {
    double ra, dec, magnitude;
    UnpackSupplementalStar(&star_, nullptr, &ra, &dec, &magnitude);
    ObjectRecord record = Cleared(kObjectUserStar);
    // Stale sizes, so that the zeros expected below prove that the lookup overwrites them.
    record.majorAxis = record.minorAxis = record.displaySize = 2.0f;
    // "test" singles out record 2: "Tegmine B" shares just its first two letters.
    ASSERT_EQ(FindUserStarObjects(0, "test", nullptr, nullptr, &record, 0), 1);
    // The unary plus hands EXPECT_EQ a temporary, as that macro binds its operands by reference;
    // EXPECT_FLOAT_EQ takes them by value.
    EXPECT_EQ(+record.catalogRa, ra);
    EXPECT_EQ(+record.catalogDec, dec);
    EXPECT_EQ(+record.magnitude, static_cast<float>(magnitude));
    EXPECT_FLOAT_EQ(record.magnitude, 6.25f);
    EXPECT_FLOAT_EQ(record.secondMagnitude, 99.9f);
    EXPECT_EQ(+record.majorAxis, 0.0f);
    EXPECT_EQ(+record.minorAxis, 0.0f);
    EXPECT_EQ(+record.displaySize, 0.0f);
    EXPECT_EQ(+record.classFlags, static_cast<uint32_t>(kClassStar));
    EXPECT_EQ(+record.altitude, -1.0);  // no site, no time: no place of date

    // With a site and a time: the places of date, without parallax.
    ObjectRecord expected = record;
    // Starts from the copied first result, whose catalog place is the input here; the 0.0 is the
    // parallax.
    ComputeApparentObjectPlace(&site_, &context_, 0.0, &expected);
    PrecessCatalogPlace(&site_, &context_, 0.0, &expected);
    ASSERT_EQ(FindUserStarObjects(2, nullptr, &site_, &context_, &record, 1), 1);
    // Compares every byte, so a field that neither helper touches must also come out as in the
    // first lookup.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

// ---- User deep-sky objects --------------------------------------------------------

class UserDeepSkyFinder : public FinderFolders {
protected:
    // Identifiers start at 1 here too, independent of the user stars. The two types differ, 6 and
    // 10, so a class flag taken from the wrong record would show.
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_EQ(AddUserDeepSky(6, "Faint galaxy", 2.0, 0.1, 13.2, 1.5, 0.5, 10.0), 1u);
        ASSERT_EQ(AddUserDeepSky(10, "Test cluster", 1.4, -0.9, 7.5, 12.0, 8.0, 40.0, &cluster_), 2u);
        context_ = ContextAtTT(2458849.61, site_);
    }
    SupplementalDeepSkyRecord cluster_{};
    TimeContext context_{};
};

// Same row layout as for the stars. "Test star" finds nothing although "Test cluster" begins with
// the same five characters: the whole text has to match.
TEST_F(UserDeepSkyFinder, IdentifierFromIdNumberOrName) {
    ExpectFinderCases(FindUserDeepSkyObjects, kObjectUserDeepSky, nullptr, nullptr,
                      {
                          {"by id", 2, nullptr, 1, 1, 1, 2},
                          {"by number", 1, "Test", 1, 0, 1, 1},
                          {"name prefix, case ignored", 0, "test c", 1, 0, 1, 2},
                          {"no such name", 0, "Test star", 1, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"id 0", 0, nullptr, 1, 1, 0, 0},
                          {"an identifier no record bears", 3, nullptr, 1, 1, 0, 0},
                          {"id turned negative", 0xFFFFFFFFu, nullptr, 1, 1, 0, 0},
                      });
}

TEST_F(UserDeepSkyFinder, PlaceSizesAndClassOfTheStoredObject) {
    double ra, dec, magnitude;
    UnpackSupplementalDeepSky(&cluster_, nullptr, nullptr, &ra, &dec, &magnitude, nullptr, nullptr, nullptr);
    ObjectRecord record = Cleared(kObjectUserDeepSky);
    // Guards the class check below: the record starts with the mask of all deep-sky classes, so a
    // single flag afterwards must come from the lookup.
    ASSERT_EQ(+record.classFlags, static_cast<uint32_t>(kClassAllDeepSky));
    ASSERT_EQ(FindUserDeepSkyObjects(0, "Test", nullptr, nullptr, &record, 0), 1);
    EXPECT_EQ(+record.catalogRa, ra);
    EXPECT_EQ(+record.catalogDec, dec);
    EXPECT_FLOAT_EQ(record.magnitude, 7.5f);
    EXPECT_FLOAT_EQ(record.secondMagnitude, 99.9f);
    // The stored axes are arc minutes, the record's are radians: 12 / 60 = 0.2 degrees, about
    // 0.00349.
    EXPECT_FLOAT_EQ(record.majorAxis, static_cast<float>(12.0 / 60.0 * kPi / 180.0));
    EXPECT_FLOAT_EQ(record.minorAxis, static_cast<float>(8.0 / 60.0 * kPi / 180.0));
    // The display size follows the larger axis, here the major one, 12 against 8.
    EXPECT_EQ(+record.displaySize, +record.majorAxis);
    EXPECT_EQ(+record.classFlags, static_cast<uint32_t>(kClassOpenCluster));  // type 10: 4096

    // With a site and a time: the places of date, without parallax.
    ObjectRecord expected = record;
    ComputeApparentObjectPlace(&site_, &context_, 0.0, &expected);
    PrecessCatalogPlace(&site_, &context_, 0.0, &expected);
    ASSERT_EQ(FindUserDeepSkyObjects(2, nullptr, &site_, &context_, &record, 1), 1);
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

// Among the types listed, 6, 10 and 11 give 1 << (type + 2), for example 10 gives 1 << 12 = 4096,
// while 16 and 17 give 1 << type. The value 256 + 10 has the low byte of type 10, so a comparison
// cut to one byte would wrongly yield 4096.
TEST(FillUserDeepSkyObject, ClassFlagOfTheTypeCodeAndTheLargerAxis) {
    struct Case {
        uint32_t type;
        uint32_t classFlags;
    } cases[] = {
        {10, 4096},    {6, 256},     {11, 8192},    {16, 0x10000},       {17, 0x20000},
        {12, 0x33f00}, {0, 0x33f00}, {18, 0x33f00}, {256 + 10, 0x33f00},  // no deep-sky type: the mask is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ObjectRecord record;
        ClearObjectRecord(&record);
        // Must be set before each call, because the types without a class are expected to leave
        // this value as it is.
        record.classFlags = kClassAllDeepSky;
        // The minor axis is the larger here: 129 follows it.
        FillUserDeepSkyObject(nullptr, nullptr, &record, c.type, 1.0, 0.5, 9.0, 3.0, 4.5);
        EXPECT_EQ(+record.classFlags, c.classFlags);
        EXPECT_FLOAT_EQ(record.majorAxis, static_cast<float>(3.0 * kArcminToRad));
        EXPECT_FLOAT_EQ(record.displaySize, static_cast<float>(4.5 * kArcminToRad));
        // 4.5 is larger than 3.0, so the display size equals the minor axis; the axes themselves
        // are not swapped.
        EXPECT_EQ(+record.displaySize, +record.minorAxis);
    }
    // A null record must be accepted; the check is that the call returns.
    FillUserDeepSkyObject(nullptr, nullptr, nullptr, 10, 1.0, 0.5, 9.0, 3.0, 4.5);
}

// ---- Both stores ----------------------------------------------------------------------

class UserStoreFinders : public FinderFolders {};

// The lookups come before any addition, so the files found afterwards were created by the lookups
// themselves.
TEST_F(UserStoreFinders, MissingStoresAreCreatedEmptyAndFindNothing) {
    ObjectRecord record = Cleared(kObjectUserStar);
    EXPECT_EQ(FindUserStarObjects(0, "Test", nullptr, nullptr, &record, 0), 0);
    EXPECT_EQ(FindUserStarObjects(1, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_TRUE(fs::exists("user/stellar.bin"));
    record = Cleared(kObjectUserDeepSky);
    EXPECT_EQ(FindUserDeepSkyObjects(1, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_TRUE(fs::exists("user/uds.bin"));

    // A store that exists but does not open finds nothing and stays.
    ASSERT_EQ(AddUserStar("Test star", 1.0, 0.2, 5.0), 1u);
    ASSERT_EQ(AddUserDeepSky(9, "Test nebula", 1.0, 0.2, 5.0, 1.0, 1.0, 0.0), 1u);
    // A folder takes the place of each file: the path exists, but opening it as a store fails.
    for (const char* path : {"user/stellar.bin", "user/uds.bin"}) {
        fs::remove(path);
        fs::create_directory(path);
    }
    // Identifier 1 and "Test" fit the star added above, so a 0 here comes from the failed open and
    // not from a missing record.
    record = Cleared(kObjectUserStar);
    EXPECT_EQ(FindUserStarObjects(1, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_EQ(FindUserStarObjects(0, "Test", nullptr, nullptr, &record, 0), 0);
    record = Cleared(kObjectUserDeepSky);
    EXPECT_EQ(FindUserDeepSkyObjects(1, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_TRUE(fs::is_directory("user/stellar.bin"));
    EXPECT_TRUE(fs::is_directory("user/uds.bin"));
}

}  // namespace
