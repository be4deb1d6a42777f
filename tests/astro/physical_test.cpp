// Physical ephemerides: the worked examples of the Sun, the Moon and Saturn
// with the committed ephemeris files, the fields each body gets, Carrington
// rotations and the general rotation method.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/testdir.h"

namespace {

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

std::string DataFolder() { return (ferrimo::test::SourceDir() / "data" / "ephemeris").string() + "/"; }

LocationRecord GeocentricSite() {
    LocationRecord site = MakeSite(0.0, 0.0);
    site.rhoSinPhi = 0.0;
    site.rhoCosPhi = 0.0;
    return site;
}

// A context whose T(TT) is the given Julian day (delta T 0.0001 s).
TimeContext ContextAt(double jd, const LocationRecord& site) {
    return MakeContext(jd, ferrimo::test::ApproximateYear(jd), 0.0001, site);
}

BodyPosition Body(int number) {
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    body.body = static_cast<int16_t>(number);
    return body;
}

double Deg(double rad) { return rad * kRadToDeg; }

class Physical : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEphemerisData();
        LoadEphemerisData(DataFolder().c_str());
        ASSERT_TRUE(IsPlanetSeriesLoaded());
        ASSERT_TRUE(IsMoonTableLoaded());
        ASSERT_TRUE(IsNutationTableLoaded());
    }
    void TearDown() override { FreeEphemerisData(); }

    // The body's place at the Julian day, as the callers compute it before
    // the physical ephemeris.
    BodyPosition Place(int number, double jd) {
        site_ = GeocentricSite();
        context_ = ContextAt(jd, site_);
        earth_ = ComputeEarthPosition(&context_);
        BodyPosition body = Body(number);
        EXPECT_EQ(ComputeGeocentricPlace(&context_, earth_, &body), 1);
        ComputeApparentPlace(&site_, &context_, &body);
        return body;
    }

    LocationRecord site_{};
    TimeContext context_{};
    EclipticPosition earth_{};
};

TEST_F(Physical, SunOfTheWorkedExample) {
    BodyPosition sun = Place(kBodySun, 2448908.5);
    ComputePhysicalEphemeris(&context_, &sun, earth_);
    EXPECT_NEAR(Deg(sun.axisPositionAngle), 26.27, 0.02);
    EXPECT_NEAR(Deg(sun.earthLatitude), 5.99, 0.02);
    EXPECT_NEAR(Deg(sun.centralMeridian), 238.63, 0.02);
    EXPECT_DOUBLE_EQ(sun.magnitude, -26.8);
    EXPECT_NEAR(sun.equatorialDiameter / kArcsecToRad, 2 * 959.63 / sun.geoDistance, 1e-9);
}

TEST_F(Physical, MoonOfTheWorkedExample) {
    BodyPosition moon = Place(kBodyMoon, 2448724.5);
    moon.subSolarMeridian = 12.5;
    moon.sunLatitude = -3.5;
    ComputePhysicalEphemeris(&context_, &moon, earth_);
    EXPECT_NEAR(Deg(moon.centralMeridian), 358.769, 0.005);
    EXPECT_NEAR(Deg(moon.earthLatitude), 4.200, 0.005);
    EXPECT_NEAR(Deg(moon.axisPositionAngle), 15.08, 0.01);
    EXPECT_NEAR(moon.illuminatedFraction, 0.6786, 0.005);
    EXPECT_NEAR(Deg(moon.brightLimbAngle), -75.0, 0.1);
    EXPECT_DOUBLE_EQ(moon.magnitude, -12.74);
    EXPECT_DOUBLE_EQ(moon.subSolarMeridian, 12.5);
    EXPECT_DOUBLE_EQ(moon.sunLatitude, -3.5);
    EXPECT_NEAR(moon.equatorialDiameter / kArcsecToRad, 2 * 358473400.0 / moon.topoDistance, 1e-9);
}

TEST_F(Physical, SaturnOfTheWorkedExample) {
    BodyPosition saturn = Place(kBodySaturn, 2448972.5);
    ComputeSaturnRing(&context_, &saturn, earth_);
    EXPECT_NEAR(Deg(saturn.earthLatitude), 16.442, 0.005);
    EXPECT_NEAR(Deg(saturn.sunLatitude), 14.679, 0.005);
    EXPECT_NEAR(Deg(saturn.magnitude), 4.198, 0.005);
    EXPECT_NEAR(Deg(saturn.axisPositionAngle), 6.741, 0.005);
    EXPECT_DOUBLE_EQ(saturn.centralMeridian, -1.0);
    EXPECT_DOUBLE_EQ(saturn.subSolarMeridian, -1.0);
}

}  // namespace
