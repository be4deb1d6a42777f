// The geometry and the series that the satellite theories share: where a
// satellite stands around its planet seen from the Earth and from the Sun,
// with the size of its shadow at the planet (the geometry of the satellites
// of Mars, Saturn, Uranus, Neptune and Pluto), the composition of orbital
// planes, and the periodic-series evaluator of the theories. The theories
// themselves are astro/jupitersats, saturnsats, uranussats and planetsats,
// whose entry calls them. Angles are radians.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "astro/body.h"
#include "astro/timecontext.h"

// Kilometres per astronomical unit, and the Sun's radius in km.
constexpr double kKmPerAu = 149597870.0;
constexpr double kSunRadiusKm = 696000.0;

// Planet radius (km) that the shadow values of the satellite geometry use for
// every planet.
constexpr double kShadowPlanetRadiusKm = 60268.0;

// Satellites per planet.
constexpr int kMarsSatellites = 2;
constexpr int kJupiterSatellites = 4;
constexpr int kSaturnSatellites = 8;
constexpr int kUranusSatellites = 4;

// Indexes of the eleven satellite arrays of BodyPosition.
enum SatelliteArray : int {
    kSatEarthAngle = 0,  // orbital angle (phase) seen from the Earth
    kSatEarthPositionAngle = 1,
    kSatEarthSeparation = 2,
    kSatComponentX = 3,
    kSatComponentY = 4,
    kSatSunAngle = 5,
    kSatSunPositionAngle = 6,
    kSatSunSeparation = 7,
    kSatUmbra = 8,
    kSatPenumbra = 9,
    kSatMagnitude = 10,
};

// An orbit carried from a reference plane to an outer plane.
struct OrbitPlane {
    double node;         // ascending node on the outer plane, rad
    double inclination;  // inclination to the outer plane, rad
    double arc;          // arc along the orbit from its node on the reference
                         // plane to its node on the outer plane, rad
};

// Composition of orbital planes.
// Given: inclination, node  the orbit on a reference plane (node measured on
//                           the reference plane from its node on the outer plane)
//        planeInclination   inclination J of the reference plane to the outer plane
//        planeNode          ascending node N of the reference plane on the outer plane
// Returned: node N + atan2(sin i sin W, cos W cos J sin i + sin J cos i),
//           inclination acos(cos J cos i - sin J sin i cos W),
//           arc atan2(sin W sin J, cos W cos i sin J + sin i cos J).
// Model: spherical triangle of the three great circles.
OrbitPlane ComposeOrbitPlanes(double inclination, double node, double planeInclination, double planeNode);

// Angles of a direction in the frame of an orbit.
// Given: rightAscension, declination  the direction (rad)
//        inclination, node            the orbit on the Earth's equator (rad)
// Returned: longitude  of the direction, from the orbit's ascending node
//           latitude   of the opposite direction
//           positionAngle  of the orbit's pole
// Nothing for a null output.
void ComputeOrbitFrameAngles(double rightAscension, double declination, double inclination, double node,
                             double* longitude, double* latitude, double* positionAngle);

// Equation of the centre to the third power of e, e ((2 - e^2/4) sin M +
// e sin 2M + e^2 sin 3M), in radians, from the mean anomaly M (rad) and the
// eccentricity e.
// Given: meanAnomaly M, radians; eccentricity e.
// Returned: true less mean anomaly, radians (not reduced).
double EquationOfCentre(double meanAnomaly, double eccentricity);

// Fills element k (0 ... 7) of satellite arrays 0 to 9 of the planet's record.
// Given: context (mean obliquity); record (heliocentric L, B, R at 6, 14, 22,
//        geocentric distance 46, right ascension and declination of date 62, 70);
//        k; radiusKm of the satellite; semiMajorAxis in AU; inclination and
//        node of the orbit on the Earth's equator of date; argumentOfLatitude u
//        from that node (rad).
// Returned: orbital angles (arrays 0, 5) in [0, 2pi), position angles (1, 6),
//           separations (2, 7, rad), components -sep sin PA and sep cos PA
//           (3, 4), the two shadow values (8, 9) with the planet's radius taken
//           as 60,268 km. Nothing for a null pointer or k outside 0 ... 7.
void ComputeSatelliteGeometry(const TimeContext* context, BodyPosition* record, int k, double radiusKm,
                              double semiMajorAxis, double inclination, double node, double argumentOfLatitude);

// --- Shared by the satellite theories --------------------------------------

// 1 when the record holds a computed place: heliocentric and geocentric
// distances finite and above 0.
// Given: record (helioRadius, geoDistance, AU) or null.
// Returned: 1 or 0 (0 for a null record).
int HasPlanetPlace(const BodyPosition* record);

// Time of the satellite theories, days: Julian day (UT) + delta T - light
// time of the planet's geocentric distance.
// Given: context (Julian day, UT; delta T, days); record (geoDistance, AU).
// Neither may be null.
// Returned: Julian day in TT less the light time (0.0057755 day per AU).
double SatelliteTheoryDay(const TimeContext* context, const BodyPosition* record);

// Magnitude V(1,0) + 5 log10(R Delta) with the record's distances.
// Given: absoluteMagnitude, V(1,0); record (helioRadius R, geoDistance Delta,
// AU), not null.
// Returned: magnitude (no phase term).
double SatelliteMagnitude(double absoluteMagnitude, const BodyPosition* record);

// Eccentricity and longitude of the pericentre from the eccentricity vector
// (k, h) = e (cos peri, sin peri): e = sqrt(k^2 + h^2), peri = SafeAtan2(h, k).
// Nothing for a null output.
// Given: k, h, the components of the vector.
// Returned: eccentricity; pericentre, radians in SafeAtan2's range (not
// reduced to [0, 2pi)).
void EccentricityFromVector(double k, double h, double* eccentricity, double* pericentre);

// Angle reduced to [0, 2pi) (2pi itself gives 0).
// Given: angle, radians. Returned: radians, NormalizeAngle(angle, 2pi) with
// 2pi as 0.
double ReduceToCircle(double angle);

// The range of satellites a selector asks for: selector 0 gives 0 ... count - 1,
// s in 1 ... count gives s - 1 alone. Returns 0 for any other selector.
// Given: selector; count, the planet's satellites.
// Returned: first, last, satellite indexes (untouched when 0 is returned;
// neither may be null). Returns 1 or 0.
int SelectSatellites(int selector, int count, int* first, int* last);

// One term of a periodic series: amplitude times the sine or cosine of
// sum(multiplier x argument). Unused factors are zero (they add nothing).
struct SatelliteFactor {
    uint8_t argument;  // index into the caller's argument array
    double multiplier;
};
struct SatelliteTerm {
    double amplitude;
    SatelliteFactor factors[5];
};

// Sum of amplitude x sin (or cos) of each term's argument combination.
// Given: terms; arguments, the caller's array (radians) that the factors
// index, not null.
// Returned: the sum, in the unit of the amplitudes; 0.0 for no terms.
double EvaluateSineSeries(std::span<const SatelliteTerm> terms, const double* arguments);
double EvaluateCosineSeries(std::span<const SatelliteTerm> terms, const double* arguments);
