/*
 * Checks the placing of objects for a date by computing each result a second way and comparing the
 * two as a separation on the sphere. Fixed catalog places go through ComputeApparentObjectPlace or
 * PrecessCatalogPlace and are held against ErfaApparentPlace, while the angles derived from them
 * are held against ERFA and libnova. Moving objects go through ComputeMovingObjectPlace and are
 * held against textbook places, or against the position routine for their type carried to the
 * date. A refused request must return 0 and leave the caller's angles alone, so those tests fill
 * the angles with a marker first. The catalog and user store tests write their files before asking
 * for a place, and some remove or replace them afterwards.
 */
#include "finder/place.h"

#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>
#include <libnova/libnova.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "astro/atlas.h"
#include "astro/coords.h"
#include "astro/ephemdata.h"
#include "astro/parallax.h"
#include "astro/places.h"
#include "astro/series.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/user_positions.h"
#include "platform/kernel/fileio.h"
#include "tests/astro/context_fixtures.h"
#include "tests/finder/finder_folders.h"
#include "tests/finder/place_checks.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using ferrimo::test::CommittedEphemeris;
using ferrimo::test::ContextAtTT;
using ferrimo::test::ExpectHorizontalValues;
using ferrimo::test::FinderFolders;
using ferrimo::test::GeocentricSite;
using ferrimo::test::MakeSite;
using ferrimo::test::Wrap;

// eraSeps returns radians, so the tolerances are written as multiples of this.
constexpr double kArcsec = kArcsecToRad;

// Takes no sign, so it serves right ascensions only: 2h 44m 11.986s is 2.73666 hours, or about
// 0.71646 rad.
double Hours(double h, double m, double s) { return (h + m / 60.0 + s / 3600.0) * kHourToRad; }
// The sign of the degrees applies to the whole angle: -18, 53, 16.84 gives -18.888 degrees, where
// adding the minutes to -18 would give -17.112. Zero degrees counts as positive, so a negative
// angle smaller than one degree cannot be written this way.
double Degrees(double d, double m, double s) {
    const double magnitude = std::fabs(d) + m / 60.0 + s / 3600.0;
    return (d < 0.0 ? -magnitude : magnitude) * kDegToRad;
}

// Clears the record before filling in the catalog fields, so that whatever a routine does not
// write keeps its cleared value. Tests rely on this to show that a field was left alone. Proper
// motions are in radians a year.
ObjectRecord CatalogRecord(double ra, double dec, float pmRa = 0.0f, float pmDec = 0.0f) {
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.catalogRa = ra;
    record.catalogDec = dec;
    record.properMotionRa = pmRa;
    record.properMotionDec = pmDec;
    return record;
}

// The apparent place of date by ERFA: the proper motion added linearly over
// the years from J2000, aberration by the Earth's barycentric velocity, then
// the IAU 1976 precession and IAU 1980 nutation matrices.
void ErfaApparentPlace(double ra, double dec, double pmRa, double pmDec, double centuries, double* raOut,
                       double* decOut) {
    // One century count drives both time scales: 0.28867 centuries is 28.867 years of proper
    // motion and 10543.7 days from J2000 for ERFA.
    const double years = centuries * 100.0;
    const double days = centuries * 36525.0;
    double p[3];
    // The proper motion in right ascension is added to the coordinate itself, with no division by
    // the cosine of the declination, so pmRa must be a rate of the coordinate and not of the arc
    // on the sky.
    eraS2c(ra + pmRa * years, dec + pmDec * years, p);
    double pvh[2][3], pvb[2][3];
    // Each result holds a position in AU at index 0 and a velocity in AU a day at index 1. Below,
    // the barycentric velocity gives the aberration and the heliocentric position only the
    // distance from the Sun.
    eraEpv00(2451545.0, days, pvh, pvb);
    double v[3];
    // ERFA_DC is the speed of light in AU a day, so v becomes a fraction of that speed, as eraAb
    // expects.
    for (int k = 0; k < 3; ++k) v[k] = pvb[1][k] / ERFA_DC;
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    double aberrated[3];
    // eraAb also wants the distance from the Sun in AU and the reciprocal of the Lorentz factor,
    // which is the square root of 1 - v2. The step comes before the rotations because the velocity
    // is given along the J2000 axes, not those of date.
    eraAb(p, v, eraPm(pvh[0]), std::sqrt(1.0 - v2), aberrated);
    double rp[3][3], rn[3][3], rnp[3][3], q[3];
    // eraRxr(rn, rp) multiplies so that precession acts on the vector first and nutation second.
    // The nutation matrix is defined for the mean equator of date, so the two cannot change
    // places.
    eraPmat76(2451545.0, days, rp);
    eraNutm80(2451545.0, days, rn);
    eraRxr(rn, rp, rnp);
    eraRxp(rnp, aberrated, q);
    // eraC2s returns a right ascension between -pi and pi; eraAnp then moves it into 0 to 2 pi.
    eraC2s(q, raOut, decOut);
    *raOut = eraAnp(*raOut);
}

// Theta Persei, the textbook's worked example of an apparent place.
class ThetaPersei : public CommittedEphemeris {
protected:
    // The members are initialised once for each test object, so both tests start from the same
    // J2000 place.
    const double ra_ = Hours(2, 44, 11.986);
    const double dec_ = Degrees(49, 13, 42.48);
    // The proper motion is given in seconds of time a year; the factor 15 makes it arcseconds,
    // here 0.51375 a year. The cast matches the float fields of the record.
    const float pmRa_ = static_cast<float>(0.03425 * 15.0 * kArcsec);
    const float pmDec_ = static_cast<float>(-0.0895 * kArcsec);
};

