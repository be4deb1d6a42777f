// Geocentric and apparent places of the Sun, Moon, planets and the Earth's shadow.
#include "astro/places.h"

#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/parallax.h"
#include "astro/photometry.h"
#include "astro/precession.h"
#include "astro/series.h"

namespace {

// The Sun's semidiameter at 1 AU (959.63"), rad.
constexpr double kSunSemidiameter = 0.004652417528;
// Kilometres to AU.
constexpr double kAuPerKm = 1.0 / 149597870.0;

double ReduceHalfOpen(double x) {
    const double y = NormalizeAngle(x, kTwoPi);
    return y >= kTwoPi ? 0.0 : y;
}

// The place of target seen from observer.
EclipticPosition Relative(const EclipticPosition& target, const EclipticPosition& observer) {
    const double a[3] = {target.longitude, target.latitude, target.radius};
    const double b[3] = {observer.longitude, observer.latitude, observer.radius};
    double r[3];
    RelativePosition(a, b, r);
    return EclipticPosition{r[0], r[1], r[2]};
}

// Whether the tables the body's place needs are in memory.
bool TablesAvailable(int body) {
    if (body == kBodyMoon) return IsMoonTableLoaded() != 0;
    if (!IsPlanetSeriesLoaded()) return false;
    if (body == kBodyPluto) return IsPlutoTableLoaded() != 0;
    if (body == kBodyEarthShadow) return IsMoonTableLoaded() != 0;
    return true;
}

void StoreHeliocentric(const EclipticPosition& helio, BodyPosition* body) {
    body->helioLongitude = helio.longitude;
    body->helioLatitude = helio.latitude;
    body->helioRadius = helio.radius;
}

// The heliocentric place of a planet or Pluto at t - tau, tau the light
// time of its geometric distance from the observer at t (one light-time
// pass, T in Julian centuries of TT).
//
// The plain pass evaluates the whole series twice, at t for the distance and
// at t - tau. The distance needs far less: for the VSOP87 planets a first
// estimate tau0 comes from the leading terms alone; the whole series is then
// evaluated once, at t - tau0, and the leading terms again at t - tau0. Their
// motion over tau0 carries the whole series' place to t, which gives the
// geometric distance at t (what the terms left out move in those minutes is
// far below a metre) and so tau; the place at t - tau lies a small fraction
// of that motion from the one at t - tau0. The result is the plain pass's to
// within 1e-10 rad (measured 5e-11 from 2000 BC to AD 3500).
EclipticPosition LightTimePlace(int number, double t, const EclipticPosition& observer) {
    EclipticPosition helio{0.0, 0.0, 0.0};
    EclipticPosition lead{0.0, 0.0, 0.0};
    if (number == kBodyPluto || !ComputeVsopLeadingPosition(number, t, &lead)) {
        ComputeHeliocentricPosition(number, t, &helio);
        const double tau = Relative(helio, observer).radius * kLightTimeCenturiesPerAu;
        ComputeHeliocentricPosition(number, t - tau, &helio);
        return helio;
    }
    const double tau0 = Relative(lead, observer).radius * kLightTimeCenturiesPerAu;
    EclipticPosition before{0.0, 0.0, 0.0}, leadBefore{0.0, 0.0, 0.0};
    ComputeVsopPosition(number, t - tau0, &before);
    if (!(tau0 > 0.0)) return before;
    ComputeVsopLeadingPosition(number, t - tau0, &leadBefore);
    const double dl = std::remainder(lead.longitude - leadBefore.longitude, kTwoPi);
    const double db = lead.latitude - leadBefore.latitude;
    const double dr = lead.radius - leadBefore.radius;
    const EclipticPosition now{before.longitude + dl, before.latitude + db, before.radius + dr};
    const double tau = Relative(now, observer).radius * kLightTimeCenturiesPerAu;
    const double f = (tau0 - tau) / tau0;
    return EclipticPosition{before.longitude + f * dl, before.latitude + f * db, before.radius + f * dr};
}

}  // namespace

EclipticPosition ComputeEarthPosition(const TimeContext* context) {
    EclipticPosition earth{0.0, 0.0, 0.0};
    if (context) ComputeVsopPosition(kBodyEarth, context->centuriesTt, &earth);
    return earth;
}

EclipticPosition ComputeSunSeenFrom(const EclipticPosition* point) {
    if (!point) return EclipticPosition{0.0, 0.0, 0.0};
    return Relative(EclipticPosition{0.0, 0.0, 0.0}, *point);
}

