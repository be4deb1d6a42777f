/*
 * Checks the finder for the Sun, Moon, planets and the Earth's shadow, from the choice of body to
 * the values written in the record. References come from three sides: the astronomy routines
 * called directly in DirectBody, ERFA's precession in J2000PlaceToDate, and published places of
 * Venus and the Sun. The record holds three places that the tests keep apart: the apparent place
 * for the site, the geocentric place of date, and the apparent one carried back to J2000. Most
 * tests need the ephemeris that the fixture class supplies; one releases it and expects no body to
 * be found.
 */
#include "finder/solar_user.h"

#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "tests/astro/context_fixtures.h"
#include "tests/finder/finder_folders.h"
#include "tests/finder/place_checks.h"

namespace {

using namespace ferrimo::test;

constexpr double kArcsec = kArcsecToRad;
constexpr double kArcmin = 60.0 * kArcsecToRad;

// Converts a right ascension to radians: 21h 4m 41.454s is 316.172725 degrees.
double Hours(double h, double m, double s) { return (h + m / 60.0 + s / 3600.0) * kHourToRad; }
double Degrees(double d, double m, double s) {
    const double magnitude = std::fabs(d) + m / 60.0 + s / 3600.0;
    return (d < 0.0 ? -magnitude : magnitude) * kDegToRad;
}

ObjectRecord BodyRecord(uint32_t id = 0) {
    ObjectRecord record;
    // Clearing comes before the fields are set, as it would wipe them. It also gives every byte a
    // known state for the memcmp checks.
    ClearObjectRecord(&record);
    record.objectType = kObjectSolarSystem;
    record.designationKind = 1;
    record.objectId = id;
    return record;
}

// The body computed directly: geocentric place, apparent place for the site
// (or the place of date without one) and physical ephemeris.
BodyPosition DirectBody(int number, const LocationRecord* site, const TimeContext& context) {
    // The Earth's position is computed once and serves both the geocentric place and the physical
    // ephemeris. The ephemeris step comes last because it works on the body that the earlier steps
    // filled.
    BodyPosition body = EmptyBody(number);
    const EclipticPosition earth = ComputeEarthPosition(&context);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a body.
    EXPECT_EQ(ComputeGeocentricPlace(&context, earth, &body), 1);
    if (site) {
        ComputeApparentPlace(site, &context, &body);
    } else {
        // Without a site the place of date takes the apparent fields, the same substitution that
        // the finder is expected to make.
        body.apparentRightAscension = body.rightAscension;
        body.apparentDeclination = body.declination;
    }
    ComputePhysicalEphemeris(&context, &body, earth);
    return body;
}

// 32, 40 carried from J2000 to T(UT) by ERFA's IAU 1976 precession.
void J2000PlaceToDate(const ObjectRecord& record, const TimeContext& context, double* ra, double* dec) {
    // The date goes in as J2000 plus an offset in days, which keeps more precision than one large
    // number. The matrix turns a J2000 direction into one of the date; eraC2s may return a
    // negative right ascension, so eraAnp brings it into 0 to 2 pi.
    double rp[3][3], p[3], q[3];
    eraPmat76(2451545.0, context.centuriesUt * 36525.0, rp);
    eraS2c(record.j2000Ra, record.j2000Dec, p);
    eraRxp(rp, p, q);
    eraC2s(q, ra, dec);
    *ra = eraAnp(*ra);
}

class SolarSystemFinder : public CommittedEphemeris {
protected:
    // Seen from the Earth's centre the Moon shows no parallax, so this site serves as the
    // reference for topocentric places.
    LocationRecord geocentre_ = GeocentricSite();
};

TEST_F(SolarSystemFinder, BodyFromIdNumberOrName) {
    TimeContext context = ContextAtTT(2451545.0, geocentre_);
    // Typed numbers count from 1 and identifiers from 0: number 1 and id 0 are both the Sun, and
    // number 12 is the shadow while id 12 is out of range. Number 0 leaves the text to decide.
    // Text matches as a beginning, and the last body that fits wins, so "M" gives the Moon and an
    // empty text, which fits all, gives the shadow. The Earth is refused as number 4 and as id 3.
    ExpectFinderCases(FindSolarSystemObject, kObjectSolarSystem, nullptr, &context,
                      {
                          {"M: the last of Mercury, Mars, Moon", 0, "M", 1, 0, 1, kBodyMoon},
                          {"Mar", 0, "Mar", 1, 0, 1, kBodyMars},
                          {"S: Saturn after the Sun", 0, "S", 1, 0, 1, kBodySaturn},
                          {"case ignored", 0, "vEn", 1, 0, 1, kBodyVenus},
                          {"Earth: the shadow", 0, "Earth", 1, 0, 1, kBodyEarthShadow},
                          {"empty text", 0, "", 1, 0, 1, kBodyEarthShadow},
                          {"star", 0, "*", 1, 0, 1, kBodyEarthShadow},
                          {"no body", 0, "Vulcan", 1, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"number 1", 1, nullptr, 1, 0, 1, kBodySun},
                          {"number 11", 11, nullptr, 1, 0, 1, kBodyMoon},
                          {"number 12", 12, nullptr, 1, 0, 1, kBodyEarthShadow},
                          {"number 4: the Earth", 4, nullptr, 1, 0, 0, 0},
                          {"number 13", 13, nullptr, 1, 0, 0, 0},
                          {"number wins over text", 10, "Moon", 1, 0, 1, kBodyPluto},
                          {"by id", 6, "Moon", 1, 1, 1, kBodySaturn},
                          {"id 0", 0, nullptr, 1, 1, 1, kBodySun},
                          {"id 3: the Earth", 3, nullptr, 1, 1, 0, 0},
                          {"id 12", 12, nullptr, 1, 1, 0, 0},
                      });
}

TEST_F(SolarSystemFinder, RefusedBeforeAnythingIsComputed) {
    TimeContext context = ContextAtTT(2451545.0, geocentre_);
    // A stored identifier out of range, and a missing time: the record is
    // not touched.
    for (uint32_t stored : {12u, 0xFFFFFFFFu}) {
        // 12 is the first identifier past the shadow's 11, and 0xFFFFFFFF is -1 when read as
        // signed.
        ObjectRecord record = BodyRecord(stored);
        const ObjectRecord before = record;
        EXPECT_EQ(FindSolarSystemObject(stored, nullptr, &geocentre_, &context, &record, 1), 0);
        // The name is valid, yet the out-of-range identifier already in the record is enough to
        // refuse the search.
        EXPECT_EQ(FindSolarSystemObject(0, "Mars", &geocentre_, &context, &record, 0), 0);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    }
    ObjectRecord record = BodyRecord();
    EXPECT_EQ(FindSolarSystemObject(0, "Mars", &geocentre_, nullptr, &record, 0), 0);
    EXPECT_EQ(FindSolarSystemObject(0, "Mars", &geocentre_, &context, nullptr, 0), 0);
}

TEST(SolarSystemFinderWithoutData, StoredIdOutOfRangeNeedsNoEphemeris) {
    // Ephemeris data left loaded by an earlier test would let the searches below succeed, so it is
    // released first.
    FreeEphemerisData();
    LocationRecord site = GeocentricSite();
    TimeContext context = ContextAtTT(2451545.0, site);
    ObjectRecord record = BodyRecord(12);
    const ObjectRecord before = record;
    EXPECT_EQ(FindSolarSystemObject(12, nullptr, &site, &context, &record, 1), 0);
    // The result 0 alone would also come from the absent data; the unchanged bytes show that the
    // record was left alone.
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    // Without the ephemeris files no body is found.
    for (uint32_t id : {0u, 4u, 9u, 10u, 11u}) {
        ObjectRecord body = BodyRecord();
        EXPECT_EQ(FindSolarSystemObject(id, nullptr, &site, &context, &body, 1), 0) << id;
    }
}

TEST_F(SolarSystemFinder, TextbookPlacesOfVenusAndTheSun) {
    struct Case {
        const char* name;
        double jde;
        uint32_t body;
        double ra, dec;
    } cases[] = {
        {"Venus", 2448976.5, kBodyVenus, Hours(21, 4, 41.454), Degrees(-18, 53, 16.84)},
        {"Sun", 2448908.5, kBodySun, 198.378178 * kDegToRad, -7.783871 * kDegToRad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeContext context = ContextAtTT(c.jde, geocentre_);
        ObjectRecord record = BodyRecord();
        ASSERT_EQ(FindSolarSystemObject(c.body, nullptr, &geocentre_, &context, &record, 1), 1);
        // The body's own apparent place, not carried to the date once more.
        EXPECT_LT(eraSeps(+record.rightAscension, +record.declination, c.ra, c.dec), 0.5 * kArcsec);
        // 32, 40 is the place of date (16, 24) carried back to J2000.
        double ra, dec;
        J2000PlaceToDate(record, context, &ra, &dec);
        // 1e-9 radians is about 0.0002 arcseconds, which leaves room for rounding only.
        EXPECT_LT(eraSeps(ra, dec, +record.catalogRa, +record.catalogDec), 1e-9);
        // The dates lie about 7 years before J2000. At some 50 arcseconds a year precession moves
        // the place by about 350, so a J2000 place that was merely copied from the date would fail
        // here.
        EXPECT_GT(eraSeps(+record.j2000Ra, +record.j2000Dec, +record.catalogRa, +record.catalogDec), 100.0 * kArcsec);
        ExpectHorizontalValues(geocentre_, context, record);
        EXPECT_NE(+record.eclipticLongitude, -1.0);
    }
}

TEST_F(SolarSystemFinder, MagnitudeAndSizesFromTheBody) {
    LocationRecord site = MakeSite(-10.0, 45.0, 300.0);
    TimeContext context = ContextAtTT(2460000.5, site);
    for (int number : {kBodySun, kBodyMars, kBodySaturn, kBodyPluto, kBodyMoon, kBodyEarthShadow}) {
        SCOPED_TRACE(number);
        const BodyPosition body = DirectBody(number, nullptr, context);
        // The finder gets no site here; the one above only serves to build the time context.
        ObjectRecord record = BodyRecord();
        ASSERT_EQ(FindSolarSystemObject(static_cast<uint32_t>(number), nullptr, nullptr, &context, &record, 1), 1);
        EXPECT_EQ(+record.magnitude, static_cast<float>(+body.magnitude));
        EXPECT_EQ(+record.majorAxis, static_cast<float>(+body.equatorialDiameter));
        EXPECT_EQ(+record.minorAxis, static_cast<float>(+body.polarDiameter));
        EXPECT_EQ(+record.displaySize, +record.majorAxis);
        EXPECT_FLOAT_EQ(+record.secondMagnitude, 99.9f);
        // Without a site the place of date stands in for the apparent one,
        // and the derived values are not computed.
        EXPECT_EQ(+record.rightAscension, +body.rightAscension);
        EXPECT_EQ(+record.catalogRa, +body.rightAscension);
        EXPECT_EQ(+record.catalogDec, +body.declination);
        // -1 marks a value that was not computed, so readers must test for it before use.
        for (double derived : {+record.eclipticLongitude, +record.eclipticLatitude, +record.galacticLongitude,
                               +record.galacticLatitude, +record.altitude, +record.azimuth})
            EXPECT_EQ(derived, -1.0);
    }
    ObjectRecord shadow = BodyRecord();
    ASSERT_EQ(FindSolarSystemObject(12, nullptr, nullptr, &context, &shadow, 0), 1);
    EXPECT_FLOAT_EQ(+shadow.magnitude, -10.0f);
    // For the shadow the usual order of the axes is reversed, so code that reads these fields
    // cannot assume that majorAxis is the larger.
    EXPECT_GT(+shadow.minorAxis, +shadow.majorAxis);  // the penumbra is the wider
}

TEST_F(SolarSystemFinder, MoonNearTheHorizonKeepsItsParallax) {
    LocationRecord site = MakeSite(0.0, 51.48, 46.0);
    // The first moment, in steps of 20 minutes, with the Moon 2 to 10
    // degrees above the horizon.
    TimeContext context{};
    // Declared outside the loop so that the time and record of the moment found are still there
    // for the checks below.
    ObjectRecord record = BodyRecord();
    bool found = false;
    // At this latitude an altitude changes by at most about 15 x cos 51.48 = 9.3 degrees an hour,
    // or 3.1 in a step, so the scan cannot jump over the 8-degree window.
    for (double jd = 2460000.5; jd < 2460003.5 && !found; jd += 1.0 / 72.0) {
        context = ContextAtTT(jd, site);
        record = BodyRecord();
        ASSERT_EQ(FindSolarSystemObject(kBodyMoon, nullptr, &site, &context, &record, 1), 1);
        found = record.altitude > 2.0 * kDegToRad && record.altitude < 10.0 * kDegToRad;
    }
    ASSERT_TRUE(found);

    // 0, 8: the Moon's apparent topocentric place at the site.
    const BodyPosition topocentric = DirectBody(kBodyMoon, &site, context);
    EXPECT_EQ(+record.rightAscension, +topocentric.apparentRightAscension);
    EXPECT_EQ(+record.declination, +topocentric.apparentDeclination);
    const BodyPosition geocentric = DirectBody(kBodyMoon, &geocentre_, context);
    // Both places are for the same moment, so their separation is the parallax. Near the horizon
    // it is close to its largest value, about one degree, which makes a lost parallax easy to see.
    const double parallax = eraSeps(record.rightAscension, record.declination, geocentric.apparentRightAscension,
                                    geocentric.apparentDeclination);
    EXPECT_GT(parallax, 53.0 * kArcmin);
    EXPECT_LT(parallax, 62.0 * kArcmin);
    ExpectHorizontalValues(site, context, record);

    // 32, 40 is the topocentric place, carried back to J2000.
    double ra, dec;
    J2000PlaceToDate(record, context, &ra, &dec);
    // The catalog fields hold the geocentric place, so the topocentric place brought back to the
    // date must stand one parallax away. A shift near 0 would mean that the J2000 fields were made
    // from the geocentric place.
    const double shift = eraSeps(ra, dec, record.catalogRa, record.catalogDec);
    EXPECT_GT(shift, 53.0 * kArcmin);
    EXPECT_LT(shift, 62.0 * kArcmin);
}

TEST_F(SolarSystemFinder, MoonWithoutAUsableDistanceStaysGeocentric) {
    const LocationRecord site = MakeSite(0.0, 51.48, 46.0);
    const TimeContext context = ContextAtTT(2460000.5, site);
    for (int number : {kBodyMoon, kBodyEarthShadow}) {
        // NaN is listed because it fails every ordered comparison: a test for distance <= 0 alone
        // would let it through.
        for (double distance :
             {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(distance);
            BodyPosition body = DirectBody(number, &site, context);
            // Replaced after DirectBody has finished, so only the distance is unusable. The fill
            // is called directly because the finder would compute a distance of its own.
            body.geoDistance = distance;
            ObjectRecord record = BodyRecord();
            FillSolarSystemObject(&site, &context, &body, &record);
            double ra, dec;
            J2000PlaceToDate(record, context, &ra, &dec);
            // The fallback is the geocentric place of date, not the apparent place, even though a
            // site was given.
            EXPECT_LT(eraSeps(ra, dec, +body.rightAscension, +body.declination), 1e-9);
        }
    }
}

}  // namespace
