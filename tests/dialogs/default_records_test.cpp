// The default observer and the default site.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dialogs/defaultrecords.h"
#include "dialogs/location.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::TempWorkDir;

// Changing the returned record and loading again shows that the defaults are written on every
// call, not just the first: age goes from 7 back to 40. Callers share the one record, so a pointer
// kept from an earlier call sees later rewrites.
TEST(LoadDefaultObserver, DefaultObserverInOneStaticRecord) {
    ObserverRecord* first = LoadDefaultObserver();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "Default Observer");
    int32_t age = first->age;
    double pupil = first->pupil, experience = first->experience;
    EXPECT_EQ(age, 40);
    EXPECT_NEAR(pupil, 6.4618, 5e-5);
    EXPECT_EQ(experience, 0.5);
    first->age = 7;  // the next call rewrites the same record
    ObserverRecord* second = LoadDefaultObserver();
    EXPECT_EQ(second, first);
    age = second->age;
    EXPECT_EQ(age, 40);
}

// Angles are in radians: the latitude is 30.6 degrees, 30.6 * pi / 180 = 0.53407. The sine is
// stored beside it and must agree with it.
void ExpectBuiltInSite(const LocationRecord* site) {
    EXPECT_STREQ(site->name, "Texas Star Party");
    double longitude = site->longitude, latitude = site->latitude, elevation = site->elevation;
    double limit = site->limitingMagnitude, zone = site->zone;
    EXPECT_EQ(longitude, 1.8151424220741026);
    EXPECT_EQ(latitude, 0.5340707511102648);
    EXPECT_EQ(elevation, 1523.9256324291373);
    EXPECT_EQ(limit, 7.1);
    EXPECT_EQ(zone, -7.0);
    EXPECT_NEAR(site->sinLatitude, std::sin(0.5340707511102648), 1e-15);
}

TEST(LoadDefaultLocation, BuiltInSiteWhenTheStoreIsMissingOrEmpty) {
    {
        TempWorkDir dir;  // no "user/" at all: the store cannot be opened
        ExpectBuiltInSite(LoadDefaultLocation());
    }
    {
        TempWorkDir dir;
        // This store opens but counts no sites, so there is no first entry to take.
        ASSERT_TRUE(ferrimo::test::WriteLocationStoreFile("user/loc.bin", 0, {}));
        ExpectBuiltInSite(LoadDefaultLocation());
    }
    {
        TempWorkDir dir;  // a count larger than the entries: the read fails
        // The explicit length keeps the zero byte: the file is a count of 1, low byte first, with
        // no entry after it.
        ASSERT_TRUE(ferrimo::test::WriteFileBytes("user/loc.bin", std::string("\x01\x00", 2)));
        ExpectBuiltInSite(LoadDefaultLocation());
    }
}

TEST(LoadDefaultLocation, FirstFavouriteOfTheStore) {
    TempWorkDir dir;
    ferrimo::test::LocationFixture home, away;
    home.name = "Home";
    home.longitude = 0.25;
    home.latitude = 0.75;
    away.name = "Away";
    // Two different sites show that the first entry is taken, not the last. The angles 0.25 and
    // 0.75 are exact in binary, so plain equality holds after the round trip through the file.
    ASSERT_TRUE(ferrimo::test::WriteLocationStoreFile("user/loc.bin", 2, {home, away}));
    LocationRecord* site = LoadDefaultLocation();
    EXPECT_STREQ(site->name, "Home");
    double longitude = site->longitude, latitude = site->latitude;
    EXPECT_EQ(longitude, 0.25);
    EXPECT_EQ(latitude, 0.75);
    EXPECT_EQ(LoadDefaultLocation(), site);  // one static record
}

}  // namespace