// Closes a triangle between the routine, the book and ErfaApparentPlace, so that a failure shows
// which of the three disagrees with the other two.
TEST_F(ThetaPersei, ApparentPlaceOfDate) {
    const LocationRecord site = MakeSite(-10.0, 45.0, 300.0);
    const TimeContext context = ContextAtTT(2462088.69, site);
    ObjectRecord record = CatalogRecord(ra_, dec_, pmRa_, pmDec_);
    // The distance 0.0 stands for a fixed object, which gets no parallax, so the site affects the
    // horizontal values but not the place compared below.
    ComputeApparentObjectPlace(&site, &context, 0.0, &record);

    const double ra = record.rightAscension, dec = record.declination;
    EXPECT_LT(eraSeps(ra, dec, Hours(2, 46, 14.390), Degrees(49, 21, 7.45)), 0.1 * kArcsec);
    double raRef, decRef;
    ErfaApparentPlace(ra_, dec_, pmRa_, pmDec_, context.centuriesUt, &raRef, &decRef);
    EXPECT_LT(eraSeps(ra, dec, raRef, decRef), 0.1 * kArcsec);
    // The reference itself must meet the book ten times more closely than the routine does. This
    // justifies its use as the standard in the later tests, where no printed place exists.
    EXPECT_LT(eraSeps(raRef, decRef, Hours(2, 46, 14.392), Degrees(49, 21, 7.45)), 0.01 * kArcsec);
}

// Follows the proper motion alone: without a site PrecessCatalogPlace applies no parallax, and its
// result stays on the J2000 axes.
TEST_F(ThetaPersei, J2000PlaceAtTheDate) {
    const TimeContext context = ContextAtTT(2462088.69, GeocentricSite());
    ObjectRecord record = CatalogRecord(ra_, dec_, pmRa_, pmDec_);
    PrecessCatalogPlace(nullptr, &context, 0.0, &record);

    const double years = 100.0 * context.centuriesUt;
    // (2462088.69 - 2451545) / 365.25 gives 28.867; the small step from TT to UT disappears in the
    // tolerance.
    EXPECT_NEAR(years, 28.867, 0.001);
    // The tolerance of 1e-9 rad is about 0.0002 arcsec. The unary plus hands the macro a temporary
    // value, since gtest would otherwise bind a reference to the field.
    EXPECT_NEAR(+record.j2000Ra, ra_ + pmRa_ * years, 1e-9);
    EXPECT_NEAR(+record.j2000Dec, dec_ + pmDec_ * years, 1e-9);
    // By hand: 0.03425 s times 28.867 years is 0.989 s, which takes 11.986 s to 12.975 s; -0.0895
    // arcsec times 28.867 is -2.584 arcsec, which takes 42.48 to 39.896.
    EXPECT_NEAR(+record.j2000Ra, Hours(2, 44, 12.975), 0.001 * 15.0 * kArcsec);
    EXPECT_NEAR(+record.j2000Dec, Degrees(49, 13, 39.896), 0.001 * kArcsec);
    // Only the J2000 place at the date is written.
    EXPECT_EQ(+record.rightAscension, 0.0);
    // The cleared altitude is -1 and the cleared right ascension 0, so each is compared with its
    // own unwritten value.
    EXPECT_EQ(+record.altitude, -1.0);
}

// Longitudes count positive to the west, so -149.9 lies east of Greenwich. Elevations are in
// metres.
struct Site {
    double westLongitudeDeg, latitudeDeg, elevation;
};

// Covers both hemispheres, both signs of longitude, a latitude beyond the polar circle and heights
// from sea level to 2700 m.
const Site kSites[] = {
    {0.0, 51.48, 46.0}, {-149.9, -33.9, 0.0}, {111.6, 35.2, 2200.0}, {-10.0, 78.2, 10.0}, {70.7, -30.2, 2700.0}};
// Runs from about 1900 to 2100 with J2000 itself among them, so proper motion and precession are
// tried backwards, forwards and close to zero.
const double kJulianDays[] = {2415020.3, 2440123.77, 2451545.0, 2458849.61, 2469807.12, 2488069.9};

// Seven right ascensions, from 0.13 to 5.95 rad, with seven declinations each give 49 places. The
// rows at -84 and 88 degrees bring in the regions near the poles, where right ascension changes
// fast over a small arc.
std::vector<std::pair<double, double>> CatalogPlaces() {
    std::vector<std::pair<double, double>> places;
    for (double ra = 0.13; ra < kTwoPi; ra += 0.97)
        for (double decDeg : {-84.0, -52.0, -17.0, 0.0, 23.0, 61.0, 88.0}) places.push_back({ra, decDeg * kDegToRad});
    return places;
}

// Hour angle, ecliptic and galactic coordinates of the catalog place.
void ExpectCatalogValues(const LocationRecord& site, const TimeContext& context, const ObjectRecord& record) {
    const double ra = record.catalogRa, dec = record.catalogDec;
    // The record's hour angle uses mean sidereal time and the catalog place.
    // ExpectHorizontalValues instead uses apparent sidereal time and the place of date, so the two
    // hour angles differ slightly.
    const double gmst = eraGmst82(context.date.julianDay, 0.0);
    // The longitude is subtracted because it counts positive to the west. Wrap makes a difference
    // of a whole turn count as zero, so the range of the stored value needs the two checks that
    // follow.
    EXPECT_NEAR(Wrap(record.hourAngle - (gmst - site.longitude - ra)), 0.0, 1e-8);
    // The stored angle lies in the half-open range from -pi to pi: -pi itself is excluded and pi
    // is allowed.
    EXPECT_GT(+record.hourAngle, -kPi);
    EXPECT_LE(+record.hourAngle, kPi);

    // Starts from the identity and turns it about the x axis by the mean obliquity of date, which
    // makes the matrix from equator to ecliptic. Only the obliquity depends on the date; the
    // catalog place goes in without precession. The tolerance of 5e-8 rad is about 0.01 arcsec.
    double toEcliptic[3][3], p[3], q[3], lon, lat;
    eraIr(toEcliptic);
    eraRx(eraObl80(2451545.0, context.centuriesTt * 36525.0), toEcliptic);
    eraS2c(ra, dec, p);
    eraRxp(toEcliptic, p, q);
    eraC2s(q, &lon, &lat);
    EXPECT_LT(eraSeps(record.eclipticLongitude, record.eclipticLatitude, lon, lat), 5e-8);

    // libnova takes and returns degrees, so the angles are converted on the way in and again on
    // the way out.
    ln_equ_posn equatorial{ra * kRadToDeg, dec * kRadToDeg};
    ln_gal_posn galactic{};
    ln_get_gal_from_equ(&equatorial, &galactic);
    EXPECT_LT(
        eraSeps(record.galacticLongitude, record.galacticLatitude, galactic.l * kDegToRad, galactic.b * kDegToRad),
        5e-9);
}

