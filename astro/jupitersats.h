// Jupiter's four Galilean satellites around the planet, seen from the Earth
// and from the Sun, with their shadows at the planet: mean arguments, the
// periodic series of longitude, latitude and radius, rotation from Jupiter's
// equator to the ecliptic and the projection onto the sky (Meeus, Astronomical
// Algorithms (1991), the accurate method for the satellites of Jupiter).
#pragma once

#include "astro/body.h"
#include "astro/places.h"
#include "astro/timecontext.h"

// Arguments of one instant (in memory only; all radians but T).
struct JovianArguments {
    double T;                               // Julian centuries from J2000, TT minus the light time
    double l1, l2, l3, l4;                  // mean longitudes in [0, 2pi)
    double sigma1, sigma2, sigma3, sigma4;  // longitude perturbations
    double pi1, pi2, pi3, pi4;              // longitudes of the perijoves
    double omega1, omega2, omega3, omega4;  // nodes on Jupiter's equator
    double phiLambda, psi, G, Gprime, Pi;
    double cosI, cosPhi, cosJ, cosOmega;
    double sinI, sinPhi, sinJ, sinOmega;
};

// Satellite number of the point on Jupiter's pole that fixes the orientation
// of the planet's equator on the sky.
constexpr int kJupiterPolePoint = 5;

// Jupiter's equatorial radius (km) and Jupiter radii per AU.
constexpr double kJupiterRadiusKm = 71492.0;
constexpr double kJupiterRadiiPerAu = 2095.0;

// Disk flattening factor applied to Y when the projection's flag is set.
constexpr double kJupiterFlattening = 1.071374;

// Semi-major axes of the four satellites in Jupiter radii (Io ... Callisto).
extern const double kGalileanSemiMajorAxes[4];

// Fills the arguments for T (Julian centuries from J2000, TT minus light
// time): mean longitudes reduced, perijoves and nodes not reduced, the
// perturbations set to 0, and the rotation angles I, phi, J and Omega from
// Jupiter's equator to the ecliptic of date. Returns 1, or 0 for a null record.
// Given: T, Julian centuries from J2000 (TT less the light time from Jupiter);
// the series run in days from JDE 2443000.5.
// Returned: the whole record (earlier contents cleared): mean longitudes in
// [0, 2pi), perijoves, nodes, phiLambda, psi, G, G', Pi, radians; sigma1 ...
// sigma4 = 0; cosines and sines of I, phi, J and Omega. Returns 1 or 0.
int ComputeJovianArguments(JovianArguments* arguments, double T);

// Jovicentric longitude L, latitude B (rad) and radius R (Jupiter radii) of one
// satellite. The longitude perturbation is kept in the record for the
// latitude series; the record's mean longitude is restored on return.
// Nothing for a null pointer.
// Given: arguments, from ComputeJovianArguments.
// Returned: out[0], L = l + Sigma, radians (not reduced); out[1], B =
// atan(latitude series), radians, on Jupiter's equator; out[2], R = a (1 +
// radius series), Jupiter radii (a from kGalileanSemiMajorAxes); the record's
// sigma of this satellite set to Sigma, radians.
void ComputeIoPosition(JovianArguments* arguments, double out[3]);
void ComputeEuropaPosition(JovianArguments* arguments, double out[3]);
void ComputeGanymedePosition(JovianArguments* arguments, double out[3]);
void ComputeCallistoPosition(JovianArguments* arguments, double out[3]);

// The four position routines indexed by satellite number (0 Io ... 3 Callisto).
using GalileanPositionRoutine = void (*)(JovianArguments*, double*);
extern const GalileanPositionRoutine kGalileanPositionRoutines[4];

// Longitude perturbation Sigma (rad) with the leading terms of the theory.
// Given: arguments (mean longitudes, perijoves, phiLambda, psi, G, Pi).
// Returned: Sigma, radians (the series sums degrees); 0.0 for a null record.
double IoLongitudeSeries(const JovianArguments* arguments);
double EuropaLongitudeSeries(const JovianArguments* arguments);
double GanymedeLongitudeSeries(const JovianArguments* arguments);
double CallistoLongitudeSeries(const JovianArguments* arguments);

