/*
 * Checks how a site's horizon profile of 61 points is created, stored, recomputed and searched for
 * rise and set times. In several HorizonTest cases a site record comes first, the store writes a
 * file named after it under user/horizons, and the points loaded from that file go to the search
 * functions. The HorizonReference cases hold the same functions against ERFA's conversions between
 * horizontal and equatorial coordinates. The last test hands the writing operations to
 * RunFaultTable. Angles are in radians, stored azimuths count from the north, and rise and set are
 * in hours.
 */
#include "stores/horizons.h"

#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/location.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// Factor between hours of hour angle and the hours that rise and set are returned in. An hour
// angle of 4.955045 gives 4.955045 * 0.99726966 = 4.941516, the figure the first rise and set test
// expects.
constexpr double kSidereal = 0.9972696632424821;

LocationRecord Site(double latitudeDeg, double elevation = 0.0, const char* name = "Home") {
    LocationRecord site;
    std::string copy = name;
    InitLocation(&site, 0.3, latitudeDeg * kDegToRad, elevation, 6.5, 0.0, copy.data());
    return site;
}

class HorizonTest : public UserStoreTest {};

// Passes the fixture through its file bytes, so that the records get the layout the store reads:
// 61 points of 24 bytes each. The copy length is that of the fixture's bytes, so a fixture must
// not hold more than the 61 points allotted here.
std::vector<HorizonPoint> Points(const std::vector<HorizonPointFixture>& fixture) {
    std::string bytes = HorizonProfileBytes(fixture);
    std::vector<HorizonPoint> points(61);
    std::memcpy(points.data(), bytes.data(), bytes.size());
    return points;
}

// The default profile of a site, as the store wrote it.
std::vector<HorizonPoint> DefaultProfileOf(const LocationRecord& site) {
    std::vector<HorizonPoint> points(61);
    // These are EXPECTs because gtest's ASSERT macros return no value and so do not compile in a
    // function that returns one. After a failure the test goes on with whatever the vector holds.
    EXPECT_EQ(CreateDefaultHorizonProfile(&site), 1);
    EXPECT_EQ(LoadHorizonProfile(&site, points.data()), 1);
    return points;
}

TEST_F(HorizonTest, DefaultProfileOfASiteAtFiftyNorth) {
    const LocationRecord site = Site(50.0);
    EXPECT_FALSE(fs::exists("user/horizons"));
    std::vector<HorizonPoint> p = DefaultProfileOf(site);
    EXPECT_EQ(fs::file_size("user/horizons/Home.bin"), 1464u);
    EXPECT_FALSE(fs::exists("user/horizon.tmp"));
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(p[i].azimuth, i * 6.0 * kDegToRad);
        EXPECT_EQ(p[i].altitude, 0.17453292519943295);
    }
    // Point 60 closes the circle as a copy of point 0, so its azimuth is 0 and not 360. Code that
    // interpolates in the last segment has to allow for this: halfway from 354 to 360 is 357,
    // while the plain mean of 354 and 0 would be 177.
    EXPECT_EQ(std::memcmp(&p[60], &p[0], sizeof p[0]), 0);
    // On the meridian the declination follows by addition. Due north it is 90 - 50 + 10 = 50
    // degrees, due south (point 30, azimuth 180) it is 50 - 90 + 10 = -30. Both figures hold for a
    // site without horizon dip, as this one at elevation 0.
    EXPECT_NEAR(p[0].declination, 50.0 * kDegToRad, 1e-12);
    EXPECT_NEAR(p[30].declination, -30.0 * kDegToRad, 1e-12);

    // Only table 0 is in the file.
    StoreStream file = OpenHorizonFile("Home");
    ASSERT_NE(file.get(), nullptr);
    std::vector<HorizonPoint> table(61);
    EXPECT_EQ(ReadHorizonTable(file.get(), table.data(), 1), 0);
    EXPECT_EQ(ReadHorizonTable(file.get(), table.data(), 0), 1);
    file.reset();
}

