// Series arithmetic on synthetic tables, and the edge cases of the places:
// absent tables, the Sun, the Earth, the Earth shadow, the Moon's longitude,
// Pluto's multiples, bodies outside the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/lunarargs.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "astro/series.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

BodyPosition Body(int number) { return FilledBody(number, 0x5A); }  // recognisable garbage

// Compares raw bytes, so a change in a field the test does not name counts, and fill patterns
// compare equal whatever number they form.
bool SameBytes(const BodyPosition& a, const BodyPosition& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The FK5 correction as the theory states it, for the expected values.
void Fk5(double t, double* l, double* b) {
    // lp comes from the uncorrected longitude, and the longitude step below reads the uncorrected
    // latitude, so the latitude has to be changed last. t is in centuries.
    const double lp = *l - (1.397 + 0.00031 * t) * t * kDegToRad;
    *l += (-0.09033 + 0.03916 * (std::cos(lp) + std::sin(lp)) * std::tan(*b)) * kArcsecToRad;
    *b += 0.03916 * (std::cos(lp) - std::sin(lp)) * kArcsecToRad;
}

// The loaded tables are shared by the whole process, so each test frees them before and after
// itself; otherwise the tests for absent tables would depend on the order of the run. The helpers
// write small tables into a temporary folder and read them back through the real loaders.
class SyntheticSeries : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEphemerisData();
        prefix_ = dir_.path().string() + "/";
    }
    void TearDown() override { FreeEphemerisData(); }
    void LoadPlanets(const std::vector<SeriesRecordFixture>& records) {
        ASSERT_TRUE(WritePlanetFiles(dir_.path(), records));
        SetEphemerisFolder(prefix_.c_str());
        ASSERT_EQ(LoadPlanetSeries(), 1);
    }
    void LoadMoon(const int32_t (*lr)[6], const int32_t (*b)[5]) {
        ASSERT_TRUE(WriteMoonTable(dir_.path(), lr, b));
        ASSERT_EQ(LoadMoonTable(prefix_.c_str()), 1);
    }
    void LoadPluto(const int16_t (*args)[3], const double (*coef)[6]) {
        ASSERT_TRUE(WritePlutoTable(dir_.path(), args, coef));
        ASSERT_EQ(LoadPlutoTable(prefix_.c_str()), 1);
    }
    TempWorkDir dir_;
    std::string prefix_;
};

TEST_F(SyntheticSeries, OneTermPerPowerWithTauInMillenniaAndTheFk5Step) {
    std::vector<SeriesRecordFixture> records = ConstantSeriesRecords(0.0, 0.0, 0.0);
    SeriesRecordFixture& venus = records[2];
    venus.firstIndex = 100;  // apart from the others
    // Every variable and power gets its own amplitude and frequency, such as 0.23 and 311 for the
    // latitude's cube of tau, so a term read for the wrong variable or power changes the sum.
    for (int v = 0; v < 3; ++v)
        for (int p = 0; p < 6; ++p)
            venus.terms[v][p] = {SeriesTerm{0.1 * (v + 1) + 0.01 * p, 0.3 + 0.2 * p, 10.0 + 100.0 * p + v}};
    venus.terms[0][0].push_back(SeriesTerm{7.0, 0.0, 0.0});  // L0 well past 2pi
    LoadPlanets(records);

    const double t = 0.7;  // tau = 0.07
    const double tau = 0.07;
    double value[3];
    for (int v = 0; v < 3; ++v) {
        value[v] = 0.0;
        for (int p = 0; p < 6; ++p) {
            const double a = 0.1 * (v + 1) + 0.01 * p, b = 0.3 + 0.2 * p, c = 10.0 + 100.0 * p + v;
            value[v] += std::pow(tau, p) * a * std::cos(b + c * tau);
        }
    }
    value[0] += 7.0;
    // The sum is about 7.05, so one turn off brings it into range, at about 0.77; the correction
    // is added after that.
    double l = value[0] - kTwoPi;  // reduced before the correction
    double b = value[1];
    Fk5(t, &l, &b);

    EclipticPosition out{};
    ASSERT_EQ(ComputeVsopPosition(2, t, &out), 1);
    EXPECT_NEAR(out.longitude, l, 1e-13);
    EXPECT_NEAR(out.latitude, b, 1e-13);
    EXPECT_NEAR(out.radius, value[2], 1e-13);
    // The correction moves the place by a fraction of an arc-second.
    EXPECT_GT(std::fabs(out.latitude - value[1]), 0.0);
    // The latitude step is at most 0.03916 x sqrt(2), about 0.055 arc-seconds, whatever the
    // longitude.
    EXPECT_LT(std::fabs(out.latitude - value[1]), 0.1 * kArcsecToRad);

    // The longitude is not reduced after the correction: a place just below
    // 0 before it is left just below 0 by it.
    std::vector<SeriesRecordFixture> edge = ConstantSeriesRecords(0.0, 0.0, 1.0);
    LoadPlanets(edge);
    // At latitude 0 the tangent term vanishes and only -0.09033 arc-seconds remain, about -4.4e-7
    // radians.
    ASSERT_EQ(ComputeVsopPosition(1, 0.0, &out), 1);
    EXPECT_NEAR(out.longitude, -0.09033 * kArcsecToRad + 0.0, 1e-12);
    EXPECT_LT(out.longitude, 0.0);
}

