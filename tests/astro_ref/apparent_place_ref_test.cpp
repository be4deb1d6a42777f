// The apparent topocentric place as a whole, against the same models composed
// from ERFA's pieces: the project's geometric place of date as input, the
// IAU 1980 obliquity and nutation (eraObl80, eraNut80, eraNumat), the IAU 1976
// precession for Pluto's J2000 place (eraPmat76), the annual aberration of
// the place's own model as a velocity vector, and the site's geocentric
// vector at the apparent sidereal time (eraGmst82, eraEqeq94). Each step moves
// some body by more than the tolerance: the test fails without any of them.
// Also Saturn's magnitude against the textbook's formula with delta U taken
// between the projections on the ring plane of the two directions.
#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "tests/astro/context_fixtures.h"

namespace {

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

constexpr double kArcsec = kArcsecToRad;
constexpr double kAuKm = 149597870.0;
constexpr double kEarthRadius = 6378.14;  // km

class ApparentPlaceRef : public ferrimo::test::CommittedEphemeris {
protected:
    void SetUp() override {
        ferrimo::test::CommittedEphemeris::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(IsMoonTableLoaded() && IsPlutoTableLoaded());
    }
};

// Julian days (UT) spread over 1800 ... 2200, at uneven hours.
std::vector<double> Instants(int count, double firstYear, double lastYear) {
    std::vector<double> days;
    const double first = 2451545.0 + (firstYear - 2000.0) * 365.25;
    const double last = 2451545.0 + (lastYear - 2000.0) * 365.25;
    for (int k = 0; k < count; ++k) days.push_back(first + (last - first) * k / (count - 1) + 0.173 * (k % 6));
    return days;
}

double DecimalYear(double jd) { return 2000.0 + (jd - 2451545.0) / 365.25; }

// A place (rad) and distance as a vector.
void ToVector(double lon, double lat, double distance, double p[3]) { eraS2p(lon, lat, distance, p); }

// Rotation of a vector from an ecliptic to its equator by the obliquity.
void EclipticToEquator(double obliquity, double p[3]) {
    double r[3][3];
    eraIr(r);
    eraRx(-obliquity, r);
    eraRxp(r, p, p);
}

// The annual aberration of the place's model as a vector: the Earth's
// velocity (units of c) from the Sun's true longitude and the eccentricity
// terms, in the ecliptic of date, turned to the equator by the mean obliquity.
void AberrationVelocity(double t, double obliquity, double v[3]) {
    const double l0 = (280.46646 + 36000.76983 * t + 0.0003032 * t * t) * kDegToRad;
    const double m = (357.5291 + 35999.05028 * t - 0.0001561 * t * t) * kDegToRad;
    const double e = 0.016708617 - 0.00004204 * t - 0.0000001236 * t * t;
    const double c = (2 * e - e * e * e / 4) * std::sin(m) + 1.25 * e * e * std::sin(2 * m) +
                     1.0833333333 * e * e * e * std::sin(3 * m);
    const double sun = l0 + c;
    const double perihelion = (102.93735 + 1.71954 * t + 0.00046 * t * t) * kDegToRad;
    const double kappa = 20.49552 * kArcsec;
    v[0] = kappa * (std::sin(sun) - e * std::sin(perihelion));
    v[1] = -kappa * (std::cos(sun) - e * std::cos(perihelion));
    v[2] = 0.0;
    EclipticToEquator(obliquity, v);
}

// The FK4 output of Pluto's place of date: the equinox correction of the
// epoch and the E-terms of aberration taken off.
void Fk4Output(double epoch, double* ra, double* dec) {
    *ra -= (0.0775 + 0.085 * epoch) * 15.0 * kArcsec;
    const double a = *ra + 168.75 * kDegToRad;
    const double dra = 0.3405 * kArcsec * std::sin(a) / std::cos(*dec);
    const double ddec = 0.341 * kArcsec * std::cos(a) * std::sin(*dec) + 0.029 * kArcsec * std::cos(*dec);
    *ra -= dra;
    *dec -= ddec;
}

// The steps of the reference, each of which can be left out.
struct Steps {
    bool nutation = true;
    bool aberration = true;
    bool parallax = true;
};

// The apparent topocentric place of a body from its geometric place of date.
void ReferencePlace(const LocationRecord& site, const TimeContext& context, const BodyPosition& body, double* ra,
                    double* dec, Steps steps = {}) {
    const double tt = 2451545.0 + 36525.0 * context.centuriesTt;
    const double ut = 2451545.0 + 36525.0 * context.centuriesUt;
    const double obliquity = eraObl80(2400000.5, tt - 2400000.5);
    const int number = body.body;
    const bool near = number == kBodyMoon || number == kBodyEarthShadow;
    double p[3];
    ToVector(body.geoLongitude, body.geoLatitude, body.geoDistance, p);
    if (number == kBodyPluto) {
        // J2000 ecliptic to the J2000 equator, IAU 1976 precession to the
        // date (the epoch of date in UT), the FK4 output.
        EclipticToEquator(0.40909280420293637, p);
        double precession[3][3];
        eraPmat76(2400000.5, ut - 2400000.5, precession);
        eraRxp(precession, p, p);
        double a, d, r;
        eraP2s(p, &a, &d, &r);
        Fk4Output(context.centuriesUt, &a, &d);
        ToVector(a, d, r, p);
    } else {
        EclipticToEquator(obliquity, p);
    }
    if (steps.nutation) {
        double dpsi, deps, n[3][3];
        eraNut80(2400000.5, tt - 2400000.5, &dpsi, &deps);
        eraNumat(obliquity, dpsi, deps, n);
        eraRxp(n, p, p);
    }
    if (steps.aberration && !near) {
        double u[3], v[3], distance;
        eraPn(p, &distance, u);
        AberrationVelocity(context.centuriesTt, obliquity, v);
        eraPpp(u, v, u);
        eraPn(u, &distance, u);
        eraSxp(eraPm(p), u, p);
    }
    if (steps.parallax) {
        const double last = eraGmst82(2400000.5, ut - 2400000.5) + eraEqeq94(2400000.5, tt - 2400000.5) -
                            site.longitude;
        const double radius = near ? kEarthRadius : kEarthRadius / kAuKm;
        double observer[3] = {radius * site.rhoCosPhi * std::cos(last), radius * site.rhoCosPhi * std::sin(last),
                              radius * site.rhoSinPhi};
        eraPmp(p, observer, p);
    }
    eraC2s(p, ra, dec);
    *ra = eraAnp(*ra);
}

// Our place of the body at the instant, with the context it was made in.
BodyPosition OurPlace(const LocationRecord& site, double jd, int number, TimeContext* context) {
    *context = MakeContext(jd, DecimalYear(jd), 0.0, site);
    const EclipticPosition earth = ComputeEarthPosition(context);
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    body.body = static_cast<int16_t>(number);
    EXPECT_EQ(ComputeGeocentricPlace(context, earth, &body), 1);
    ComputeApparentPlace(&site, context, &body);
    return body;
}

std::string Arcsec(double rad) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", rad / kArcsec);
    return text;
}

