// Worked examples of the series and places with the committed ephemeris files,
// and the edge cases of the geocentric and apparent places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/places.h"
#include "astro/precession.h"
#include "astro/series.h"
#include "astro/seriessum.h"
#include "astro/uranussats.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

constexpr double kArcsec = kArcsecToRad;

using ferrimo::test::CommittedEphemeris;
using ferrimo::test::CommittedEphemerisFolder;
using ferrimo::test::ContextAtTT;
using ferrimo::test::EmptyBody;
using ferrimo::test::GeocentricSite;

double Centuries(double jd) { return (jd - 2451545.0) / 36525.0; }

// The committed tables, loaded once per test (the Uranian table is not among
// them, so the result is 0).
class CommittedFiles : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(IsMoonTableLoaded());
        ASSERT_TRUE(IsPlutoTableLoaded());
    }
};

TEST_F(CommittedFiles, NutationOfTheWorkedExample) {
    const LocationRecord site = GeocentricSite();
    const TimeContext context = ContextAtTT(2451545.0 + -0.127296372348 * 36525.0, site);
    EXPECT_NEAR(context.centuriesTt, -0.127296372348, 1e-11);
    EXPECT_NEAR(context.nutationLongitude / kArcsec, -3.788, 0.0005);
    EXPECT_NEAR(context.nutationObliquity / kArcsec, 9.443, 0.0005);
}

TEST_F(CommittedFiles, MoonOfTheWorkedExample) {
    const LocationRecord site = GeocentricSite();
    const TimeContext context = ContextAtTT(2448724.5, site);
    BodyPosition moon = EmptyBody(kBodyMoon);
    ASSERT_EQ(ComputeMoonPosition(&context, &moon), 1);
    EXPECT_NEAR(moon.geoLongitude * kRadToDeg, 133.162660, 2e-6);
    EXPECT_NEAR(moon.geoLatitude * kRadToDeg, -3.229127, 2e-6);
    EXPECT_NEAR(moon.geoDistance, 368409.7, 0.1);
    EXPECT_EQ(+moon.topoDistance, +moon.geoDistance);
    EXPECT_STREQ(ResolveNameRef(moon.name), "Moon");
    EXPECT_GE(+moon.rightAscension, 0.0);
    EXPECT_LT(+moon.rightAscension, kTwoPi);
    // ComputeGeocentricPlace hands the Moon to the same routine.
    BodyPosition again = EmptyBody(kBodyMoon);
    ASSERT_EQ(ComputeGeocentricPlace(&context, ComputeEarthPosition(&context), &again), 1);
    EXPECT_EQ(+again.geoLongitude, +moon.geoLongitude);
}

TEST_F(CommittedFiles, PlutoOfTheWorkedExample) {
    EclipticPosition pluto{};
    ASSERT_EQ(ComputePlutoPosition(Centuries(2448908.5), &pluto), 1);
    EXPECT_NEAR(pluto.longitude * kRadToDeg, 232.739380, 2e-6);
    EXPECT_NEAR(pluto.latitude * kRadToDeg, 14.587854, 2e-6);
    EXPECT_NEAR(pluto.radius, 29.711701, 2e-6);
}

TEST_F(CommittedFiles, SunRectangularFromTheJ2000Earth) {
    double xyz[3];
    ASSERT_EQ(ComputeSunRectangular(Centuries(2448908.5), 0, 0.0, xyz), 1);
    EXPECT_NEAR(xyz[0], -0.9373959, 1e-6);  // measured 8.7e-7 (the complete R series)
    EXPECT_NEAR(xyz[1], -0.3131679, 1e-6);  // 1.5e-7; 2e-5 with the misprinted L0 term
    EXPECT_NEAR(xyz[2], -0.1357792, 1e-6);
}