TEST_F(SyntheticSeries, HeliocentricBodiesMapToTheirRecords) {
    std::vector<SeriesRecordFixture> records;
    for (int k = 0; k < kSeriesRecords; ++k) {
        SeriesRecordFixture r = EmptySeriesRecord(static_cast<int16_t>(k));
        // The radius names the record: a term with phase and frequency 0 is the same at every
        // instant, so body 5 has to return exactly 6.0.
        r.terms[2][0] = {SeriesTerm{1.0 + k, 0.0, 0.0}};
        records.push_back(r);
    }
    LoadPlanets(records);
    for (int body = 0; body <= 8; ++body) {
        EclipticPosition out{};
        ASSERT_EQ(ComputeHeliocentricPosition(body, 0.3, &out), 1);
        EXPECT_EQ(out.radius, 1.0 + body);  // body 0 is record 0, the J2000 Earth
    }
    // A refused body returns 0 and leaves the output alone; the 9.0 in radius would show a write.
    EclipticPosition untouched{9.0, 9.0, 9.0};
    EXPECT_EQ(ComputeHeliocentricPosition(9, 0.0, &untouched), 0);  // no Pluto table
    EXPECT_EQ(ComputeHeliocentricPosition(10, 0.0, &untouched), 0);
    EXPECT_EQ(ComputeHeliocentricPosition(-1, 0.0, &untouched), 0);
    EXPECT_EQ(untouched.radius, 9.0);
    // The geometric Sun of a record: L + pi in [0, 2pi), -B, R.
    EclipticPosition earth{}, sun{};
    ASSERT_EQ(ComputeVsopPosition(3, 0.3, &earth), 1);
    ASSERT_EQ(ComputeSunGeometric(0.3, 3, &sun), 1);
    EXPECT_NEAR(sun.longitude, earth.longitude + kPi, 1e-15);
    EXPECT_EQ(sun.latitude, -earth.latitude);
    EXPECT_EQ(sun.radius, 4.0);
    // Rotation by the given obliquity for records other than 0.
    double xyz[3];
    // With an obliquity of a right angle the ecliptic y axis becomes the equatorial z and the
    // ecliptic z becomes -y, which shows both the sense of the rotation and any exchanged axes.
    ASSERT_EQ(ComputeSunRectangular(0.3, 3, kHalfPi, xyz), 1);
    EXPECT_NEAR(xyz[0], 4.0 * std::cos(sun.latitude) * std::cos(sun.longitude), 1e-14);
    EXPECT_NEAR(xyz[1], -4.0 * std::sin(sun.latitude), 1e-14);
    EXPECT_NEAR(xyz[2], 4.0 * std::cos(sun.latitude) * std::sin(sun.longitude), 1e-14);
}