int ComputeGeocentricPlace(const TimeContext* context, EclipticPosition earth, BodyPosition* body) {
    if (!context || !body) return 0;
    const int number = body->body;
    if (number < 0 || number >= kBodyCount) return 0;
    if (!TablesAvailable(number)) return 0;
    if (number == kBodyMoon) return ComputeMoonPosition(context, body);

    const double t = context->centuriesTt;
    const bool nearSun = number == kBodySun || number == kBodyEarthShadow;
    body->name = BodyNameRef(number);
    body->satelliteCount = 0;

    // Heliocentric place (the Sun and the shadow at the origin); the Earth
    // stops at its place at the instant.
    EclipticPosition helio{0.0, 0.0, 0.0};
    if (number == kBodyEarth) {
        ComputeHeliocentricPosition(number, t, &helio);
        StoreHeliocentric(helio, body);
        return 1;
    }

    // Pluto's series is referred to J2000: so is its observer.
    EclipticPosition observer = earth;
    if (number == kBodyPluto) ComputeHeliocentricPosition(0, t, &observer);

    // The planets with one light-time pass: where the body was when the
    // light left it.
    if (!nearSun) helio = LightTimePlace(number, t, observer);
    StoreHeliocentric(helio, body);
    EclipticPosition geo = Relative(helio, observer);

    if (number == kBodyEarthShadow) {
        const double sunDistance = geo.radius;
        geo.longitude += kPi;
        geo.latitude = -geo.latitude;
        BodyPosition moon;
        std::memset(&moon, 0, sizeof moon);
        moon.body = kBodyMoon;
        ComputeMoonPosition(context, &moon);
        geo.radius = moon.geoDistance;
        body->topoDistance = moon.geoDistance;
        double umbra = 0.0, penumbra = 0.0;
        // The Sun's semidiameter at its distance: 959.63" at 1 AU.
        ComputeEarthShadowRadii(sunDistance, moon.geoDistance * kAuPerKm, kSunSemidiameter / sunDistance, &umbra,
                                &penumbra);
        body->equatorialDiameter = 2.0 * umbra;
        body->polarDiameter = 2.0 * penumbra;
    }

    body->geoLongitude = geo.longitude;
    body->geoLatitude = geo.latitude;
    body->geoDistance = geo.radius;

    double ra = 0.0, dec = 0.0;
    if (number == kBodyPluto) {
        // The J2000 ecliptic place to the J2000 equator, then FK5 precession
        // to the date with FK4 output.
        TimeContext j2000 = *context;
        j2000.meanObliquity = kObliquityJ2000Pluto;
        ConvertEclipticToEquatorial(&j2000, &ra, &dec, geo.longitude, geo.latitude, kMeanPlace);
        PrecessionRecord precession;
        InitPrecession(&precession, kEpochJ2000, context->centuriesUt, kFrameFk5, kFrameFk4);
        ApplyPrecession(&precession, &ra, &dec, 0.0, 0.0, 0);
    } else {
        ConvertEclipticToEquatorial(context, &ra, &dec, geo.longitude, geo.latitude, kMeanPlace);
    }
    body->rightAscension = ReduceHalfOpen(ra);
    body->declination = dec;
    return 1;
}

void ComputeApparentPlace(const LocationRecord* site, const TimeContext* context, BodyPosition* body) {
    if (!site || !context || !body) return;
    const int number = body->body;
    if (number < 0 || number >= kBodyCount) return;

    double longitude = body->geoLongitude;
    double latitude = body->geoLatitude;
    if (number == kBodyPluto) {
        ConvertEquatorialToEcliptic(context, body->rightAscension, body->declination, &longitude, &latitude,
                                    kMeanPlace);
    }
    longitude += context->nutationLongitude;
    double ra = 0.0, dec = 0.0;
    ConvertEclipticToEquatorial(context, &ra, &dec, longitude, latitude, kApparentPlace);

    if (number <= kBodyPluto) {
        ApplyAberration(context, &ra, &dec, 1, 1);
        ApplyParallax(site, context, body->geoDistance, &ra, &dec);
    } else {
        if (number == kBodyEarthShadow) {
            // The shadow's axis points away from the Sun's apparent place:
            // the sunlight that casts it left the Sun a light time ago, which
            // is the Sun's aberration. The aberration of the antisolar
            // direction itself would have the other sign.
            double sunRa = ra + kPi, sunDec = -dec;
            ApplyAberration(context, &sunRa, &sunDec, 1, 1);
            ra = sunRa + kPi;
            dec = -sunDec;
        }
        const double sinParallax = kEarthRadiusKm / body->geoDistance;
        double distance = body->topoDistance;
        ComputeTopocentricPlace(site, context, sinParallax, &ra, &dec, &distance);
        body->topoDistance = distance;
    }
    body->apparentRightAscension = ReduceHalfOpen(ra);
    body->apparentDeclination = dec;
}