TEST_F(CommittedFiles, VsopPositionsFromTheCompleteSeries) {
    struct Case {
        int record;
        double jd;
        double l, b, r;              // complete series with the FK5 step
        double bookL, bookB, bookR;  // the textbook's truncated series before it
    };
    const Case cases[] = {
        {2, 2448976.5, 26.114094, -2.620598, 0.72460168, 26.11428, -2.62070, 0.724603},
        {3, 2448908.5, 19.907272, -0.000200, 0.99760852, 19.907372, -0.000179, 0.99760775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EclipticPosition p{};
        ASSERT_EQ(ComputeVsopPosition(c.record, Centuries(c.jd), &p), 1);
        EXPECT_NEAR(p.longitude * kRadToDeg, c.l, 1e-6);
        EXPECT_NEAR(p.latitude * kRadToDeg, c.b, 1e-6);
        EXPECT_NEAR(p.radius, c.r, 1e-8);
        EXPECT_NEAR(p.longitude * kRadToDeg, c.bookL, 1.0 / 3600.0);
        EXPECT_NEAR(p.latitude * kRadToDeg, c.bookB, 1.0 / 3600.0);
        EXPECT_NEAR(p.radius, c.bookR, 2e-6);
    }
}

// The light-time pass with one evaluation of the whole series gives the
// place of the plain pass (the whole series at t for the distance, then at
// t - tau), summed by the scalar loop, to far within 1e-9 rad, from 1800 to
// 2200 and far beyond.
TEST_F(CommittedFiles, LightTimePassAsTheWholeSeriesTwice) {
    const LocationRecord site = GeocentricSite();
    auto relative = [](const EclipticPosition& p, const EclipticPosition& from) {
        const double a[3] = {p.longitude, p.latitude, p.radius};
        const double b[3] = {from.longitude, from.latitude, from.radius};
        double r[3];
        RelativePosition(a, b, r);
        return EclipticPosition{r[0], r[1], r[2]};
    };
    std::vector<double> days;
    for (int k = 0; k < 250; ++k) days.push_back(2378496.5 + 365.2422 * 400.0 * k / 249.0 + 0.37 * (k % 5));
    for (double jd : {1000000.5, 1500000.5, 2000000.5, 2800000.5, 3000000.5}) days.push_back(jd);
    double worstAngle = 0.0, worstDistance = 0.0;
    for (int number : {kBodyMercury, kBodyVenus, kBodyMars, kBodyJupiter, kBodySaturn, kBodyUranus, kBodyNeptune}) {
        SCOPED_TRACE(number);
        for (double jd : days) {
            const TimeContext context = ContextAtTT(jd, site);
            const double t = context.centuriesTt;
            SelectSeriesKernel(SeriesKernel::Scalar);
            const EclipticPosition earth = ComputeEarthPosition(&context);
            EclipticPosition helio{};
            ASSERT_EQ(ComputeHeliocentricPosition(number, t, &helio), 1);
            const double tau = relative(helio, earth).radius * kLightTimeCenturiesPerAu;
            ASSERT_EQ(ComputeHeliocentricPosition(number, t - tau, &helio), 1);
            const EclipticPosition geo = relative(helio, earth);
            ResetSeriesKernel();

            BodyPosition body = EmptyBody(number);
            ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &body), 1);
            const double angles[][2] = {{body.helioLongitude, helio.longitude},
                                        {body.helioLatitude, helio.latitude},
                                        {body.geoLongitude, geo.longitude},
                                        {body.geoLatitude, geo.latitude}};
            for (const auto& pair : angles)
                worstAngle = std::max(worstAngle, std::fabs(std::remainder(pair[0] - pair[1], kTwoPi)));
            worstDistance = std::max(
                {worstDistance, std::fabs(body.helioRadius - helio.radius), std::fabs(body.geoDistance - geo.radius)});
        }
    }
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3g rad, %.3g AU", worstAngle, worstDistance);
    RecordProperty("light_time_vs_plain_pass", measured);
    EXPECT_LT(worstAngle, 1e-10);
    EXPECT_LT(worstDistance, 1e-10);
}

TEST_F(CommittedFiles, ApparentPlacesOfVenusAndTheSun) {
    const LocationRecord site = GeocentricSite();
    struct Case {
        int body;
        double jd;
        double ra, dec;  // degrees
    };
    const Case cases[] = {
        {kBodyVenus, 2448976.5, (21.0 + 4.0 / 60.0 + 41.454 / 3600.0) * 15.0, -(18.0 + 53.0 / 60.0 + 16.84 / 3600.0)},
        {kBodySun, 2448908.5, 198.378178, -7.783871},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TimeContext context = ContextAtTT(c.jd, site);
        BodyPosition body = EmptyBody(c.body);
        ASSERT_EQ(ComputeGeocentricPlace(&context, ComputeEarthPosition(&context), &body), 1);
        ComputeApparentPlace(&site, &context, &body);
        EXPECT_NEAR(body.apparentRightAscension * kRadToDeg * 3600.0 * std::cos(c.dec * kDegToRad),
                    c.ra * 3600.0 * std::cos(c.dec * kDegToRad), 0.5);
        EXPECT_NEAR(body.apparentDeclination * kRadToDeg * 3600.0, c.dec * 3600.0, 0.5);
    }
}

}  // namespace