class ApparentPlace : public CommittedEphemeris {};

// Tries each of the 49 places at 5 sites on 6 dates, 1470 records in all. The trace names the
// site's latitude, the date and the place of a failing one.
TEST_F(ApparentPlace, DerivedValuesOverSitesDatesAndPlaces) {
    for (const Site& s : kSites) {
        const LocationRecord site = MakeSite(s.westLongitudeDeg, s.latitudeDeg, s.elevation);
        for (double jd : kJulianDays) {
            const TimeContext context = ContextAtTT(jd, site);
            for (auto [ra, dec] : CatalogPlaces()) {
                SCOPED_TRACE(testing::Message() << s.latitudeDeg << " " << jd << " " << ra << " " << dec);
                // Over a century these motions add up to 50 and -30 arcsec, far more than the
                // tolerance, so a wrong sign or a wrong count of years cannot pass.
                const float pmRa = static_cast<float>(0.5 * kArcsec), pmDec = static_cast<float>(-0.3 * kArcsec);
                ObjectRecord record = CatalogRecord(ra, dec, pmRa, pmDec);
                ComputeApparentObjectPlace(&site, &context, 0.0, &record);

                double raRef, decRef;
                ErfaApparentPlace(ra, dec, pmRa, pmDec, context.centuriesUt, &raRef, &decRef);
                // Only the rows at -84 and 88 degrees get the wider limit. The comparison is by
                // arc on the sky, so a large difference in right ascension near a pole weighs no
                // more than the distance it stands for.
                EXPECT_LT(eraSeps(record.rightAscension, record.declination, raRef, decRef),
                          std::fabs(dec) > 80.0 * kDegToRad ? 0.5 * kArcsec : 0.1 * kArcsec);
                ExpectHorizontalValues(site, context, record);
                ExpectCatalogValues(site, context, record);
            }
        }
    }
}

TEST_F(ApparentPlace, EachValueComesFromThePlaceItNames) {
    // A place of date far from the catalog place: the horizontal values follow
    // the place of date, everything else the catalog place.
    const LocationRecord site = MakeSite(-20.0, 40.0);
    const TimeContext context = ContextAtTT(2455000.3, site);
    ObjectRecord record = CatalogRecord(1.0, 0.3);
    // These values could not come from the catalog place by precession, so a field computed from
    // the wrong one of the two places fails its check.
    record.rightAscension = 4.0;
    record.declination = -0.5;
    // Runs the derivation step alone. ComputeApparentObjectPlace would overwrite the place of date
    // set above.
    ComputePlaceDerivedValues(&site, &context, &record);
    EXPECT_EQ(+record.rightAscension, 4.0);
    EXPECT_EQ(+record.declination, -0.5);
    ExpectHorizontalValues(site, context, record);
    ExpectCatalogValues(site, context, record);
    EXPECT_EQ(+record.j2000Ra, -1.0);  // not written
}

TEST_F(ApparentPlace, BelowTheHorizonKeepsItsNegativeAltitudeAndHasNoAirmass) {
    const LocationRecord site = MakeSite(0.0, 50.0);
    const TimeContext context = ContextAtTT(2455000.3, site);
    // At latitude 50 a star at declination -80 climbs no higher than 90 - 50 - 80 = -40 degrees,
    // so it is below the limit of -20 at any sidereal time and the test does not depend on the
    // hour.
    ObjectRecord record = CatalogRecord(2.0, -80.0 * kDegToRad);
    ComputeApparentObjectPlace(&site, &context, 0.0, &record);
    EXPECT_LT(+record.altitude, -20.0 * kDegToRad);
    EXPECT_EQ(+record.airmass, 0.0);
    ExpectHorizontalValues(site, context, record);
}

