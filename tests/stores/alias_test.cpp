#include "stores/alias.h"

#include <gtest/gtest.h>

#include <erfa.h>

#include <cstring>

namespace {

TEST(AliasSiteAndTime, NeutralSiteAtTheStartOf2000) {
    LocationRecord site;
    TimeContext time;
    std::memset(&site, 0x5a, sizeof site);
    std::memset(&time, 0x5a, sizeof time);
    MakeAliasSiteAndTime(&site, &time);

    // The same site built directly.
    LocationRecord expected;
    char name[1] = {'\0'};
    InitLocation(&expected, 0.0, 0.0, 0.0, 6.5, 0.0, name);
    EXPECT_EQ(std::memcmp(&site, &expected, sizeof site), 0);
    EXPECT_EQ(site.name[0], '\0');
    EXPECT_EQ(double{site.limitingMagnitude}, 6.5);

    EXPECT_EQ(int16_t{time.date.year}, 2000);
    EXPECT_EQ(int16_t{time.date.month}, 1);
    EXPECT_EQ(int16_t{time.date.day}, 1);
    EXPECT_EQ(double{time.date.universalHours}, 0.0);
    EXPECT_EQ(double{time.date.julianDay}, 2451544.5);
    // Delta T of the built-in rules for 2000 (about 64 s), and the sidereal
    // time at Greenwich against the independent reference.
    EXPECT_NEAR(double{time.deltaT} * 86400.0, 63.8, 1.0);
    EXPECT_NEAR(double{time.greenwichSiderealTime}, eraGmst82(2451544.5, 0.0), 1e-9);
    EXPECT_NEAR(double{time.localMeanSiderealTime}, double{time.greenwichSiderealTime}, 1e-12);

    MakeAliasSiteAndTime(nullptr, &time);  // ignored
    MakeAliasSiteAndTime(&site, nullptr);
}

}  // namespace