TEST_F(SyntheticSeries, AbsentTablesLeaveOutputsAndRecordsUntouched) {
    const LocationRecord site = MakeSite(0.0, 45.0);
    const TimeContext context = MakeContext(2451545.0, 2000.0, 0.0001, site);
    EclipticPosition out{1.0, 2.0, 3.0};
    double xyz[3] = {1.0, 2.0, 3.0};
    EXPECT_EQ(ComputeVsopPosition(3, 0.0, &out), 0);
    EXPECT_EQ(ComputePlutoPosition(0.0, &out), 0);
    EXPECT_EQ(ComputeSunGeometric(0.0, 0, &out), 0);
    EXPECT_EQ(ComputeSunRectangular(0.0, 0, 0.0, xyz), 0);
    EXPECT_EQ(out.radius, 3.0);
    EXPECT_EQ(xyz[2], 3.0);
    const EclipticPosition earth = ComputeEarthPosition(&context);
    EXPECT_EQ(earth.longitude, 0.0);
    EXPECT_EQ(earth.radius, 0.0);

    // The range goes past the known body numbers at both ends, so absent tables and unknown
    // numbers give the same answer: 0 and an unchanged record.
    for (int body = -1; body <= 12; ++body) {
        SCOPED_TRACE(body);
        BodyPosition record = Body(body);
        const BodyPosition before = record;
        EXPECT_EQ(ComputeGeocentricPlace(&context, earth, &record), 0);
        EXPECT_TRUE(SameBytes(record, before));
    }
    // With the planets but without the Moon and Pluto tables.
    LoadPlanets(ConstantSeriesRecords(1.0, 0.0, 1.0));
    // These three need a table beyond the planets' own; the shadow is among them because it takes
    // the Moon's distance.
    for (int body : {kBodyPluto, kBodyMoon, kBodyEarthShadow}) {
        SCOPED_TRACE(body);
        BodyPosition record = Body(body);
        const BodyPosition before = record;
        EXPECT_EQ(ComputeGeocentricPlace(&context, earth, &record), 0);
        EXPECT_EQ(ComputeMoonPosition(&context, &record), 0);
        EXPECT_TRUE(SameBytes(record, before));
    }
    BodyPosition mars = Body(kBodyMars);
    EXPECT_EQ(ComputeGeocentricPlace(nullptr, earth, &mars), 0);
    EXPECT_EQ(ComputeGeocentricPlace(&context, earth, nullptr), 0);
    // With valid pointers the same body succeeds, so the two refusals above come from the null
    // arguments and not from a missing table.
    EXPECT_EQ(ComputeGeocentricPlace(&context, earth, &mars), 1);
}

TEST_F(SyntheticSeries, BodiesOutsideTheTableGetNoApparentPlace) {
    const LocationRecord site = MakeSite(0.0, 45.0);
    const TimeContext context = MakeContext(2451545.0, 2000.0, 0.0001, site);
    // ComputeApparentPlace returns nothing, so the unchanged bytes are the only sign of a refusal.
    // 32767 is the largest signed 16-bit number.
    for (int body : {-1, 12, 32767}) {
        BodyPosition record = Body(body);
        const BodyPosition before = record;
        ComputeApparentPlace(&site, &context, &record);
        EXPECT_TRUE(SameBytes(record, before));
    }
    BodyPosition mars = Body(kBodyMars);
    const BodyPosition before = mars;
    ComputeApparentPlace(nullptr, &context, &mars);
    ComputeApparentPlace(&site, nullptr, &mars);
    EXPECT_TRUE(SameBytes(mars, before));
}

// The Moon's tables with one longitude row: coefficient x sin(M').
struct MoonRows {
    // Columns 1 and 2 hold the multiples of M and M', 4 the sine coefficient of the longitude in
    // 1e-6 degree and 5 the cosine coefficient of the distance in 0.001 km. Rows left at zero add
    // nothing.
    int32_t lr[60][6] = {};
    int32_t b[60][5] = {};
};