// Places each object first as a fixed one, at distance 0, and then at 0.01 AU, and rebuilds the
// second place by subtracting the observer's vector from the geocentric one.
TEST_F(ApparentPlace, ParallaxOnlyForANearObjectSeenFromASite) {
    const LocationRecord site = MakeSite(-15.0, 48.0, 1800.0);
    const TimeContext context = ContextAtTT(2457000.7, site);
    // Both computations get equal contexts, made for the surface site, so the site argument is the
    // only difference between them.
    const TimeContext sameContext = context;
    for (auto [ra, dec] : CatalogPlaces()) {
        // Leaves out the row at 88 degrees and keeps the one at -84, so 42 places remain.
        if (std::fabs(dec) > 85.0 * kDegToRad) continue;
        SCOPED_TRACE(testing::Message() << ra << " " << dec);
        // A fixed object gets no parallax: the site makes no difference.
        ObjectRecord fixed = CatalogRecord(ra, dec);
        ObjectRecord fixedGeocentric = fixed;
        ComputeApparentObjectPlace(&site, &context, 0.0, &fixed);
        const LocationRecord centre = GeocentricSite();
        ComputeApparentObjectPlace(&centre, &sameContext, 0.0, &fixedGeocentric);
        EXPECT_EQ(+fixed.rightAscension, +fixedGeocentric.rightAscension);
        EXPECT_EQ(+fixed.declination, +fixedGeocentric.declination);

        // At 0.01 AU the place is the direction from the site: the geocentric
        // vector less the site's vector in the equator of date.
        ObjectRecord near = CatalogRecord(ra, dec);
        // At 0.01 AU the Earth's radius spans about 879 arcsec, so the parallax stands far above
        // the tolerances.
        ComputeApparentObjectPlace(&site, &context, 0.01, &near);
        double site3[3];
        // The longitude is passed as 0, which puts the site in the plane of the x and z axes; the
        // real direction comes from the sidereal time below. The result is in metres, and a status
        // of 0 means that the ellipsoid was accepted.
        ASSERT_EQ(eraGd2gce(6378140.0, 1.0 / 298.257, 0.0, site.latitude, site.elevation, site3), 0);
        const double rhoCos = std::hypot(site3[0], site3[1]) / 6378140.0;
        const double rhoSin = site3[2] / 6378140.0;
        const double last = context.localApparentSiderealTime;
        // The observer's meridian has the local apparent sidereal time as its right ascension, so
        // that angle turns the site into the equator of date. The lengths are in equatorial radii,
        // like r.
        const double observer[3] = {rhoCos * std::cos(last), rhoCos * std::sin(last), rhoSin};
        const double r = 0.01 * 149597870.7 / 6378.14;  // Earth radii
        double p[3], topo[3], raRef, decRef;
        // The geocentric direction is the fixed object's place of date, not the catalog place,
        // because the observer's vector is on the axes of date.
        eraS2c(fixed.rightAscension, fixed.declination, p);
        for (int k = 0; k < 3; ++k) topo[k] = r * p[k] - observer[k];
        eraC2s(topo, &raRef, &decRef);
        const double shift = eraSeps(fixed.rightAscension, fixed.declination, near.rightAscension, near.declination);
        // Parallax vanishes for an object straight overhead. This floor makes sure that the
        // comparison after it tests a real displacement.
        EXPECT_GT(shift, 10.0 * kArcsec);
        EXPECT_LT(eraSeps(near.rightAscension, near.declination, raRef, decRef), 0.1 * kArcsec);

        // The J2000 place at the date moves by the same parallax, and only
        // when a site is given.
        ObjectRecord j2000 = CatalogRecord(ra, dec), j2000Near = j2000, j2000NoSite = j2000;
        // The three copies differ only in site and distance. With a null site the distance of 0.01
        // must have no effect, hence the exact comparison with the first copy.
        PrecessCatalogPlace(&site, &context, 0.0, &j2000);
        PrecessCatalogPlace(&site, &context, 0.01, &j2000Near);
        PrecessCatalogPlace(nullptr, &context, 0.01, &j2000NoSite);
        EXPECT_EQ(+j2000NoSite.j2000Ra, +j2000.j2000Ra);
        EXPECT_EQ(+j2000NoSite.j2000Dec, +j2000.j2000Dec);
        // A rotation from J2000 to the date keeps angles between directions, so the size of the
        // shift can be compared across the two frames although its direction in coordinates
        // cannot.
        EXPECT_NEAR(eraSeps(j2000.j2000Ra, j2000.j2000Dec, j2000Near.j2000Ra, j2000Near.j2000Dec), shift,
                    0.2 * kArcsec);
    }
}

TEST_F(ApparentPlace, NullPointersWriteNothing) {
    const LocationRecord site = MakeSite(0.0, 45.0);
    const TimeContext context = ContextAtTT(2455000.3, site);
    ObjectRecord record = CatalogRecord(1.0, 0.5);
    // The copy is compared byte for byte, so a write to a field that no other assertion names is
    // caught too.
    const ObjectRecord before = record;
    ComputeApparentObjectPlace(nullptr, &context, 0.0, &record);
    ComputeApparentObjectPlace(&site, nullptr, 0.0, &record);
    ComputePlaceDerivedValues(nullptr, &context, &record);
    ComputePlaceDerivedValues(&site, nullptr, &record);
    // Only the context is null here: for this routine a null site is a valid request for a place
    // without parallax.
    PrecessCatalogPlace(&site, nullptr, 0.0, &record);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    // With a null record there is nothing to compare; these calls pass by returning.
    ComputeApparentObjectPlace(&site, &context, 0.0, nullptr);
    ComputePlaceDerivedValues(&site, &context, nullptr);
    PrecessCatalogPlace(&site, &context, 0.0, nullptr);
    EXPECT_EQ(ComputeChartReferences(nullptr), 0u);
}