TEST_F(HorizonTest, RiseAndSetAgainstTheDefaultProfile) {
    const LocationRecord site = Site(50.0);
    const std::vector<HorizonPoint> p = DefaultProfileOf(site);
    struct Case {
        double declinationDeg;
        int result;
        double rise, set;  // FindHorizonRiseSet
        double single;     // FindHorizonRise / FindHorizonSet when not crossing
    };
    // Above declination 50 a body stays over this 10-degree horizon (result 0), below -30 it stays
    // under it (-1), and between them it crosses (1). Without a crossing the times are fixed
    // values: 0 in the first case; in the second -2 from the combined search and -1 from the
    // single ones.
    const Case cases[] = {
        {60.0, 0, 0.0, 0.0, 0.0},
        {-45.0, -1, -2.0, -2.0, -1.0},
        {0.0, 1, -4.955045 * kSidereal, 4.955045 * kSidereal, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declinationDeg);
        double rise = 99, set = 99, one = 99, other = 99;
        EXPECT_EQ(FindHorizonRiseSet(&site, c.declinationDeg * kDegToRad, p.data(), 0.0, 0.0, &rise, &set), c.result);
        EXPECT_EQ(FindHorizonRise(&site, c.declinationDeg * kDegToRad, p.data(), 0.0, 0.0, &one), c.result);
        EXPECT_EQ(FindHorizonSet(&site, c.declinationDeg * kDegToRad, p.data(), 0.0, 0.0, &other), c.result);
        EXPECT_NEAR(rise, c.rise, 1e-6);
        EXPECT_NEAR(set, c.set, 1e-6);
        if (c.result == 1) {
            EXPECT_NEAR(rise, -4.941516, 1e-6);
            EXPECT_NEAR(set, 4.941516, 1e-6);
            EXPECT_EQ(one, rise);
            EXPECT_EQ(other, set);
        } else {
            EXPECT_EQ(one, c.single);
            EXPECT_EQ(other, c.single);
        }
    }
    // The reference instant shifts the times; one WrapHours step only.
    double rise = 0, set = 0;
    // The fourth argument is the hour angle at the reference instant, here -6 hours, and the fifth
    // is that instant, 20.0. An event at hour angle H comes at 20 - (-6 - H) * kSidereal: rising
    // at -4.955045 gives 21.0421, setting at 4.955045 gives 30.9251. One wrap of 23.9344696 brings
    // them to -2.8924 and 6.9907. That wrap differs from 24 * kSidereal (23.9344719) by about
    // 2e-6, which the tolerance of 1e-5 has to cover.
    ASSERT_EQ(FindHorizonRiseSet(&site, 0.0, p.data(), -M_PI / 2, 20.0, &rise, &set), 1);
    EXPECT_NEAR(rise, 20.0 - (-6.0 + 4.955045) * kSidereal - 23.9344696, 1e-5);
    EXPECT_NEAR(set, 20.0 - (-6.0 - 4.955045) * kSidereal - 23.9344696, 1e-5);

    EXPECT_EQ(IsAboveHorizonAtHourAngle(&site, 0.0, p.data(), 0.0), 1);
    EXPECT_EQ(IsAboveHorizonAtHourAngle(&site, 0.0, p.data(), 11.9 * M_PI / 12), 0);
    EXPECT_EQ(IsAboveHorizonAtHourAngle(&site, 0.0, p.data(), -4.9 * M_PI / 12), 1);
    EXPECT_EQ(IsAboveHorizonAtHourAngle(&site, 0.0, p.data(), -5.0 * M_PI / 12), 0);
    EXPECT_EQ(IsAboveHorizonAtHourAngle(&site, 60.0 * kDegToRad, p.data(), M_PI), 1);
    EXPECT_EQ(IsAboveHorizonAtHourAngle(&site, -45.0 * kDegToRad, p.data(), 0.0), 0);
}

