// The reference of the event finders: places of the Sun, the Moon, the
// planets and of an elliptic orbit composed from ERFA and libnova, their
// apparent and topocentric places of date with the models the system uses
// (aberration, the 1976/1980 precession and nutation), altitudes without
// refraction, ecliptic coordinates of date, and solvers for the minima and
// crossings of a function of time. Instants are Julian days of UT; TT is UT
// plus the system's own delta T, so that the delta T model's error cancels
// out of every comparison.
#pragma once

#include <libnova/libnova.h>

#include <functional>
#include <vector>

#include "astro/location.h"

namespace ferrimo::ref {

// A position vector, AU.
struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
};

// A place: right ascension, declination (radians) and distance (AU).
struct Place {
    double ra = 0.0, dec = 0.0, distance = 0.0;
};

// What the reference follows: the Sun, the Moon (from ERFA, or from libnova
// as a second source), a planet 1 ... 8 (Mercury ... Neptune), an elliptic
// orbit, or a fixed point (a direction of the J2000 equator, no proper
// motion, no parallax).
enum class Kind { kSun, kMoon, kMoonLibnova, kPlanet, kOrbit, kFixed };
struct Body {
    Kind kind = Kind::kSun;
    int planet = 0;        // kPlanet: 1 ... 8
    ln_ell_orbit orbit{};  // kOrbit: J2000 elements, degrees, perihelion JD (TT)
    double ra = 0.0;       // kFixed: J2000 right ascension and declination, radians
    double dec = 0.0;
};

// The system's delta T at a UT instant (days), and TT.
double DeltaTDays(double jdUt);
double TtOfUt(double jdUt);

// The geocentric astrometric position at a TT instant (ICRS / J2000 equator,
// AU): the Earth from eraEpv00, one light-time pass.
Vec Astrometric(const Body& body, double jdTt);

// The apparent place of date, geocentric: annual aberration (eraAb with the
// Earth's barycentric velocity), then precession and nutation (eraPnm80).
// The vector keeps the body's geometric distance.
Vec ApparentOfDate(const Vec& astrometric, double jdTt);

// The same seen from the site: less the site's place (eraGd2gce with
// 6378140 m and 1/298.257, turned by eraGst94).
Vec TopocentricOfDate(const Vec& apparent, const LocationRecord& site, double jdUt);

Place ToPlace(const Vec& v);

// The apparent place of date of the body at a UT instant, geocentric or
// seen from the site.
Place GeocentricApparent(const Body& body, double jdUt);
Place TopocentricApparent(const Body& body, const LocationRecord& site, double jdUt);

// The local apparent sidereal time of the site at a UT instant (radians).
double LocalApparentSiderealTime(const LocationRecord& site, double jdUt);

// The altitude (radians, no refraction) of a place of date seen from the
// site at a UT instant (eraHd2ae).
double Altitude(const Place& place, const LocationRecord& site, double jdUt);

// Ecliptic longitude and latitude of date of a place of date: with the mean
// obliquity (eraObl80), plus the nutation in obliquity for apparent places.
void EclipticOfDate(const Place& place, double jdUt, bool apparent, double* longitude, double* latitude);

// The Moon's illuminated fraction (1 + cos i) / 2 from the geocentric
// apparent vectors of the Sun and the Moon at a UT instant.
double MoonIlluminatedFraction(double jdUt);

// The Moon's phase function at a UT instant: the apparent geocentric
// ecliptic longitude of date of the Moon (from ERFA, or libnova's with
// Kind::kMoonLibnova) less that of the Sun, in [0, 2 pi).
double MoonPhaseAngle(double jdUt, Kind moon = Kind::kMoon);

// One phase of the Moon: its instant (UT) and kind (0 new moon, 1 first
// quarter, 2 full moon, 3 last quarter: the phase function at kind x 90
// degrees).
struct MoonPhase {
    double time = 0.0;
    int kind = 0;
};

// The phases in [t0, t1], in time order: the phase function on a grid of
// one day, each passage refined to 0.1 s (regula falsi).
std::vector<MoonPhase> FindMoonPhaseInstants(double t0, double t1, Kind moon = Kind::kMoon);

// The Sun's geometric longitude in the J2000 ecliptic at a TT instant
// (radians, [0, 2pi)): eraEpv00's heliocentric Earth turned from the J2000
// equator to the J2000 ecliptic, plus pi.
double SunGeometricLongitudeJ2000(double jdTt);

// The angle between two places (radians).
double Separation(const Place& a, const Place& b);

// An orbit of the built-in minor-planet catalog as libnova's elliptic orbit:
// perihelion time (Julian centuries of TT from J2000), a (AU), e and the
// three angles (degrees, J2000 ecliptic) as the element record holds them.
Body MinorPlanetOrbit(double perihelionCenturies, double a, double e, double inclination, double argPerihelion,
                      double node);

// The apparent geocentric ecliptic longitude of date of the body less that
// of the Sun at a UT instant, folded into (-pi, pi].
double LongitudeFromSun(const Body& body, double jdUt);

// The instants in [t0, t1] at which LongitudeFromSun passes `target` (0 a
// conjunction, pi an opposition), either way, on a grid of `step` days,
// each refined to 0.1 s.
std::vector<double> FindLongitudePassages(const Body& body, double target, double t0, double t1, double step);

// The geometric elongation at a UT instant: the angle between the body's and
// the Sun's astrometric geocentric directions (light time, no aberration).
double GeometricElongation(const Body& body, double jdUt);

// The Earth's shadow at a UT instant as the eclipse searches define it: its
// centre the antisolar point of the Sun's apparent geocentric place; the
// radii of umbra and penumbra at the Moon's geocentric distance, 1.02 x
// (0.99834 x the Moon's parallax + the Sun's parallax -/+ the Sun's
// semidiameter), from the distances of the reference.
struct EarthShadow {
    Place centre;
    double umbra = 0.0, penumbra = 0.0;
};
EarthShadow EarthShadowAt(double jdUt);

// The minimum of f within [a, b], by golden section down to `resolution`.
double RefineMinimum(const std::function<double(double)>& f, double a, double b, double resolution);

// The separation of two bodies as the event finders see it: both apparent
// places of date seen from the site, at a UT instant (radians).
double TopocentricSeparation(const Body& a, const Body& b, const LocationRecord& site, double jdUt);

// The disc radius (radians) of the Sun, the Moon or a planet at a distance
// (AU) from the semidiameters at 1 AU the system's photometry uses (the
// Moon: 358473400" km over its distance in km); 0 for the other bodies.
double DiscRadius(const Body& body, double distanceAu);

// The local minima of f over [t0, t1] on a grid of `step` days, each refined
// to 0.1 s (golden section).
std::vector<double> FindMinima(const std::function<double(double)>& f, double t0, double t1, double step);

// The instants in [t0, t1] at which f changes sign between grid points,
// each refined to 0.1 s (bisection); from negative to positive only when
// `rising`, else either way.
std::vector<double> FindCrossings(const std::function<double(double)>& f, double t0, double t1, double step,
                                  bool rising = false);

// A tenth of a second, days.
constexpr double kTenthSecond = 0.1 / 86400.0;

}  // namespace ferrimo::ref