TEST_F(ApparentPlace, NonFiniteCatalogPlaceGivesNonFiniteValues) {
    const LocationRecord site = MakeSite(0.0, 45.0);
    const TimeContext context = ContextAtTT(2455000.3, site);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Puts a NaN or an infinity into one coordinate or both, so neither may hide behind a finite
    // partner.
    const std::pair<double, double> places[] = {{nan, 0.5}, {1.0, nan}, {inf, 0.5}, {-inf, -inf}, {nan, nan}};
    for (auto [ra, dec] : places) {
        SCOPED_TRACE(testing::Message() << ra << " " << dec);
        ObjectRecord record = CatalogRecord(ra, dec, 1e-7f, 1e-7f);
        ComputeApparentObjectPlace(&site, &context, 0.01, &record);
        PrecessCatalogPlace(&site, &context, 0.01, &record);
        // One non-finite value of each pair is enough, since a bad right ascension may leave the
        // declination finite. The altitude depends on both coordinates and must be non-finite in
        // each case.
        EXPECT_FALSE(std::isfinite(record.rightAscension) && std::isfinite(record.declination));
        EXPECT_FALSE(std::isfinite(record.altitude));
        EXPECT_FALSE(std::isfinite(record.j2000Ra) && std::isfinite(record.j2000Dec));
        EXPECT_FALSE(std::isfinite(record.eclipticLongitude) && std::isfinite(record.eclipticLatitude));
        EXPECT_FALSE(std::isfinite(record.galacticLongitude) && std::isfinite(record.galacticLatitude));
        // Comparisons with a NaN altitude are false, so this pins down that the airmass still ends
        // as 0 and does not take over the NaN.
        EXPECT_EQ(+record.airmass, 0.0);
        // The atlas look-ups count a non-finite angle as 0.
        ObjectRecord reference = CatalogRecord(std::isfinite(ra) ? ra : 0.0, std::isfinite(dec) ? dec : 0.0);
        // For {NaN, 0.5} the reference is the place {0, 0.5}. Both calls must run before the
        // checks below, because they fill the chart fields compared there.
        EXPECT_EQ(ComputeChartReferences(&record), ComputeChartReferences(&reference));
        EXPECT_EQ(+record.chartA, +reference.chartA);
        EXPECT_EQ(+record.chartB, +reference.chartB);
        EXPECT_EQ(+record.chartC, +reference.chartC);
    }
}

TEST(ChartReferences, PackAndUnpack) {
    // The second number goes into the upper 16 bits: 120 * 65536 + 3 = 7864323.
    EXPECT_EQ(PackChartReference(3, 120), 7864323u);
    uint32_t low = 0, high = 0;
    UnpackChartReference(7864323u, &low, &high);
    EXPECT_EQ(low, 3u);
    EXPECT_EQ(high, 120u);
    // Either output may be null when only one half is wanted. The upper half 0xFFFF must come back
    // as 65535, without sign extension.
    UnpackChartReference(0xFFFF0001u, &low, nullptr);
    EXPECT_EQ(low, 1u);
    UnpackChartReference(0xFFFF0001u, nullptr, &high);
    EXPECT_EQ(high, 0xFFFFu);
}

TEST(ChartReferences, FromTheCatalogPlace) {
    ObjectRecord equator = CatalogRecord(Hours(12, 0, 0), 0.0);
    // A marker in a field that the routine must leave as it is.
    equator.reserved208 = 0xBEEF;
    // 48 * 65536 + 9 = 3145737. The packed pair is both returned and stored in chartDE.
    EXPECT_EQ(ComputeChartReferences(&equator), 3145737u);  // atlas E 48, atlas D 9
    EXPECT_EQ(+equator.chartDE, 3145737u);
    EXPECT_EQ(+equator.reserved208, 0xBEEF);
    int32_t chart = 0, volume = 0, page = 0;
    // Chart B is stored as the plain number from its look-up, while chart C packs the volume in
    // the lower half and the page in the upper.
    FindAtlasPageB(Hours(12, 0, 0), 0.0, &chart);
    EXPECT_EQ(+equator.chartB, chart);
    FindAtlasPageC(Hours(12, 0, 0), 0.0, &volume, &page);
    EXPECT_EQ(+equator.chartC, static_cast<uint32_t>(page) << 16 | static_cast<uint32_t>(volume));

    ObjectRecord pole = CatalogRecord(Hours(10, 0, 0), 89.0 * kDegToRad);
    ComputeChartReferences(&pole);
    EXPECT_EQ(+pole.chartA, 65536u);  // volume 0, page 1

    // The place of date does not count.
    ObjectRecord moved = pole;
    // Moves the place of date to the point whose chartDE is known from above. If it counted,
    // chartDE would become 3145737; the last check shows that the pole's own value is a different
    // one, so the equalities mean something.
    moved.rightAscension = Hours(12, 0, 0);
    moved.declination = 0.0;
    ComputeChartReferences(&moved);
    EXPECT_EQ(+moved.chartA, +pole.chartA);
    EXPECT_EQ(+moved.chartB, +pole.chartB);
    EXPECT_EQ(+moved.chartC, +pole.chartC);
    EXPECT_EQ(+moved.chartDE, +pole.chartDE);
    EXPECT_NE(+moved.chartDE, 3145737u);

    // An unknown place (-1, -1) still gets references.
    ObjectRecord unknown = CatalogRecord(-1.0, -1.0);
    // A non-zero result therefore does not tell a caller that the place is known; 0 is what a null
    // record returns.
    const uint32_t result = ComputeChartReferences(&unknown);
    EXPECT_EQ(result, +unknown.chartDE);
    EXPECT_NE(result, 0u);
    EXPECT_NE(+unknown.chartA, 0u);
    EXPECT_NE(+unknown.chartB, 0u);
    EXPECT_NE(+unknown.chartC, 0u);
}

class MovingObjectPlace : public CommittedEphemeris {};

TEST_F(MovingObjectPlace, VenusFromTheEarthsCentre) {
    const LocationRecord site = GeocentricSite();
    const TimeContext context = ContextAtTT(2448976.5, site);
    double ra = 0.0, dec = 0.0;
    // Type 2 selects the solar system bodies, with the body's constant as the identifier. The
    // geocentric site keeps parallax out of the comparison.
    ASSERT_EQ(ComputeMovingObjectPlace(&site, &context, 2, kBodyVenus, &ra, &dec), 1);
    EXPECT_LT(eraSeps(ra, dec, Hours(21, 4, 41.454), Degrees(-18, 53, 16.84)), 0.5 * kArcsec);
}