// For a southern site the visible pole is in the south, so point 30 sets the circumpolar limit
// instead of point 0. At latitude -50 that point has declination -50, and a body at -60 stays
// above the profile. Point 0 has declination 30, so a body at 45 does not come up at all.
TEST_F(HorizonTest, TheSouthernCircumpolarRuleUsesThePointAtTheSouth) {
    const LocationRecord site = Site(-50.0);
    const std::vector<HorizonPoint> p = DefaultProfileOf(site);
    double rise = 9, set = 9;
    EXPECT_EQ(FindHorizonRiseSet(&site, -60.0 * kDegToRad, p.data(), 0.0, 0.0, &rise, &set), 0);
    EXPECT_EQ(rise, 0.0);
    EXPECT_EQ(FindHorizonRiseSet(&site, 45.0 * kDegToRad, p.data(), 0.0, 0.0, &rise, &set), -1);
    // An obstruction at the south higher than the pole: never circumpolar.
    std::vector<HorizonPointFixture> high = FlatProfilePoints(10.0 * kDegToRad, -50.0 * kDegToRad, 0.0);
    // Just the altitude is raised, the declination of the point stays, and -89 lies outside the
    // profile's declinations, so there is no crossing. The pole stands 50 degrees high and the
    // body keeps within a degree of it, under the 55 of the obstruction.
    high[30].altitude = 55.0 * kDegToRad;
    EXPECT_EQ(FindHorizonRiseSet(&site, -89.0 * kDegToRad, Points(high).data(), 0.0, 0.0, &rise, &set), -1);
}

TEST_F(HorizonTest, CrossingsInTheLastSegmentAndOnFlatSegments) {
    const LocationRecord site = Site(40.0);
    // Declination 0 is crossed in segments 58 and 59 only: the setting crossing
    // lies halfway between azimuths 354 and 360.
    std::vector<HorizonPointFixture> f = FlatProfilePoints(5.0 * kDegToRad, 40.0 * kDegToRad, 0.0);
    // One negative point among positive ones makes two crossings of 0: in segment 58 at azimuth
    // 351 and in segment 59 at 357. The first one found counts as the rising, the last as the
    // setting.
    for (auto& point : f) point.declination = 0.5;
    f[59].declination = -0.5;
    double rise = 0, set = 0;
    ASSERT_EQ(FindHorizonRiseSet(&site, 0.0, Points(f).data(), 0.0, 0.0, &rise, &set), 1);
    // HorizonPointHourAngle counts azimuth from the south, the profile from the north, hence the
    // half turn: 357 + 180 - 360 = 177 degrees.
    const double expected = HorizonPointHourAngle(&site, (357.0 + 180.0 - 360.0) * kDegToRad, 5.0 * kDegToRad);
    EXPECT_NEAR(set, expected * kSidereal, 1e-12);
    EXPECT_NEAR(rise, HorizonPointHourAngle(&site, (351.0 + 180.0 - 360.0) * kDegToRad, 5.0 * kDegToRad) * kSidereal,
                1e-12);

    // Segments of one declination hold the crossing at their first point.
    for (auto& point : f) point.declination = 0.0;
    // With equal declinations at both ends, plain interpolation would divide 0 by 0. The rising is
    // instead taken at point 0, which is 180 degrees from the south, and the setting at point 59,
    // the start of the last segment, at 354 - 180 = 174 degrees.
    ASSERT_EQ(FindHorizonRiseSet(&site, 0.0, Points(f).data(), 0.0, 0.0, &rise, &set), 1);
    EXPECT_NEAR(rise, HorizonPointHourAngle(&site, M_PI, 5.0 * kDegToRad) * kSidereal, 1e-12);
    EXPECT_NEAR(set, HorizonPointHourAngle(&site, (354.0 - 180.0) * kDegToRad, 5.0 * kDegToRad) * kSidereal, 1e-12);
    EXPECT_TRUE(std::isfinite(rise) && std::isfinite(set));
}