TEST_F(SyntheticSeries, MoonLongitudeMayPassTwoPiButNeverFallsBelowZero) {
    MoonRows rows;
    rows.lr[0][2] = 1;
    // 2000 degrees is close to the most an int32 coefficient can hold (about 2147); at sin M' =
    // 0.2 it already adds 400, more than a turn.
    rows.lr[0][4] = 2000000000;  // 2000 degrees x sin M'
    LoadMoon(rows.lr, rows.b);
    const LocationRecord site = MakeSite(0.0, 45.0);
    bool above = false, raised = false;
    // Twenty-eight daily steps cover one round of M', about 27.6 days, so both signs of the sine
    // occur.
    for (double jd = 2451545.0; jd < 2451545.0 + 28.0; jd += 1.0) {
        const TimeContext context = MakeContext(jd, 2000.0, 0.0001, site);
        BodyPosition moon = Body(0);
        ASSERT_EQ(ComputeMoonPosition(&context, &moon), 1);
        EXPECT_EQ(+moon.body, kBodyMoon);
        EXPECT_EQ(+moon.satelliteCount, 0);
        EXPECT_GE(+moon.geoLongitude, 0.0);
        EXPECT_GE(+moon.rightAscension, 0.0);
        EXPECT_LT(+moon.rightAscension, kTwoPi);
        double omega, d, m, mp, f, e;
        ComputeLunarArguments(context.centuriesTt, &omega, &d, &m, &mp, &f, &e);
        if (std::sin(mp) > 0.2) {
            EXPECT_GT(+moon.geoLongitude, kTwoPi);
            above = true;
        }
        // Here the term takes off more than 400 degrees, so the sum is below zero and whole turns
        // have to be added: 100 - 500 = -400 degrees becomes 320.
        if (std::sin(mp) < -0.2) {
            EXPECT_LT(+moon.geoLongitude, kTwoPi);
            raised = true;
        }
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(raised);
}

TEST_F(SyntheticSeries, MoonTermsInMCarryTheEccentricityFactor) {
    // Rows: sum l = 1e6 x sin(2M) and sum r = 1000 x cos(-M) (0.001 km units).
    MoonRows rows;
    rows.lr[0][1] = 2;
    rows.lr[0][4] = 1000000;
    rows.lr[1][1] = -1;
    rows.lr[1][5] = 1000000;
    LoadMoon(rows.lr, rows.b);
    MoonRows none;
    const LocationRecord site = MakeSite(0.0, 45.0);
    // At the epoch e is exactly 1 and the factor would not show, so the instant is 0.9 centuries
    // later.
    const TimeContext context = MakeContext(2451545.0 + 36525.0 * 0.9, 2090.0, 0.0001, site);
    BodyPosition with = Body(kBodyMoon);
    ASSERT_EQ(ComputeMoonPosition(&context, &with), 1);
    FreeEphemerisData();
    LoadMoon(none.lr, none.b);
    BodyPosition without = Body(kBodyMoon);
    ASSERT_EQ(ComputeMoonPosition(&context, &without), 1);

    double omega, d, m, mp, f, e;
    ComputeLunarArguments(context.centuriesTt, &omega, &d, &m, &mp, &f, &e);
    double dl = with.geoLongitude - without.geoLongitude;
    // The two longitudes may lie on either side of the 0 point, so the difference is folded to
    // within half a turn.
    if (dl > kPi) dl -= kTwoPi;
    if (dl < -kPi) dl += kTwoPi;
    // The power of e follows the size of the multiple of M: 2 gives e squared, and -1 gives e
    // once, not its inverse.
    EXPECT_NEAR(dl, e * e * std::sin(2.0 * m) * kDegToRad, 1e-12);
    EXPECT_NEAR(with.geoDistance - without.geoDistance, 1000.0 * e * std::cos(m), 1e-8);
}

TEST_F(SyntheticSeries, PlutoMultiplesAreComposedByAngleAddition) {
    // The three multiples belong to J, S and P; of the six coefficients, 0 is the sine term of the
    // longitude, 2 and 3 the sine and cosine of the latitude, and 5 the cosine of the radius.
    int16_t args[43][3] = {};
    double coef[43][6] = {};
    args[0][2] = 1;  // (0, 0, 1): sin P, cos P as they stand
    coef[0][0] = 1000000.0;
    coef[0][5] = 10000000.0;
    LoadPluto(args, coef);
    const double t = 0.35;
    // The argument's constant 238.96 is not the mean longitude's 238.956785 used below; exchanging
    // them moves the result by far more than the tolerance.
    const double p = (238.96 + 144.96 * t) * kDegToRad;
    EclipticPosition out{};
    ASSERT_EQ(ComputePlutoPosition(t, &out), 1);
    const double l = (238.956785 + 144.96 * t + 1000000.0 * std::sin(p) * 0.000001) * kDegToRad;
    EXPECT_DOUBLE_EQ(out.longitude, NormalizeAngle(l, kTwoPi));
    EXPECT_DOUBLE_EQ(out.latitude, -3.908202 * kDegToRad);
    EXPECT_DOUBLE_EQ(out.radius, 40.7247248 + 10000000.0 * std::cos(p) * 0.0000001);

    // (3, -2, 6) and its sine and cosine against the direct evaluation.
    FreeEphemerisData();
    int16_t mixed[43][3] = {};
    double lat[43][6] = {};
    mixed[0][0] = 3;
    mixed[0][1] = -2;
    mixed[0][2] = 6;
    lat[0][2] = 1000000.0;
    lat[0][3] = 2000000.0;
    LoadPluto(mixed, lat);
    ASSERT_EQ(ComputePlutoPosition(t, &out), 1);
    const double j = (34.35 + 3034.9057 * t) * kDegToRad;
    const double s = (50.08 + 1222.1138 * t) * kDegToRad;
    const double alpha = 3.0 * j - 2.0 * s + 6.0 * p;
    // The composed sine and cosine round differently from one direct evaluation, so this
    // comparison has an absolute tolerance instead of the few last places of EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(out.latitude, (-3.908202 + std::sin(alpha) + 2.0 * std::cos(alpha)) * kDegToRad, 1e-13);
}

TEST_F(SyntheticSeries, SunEarthAndShadowPlaces) {
    // The planet series give the Earth L = 1.0, B = 0.01, R = 1.5 at every instant.
    std::vector<SeriesRecordFixture> records = ConstantSeriesRecords(1.0, 0.01, 1.5);
    LoadPlanets(records);
    MoonRows rows;
    rows.lr[0][2] = 1;
    // -20905355 x 0.001 km x cos M' changes the Moon's distance by up to 20905 km, so a shadow
    // placed at a fixed distance would be noticed.
    rows.lr[0][5] = -20905355;  // the Moon's largest distance term
    LoadMoon(rows.lr, rows.b);
    const LocationRecord site = MakeSite(10.0, 50.0);
    const TimeContext context = MakeContext(2448908.5, 1992.8, 0.0001, site);
    const EclipticPosition earth = ComputeEarthPosition(&context);
    double fk5l = 1.0, fk5b = 0.01;
    Fk5(context.centuriesTt, &fk5l, &fk5b);
    EXPECT_NEAR(earth.longitude, fk5l, 1e-15);

    BodyPosition sun = Body(kBodySun);
    ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &sun), 1);
    EXPECT_EQ(+sun.helioLongitude, 0.0);
    EXPECT_EQ(+sun.helioLatitude, 0.0);
    EXPECT_EQ(+sun.helioRadius, 0.0);
    EXPECT_NEAR(sun.geoLongitude, earth.longitude + kPi, 1e-15);  // no light time
    EXPECT_NEAR(sun.geoLatitude, -earth.latitude, 1e-15);
    EXPECT_NEAR(sun.geoDistance, 1.5, 1e-15);
    EXPECT_STREQ(ResolveNameRef(sun.name), "Sun");
    EXPECT_EQ(+sun.satelliteCount, 0);

    BodyPosition shadow = Body(kBodyEarthShadow);
    ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &shadow), 1);
    BodyPosition moon = Body(kBodyMoon);
    ASSERT_EQ(ComputeMoonPosition(&context, &moon), 1);
    EXPECT_NEAR(std::fabs(AngleDifference(sun.rightAscension, shadow.rightAscension)), kPi, 1e-12);
    EXPECT_NEAR(shadow.declination, -sun.declination, 1e-12);
    // The shadow is cut at the Moon's distance, and its topocentric distance is set to the
    // geocentric one.
    EXPECT_EQ(+shadow.geoDistance, +moon.geoDistance);
    EXPECT_EQ(+shadow.topoDistance, +moon.geoDistance);
    // The Sun's semidiameter at its distance: 959.63" / 1.5.
    double umbra = 0.0, penumbra = 0.0;
    ComputeEarthShadowRadii(1.5, moon.geoDistance / 149597870.0, 0.004652417528 / 1.5, &umbra, &penumbra);
    // For the shadow the two diameter fields carry umbra and penumbra, not an equatorial and a
    // polar size.
    EXPECT_DOUBLE_EQ(shadow.equatorialDiameter, 2.0 * umbra);
    EXPECT_DOUBLE_EQ(shadow.polarDiameter, 2.0 * penumbra);
    EXPECT_STREQ(ResolveNameRef(shadow.name), "Earth Shadow");
    // Seen from the Earth's centre the shadow stands opposite the Sun's
    // apparent place (its aberration included), not at the aberrated
    // antisolar point, which lies 41" further east.
    const LocationRecord centre{};
    ComputeApparentPlace(&centre, &context, &sun);
    ComputeApparentPlace(&centre, &context, &shadow);
    EXPECT_NEAR(std::fabs(AngleDifference(sun.apparentRightAscension, shadow.apparentRightAscension)), kPi, 1e-12);
    EXPECT_NEAR(shadow.apparentDeclination, -sun.apparentDeclination, 1e-12);

    // The Earth stops after its heliocentric step.
    BodyPosition home = Body(kBodyEarth);
    const BodyPosition before = home;
    ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &home), 1);
    EXPECT_NEAR(home.helioLongitude, earth.longitude, 1e-15);
    EXPECT_EQ(+home.satelliteCount, 0);
    // The heliocentric place and the satellite count are written, so the bytes that hold them at
    // the ends are left out. The offsets follow the record's packed layout and shift when a field
    // is added before them.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&home) + 30, reinterpret_cast<const char*>(&before) + 30,
                          sizeof home - 30 - 738),
              0);  // bytes 30 ... 181 as they were
}