namespace {

TEST_F(CommittedFiles, LayoutOfTheCommittedSeries) {
    // Record 0 (the J2000 Earth, 1,145 terms) first, then Mercury ... Neptune:
    // 32,722 terms in all, each record starting where the one before ends.
    std::size_t running = 0;
    for (int record = 0; record < kSeriesRecords; ++record) {
        SeriesIndexRecord index;
        std::size_t count = 0;
        ASSERT_NE(GetPlanetSeries(record, &index, &count), nullptr);
        EXPECT_EQ(static_cast<std::size_t>(+index.pairs[0][0].first), running);
        running += count;
    }
    EXPECT_EQ(running, 32722u);
    EXPECT_EQ(ferrimo::test::ReadFileBytes(ferrimo::test::SourceDir() / "data" / "ephemeris" / "PLANETS.BIN").size(),
              785328u);
    // The misprinted frequency of the J2000 Earth's third L0 term is mended.
    const SeriesTerm* earth = GetPlanetSeries(0, nullptr, nullptr);
    EXPECT_EQ(earth[2].c, 12566.1517);
}

TEST_F(CommittedFiles, PlutoOfDateIsPrecessedFromJ2000WithFk4Output) {
    const LocationRecord site = GeocentricSite();
    const TimeContext context = ContextAtTT(2448908.5, site);
    BodyPosition pluto = EmptyBody(kBodyPluto);
    ASSERT_EQ(ComputeGeocentricPlace(&context, ComputeEarthPosition(&context), &pluto), 1);
    EXPECT_NEAR(pluto.helioRadius, 29.711, 0.001);
    // Its geocentric ecliptic place is referred to J2000; the place of date,
    // precessed back to J2000 in FK5, differs from that place's direct
    // conversion only by the FK4 output (equinox correction and E-terms, 1.4").
    TimeContext j2000 = context;
    j2000.meanObliquity = kObliquityJ2000;
    double directRa = 0.0, directDec = 0.0;
    ConvertEclipticToEquatorial(&j2000, &directRa, &directDec, pluto.geoLongitude, pluto.geoLatitude, kMeanPlace);
    double ra = pluto.rightAscension, dec = pluto.declination;
    PrecessionRecord back;
    InitPrecession(&back, context.centuriesUt, 0.0, kFrameFk5, kFrameFk5);
    ApplyPrecession(&back, &ra, &dec, 0.0, 0.0, 0);
    const double separation = AngularDistance(ra, dec, directRa, directDec) / kArcsec;
    EXPECT_GT(separation, 0.5);
    EXPECT_LT(separation, 2.0);
    // Without the FK4 output the two agree.
    double fk5Ra = directRa, fk5Dec = directDec;
    PrecessionRecord forth;
    InitPrecession(&forth, 0.0, context.centuriesUt, kFrameFk5, kFrameFk5);
    ApplyPrecession(&forth, &fk5Ra, &fk5Dec, 0.0, 0.0, 0);
    ApplyPrecession(&back, &fk5Ra, &fk5Dec, 0.0, 0.0, 0);
    EXPECT_LT(AngularDistance(fk5Ra, fk5Dec, directRa, directDec) / kArcsec, 1e-6);
    // The apparent place goes through the ecliptic of date and back.
    ComputeApparentPlace(&site, &context, &pluto);
    EXPECT_LT(AngularDistance(pluto.apparentRightAscension, pluto.apparentDeclination, pluto.rightAscension,
                              pluto.declination),
              60.0 * kArcsec);
}

TEST(EphemerisFolder, SetEphemerisFolderReleasesTheBlocks) {
    FreeEphemerisData();
    LoadEphemerisData(CommittedEphemerisFolder().c_str());
    ASSERT_TRUE(IsPlanetSeriesLoaded());
    SetEphemerisFolder(CommittedEphemerisFolder().c_str());
    EXPECT_FALSE(IsPlanetSeriesLoaded());
    EXPECT_EQ(GetPlanetSeries(3, nullptr, nullptr), nullptr);
    EXPECT_EQ(LoadPlanetSeries(), 1);
    FreeEphemerisData();
}

}  // namespace