TEST_F(HorizonTest, DamagedProfilesAndNullArguments) {
    const LocationRecord site = Site(50.0);
    std::vector<HorizonPointFixture> f = FlatProfilePoints(10.0 * kDegToRad, 50.0 * kDegToRad, 0.0);
    for (auto& point : f) point.declination = NAN;
    std::vector<HorizonPoint> p = Points(f);
    double rise = 9, set = 9;
    // No crossing is found: the circumpolar rule decides.
    EXPECT_EQ(FindHorizonRiseSet(&site, 0.3, p.data(), 0.0, 0.0, &rise, &set), -1);
    for (auto& point : p) point.altitude = NAN;
    EXPECT_EQ(IsAboveHorizonProfile(&site, 0.0, 0.3, 0.5, p.data()), 0);
    p = Points(FlatProfilePoints(10.0 * kDegToRad, 50.0 * kDegToRad, 0.0));
    EXPECT_EQ(IsAboveHorizonProfile(&site, NAN, 0.3, 0.5, p.data()), 0);
    EXPECT_EQ(IsAboveHorizonProfile(&site, INFINITY, 0.3, 0.5, p.data()), 0);

    // A null argument returns 0, which is also the result for a body that stays above the horizon.
    // What tells them apart is the output: the refused calls leave both 9s in place, where a
    // circumpolar result writes 0.
    rise = set = 9;
    EXPECT_EQ(FindHorizonRiseSet(nullptr, 0.0, p.data(), 0.0, 0.0, &rise, &set), 0);
    EXPECT_EQ(FindHorizonRiseSet(&site, 0.0, nullptr, 0.0, 0.0, &rise, &set), 0);
    EXPECT_EQ(FindHorizonRise(nullptr, 0.0, p.data(), 0.0, 0.0, &rise), 0);
    EXPECT_EQ(FindHorizonSet(&site, 0.0, nullptr, 0.0, 0.0, &set), 0);
    EXPECT_EQ(rise, 9.0);
    EXPECT_EQ(set, 9.0);
    EXPECT_EQ(IsAboveHorizonAtHourAngle(nullptr, 0.0, p.data(), 0.0), 0);
    EXPECT_EQ(IsAboveHorizonProfile(&site, 0.0, 0.0, 1.0, nullptr), 0);
    EXPECT_EQ(HorizonPointHourAngle(nullptr, 1.0, 0.2), 0.0);
    EXPECT_EQ(LoadHorizonProfile(nullptr, p.data()), 0);
    EXPECT_EQ(CreateDefaultHorizonProfile(nullptr), 0);
    EXPECT_EQ(ComputeHorizonDeclinations(nullptr, &site), 0);
    EXPECT_EQ(CompareHorizonPointDeclination(&p[0], nullptr), 0);
    EXPECT_EQ(CompareHorizonPointDeclination(&p[0], &p[30]), 1);
    EXPECT_EQ(CompareHorizonPointDeclination(&p[30], &p[0]), -1);
    EXPECT_EQ(CompareHorizonPointDeclination(&p[0], &p[60]), 0);
}

TEST_F(HorizonTest, ProfileFilesAreFoundByTheSiteName) {
    LocationRecord site = Site(45.0, 0.0, "Obs.Hill: North");
    ASSERT_EQ(CreateDefaultHorizonProfile(&site), 1);
    // In the file name a full stop becomes ] and a colon becomes @. Callers keep passing the plain
    // site name, and the lookup and the deletion apply the same change, as the later calls here
    // show.
    EXPECT_TRUE(fs::exists("user/horizons/Obs]Hill@ North.bin"));
    EXPECT_EQ(HorizonFileExists("Obs.Hill: North"), 1);
    EXPECT_EQ(HorizonFileExists("Obs.Hill North"), 0);

    // A name field without its NUL gives its first 32 characters.
    LocationRecord full = Site(45.0, 0.0, "");
    std::memset(full.name, 'W', sizeof full.name);
    ASSERT_EQ(CreateDefaultHorizonProfile(&full), 1);
    EXPECT_TRUE(fs::exists("user/horizons/" + std::string(32, 'W') + ".bin"));

    // A short file is no profile, and the caller's mark stays.
    ASSERT_TRUE(WriteFileBytes("user/horizons/Short.bin", std::string(1463, '\0')));
    LocationRecord shortSite = Site(45.0, 0.0, "Short");
    std::vector<HorizonPoint> p(61);
    // A negative azimuth marks the buffer as not loaded. The file is one byte short of 1464, and a
    // load that copied what it had before noticing would overwrite the mark.
    p[0].azimuth = -1.0;
    EXPECT_EQ(LoadHorizonProfile(&shortSite, p.data()), 0);
    EXPECT_EQ(p[0].azimuth, -1.0);
    LocationRecord none = Site(45.0, 0.0, "None");
    EXPECT_EQ(LoadHorizonProfile(&none, p.data()), 0);
    EXPECT_EQ(p[0].azimuth, -1.0);
    EXPECT_EQ(OpenHorizonFile("None"), nullptr);

    EXPECT_EQ(DeleteHorizonFile("Obs.Hill: North"), 1);
    EXPECT_EQ(DeleteHorizonFile("Obs.Hill: North"), 0);
    EXPECT_EQ(HorizonFileExists("Obs.Hill: North"), 0);
}

