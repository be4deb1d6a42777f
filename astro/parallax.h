// Topocentric corrections of a geocentric place for the observer's position
// on the Earth (diurnal parallax): the rigorous and the first-order formulas,
// the choice between them by distance, and the topocentric place and distance
// of a near body. The hour angle is the context's local apparent sidereal
// time minus the right ascension; the site's stored rho sin(phi') and
// rho cos(phi') are used. Meeus, Astronomical Algorithms, ch. 39.
#pragma once

#include "astro/location.h"
#include "astro/timecontext.h"

// Distances (AU) above this use the first-order formula.
constexpr double kRigorousParallaxLimit = 0.05;

// Rigorous parallax in right ascension and declination (Meeus 39.2, 39.3).
// Given: site (rho sin phi', rho cos phi'); context (local apparent sidereal
// time, rad); sinParallax, sine of the equatorial horizontal parallax;
// rightAscension, declination, geocentric, radians, in place.
// Returned: rightAscension + dA (not reduced), dA = atan(-rho cos phi' sin p
// sin H / q), and declination atan(cos dA (sin dec - rho sin phi' sin p) / q),
// topocentric, radians; H = LAST - RA, q = cos dec - rho cos phi' sin p cos H.
// Nothing when a pointer is null.
void ApplyParallaxRigorous(const LocationRecord* site, const TimeContext* context, double sinParallax,
                           double* rightAscension, double* declination);

// First-order parallax with p = 8.794" / distance (Meeus 39.4).
// Given: site (rho sin phi', rho cos phi'); context (local apparent sidereal
// time, rad); distanceAu, the geocentric distance, AU; rightAscension,
// declination, geocentric, radians, in place.
// Returned: rightAscension - p rho cos phi' sin H / cos dec (not reduced) and
// declination - p (rho sin phi' cos dec - rho cos phi' cos H sin dec),
// topocentric, radians; H = LAST - RA, p in radians. At cos(dec) = 0 the
// right ascension is kept and the declination still corrected. Nothing for a
// null pointer, or a distance that is not finite and above 0.
void ApplyParallaxApprox(const LocationRecord* site, const TimeContext* context, double distanceAu,
                         double* rightAscension, double* declination);

// Chooses the rigorous formula up to 0.05 AU (included) and the first-order
// formula beyond. Nothing for a null pointer, or a distance that is not finite
// and above 0.
// Given: site (rho sin phi', rho cos phi'); context (local apparent sidereal
// time); distanceAu, the geocentric distance; rightAscension, declination,
// geocentric, radians.
// Returned: rightAscension (not reduced) and declination, topocentric,
// radians: ApplyParallaxRigorous with sin(8.794" / distance), or
// ApplyParallaxApprox.
void ApplyParallax(const LocationRecord* site, const TimeContext* context, double distanceAu, double* rightAscension,
                   double* declination);

// Topocentric place (RA in [0, 2pi), Dec) of a near body from its geocentric
// place, and its distance scaled by the same factor (distance may be null),
// from the rectangular components of the direction seen from the site.
// Given: site (rho sin phi', rho cos phi'); context (local apparent sidereal
// time, rad); sinParallax, sine of the equatorial horizontal parallax;
// rightAscension, declination, geocentric, radians; distance, any unit, or
// null. Nothing when the site, the context or the place is null.
// Returned: rightAscension LAST - atan2(A, B) in [0, 2pi), declination
// asin(C / q), radians, and distance times q; A = cos dec sin H, B = cos dec
// cos H - rho cos phi' sin p, C = sin dec - rho sin phi' sin p, q = sqrt(A^2
// + B^2 + C^2), H = LAST - RA.
void ComputeTopocentricPlace(const LocationRecord* site, const TimeContext* context, double sinParallax,
                             double* rightAscension, double* declination, double* distance);