TEST_F(ApparentPlaceRef, ComposedPlaceOfTheSunMoonAndPlanets) {
    const LocationRecord site = MakeSite(71.06, 42.36, 150.0);
    struct Body {
        int number;
        double firstYear, lastYear;  // Pluto's series holds 1885 ... 2099
    };
    const Body bodies[] = {
        {kBodySun, 1800, 2200},  {kBodyMoon, 1800, 2200},    {kBodyMercury, 1800, 2200}, {kBodyVenus, 1800, 2200},
        {kBodyMars, 1800, 2200}, {kBodyJupiter, 1800, 2200}, {kBodyNeptune, 1800, 2200}, {kBodyPluto, 1890, 2095},
    };
    double worstAll = 0.0;
    for (const Body& b : bodies) {
        SCOPED_TRACE(GetBodyName(b.number));
        double worst = 0.0;
        // What each step moves the body at most: every one must count.
        double nutation = 0.0, aberration = 0.0, parallax = 0.0;
        for (double jd : Instants(300, b.firstYear, b.lastYear)) {
            TimeContext context;
            const BodyPosition body = OurPlace(site, jd, b.number, &context);
            double ra, dec;
            ReferencePlace(site, context, body, &ra, &dec);
            worst = std::max(worst, eraSeps(body.apparentRightAscension, body.apparentDeclination, ra, dec));
            double ra2, dec2;
            ReferencePlace(site, context, body, &ra2, &dec2, Steps{false, true, true});
            nutation = std::max(nutation, eraSeps(ra, dec, ra2, dec2));
            ReferencePlace(site, context, body, &ra2, &dec2, Steps{true, false, true});
            aberration = std::max(aberration, eraSeps(ra, dec, ra2, dec2));
            ReferencePlace(site, context, body, &ra2, &dec2, Steps{true, true, false});
            parallax = std::max(parallax, eraSeps(ra, dec, ra2, dec2));
        }
        RecordProperty(std::string("apparent_vs_erfa_arcsec_") + GetBodyName(b.number), Arcsec(worst));
        EXPECT_LT(worst, 0.1 * kArcsec);
        EXPECT_GT(nutation, 5.0 * kArcsec);
        if (b.number != kBodyMoon) {
            EXPECT_GT(aberration, 15.0 * kArcsec);
        }
        if (b.number <= kBodyMars || b.number == kBodyMoon) {
            EXPECT_GT(parallax, 1.0 * kArcsec);
        }
        worstAll = std::max(worstAll, worst);
    }
    RecordProperty("apparent_vs_erfa_arcsec", Arcsec(worstAll));
}