TEST_F(HorizonTest, TablesAreWrittenAndDeclinationsRecomputed) {
    const LocationRecord site = Site(-33.0, 900.0);
    ASSERT_TRUE(WriteHorizonProfileFile("user/horizons/Home.bin", FlatProfilePoints(0.1, 0.0, 0.0)));
    StoreStream file = OpenHorizonFile("Home");
    ASSERT_NE(file.get(), nullptr);
    std::vector<HorizonPointFixture> wanted = ProfilePoints({0.05, 0.1, 0.2, 0.15}, -33.0 * kDegToRad, site.horizonDip);
    std::vector<HorizonPoint> p = Points(wanted);
    for (auto& point : p) point.declination = 0.0;
    ASSERT_EQ(WriteHorizonTable(file.get(), p.data(), 0), 1);
    ASSERT_EQ(ComputeHorizonDeclinations(file.get(), &site), 1);
    std::vector<HorizonPoint> read(61);
    ASSERT_EQ(ReadHorizonTable(file.get(), read.data(), 0), 1);
    file.reset();
    for (int i = 0; i < 61; ++i) EXPECT_NEAR(read[i].declination, wanted[i].declination, 1e-12) << i;
    EXPECT_EQ(fs::file_size("user/horizons/Home.bin"), 1464u);
}

// ---- Reference checks ----

TEST(HorizonReference, DeclinationsAgreeWithTheHorizontalToEquatorialConversion) {
    TempWorkDir dir;
    fs::create_directory("user");
    for (double latitude : {-64.0, -20.0, 0.0, 35.0, 51.5, 78.0}) {
        for (double elevation : {0.0, 2500.0}) {
            const LocationRecord site = Site(latitude, elevation);
            std::vector<double> altitudes;
            // A jagged horizon: 7 has no factor in common with 60, so the 60 points take each
            // whole degree from -5 to 54 once. The first are -5, 2 and 9, and point 9 falls back
            // to -2 (63 % 60 = 3).
            for (int i = 0; i < 60; ++i) altitudes.push_back((-5.0 + (i * 7) % 60) * kDegToRad);
            ASSERT_TRUE(WriteHorizonProfileFile("user/horizons/Home.bin", ProfilePoints(altitudes, 0.0, 0.0)));
            StoreStream file = OpenHorizonFile("Home");
            ASSERT_NE(file.get(), nullptr);
            ASSERT_EQ(ComputeHorizonDeclinations(file.get(), &site), 1);
            std::vector<HorizonPoint> p(61);
            ASSERT_EQ(ReadHorizonTable(file.get(), p.data(), 0), 1);
            file.reset();
            for (int i = 0; i < 61; ++i) {
                double ha = 0, dec = 0;
                eraAe2hd(p[i].azimuth, p[i].altitude + site.horizonDip, site.latitude, &ha, &dec);
                EXPECT_NEAR(p[i].declination, dec, 1e-12) << latitude << " " << i;
            }
        }
    }
}

TEST(HorizonReference, HourAngleOfAHorizonPoint) {
    for (double latitude : {-70.0, -30.0, 0.0, 25.0, 60.0}) {
        const LocationRecord site = Site(latitude);
        for (double az = 3.0; az < 360.0; az += 17.0) {
            for (double alt : {-8.0, 0.0, 12.0, 45.0, 85.0}) {
                double ha = 0, dec = 0;
                eraAe2hd(az * kDegToRad + M_PI, alt * kDegToRad, latitude * kDegToRad, &ha, &dec);
                double hours = ha * 12.0 / M_PI;
                if (hours > 12.0) hours -= 24.0;
                EXPECT_NEAR(HorizonPointHourAngle(&site, az * kDegToRad, alt * kDegToRad), hours, 1e-9)
                    << latitude << " " << az << " " << alt;
            }
        }
        // The zenith (cos h = 0 within rounding) lies on the meridian.
        EXPECT_NEAR(HorizonPointHourAngle(&site, 1.0, M_PI / 2), 0.0, 1e-9);
    }
}