TEST_F(MovingObjectPlace, TheMoonFromTheEarthsCentre) {
    // 1992 April 12, 0h TD: apparent 134.688470 deg, +13.768368 deg.
    const LocationRecord site = GeocentricSite();
    const TimeContext context = ContextAtTT(2448724.5, site);
    double ra = 0.0, dec = 0.0;
    // The Moon is the body most sensitive to parallax, by up to about a degree, so this would fail
    // clearly if the geocentric site were treated as a point on the surface.
    ASSERT_EQ(ComputeMovingObjectPlace(&site, &context, 2, kBodyMoon, &ra, &dec), 1);
    EXPECT_LT(eraSeps(ra, dec, 134.688470 * kDegToRad, 13.768368 * kDegToRad), 1.0 * kArcsec);
}

// Compares with the underlying position routines exactly, not within a tolerance: without a site
// their place of date must be passed on unchanged.
TEST_F(MovingObjectPlace, WithoutASiteThePlaceOfDate) {
    const TimeContext context = ContextAtTT(2455000.3, GeocentricSite());
    const LocationRecord site = MakeSite(-30.0, 40.0, 500.0);
    for (int body : {kBodySun, kBodyMars, kBodyPluto, kBodyMoon, kBodyEarthShadow}) {
        SCOPED_TRACE(body);
        BodyPosition reference{};
        reference.body = static_cast<int16_t>(body);
        // The Moon has a routine of its own; the other bodies in the list need the Earth's
        // position to become geocentric.
        if (body == kBodyMoon)
            ASSERT_EQ(ComputeMoonPosition(&context, &reference), 1);
        else
            ASSERT_EQ(ComputeGeocentricPlace(&context, ComputeEarthPosition(&context), &reference), 1);
        // Starting values of -5 show that both outputs were really written.
        double ra = -5.0, dec = -5.0;
        ASSERT_EQ(ComputeMovingObjectPlace(nullptr, &context, 2, static_cast<uint32_t>(body), &ra, &dec), 1);
        EXPECT_EQ(ra, +reference.rightAscension);
        EXPECT_EQ(dec, +reference.declination);
        // With a site the apparent place, which differs.
        double raSite = 0.0, decSite = 0.0;
        ASSERT_EQ(ComputeMovingObjectPlace(&site, &context, 2, static_cast<uint32_t>(body), &raSite, &decSite), 1);
        EXPECT_GT(eraSeps(ra, dec, raSite, decSite), 1.0 * kArcsec);
    }
}

TEST_F(MovingObjectPlace, WhatIsNotPlaced) {
    const LocationRecord site = MakeSite(0.0, 45.0);
    const TimeContext context = ContextAtTT(2455000.3, site);
    struct Case {
        int32_t type;
        uint32_t id;
    };
    // Mixes bodies that do not exist, among them the identifier that reads as -1 when signed, with
    // object types that this routine does not place.
    const Case cases[] = {
        {2, kBodyEarth},  // no geocentric place
        {2, 12},         {2, 0xFFFFFFFFu}, {0, 1}, {1, 5}, {5, 1}, {6, 1}, {15, 0}, {19, 1}, {20, 0}, {21, 1}, {-1, 1},
    };
    for (const Case& c : cases) {
        // 7.0 is larger than 2 pi, so an angle reduced to one turn cannot match it by chance.
        double ra = 7.0, dec = 7.0;
        EXPECT_EQ(ComputeMovingObjectPlace(&site, &context, c.type, c.id, &ra, &dec), 0) << c.type << " " << c.id;
        EXPECT_EQ(ra, 7.0);
        EXPECT_EQ(dec, 7.0);
    }
    double ra = 0.0, dec = 0.0;
    // Without a context, or with either output missing, the request is refused even for a body
    // that can be placed.
    EXPECT_EQ(ComputeMovingObjectPlace(&site, nullptr, 2, kBodySun, &ra, &dec), 0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site, &context, 2, kBodySun, nullptr, &dec), 0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site, &context, 2, kBodySun, &ra, nullptr), 0);
}

// ---- Comets, minor planets and user objects --------------------------------------

class FinderFoldersPlain : public FinderFolders {};