// Tangent of the latitude B; the record holds the satellite's true longitude
// in place of its mean longitude while these run.
// Given: arguments (that true longitude, the other mean longitudes, the
// nodes, the satellite's own sigma, psi, G, Pi).
// Returned: tan B, B the latitude on Jupiter's equator; 0.0 for a null record.
double IoLatitudeSeries(const JovianArguments* arguments);
double EuropaLatitudeSeries(const JovianArguments* arguments);
double GanymedeLatitudeSeries(const JovianArguments* arguments);
double CallistoLatitudeSeries(const JovianArguments* arguments);

// Relative perturbation of the radius vector, R = a (1 + series), with the
// mean longitudes.
// Given: arguments (mean longitudes, perijoves, nodes, psi, G, Pi).
// Returned: the series, a fraction of a; 0.0 for a null record.
double IoRadiusSeries(const JovianArguments* arguments);
double EuropaRadiusSeries(const JovianArguments* arguments);
double GanymedeRadiusSeries(const JovianArguments* arguments);
double CallistoRadiusSeries(const JovianArguments* arguments);

// Rectangular jovicentric coordinates (Jupiter radii, ecliptic of date) of
// satellite 0 ... 3, or of the pole point (5): (0, 0, 1) rotated. Any other
// number gives (0, 0, 0). Nothing for a null pointer.
// Given: satellite, 0 Io ... 3 Callisto or kJupiterPolePoint; arguments, from
// ComputeJovianArguments (a satellite's sigma is written there on the way).
// Returned: out, x, y, z in Jupiter radii: the satellite's (R, L - psi, B)
// made rectangular, then turned by I, phi, J and Omega.
void ComputeSatelliteJovicentric(int satellite, JovianArguments* arguments, double out[3]);

// Projection onto the sky of an observer who sees Jupiter at (longitude,
// latitude, distance AU): X towards the west, Y towards the north, Z away from
// the observer, in Jupiter radii. The pole point (5) is only turned to the
// line of sight; a satellite is then turned so that Jupiter's north pole
// (the projected pole point) lies on +Y, corrected for the differential light
// time and scaled by perspective. flattening non-zero stretches Y by 1.071374.
// in and out may be the same array. Nothing for a null in, observer or out, or
// a null pole for a satellite.
// Given: satellite, 0 ... 3 or kJupiterPolePoint (other numbers get the pole
// turn and the perspective but no light-time term); in, from
// ComputeSatelliteJovicentric, Jupiter radii, ecliptic of date; observer,
// Jupiter's longitude and latitude (radians) and distance (AU) seen by the
// observer (geocentric or heliocentric); pole, this routine's result for the
// pole point and the same observer (only its X and Y are read); flattening.
// Returned: out, X, Y, Z in Jupiter radii (Meeus's perspective factor
// delta / (delta + Z / 2095) on X and Y).
void ProjectSatelliteToSky(int satellite, const double in[3], const EclipticPosition* observer, const double pole[3],
                           int flattening, double out[3]);

// The satellite block of Jupiter's record: selection 0 the four satellites
// (count 4), 1 ... 4 that satellite alone (count 1, element selection - 1);
// any other selection writes nothing.
// Given: context (T(TT)); record with Jupiter's heliocentric and geocentric
// place (6 ... 46), the position angle of its axis (118) and its equatorial
// apparent diameter (102). Nothing for a null pointer or a record without a
// computed place.
// Returned: for each satellite selected, from its jovicentric place at T(TT)
// less the light time (ComputeJovianArguments, ComputeSatelliteJovicentric)
// projected for the Earth and for the Sun (ProjectSatelliteToSky): the
// orbital angles (arrays 0, 5) in [0, 2pi); the position angles (1 in
// [0, 2pi), 6 not reduced); the separations (2, 7), radians (the offset in
// Jupiter radii times the apparent semidiameter); the components sep sin PA
// and -sep cos PA (3, 4); the umbra and penumbra values (8, 9), tan(a + b -+ c)
// h / rho of the satellite's shadow cone at Jupiter's surface (rho the
// satellite's radius, h its height above the surface, km); the magnitude
// (10, SatelliteMagnitude); its name; satelliteCount 4 for selection 0, else 1.
void ComputeJupiterSatellites(const TimeContext* context, BodyPosition* jupiter, int selection);