TEST(HorizonReference, ProfileAltitudeIsTakenAtTheAzimuthOfThePosition) {
    // A ramp: the profile's altitude grows with the azimuth, so the altitude it
    // gives shows the azimuth it was taken at.
    constexpr double kSlope = 0.1;
    std::vector<HorizonPointFixture> ramp(61);
    for (int i = 0; i < 61; ++i) {
        ramp[i].azimuth = i * 6.0 * kDegToRad;
        ramp[i].altitude = kSlope * ramp[i].azimuth;
    }
    std::vector<HorizonPoint> p = Points(ramp);
    for (double latitude : {-45.0, 10.0, 52.0}) {
        const LocationRecord site = Site(latitude, 1500.0);
        for (double ha = -3.0; ha <= 3.0; ha += 0.37) {
            for (double dec : {-0.6, -0.1, 0.4, 1.1}) {
                double az = 0, el = 0;
                eraHd2ae(ha, dec, site.latitude, &az, &el);
                if (az > 353.0 * kDegToRad) continue;  // the wrap segment is not a ramp
                const double profile = kSlope * az;
                SCOPED_TRACE(testing::Message() << latitude << " " << ha << " " << dec);
                // The body's altitude is an argument of its own, so the one from eraHd2ae is not
                // needed and the test can place the body 1e-9 rad on either side of the limit,
                // which is the profile plus the dip.
                EXPECT_EQ(IsAboveHorizonProfile(&site, ha, dec, profile + site.horizonDip + 1e-9, p.data()), 1);
                EXPECT_EQ(IsAboveHorizonProfile(&site, ha, dec, profile + site.horizonDip - 1e-9, p.data()), 0);
            }
        }
    }
}

// The hour angle (hours) of the crossing of declination dec in the segment
// of a flat profile that the search found, interpolated in azimuth between its
// points and converted by the reference routine.
double ReferenceCrossing(const std::vector<HorizonPoint>& p, int i, double dec, double altitude, double latitude) {
    const double t = (dec - p[i].declination) / (p[i + 1].declination - p[i].declination);
    double ha = 0, d = 0;
    eraAe2hd(p[i].azimuth + t * 6.0 * kDegToRad, altitude, latitude, &ha, &d);
    double hours = ha * 12.0 / M_PI;
    return hours > 12.0 ? hours - 24.0 : hours;
}

TEST(HorizonReference, CrossingsOfFlatProfilesMatchTheRiseHourAngle) {
    for (double latitude : {-55.0, -12.0, 0.5, 38.0, 61.0}) {
        for (double h0deg : {0.0, 4.0, 15.0}) {
            const LocationRecord site = Site(latitude, 400.0);
            const double h0 = h0deg * kDegToRad;
            std::vector<HorizonPoint> p = Points(FlatProfilePoints(h0, site.latitude, site.horizonDip));
            for (double decDeg = -60.0; decDeg <= 60.0; decDeg += 7.5) {
                const double dec = decDeg * kDegToRad;
                // Cosine of the hour angle at which the body stands at altitude h0 plus dip. With
                // latitude 50, altitude 10, no dip and declination 0 it is 0.1736 / 0.6428 =
                // 0.2701, or 4.9551 hours, within 0.0001 of the crossing expected from the default
                // profile above.
                const double c = (std::sin(h0 + site.horizonDip) - std::sin(site.latitude) * std::sin(dec)) /
                                 (std::cos(site.latitude) * std::cos(dec));
                if (std::fabs(c) >= 0.98) continue;  // circumpolar, never rising, or close to it
                const double expected = std::acos(c) * 12.0 / M_PI;
                double rise = 0, set = 0;
                SCOPED_TRACE(testing::Message() << latitude << " " << h0deg << " " << decDeg);
                ASSERT_EQ(FindHorizonRiseSet(&site, dec, p.data(), 0.0, 0.0, &rise, &set), 1);
                // The 6-degree segments are straight lines in azimuth, which
                // puts the crossing up to a few thousandths of an hour off the
                // true one (more near the grazing declinations, where the
                // declination hardly changes along the horizon).
                if (std::fabs(c) < 0.7) {
                    EXPECT_NEAR(set / kSidereal, expected, 1e-2);
                    EXPECT_NEAR(rise / kSidereal, -expected, 1e-2);
                }
                // And exactly the interpolated crossing of the segments found.
                int first = -1, last = -1;
                for (int i = 0; i < 60; ++i) {
                    const double a = p[i].declination, b = p[i + 1].declination;
                    // The conditional is the target of the assignment: the first segment found
                    // goes to first, and each later one overwrites last. A single crossing would
                    // leave last at -1 and fail the check below. Both ends are included, so a
                    // declination equal to that of a point counts in both segments beside it.
                    if (std::min(a, b) <= dec && dec <= std::max(a, b)) (first < 0 ? first : last) = i;
                }
                ASSERT_GE(last, 0);
                const double h = h0 + site.horizonDip;
                EXPECT_NEAR(rise / kSidereal, ReferenceCrossing(p, first, dec, h, site.latitude), 1e-9);
                EXPECT_NEAR(set / kSidereal, ReferenceCrossing(p, last, dec, h, site.latitude), 1e-9);
            }
        }
    }
}