// Gives the tests a reference by calling the position routine for the object's type directly,
// which yields the J2000 place and distance before anything is carried to the date.
class MovingCatalogObject : public FinderFolders {
protected:
    // The routine's J2000 place and distance, as the catalog gives it.
    static int RoutinePlace(int32_t type, uint32_t id, const TimeContext& context, double* ra, double* dec,
                            double* delta) {
        // Comets and the two user types are tested in turn; whatever is left is treated as a
        // numbered minor planet, so callers must pass one of the four types.
        if (type == kObjectComet)
            return ComputeCometPosition(&context, static_cast<int32_t>(id), nullptr, 0, ra, dec, nullptr, delta,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        uint32_t count = 0;
        OrbitRecord work;
        if (type == kObjectUserComet) {
            StoreStream store = OpenSupplementalCometStore(&count);
            // The identifier is cut to 16 bits here, so it must fit. The open store and the work
            // record have to last through the call.
            return ComputeSupplementalCometPosition(store.get(), &context, static_cast<uint16_t>(id), nullptr, 0, ra,
                                                    dec, nullptr, delta, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, &work, nullptr);
        }
        if (type == kObjectUserMinorPlanet) {
            StoreStream store = OpenSupplementalMinorPlanetStore(&count);
            return ComputeSupplementalMinorPlanetPosition(store.get(), &context, id, nullptr, ra, dec, nullptr, delta,
                                                          nullptr, nullptr, nullptr, &work, nullptr);
        }
        UniqueMinorPlanetHandle handle(OpenMinorPlanetPositionHandle());
        return ComputeMinorPlanetPosition(handle.get(), &context, static_cast<int32_t>(id), ra, dec, nullptr, delta,
                                          nullptr, nullptr);
    }
};

TEST_F(MovingCatalogObject, CometsAndMinorPlanetsCarriedToTheDate) {
    using namespace ferrimo::test;
    ASSERT_TRUE(WriteFixtureComets());
    ASSERT_TRUE(WriteFixtureMinorPlanets());
    ASSERT_TRUE(WriteFixtureUserSmallBodies());
    const LocationRecord geocentre = GeocentricSite();
    // The expected result of the direct routine is listed because it may be -1 as well as 1. The
    // clamped case, 730 days after J2000, returns -1 with a usable place, and
    // ComputeMovingObjectPlace must still report it as 1.
    struct Case {
        const char* name;
        int32_t type;
        uint32_t id;
        double jd;
        int routineResult;
    } cases[] = {
        {"comet", kObjectComet, 1, kHaleBoppDay, 1},
        {"periodic comet", kObjectComet, 0, kHaleBoppDay, 1},
        {"minor planet", kObjectMinorPlanet, 433, kJ2000Day, 1},
        {"minor planet, epoch clamped", kObjectMinorPlanet, 433, kJ2000Day + 730.0, -1},
        {"user comet", kObjectUserComet, kUserHaleBoppId, kJ2000Day, 1},
        {"periodic user comet", kObjectUserComet, kUserEnckeId, kJ2000Day + 300.0, 1},
        {"user minor planet", kObjectUserMinorPlanet, kUserErosId, kJ2000Day, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeContext context = ContextAtTT(c.jd, geocentre);
        double j2000Ra, j2000Dec, delta;
        ASSERT_EQ(RoutinePlace(c.type, c.id, context, &j2000Ra, &j2000Dec, &delta), c.routineResult);
        double raRef, decRef;
        // The orbit already contains the motion of the object, so the proper motion is zero and
        // only aberration, precession and nutation are added.
        ErfaApparentPlace(j2000Ra, j2000Dec, 0.0, 0.0, context.centuriesUt, &raRef, &decRef);

        double ra = 0.0, dec = 0.0;
        ASSERT_EQ(ComputeMovingObjectPlace(&geocentre, &context, c.type, c.id, &ra, &dec), 1);
        EXPECT_LT(eraSeps(ra, dec, raRef, decRef), 0.2 * kArcsec);
        double raNoSite = 0.0, decNoSite = 0.0;
        ASSERT_EQ(ComputeMovingObjectPlace(nullptr, &context, c.type, c.id, &raNoSite, &decNoSite), 1);
        EXPECT_LT(eraSeps(raNoSite, decNoSite, raRef, decRef), 0.2 * kArcsec);

        // From a site on the surface: that place with the parallax at the
        // object's own distance.
        const TimeContext atSite = ContextAtTT(c.jd, site_);
        // Uses a context made for the surface site, because parallax depends on that site's
        // sidereal time. The place is then shifted in place by the distance from RoutinePlace, and
        // the exact equality below requires the same steps in the same order.
        ASSERT_EQ(ComputeMovingObjectPlace(nullptr, &atSite, c.type, c.id, &raNoSite, &decNoSite), 1);
        ApplyParallax(&site_, &atSite, delta, &raNoSite, &decNoSite);
        ASSERT_EQ(ComputeMovingObjectPlace(&site_, &atSite, c.type, c.id, &ra, &dec), 1);
        EXPECT_EQ(ra, raNoSite);
        EXPECT_EQ(dec, decNoSite);
        // At 1 AU the parallax is at most about 8.8 arcsec and it shrinks with distance, hence the
        // small floor.
        EXPECT_GT(eraSeps(ra, dec, raRef, decRef), 0.01 * kArcsec);
    }
}

TEST_F(MovingCatalogObject, WhatTheCatalogsCannotPlace) {
    using namespace ferrimo::test;
    ASSERT_TRUE(WriteFixtureComets());
    ASSERT_TRUE(WriteFixtureMinorPlanets());
    ASSERT_TRUE(WriteFixtureUserSmallBodies());
    const TimeContext context = ContextAtTT(kJ2000Day, site_);
    // Returns the result and, when it is 0, also checks that neither angle was touched.
    auto placed = [&](int32_t type, uint32_t id) {
        double ra = 7.0, dec = 7.0;
        const int32_t result = ComputeMovingObjectPlace(&site_, &context, type, id, &ra, &dec);
        if (!result) {
            EXPECT_TRUE(ra == 7.0 && dec == 7.0);
        }
        return result;
    };
    EXPECT_EQ(placed(kObjectComet, 2), 0);            // past the last record
    EXPECT_EQ(placed(kObjectComet, 0x80000000u), 0);  // would be -1, the next record
    EXPECT_EQ(placed(kObjectMinorPlanet, 2), 0);      // no elements
    EXPECT_EQ(placed(kObjectMinorPlanet, 0), 0);
    EXPECT_EQ(placed(kObjectMinorPlanet, 5000), 0);  // beyond the data
    // The next case depends on this: 65537 cut to 16 bits is 1, and it proves something only while
    // a comet with identifier 1 exists.
    ASSERT_EQ(kUserHaleBoppId, 1);
    EXPECT_EQ(placed(kObjectUserComet, 65537), 0);  // would be comet 1 in 16 bits
    EXPECT_EQ(placed(kObjectUserComet, 0), 0);
    EXPECT_EQ(placed(kObjectUserComet, 2), 0);  // no comet bears it
    EXPECT_EQ(placed(kObjectUserMinorPlanet, 0), 0);
    EXPECT_EQ(placed(kObjectUserMinorPlanet, 433), 0);  // a number, not an identifier
    EXPECT_EQ(placed(kObjectUserMinorPlanet, 0x80000000u + kUserErosId), 0);
    // The removals come last because the cases above need the files. Each is followed by an object
    // that the files do describe, so the refusal comes from the missing file.
    std::filesystem::remove(FixtureElementFile());
    EXPECT_EQ(placed(kObjectMinorPlanet, 433), 0);
    std::filesystem::remove("mp/comets.bin");
    EXPECT_EQ(placed(kObjectComet, 1), 0);
}

// A user star and a user deep-sky object added through their stores, each
// behind another record so that the identifier must choose.
class MovingUserObject : public FinderFolders {
protected:
    // The base class must be set up first, since this override replaces its SetUp. The reference
    // places are unpacked from the stored records, not taken from the literals, so they include
    // any rounding in the stored form.
    void SetUp() override {
        FinderFolders::SetUp();
        SupplementalStarRecord star{};
        ASSERT_EQ(ferrimo::test::AddUserStar("Other star", 0.3, -0.2, 4.0), 1u);
        starId_ = ferrimo::test::AddUserStar("Test star", 5.1, 0.7, 6.2, &star);
        UnpackSupplementalStar(&star, nullptr, &starRa_, &starDec_, nullptr);
        SupplementalDeepSkyRecord object{};
        ASSERT_EQ(ferrimo::test::AddUserDeepSky(6, "Other galaxy", 2.0, 0.1, 11.0, 3.0, 1.0, 0.0), 1u);
        deepSkyId_ = ferrimo::test::AddUserDeepSky(10, "Test cluster", 1.4, -0.9, 7.5, 12.0, 8.0, 40.0, &object);
        UnpackSupplementalDeepSky(&object, nullptr, nullptr, &deepSkyRa_, &deepSkyDec_, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    uint32_t starId_ = 0, deepSkyId_ = 0;
    double starRa_ = 0.0, starDec_ = 0.0, deepSkyRa_ = 0.0, deepSkyDec_ = 0.0;
};

TEST_F(MovingUserObject, StoredPlaceCarriedToTheDateWithoutParallax) {
    const TimeContext context = ContextAtTT(2458849.61, site_);
    struct Case {
        int32_t type;
        uint32_t id;
        double ra, dec;
    } cases[] = {{kObjectUserStar, starId_, starRa_, starDec_},
                 {kObjectUserDeepSky, deepSkyId_, deepSkyRa_, deepSkyDec_}};
    // Each store numbers its records from 1 on its own, so both test objects are number 2 and 3 is
    // the first identifier not in use.
    ASSERT_EQ(starId_, 2u);
    ASSERT_EQ(deepSkyId_, 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        double raRef, decRef;
        ErfaApparentPlace(c.ra, c.dec, 0.0, 0.0, context.centuriesUt, &raRef, &decRef);
        double ra = 0.0, dec = 0.0;
        ASSERT_EQ(ComputeMovingObjectPlace(&site_, &context, c.type, c.id, &ra, &dec), 1);
        EXPECT_LT(eraSeps(ra, dec, raRef, decRef), 0.2 * kArcsec);
        // Distance 0: the site adds nothing.
        double raNoSite = 0.0, decNoSite = 0.0;
        ASSERT_EQ(ComputeMovingObjectPlace(nullptr, &context, c.type, c.id, &raNoSite, &decNoSite), 1);
        EXPECT_EQ(ra, raNoSite);
        EXPECT_EQ(dec, decNoSite);
        // An identifier that no record bears, and identifier 0.
        EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, c.type, 3, &ra, &dec), 0);
        EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, c.type, 0, &ra, &dec), 0);
    }
}