// Saturn's magnitude over two centuries, 2025-2026 (where Saturn's longitude
// nears 350 degrees and the two ring longitudes lie on either side of the
// half turn) among the dates, against -8.88 + 5 log10(r delta) + 0.044 dU -
// 2.60 sin|B| + 1.25 sin^2 B with dU the angle between the directions of the
// Sun and of the Earth projected on the ring plane.
TEST_F(ApparentPlaceRef, SaturnMagnitudeWithTheRingTerms) {
    const LocationRecord site = MakeSite(0.0, 0.0);
    std::vector<double> days = Instants(1000, 1900.0, 2100.0);
    for (const double jd : Instants(60, 2025.0, 2027.0)) days.push_back(jd);
    double worst = 0.0;
    int halfTurn = 0;  // dates whose two ring longitudes differ by more than pi
    for (double jd : days) {
        TimeContext context = MakeContext(jd, DecimalYear(jd), 0.0, site);
        const EclipticPosition earth = ComputeEarthPosition(&context);
        BodyPosition saturn;
        std::memset(&saturn, 0, sizeof saturn);
        saturn.body = kBodySaturn;
        ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &saturn), 1);
        ComputeApparentPlace(&site, &context, &saturn);
        BodyPosition ours = saturn;
        ComputeBodyMagnitude(&context, &ours, earth);

        // The ring plane of date: inclination and node (degrees), its pole.
        const double t = context.centuriesTt;
        const double i = (28.075216 - 0.012998 * t + 0.000004 * t * t) * kDegToRad;
        const double node = (169.508470 + 1.394681 * t + 0.000412 * t * t) * kDegToRad;
        double pole[3];
        ToVector(node - kHalfPi, kHalfPi - i, 1.0, pole);
        // Saturn seen from the Earth, and from the Sun with the light time
        // from the Sun to Saturn.
        const double l = saturn.helioLongitude, b = saturn.helioLatitude, r = saturn.helioRadius;
        const double n = (113.6655 + 0.8771 * t) * kDegToRad;
        double fromEarth[3], fromSun[3];
        ToVector(saturn.geoLongitude, saturn.geoLatitude, 1.0, fromEarth);
        ToVector(l - 0.01759 * kDegToRad / r, b - 0.000764 * kDegToRad * std::cos(l - n) / r, 1.0, fromSun);
        // The projections on the ring plane and the angle between them.
        double onRingEarth[3], onRingSun[3], scaled[3];
        eraSxp(eraPdp(fromEarth, pole), pole, scaled);
        eraPmp(fromEarth, scaled, onRingEarth);
        eraSxp(eraPdp(fromSun, pole), pole, scaled);
        eraPmp(fromSun, scaled, onRingSun);
        const double deltaU = eraSepp(onRingEarth, onRingSun);
        // The Earth's elevation above the ring plane, seen from Saturn.
        const double sinB = -eraPdp(fromEarth, pole);
        const double expected = -8.88 + 5.0 * std::log10(r * saturn.geoDistance) + 0.044 * deltaU * kRadToDeg -
                                2.60 * std::fabs(sinB) + 1.25 * sinB * sinB;
        worst = std::max(worst, std::fabs(ours.magnitude - expected));

        // The longitudes of the two directions in the ring plane from its
        // ascending node, as the formula takes them, lie more than half a turn
        // apart on some of these dates.
        double ascending[3] = {std::cos(node), std::sin(node), 0.0};
        double ninety[3];
        eraPxp(pole, ascending, ninety);
        const double u1 = std::atan2(eraPdp(fromSun, ninety), eraPdp(fromSun, ascending));
        const double u2 = std::atan2(eraPdp(fromEarth, ninety), eraPdp(fromEarth, ascending));
        if (std::fabs(u1 - u2) > kPi) ++halfTurn;
    }
    char measured[32];
    std::snprintf(measured, sizeof measured, "%.2e", worst);
    RecordProperty("saturn_magnitude_vs_formula", measured);
    EXPECT_LT(worst, 0.001);
    EXPECT_GT(halfTurn, 10);
}

}  // namespace