TEST(EarthShadowRadii, ClassicalEnlargement) {
    double umbra = 0.0, penumbra = 0.0;
    ComputeEarthShadowRadii(1.0, 0.00257, 0.004652417528, &umbra, &penumbra);
    // The Moon's parallax comes to 0.01656 and the Sun's to 0.00004; less the Sun's semidiameter
    // 0.00465 and times 1.02 the umbra is 0.01219 radians, or 41.9'. The penumbra adds the
    // semidiameter instead: 0.02168, or 74.5'.
    const double moonParallax = 0.99834 * std::asin(4.263521265e-05 / 0.00257);
    const double sunParallax = std::asin(4.263521265e-05);
    EXPECT_DOUBLE_EQ(umbra, 1.02 * (moonParallax + sunParallax - 0.004652417528));
    EXPECT_DOUBLE_EQ(penumbra, 1.02 * (moonParallax + sunParallax + 0.004652417528));
    // About 42' and 74.5' of radius at a mean lunar distance.
    EXPECT_NEAR(umbra * kRadToDeg * 60.0, 42.0, 1.0);
    EXPECT_NEAR(penumbra * kRadToDeg * 60.0, 74.5, 1.0);
    ComputeEarthShadowRadii(1.0, 0.00257, 0.0, nullptr, &penumbra);  // no crash
}