// ---- Failures ----

// The profile file; declinations that are pi (not recomputed, which the default
// profile allows) or that hold the default's values both read as "computed".
std::string ProfileState(const std::string& path, const LocationRecord& site) {
    if (!fs::exists(path)) return "<missing>";
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() != 1464) return bytes;
    std::vector<HorizonPoint> p(61);
    std::memcpy(p.data(), bytes.data(), 1464);
    std::vector<HorizonPointFixture> computed = FlatProfilePoints(10.0 * kDegToRad, site.latitude, site.horizonDip);
    bool allPi = true, allComputed = true;
    for (int i = 0; i < 61; ++i) {
        // Exact comparison with pi, near equality with the computed values. A mixture of the two
        // satisfies neither flag and comes back as raw bytes, as does the old profile of the test
        // below, whose points are at 3 degrees instead of 10.
        allPi = allPi && p[i].declination == M_PI;
        allComputed = allComputed && std::fabs(p[i].declination - computed[i].declination) < 1e-12;
    }
    if (!allPi && !allComputed) return bytes;
    std::string state = "computed:";
    for (int i = 0; i < 61; ++i) state += bytes.substr(24 * i, 16);
    return state;
}

TEST_F(HorizonTest, FailuresLeaveTheProfileAsItWas) {
    static const LocationRecord site = Site(47.0, 300.0);
    const std::string path = "user/horizons/Home.bin";
    auto state = [path] { return ProfileState(path, site); };
    auto old = [path] { WriteHorizonProfileFile(path, FlatProfilePoints(3.0 * kDegToRad, 47.0 * kDegToRad, 0.0)); };
    auto noProfile = [] { fs::create_directory("user"); };
    static const std::vector<HorizonPoint> kNew = Points(FlatProfilePoints(7.0 * kDegToRad, 0.0, 0.0));
    // Wraps an operation on the open stream as a run function. WithOpenStore does not fit, since
    // OpenHorizonFile takes a site name and gives no count. A failed open counts as a failed
    // operation.
    auto onFile = [](auto op) {
        return [op] {
            StoreStream file = OpenHorizonFile("Home");
            if (!file) return 0;
            int result = op(file.get());
            file.reset();
            return result;
        };
    };
    std::vector<StoreOpCase> cases = {
        {"default over an old profile", old, [] { return CreateDefaultHorizonProfile(&site); }, state, true},
        {"default, no folder yet", noProfile, [] { return CreateDefaultHorizonProfile(&site); }, state, true},
        {"table write", old, onFile([](FILE* f) { return WriteHorizonTable(f, kNew.data(), 0); }), state, true},
        {"declinations", old, onFile([](FILE* f) { return ComputeHorizonDeclinations(f, &site); }), state, true},
        {"delete", old, [] { return DeleteHorizonFile("Home"); }, state, true},
    };
    RunFaultTable(cases);
}

}  // namespace
