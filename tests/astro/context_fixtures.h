// Sites, time contexts and body positions shared by the tests of the time,
// coordinate, precession, rise/set, place and physical-ephemeris routines.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "astro/body.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

// A site from degrees (longitude west positive), metres and hours.
inline LocationRecord MakeSite(double westLongitudeDeg, double latitudeDeg, double elevation = 0.0, double zone = 0.0) {
    LocationRecord site;
    std::memset(&site, 0, sizeof site);
    char name[] = "test site";
    InitLocation(&site, westLongitudeDeg * kDegToRad, latitudeDeg * kDegToRad, elevation, 6.5, zone, name);
    return site;
}

// A context whose date part holds only the Julian day and the decimal year,
// completed with the given delta T (seconds; 0 = rules) and the sidereal
// times at the site.
inline TimeContext MakeContext(double julianDay, double decimalYear, double deltaTSeconds, const LocationRecord& site) {
    TimeContext context;
    std::memset(&context, 0, sizeof context);
    context.date.julianDay = julianDay;
    context.date.decimalYear = decimalYear;
    ComputeTimeContext(&context, deltaTSeconds);
    ComputeSiderealTime(&site, &context);
    return context;
}

// Decimal year of a Julian day, close enough for choosing delta T rules.
inline double ApproximateYear(double julianDay) { return 2000.0 + (julianDay - 2451545.0) / 365.25; }

// The committed ephemeris files of the source tree ("<source>/data/ephemeris/").
inline std::string CommittedEphemerisFolder() { return (SourceDir() / "data" / "ephemeris").string() + "/"; }

// A site at the Earth's centre (both parallax terms 0).
inline LocationRecord GeocentricSite() {
    LocationRecord site = MakeSite(0.0, 0.0);
    site.rhoSinPhi = 0.0;
    site.rhoCosPhi = 0.0;
    return site;
}

// A context at the Julian day whose T(TT) is that instant (delta T 0.0001 s).
inline TimeContext ContextAtTT(double julianDay, const LocationRecord& site) {
    return MakeContext(julianDay, ApproximateYear(julianDay), 0.0001, site);
}

// A context of the instant at a Julian day (UT) with its date part derived
// for the site, the built-in delta T and the site's sidereal times.
inline TimeContext ContextAtJd(const LocationRecord& site, double julianDay) {
    TimeContext context;
    std::memset(&context, 0, sizeof context);
    context.date.julianDay = julianDay;
    DateRecordFromJulianDay(&site, &context.date);
    ComputeTimeContext(&context, 0.0);
    ComputeSiderealTime(&site, &context);
    return context;
}

// The same at local clock hours of a date at the site.
inline TimeContext LocalContext(const LocationRecord& site, int month, int day, int year, double hours) {
    DateRecord date;
    std::memset(&date, 0, sizeof date);
    SetDateRecord(&date, &site, month, day, year, hours, kTimeLocal);
    return ContextAtJd(site, date.julianDay);
}

// A body position of the given number with every other byte set to fill.
inline BodyPosition FilledBody(int number, unsigned char fill) {
    BodyPosition body;
    std::memset(&body, fill, sizeof body);
    body.body = static_cast<int16_t>(number);
    return body;
}

// A body position of the given number with every other byte 0.
inline BodyPosition EmptyBody(int number) { return FilledBody(number, 0); }

// The committed ephemeris files, loaded for each test.
class CommittedEphemeris : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEphemerisData();
        LoadEphemerisData(CommittedEphemerisFolder().c_str());
        ASSERT_TRUE(IsPlanetSeriesLoaded());
        ASSERT_TRUE(IsNutationTableLoaded());
    }
    void TearDown() override { FreeEphemerisData(); }
};

}  // namespace ferrimo::test