TEST(LunarArguments, PolynomialsOfTheEpoch) {
    double omega, d, m, mp, f, e;
    ComputeLunarArguments(0.0, &omega, &d, &m, &mp, &f, &e);
    EXPECT_NEAR(omega * kRadToDeg, 125.0445550, 1e-12);
    EXPECT_NEAR(d * kRadToDeg, 297.8502042, 1e-12);
    EXPECT_NEAR(m * kRadToDeg, 357.5291092, 1e-12);
    EXPECT_NEAR(mp * kRadToDeg, 134.9634114, 1e-12);
    EXPECT_NEAR(f * kRadToDeg, 93.2720993, 1e-12);
    EXPECT_EQ(e, 1.0);
    // 1992 April 12 (the textbook's lunar example, whose later polynomials
    // differ by a few 1e-6 degree).
    ComputeLunarArguments(-0.077221081451, &omega, &d, &m, &mp, &f, &e);
    EXPECT_NEAR(d * kRadToDeg, 113.842304, 1e-5);
    EXPECT_NEAR(m * kRadToDeg, 97.643514, 1e-5);
    EXPECT_NEAR(mp * kRadToDeg, 5.150833, 1e-5);
    EXPECT_NEAR(f * kRadToDeg, 219.889721, 1e-5);
    EXPECT_NEAR(e, 1.000194, 1e-6);
    double untouched = 7.0;
    // The missing last pointer refuses the whole call: omega has a valid pointer and still keeps
    // 7.0.
    ComputeLunarArguments(0.0, &untouched, &d, &m, &mp, &f, nullptr);
    EXPECT_EQ(untouched, 7.0);
}

}  // namespace