TEST_F(FinderFoldersPlain, MissingUserStoresAreCreatedEmptyAndPlaceNothing) {
    const TimeContext context = ContextAtTT(2458849.61, site_);
    double ra = 7.0, dec = 7.0;
    // Asking for an object is enough to create its store, although the answer is 0; the files are
    // looked for after the four calls.
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserStar, 1, &ra, &dec), 0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserDeepSky, 1, &ra, &dec), 0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserComet, 1, &ra, &dec), 0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserMinorPlanet, 1, &ra, &dec), 0);
    EXPECT_EQ(ra, 7.0);
    for (const char* path : {"user/stellar.bin", "user/uds.bin", "user/comet.bin", "user/mp.bin"})
        EXPECT_TRUE(std::filesystem::exists(path)) << path;

    // A store that exists but does not open.
    ASSERT_TRUE(ferrimo::test::WriteFixtureUserSmallBodies());
    // A directory under the store's name exists but cannot be opened as a file. The fixture
    // objects were written just before, so the identifiers asked for below are ones that a
    // readable store would hold.
    for (const char* path : {"user/stellar.bin", "user/comet.bin", "user/mp.bin"}) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
    }
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserStar, 1, &ra, &dec), 0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserComet, ferrimo::test::kUserHaleBoppId, &ra, &dec),
              0);
    EXPECT_EQ(ComputeMovingObjectPlace(&site_, &context, kObjectUserMinorPlanet, ferrimo::test::kUserErosId, &ra, &dec),
              0);
    // The failed requests must not have replaced what stood at the path.
    for (const char* path : {"user/stellar.bin", "user/comet.bin", "user/mp.bin"})
        EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
}

// Stands outside the ephemeris fixture and frees the data itself, so the result does not depend on
// what earlier tests left loaded. Each body is tried with and without a site, since the two
// requests give different places.
TEST(MovingObjectPlaceWithoutEphemeris, NothingIsPlaced) {
    FreeEphemerisData();
    const LocationRecord site = MakeSite(0.0, 45.0);
    const TimeContext context = ContextAtTT(2455000.3, site);
    for (int body : {kBodySun, kBodyVenus, kBodyPluto, kBodyMoon, kBodyEarthShadow}) {
        double ra = 7.0, dec = 7.0;
        EXPECT_EQ(ComputeMovingObjectPlace(&site, &context, 2, static_cast<uint32_t>(body), &ra, &dec), 0) << body;
        EXPECT_EQ(ComputeMovingObjectPlace(nullptr, &context, 2, static_cast<uint32_t>(body), &ra, &dec), 0);
        EXPECT_EQ(ra, 7.0);
    }
}

}  // namespace
