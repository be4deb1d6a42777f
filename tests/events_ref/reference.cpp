/*
 * Computes reference places of the Sun, Moon, planets, orbits and fixed points from ERFA and
 * libnova, and searches them for the instants of events. A place is built in a fixed order:
 * Astrometric gives the light-time corrected vector in J2000 axes, ApparentOfDate adds aberration
 * and turns it to the equator of date, TopocentricOfDate moves it to the site, and ToPlace makes
 * angles of it. Functions that take jdUt convert to TT for the ephemerides and keep UT for the
 * Earth's rotation. The searches step over a grid, bracket an event between grid points and refine
 * it. The one shared state is the small per-thread store in Earth.
 */
#include "tests/events_ref/reference.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "astro/timecontext.h"
#include "events/ephemeris.h"

namespace ferrimo::ref {

namespace {

// ERFA takes a date as the sum of two parts; the calls here pass this epoch first and the
// remaining days second.
constexpr double kMjd0 = 2400000.5;
constexpr double kDegToRad = 0.017453292519943295;
// Light time of one AU, days.
constexpr double kLightDay = ERFA_AULT / ERFA_DAYSEC;
// The distance of a fixed point, AU.
constexpr double kFixedDistance = 1e12;

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Scale(const Vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Norm(const Vec& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Vec FromArray(const double p[3]) { return {p[0], p[1], p[2]}; }

// The Earth's heliocentric and barycentric position and velocity (AU, AU
// per day) at TT.
struct EarthState {
    Vec helio, bary, baryVelocity;
};
// Both Earth vectors come from one ERFA call, so bary minus helio is the Sun's barycentric
// position at the same instant; Astrometric relies on that.
EarthState Earth(double jdTt) {
    // The places of an instant and of its light time before are asked for
    // several times in a row (the aberration, the Sun and the Moon at one
    // instant): the last two are kept.
    struct Kept {
        double tt = 0.0;
        EarthState state{};
    };
    // Kept per thread, so concurrent callers neither lock nor see each other's half-written
    // entries.
    static thread_local Kept kept[2];
    static thread_local int next = 0;
    for (const Kept& k : kept) {
        // Exact equality is intended: a hit needs the very same double, so a nearby instant is
        // computed afresh.
        if (k.tt == jdTt) return k.state;
    }
    double pvh[2][3], pvb[2][3];
    eraEpv00(kMjd0, jdTt - kMjd0, pvh, pvb);
    kept[next] = {jdTt, {FromArray(pvh[0]), FromArray(pvb[0]), FromArray(pvb[1])}};
    const EarthState& state = kept[next].state;
    // The slots are filled in turn, so the entry just written survives the next miss and a pair
    // such as t and t - tau stays available.
    next = 1 - next;
    return state;
}

// A vector of the J2000 ecliptic turned to the J2000 equator.
Vec EclipticJ2000ToEquator(const Vec& v) {
    // The obliquity is that of J2000, whatever the date of the vector. The ecliptic pole (0, 0, 1)
    // becomes (0, -sin e, cos e), about (0, -0.398, 0.917).
    const double e = eraObl80(ERFA_DJ00, 0.0);
    const double c = std::cos(e), s = std::sin(e);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

// The heliocentric J2000 equatorial position of a planet (libnova's VSOP87
// in the J2000 ecliptic) or an orbit, at TT.
Vec Heliocentric(const Body& body, double jdTt) {
    if (body.kind == Kind::kOrbit) {
        ln_ell_orbit orbit = body.orbit;
        ln_rect_posn p{};
        ln_get_ell_helio_rect_posn(&orbit, jdTt, &p);
        // Libnova returns this vector in equatorial axes already, so unlike the planets below it
        // must not be turned again.
        return {p.X, p.Y, p.Z};
    }
    using Helio = void (*)(double, ln_helio_posn*);
    // Indexed by the planet number, 1 for Mercury to 8 for Neptune. Entry 0 is null and is called
    // without a check, so body.planet must lie in 1 to 8.
    static const Helio planets[9] = {nullptr,
                                     ln_get_mercury_helio_coords,
                                     ln_get_venus_helio_coords,
                                     ln_get_earth_helio_coords,
                                     ln_get_mars_helio_coords,
                                     ln_get_jupiter_helio_coords,
                                     ln_get_saturn_helio_coords,
                                     ln_get_uranus_helio_coords,
                                     ln_get_neptune_helio_coords};
    ln_helio_posn h{};
    planets[body.planet](jdTt, &h);
    // Libnova gives the longitude and latitude in degrees and the radius in AU.
    const double l = h.L * kDegToRad, b = h.B * kDegToRad;
    return EclipticJ2000ToEquator(
        {h.R * std::cos(b) * std::cos(l), h.R * std::cos(b) * std::sin(l), h.R * std::sin(b)});
}

// The Moon from libnova's lunar theory: geocentric, the J2000 ecliptic, km.
Vec MoonLibnova(double jdTt) {
    ln_rect_posn p{};
    // The series truncated at terms of 1e-7 rad (0.02"), which makes it
    // twenty times faster.
    ln_get_lunar_geo_posn(jdTt, &p, 1e-7);
    return EclipticJ2000ToEquator(Scale({p.X, p.Y, p.Z}, 1000.0 / ERFA_DAU));
}

// ERFA's Moon is already equatorial and in AU, so it needs neither the turn nor the scaling of
// MoonLibnova; the velocity half of pv is dropped.
Vec MoonErfa(double jdTt) {
    double pv[2][3];
    eraMoon98(kMjd0, jdTt - kMjd0, pv);
    return FromArray(pv[0]);
}

}  // namespace

// Delta T is taken from the program's own time context rather than from a second model, so
// comparing event times does not measure a difference between two Delta T formulas.
double DeltaTDays(double jdUt) {
    TimeContext time{};
    SetTimeContextJulianDay(nullptr, &time, jdUt);
    return time.deltaT;
}

double TtOfUt(double jdUt) { return jdUt + DeltaTDays(jdUt); }

// The result points from the Earth at t to the body at t - tau, in AU. The light time tau comes
// from the geometric distance in a single pass, without iteration; at 1 AU it is about 499 s.
Vec Astrometric(const Body& body, double jdTt) {
    const EarthState earth = Earth(jdTt);
    switch (body.kind) {
        case Kind::kSun: {
            // The Sun at t - tau, barycentric, less the Earth at t.
            const Vec sun = Sub(earth.bary, earth.helio);
            const double tau = Norm(Sub(sun, earth.bary)) * kLightDay;
            const EarthState then = Earth(jdTt - tau);
            return Sub(Sub(then.bary, then.helio), earth.bary);
        }
        case Kind::kMoon:
        case Kind::kMoonLibnova: {
            auto geocentric = body.kind == Kind::kMoon ? MoonErfa : MoonLibnova;
            // Tau is about 1.3 s, in which the Earth moves some 38 km, or 20" at the Moon's
            // distance. Without the velocity term below, the aberration added later by
            // ApparentOfDate would stand uncancelled, though the Moon shares the Earth's motion.
            const double tau = Norm(geocentric(jdTt)) * kLightDay;
            // The Moon at t - tau, seen from where the Earth is at t.
            return Sub(geocentric(jdTt - tau), Scale(earth.baryVelocity, tau));
        }
        case Kind::kFixed: {
            // A direction at a distance where neither light time nor the site
            // matters.
            double p[3];
            eraS2c(body.ra, body.dec, p);
            return Scale(FromArray(p), kFixedDistance);
        }
        case Kind::kPlanet:
        case Kind::kOrbit: {
            // Only the body is taken back by tau, the Earth stays at t. For Neptune at 30 AU tau
            // is about 0.17 days.
            const double tau = Norm(Sub(Heliocentric(body, jdTt), earth.helio)) * kLightDay;
            return Sub(Heliocentric(body, jdTt - tau), earth.helio);
        }
    }
    return {};
}

// Aberration comes before the rotation because the Earth's velocity is in J2000 axes. Both steps
// work on unit vectors, so the distance is set aside and multiplied back at the end; a zero vector
// has no direction and must not be passed.
Vec ApparentOfDate(const Vec& astrometric, double jdTt) {
    const EarthState earth = Earth(jdTt);
    const double distance = Norm(astrometric);
    double natural[3] = {astrometric.x / distance, astrometric.y / distance, astrometric.z / distance};
    // AU per day times days per AU gives the velocity as a fraction of the speed of light, about
    // 1e-4, which is the unit eraAb expects.
    const Vec v = Scale(earth.baryVelocity, kLightDay);
    double velocity[3] = {v.x, v.y, v.z};
    const double bm1 = std::sqrt(1.0 - (v.x * v.x + v.y * v.y + v.z * v.z));
    double proper[3];
    eraAb(natural, velocity, Norm(earth.helio), bm1, proper);
    double npb[3][3], ofDate[3];
    // This precession-nutation model belongs with eraGst94, eraObl80 and eraNut80 used below.
    // Replacing one of them alone would put the equinox, sidereal time and ecliptic out of step.
    eraPnm80(kMjd0, jdTt - kMjd0, npb);
    eraRxp(npb, proper, ofDate);
    return Scale(FromArray(ofDate), distance);
}

Vec TopocentricOfDate(const Vec& apparent, const LocationRecord& site, double jdUt) {
    double xyz[3];
    // Site longitudes count positive to the west, while ERFA wants them positive to the east,
    // hence the sign.
    eraGd2gce(6378140.0, 1.0 / 298.257, -site.longitude, site.latitude, site.elevation, xyz);
    const double gast = eraGst94(kMjd0, jdUt - kMjd0);
    const double c = std::cos(gast), s = std::sin(gast);
    // Turning the Earth-fixed vector by the apparent sidereal time brings it to the true equator
    // and equinox of date, the axes of the apparent vector; metres then become AU so the two can
    // be subtracted.
    const Vec observer = Scale({c * xyz[0] - s * xyz[1], s * xyz[0] + c * xyz[1], xyz[2]}, 1.0 / ERFA_DAU);
    return Sub(apparent, observer);
}

Place ToPlace(const Vec& v) {
    double p[3] = {v.x, v.y, v.z};
    Place place;
    eraP2s(p, &place.ra, &place.dec, &place.distance);
    // eraP2s may return a negative right ascension; this folds it into 0 to 2 pi.
    place.ra = eraAnp(place.ra);
    return place;
}

Place GeocentricApparent(const Body& body, double jdUt) {
    const double tt = TtOfUt(jdUt);
    return ToPlace(ApparentOfDate(Astrometric(body, tt), tt));
}

Place TopocentricApparent(const Body& body, const LocationRecord& site, double jdUt) {
    const double tt = TtOfUt(jdUt);
    return ToPlace(TopocentricOfDate(ApparentOfDate(Astrometric(body, tt), tt), site, jdUt));
}

// The longitude is subtracted because it is positive to the west. The result lies in 0 to 2 pi.
double LocalApparentSiderealTime(const LocationRecord& site, double jdUt) {
    return eraAnp(eraGst94(kMjd0, jdUt - kMjd0) - site.longitude);
}

// The hour angle is sidereal time less right ascension. No refraction is added, so this is the
// airless altitude of the place's centre.
double Altitude(const Place& place, const LocationRecord& site, double jdUt) {
    double azimuth, elevation;
    eraHd2ae(LocalApparentSiderealTime(site, jdUt) - place.ra, place.dec, site.latitude, &azimuth, &elevation);
    return elevation;
}

// The flag must match the place: true for one that includes nutation, as from GeocentricApparent,
// which then needs the true obliquity; false for a place on the mean equator, which needs the mean
// one.
void EclipticOfDate(const Place& place, double jdUt, bool apparent, double* longitude, double* latitude) {
    const double tt = TtOfUt(jdUt);
    double obliquity = eraObl80(kMjd0, tt - kMjd0);
    if (apparent) {
        double dpsi, deps;
        eraNut80(kMjd0, tt - kMjd0, &dpsi, &deps);
        obliquity += deps;
    }
    double p[3];
    eraS2c(place.ra, place.dec, p);
    double r[3][3];
    eraIr(r);
    eraRx(obliquity, r);
    eraRxp(r, p, p);
    eraC2s(p, longitude, latitude);
    *longitude = eraAnp(*longitude);
}

double MoonIlluminatedFraction(double jdUt) {
    const double tt = TtOfUt(jdUt);
    const Vec sun = ApparentOfDate(Astrometric(Body{Kind::kSun}, tt), tt);
    const Vec moon = ApparentOfDate(Astrometric(Body{Kind::kMoon}, tt), tt);
    const Vec toSun = Sub(sun, moon), toEarth = Scale(moon, -1.0);
    // The angle is taken at the Moon between the directions to the Sun and to the Earth. At new
    // moon they are opposite, the cosine is -1 and the fraction 0; at full moon they agree and it
    // is 1.
    const double cosI = (toSun.x * toEarth.x + toSun.y * toEarth.y + toSun.z * toEarth.z) /
                        (Norm(toSun) * Norm(toEarth));
    return (1.0 + cosI) / 2.0;
}

// The angle runs from 0 to 2 pi: 0 at new moon, pi/2 at first quarter, pi at full moon and 3 pi/2
// at last quarter.
double MoonPhaseAngle(double jdUt, Kind moon) {
    double moonLongitude, sunLongitude, latitude;
    EclipticOfDate(GeocentricApparent(Body{moon}, jdUt), jdUt, true, &moonLongitude, &latitude);
    EclipticOfDate(GeocentricApparent(Body{Kind::kSun}, jdUt), jdUt, true, &sunLongitude, &latitude);
    return eraAnp(moonLongitude - sunLongitude);
}

std::vector<MoonPhase> FindMoonPhaseInstants(double t0, double t1, Kind moon) {
    // The phase function rises by about 12 degrees a day: the quarter it
    // lies in changes once between two grid points at most.
    constexpr double kStep = 1.0;
    const double quarter = ERFA_DPI / 2.0;
    // The remainder keeps the index in 0 to 3 even if a phase rounds up to a full turn.
    auto quarterOf = [quarter](double phase) { return static_cast<int>(std::floor(phase / quarter)) % 4; };
    std::vector<MoonPhase> found;
    double a = t0, phaseA = MoonPhaseAngle(a, moon);
    // The last step is cut short at t1, so the whole period is covered; an empty or reversed
    // period gives no phases.
    for (double b = std::min(t0 + kStep, t1); a < t1; b = std::min(b + kStep, t1)) {
        const double phaseB = MoonPhaseAngle(b, moon);
        const int kind = quarterOf(phaseB);
        if (kind != quarterOf(phaseA)) {
            // The passage lies in (a, b], where g = phase - target rises
            // through 0: regula falsi with the Illinois rule.
            const double target = kind * quarter;
            // Folding about the target keeps the bracket signs right across the 2 pi wrap: phases
            // of 355 and 7 degrees around new moon become -5 and 7. For 88 and 100 degrees the
            // target is 90, the ends are -2 and 10, and the first estimate lies a sixth of the way
            // along.
            double lo = a, hi = b, glo = eraAnpm(phaseA - target), ghi = eraAnpm(phaseB - target);
            double t = b;
            for (int side = 0, i = 0; i < 100 && hi - lo > kTenthSecond; ++i) {
                t = (lo * ghi - hi * glo) / (ghi - glo);
                const double g = eraAnpm(MoonPhaseAngle(t, moon) - target);
                if (std::fabs(g) < 1e-9) break;  // 0.5 ms of the phase's motion
                if (g < 0.0) {
                    lo = t;
                    glo = g;
                    // When the same end moves twice running, the value held at the other end is
                    // halved. This pulls the next estimate towards the stale end, which otherwise
                    // could stay put and leave the bracket wide.
                    if (side < 0) ghi /= 2.0;
                    side = -1;
                } else {
                    hi = t;
                    ghi = g;
                    if (side > 0) glo /= 2.0;
                    side = 1;
                }
            }
            found.push_back({t, kind});
        }
        a = b;
        phaseA = phaseB;
    }
    return found;
}

// The Sun's direction is the Earth's heliocentric direction reversed, hence the added pi. Neither
// light time nor aberration enters.
double SunGeometricLongitudeJ2000(double jdTt) {
    const Vec earth = Earth(jdTt).helio;
    // The J2000 equator back to the J2000 ecliptic (the inverse of
    // EclipticJ2000ToEquator).
    const double e = eraObl80(ERFA_DJ00, 0.0);
    const double c = std::cos(e), s = std::sin(e);
    const double y = c * earth.y + s * earth.z;
    return eraAnp(std::atan2(y, earth.x) + ERFA_DPI);
}

double Separation(const Place& a, const Place& b) { return eraSeps(a.ra, a.dec, b.ra, b.dec); }

// Golden section search: [a, b] must hold a single minimum, and the midpoint of the final bracket
// is returned. A bracket of two days shrinks to a tenth of a second in about 30 passes.
double RefineMinimum(const std::function<double(double)>& f, double a, double b, double resolution) {
    const double g = 0.6180339887498949;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = f(c), fd = f(d);
    while (b - a > resolution) {
        if (fc < fd) {
            // The golden ratio makes the old c fall exactly where the new d belongs, so its value
            // is reused and each pass calls f once. The shift must precede the new c.
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        }
    }
    return 0.5 * (a + b);
}

// The three angles are in degrees and a is in AU, as libnova's orbits expect.
Body MinorPlanetOrbit(double perihelionCenturies, double a, double e, double inclination, double argPerihelion,
                      double node) {
    Body body{Kind::kOrbit};
    body.orbit.a = a;
    body.orbit.e = e;
    body.orbit.i = inclination;
    body.orbit.w = argPerihelion;
    body.orbit.omega = node;
    // The mean motion, in degrees per day, follows from a alone: for a = 4 AU it is about 0.123.
    body.orbit.n = ln_get_ell_mean_motion(a);
    // Centuries since J2000 become a Julian day: 0.01 gives 2451545 + 365.25 = 2451910.25.
    body.orbit.JD = ERFA_DJ00 + perihelionCenturies * ERFA_DJC;
    return body;
}

// The result is signed, from -pi to pi, and positive when the body is east of the Sun: longitudes
// of 10 and 350 degrees give +20.
double LongitudeFromSun(const Body& body, double jdUt) {
    double longitude, sunLongitude, latitude;
    EclipticOfDate(GeocentricApparent(body, jdUt), jdUt, true, &longitude, &latitude);
    EclipticOfDate(GeocentricApparent(Body{Kind::kSun}, jdUt), jdUt, true, &sunLongitude, &latitude);
    return eraAnpm(longitude - sunLongitude);
}

namespace {

// The instant of a sign change of f between lo and hi (f(lo) = flo), to a
// tenth of a second.
template <class F>
double BisectSignChange(const F& f, double lo, double hi, double flo) {
    // The caller must ensure that f differs in sign at lo and hi; f(hi) is not evaluated here. A
    // bracket of one day takes 20 halvings.
    while (hi - lo > kTenthSecond) {
        const double mid = 0.5 * (lo + hi);
        const double fm = f(mid);
        // Zero counts as positive, the same convention as in the grid tests of the callers.
        if ((fm < 0.0) == (flo < 0.0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

}  // namespace

std::vector<double> FindLongitudePassages(const Body& body, double target, double t0, double t1, double step) {
    // The difference from the target, folded: a sign change between two
    // grid points is a passage when the value does not jump by half a turn.
    auto f = [&](double ut) { return eraAnpm(LongitudeFromSun(body, ut) - target); };
    std::vector<double> found;
    double a = t0, fa = f(t0);
    for (double b = t0 + step; b <= t1 + 1e-12; b += step) {
        const double fb = f(b);
        // With a target of pi, a step from 179 to -179 degrees changes by 358 and is the fold, not
        // a passage; from -1 to 1 it changes by 2 and is kept. The step must therefore be short
        // enough for the true motion to stay well below half a turn.
        if ((fa < 0.0) != (fb < 0.0) && std::fabs(fa - fb) < ERFA_DPI) {
            found.push_back(BisectSignChange(f, a, b, fa));
        }
        a = b;
        fa = fb;
    }
    return found;
}

// Uses astrometric places, so aberration and nutation stay out. The angle is unsigned;
// LongitudeFromSun tells the side of the Sun.
double GeometricElongation(const Body& body, double jdUt) {
    const double tt = TtOfUt(jdUt);
    return Separation(ToPlace(Astrometric(body, tt)), ToPlace(Astrometric(Body{Kind::kSun}, tt)));
}

EarthShadow EarthShadowAt(double jdUt) {
    const Place sun = GeocentricApparent(Body{Kind::kSun}, jdUt);
    const Place moon = GeocentricApparent(Body{Kind::kMoon}, jdUt);
    const double earthRadius = 6378140.0 / ERFA_DAU;
    const double moonParallax = 0.99834 * std::asin(earthRadius / moon.distance);
    const double sunParallax = std::asin(earthRadius / sun.distance);
    const double sunSemidiameter = DiscRadius(Body{Kind::kSun}, sun.distance);
    EarthShadow shadow;
    // The shadow's axis points away from the Sun, so the centre is the opposite point of the sky,
    // placed at the Moon's distance.
    shadow.centre = {eraAnp(sun.ra + ERFA_DPI), -sun.dec, moon.distance};
    // Radii are angles in radians as seen from the Earth's centre. With a moonParallax of 57', a
    // sunParallax of 0.15' and a semidiameter of 16' the umbra is 1.02 x 41.15 = 42.0' and the
    // penumbra 1.02 x 73.15 = 74.6'.
    shadow.umbra = 1.02 * (moonParallax + sunParallax - sunSemidiameter);
    shadow.penumbra = 1.02 * (moonParallax + sunParallax + sunSemidiameter);
    return shadow;
}

double TopocentricSeparation(const Body& a, const Body& b, const LocationRecord& site, double jdUt) {
    return Separation(TopocentricApparent(a, site, jdUt), TopocentricApparent(b, site, jdUt));
}

// Returns radians. Orbits and fixed points fall to the default and have radius 0, so they act as
// points; the table's entries for 0 and 3 are 0 as well.
double DiscRadius(const Body& body, double distanceAu) {
    // Semidiameters at 1 AU, arc-seconds, Mercury ... Neptune.
    static const double planets[9] = {0.0, 3.36, 8.41, 0.0, 4.68, 98.44, 82.73, 35.02, 33.50};
    double arcsec = 0.0;
    switch (body.kind) {
        case Kind::kSun: arcsec = 959.63 / distanceAu; break;
        case Kind::kMoon:
        // The distance is turned into kilometres first: at 384400 km the radius is about 932.6".
        case Kind::kMoonLibnova: arcsec = 358473400.0 / (distanceAu * ERFA_DAU / 1000.0); break;
        case Kind::kPlanet: arcsec = planets[body.planet] / distanceAu; break;
        default: break;
    }
    return arcsec * ERFA_DAS2R;
}

// A maximum is found by passing the negated function. A minimum needs a grid point with a
// neighbour on both sides, so one at the very edge of the period is not reported.
std::vector<double> FindMinima(const std::function<double(double)>& f, double t0, double t1, double step) {
    std::vector<double> found;
    double previous = f(t0), current = f(t0 + step);
    for (double t = t0 + step; t + step <= t1 + 1e-12; t += step) {
        const double next = f(t + step);
        // Strict on the left and not on the right, so two equal lowest values give one minimum: in
        // 5, 3, 3, 5 only the first 3 passes.
        if (current < previous && current <= next) found.push_back(RefineMinimum(f, t - step, t + step, kTenthSecond));
        previous = current;
        current = next;
    }
    return found;
}

// With rising set, only passages from negative to non-negative count; otherwise both directions
// do. There is no guard against jumps as in FindLongitudePassages, so f must be continuous: the
// fold of an angle would be reported as a crossing.
std::vector<double> FindCrossings(const std::function<double(double)>& f, double t0, double t1, double step,
                                  bool rising) {
    std::vector<double> found;
    double a = t0, fa = f(t0);
    for (double b = t0 + step; b <= t1 + 1e-12; b += step) {
        const double fb = f(b);
        const bool crosses = rising ? (fa < 0.0 && fb >= 0.0) : ((fa < 0.0) != (fb < 0.0));
        if (crosses) {
            found.push_back(BisectSignChange(f, a, b, fa));
        }
        a = b;
        fa = fb;
    }
    return found;
}

}  // namespace ferrimo::ref
