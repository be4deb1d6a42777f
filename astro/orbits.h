// Orbits of comets and minor planets: the orbit record set up from osculating
// elements, the two-body solution by eccentricity (Kepler's equation, Barker's
// equation, Landgraf's near-parabolic series with a hyperbolic fallback), the
// geocentric astrometric J2000 place with distances, phase angle, elongation
// and magnitude, and conversions between elements, state vectors and frames.
// Methods of Meeus, Astronomical Algorithms (chs. 29, 30 and 33 of the 1991
// edition). Times are Julian centuries from J2000 (TT); distances AU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/timecontext.h"

#pragma pack(push, 1)

// The elements of one comet or minor planet with their J2000 equatorial
// constants (138 bytes; caller-owned).
struct OrbitRecord {
    double perihelionTime;      // 0: Julian centuries from J2000
    double semiMajorAxis;       // 8: a, AU (elliptic orbits)
    double perihelionDistance;  // 16: q, AU (e >= 1; 0 for elliptic orbits)
    double meanMotion;          // 24: n, rad per day (elliptic orbits)
    double eccentricity;        // 32: e
    double argPerihelion;       // 40: omega, rad
    double node;                // 48: Omega, rad
    double inclination;         // 56: i, rad
    double magnitude1;          // 64: H (minor planet) or g (comet)
    double magnitude2;          // 72: G (minor planet) or k (comet)
    uint16_t magnitudeModel;    // 80: 1 comet (g, k); any other value minor planet (H, G)
    double vectorA;             // 82: A, rad
    double vectorB;             // 90: B, rad
    double vectorC;             // 98: C, rad
    double vectorAPrime;        // 106: a'
    double vectorBPrime;        // 114: b'
    double vectorCPrime;        // 122: c'
    double anomalyFactor;       // 130: sqrt((1 + e) / (1 - e)), elliptic orbits
};

#pragma pack(pop)

static_assert(sizeof(OrbitRecord) == 138);
static_assert(offsetof(OrbitRecord, perihelionTime) == 0);
static_assert(offsetof(OrbitRecord, semiMajorAxis) == 8);
static_assert(offsetof(OrbitRecord, perihelionDistance) == 16);
static_assert(offsetof(OrbitRecord, meanMotion) == 24);
static_assert(offsetof(OrbitRecord, eccentricity) == 32);
static_assert(offsetof(OrbitRecord, argPerihelion) == 40);
static_assert(offsetof(OrbitRecord, node) == 48);
static_assert(offsetof(OrbitRecord, inclination) == 56);
static_assert(offsetof(OrbitRecord, magnitude1) == 64);
static_assert(offsetof(OrbitRecord, magnitude2) == 72);
static_assert(offsetof(OrbitRecord, magnitudeModel) == 80);
static_assert(offsetof(OrbitRecord, vectorA) == 82);
static_assert(offsetof(OrbitRecord, vectorB) == 90);
static_assert(offsetof(OrbitRecord, vectorC) == 98);
static_assert(offsetof(OrbitRecord, vectorAPrime) == 106);
static_assert(offsetof(OrbitRecord, vectorBPrime) == 114);
static_assert(offsetof(OrbitRecord, vectorCPrime) == 122);
static_assert(offsetof(OrbitRecord, anomalyFactor) == 130);

// Magnitude model of a comet (g, k).
constexpr uint16_t kCometMagnitudeModel = 1;

// Sets up the record from osculating elements.
// Given: perihelionTime, epoch (Julian centuries from J2000; a perihelion
// time of 0 is derived from the epoch, the mean anomaly M (deg) and the mean
// motion (deg/day)); a, q (AU); e; omega, node, inclination (deg); mean
// motion (deg/day, 0 = from a and the Gaussian constant); the magnitude
// parameters and model.
// Returns 1; 0 (the record possibly partly filled) for a null record,
// non-finite elements, e < 0, neither a nor q with neither perihelion time
// nor mean motion, a perihelion time of exactly 0, an ellipse whose a or n
// is not positive, or an orbit with e >= 1 and no positive q (q = a (1 - e)
// when q is 0).
// Returned: eccentricity; argPerihelion, node, inclination, radians; the
// magnitude parameters and model (these written before any check);
// perihelionTime, Julian centuries from J2000 (as given, else epoch - M
// reduced to [0, 360] / (n x 36525), n as given or k / a^1.5 deg/day, a from
// q / (1 - e) without one); for e < 1, semiMajorAxis a (AU; q / (1 - e)
// without one, (k / n)^(2/3) without either), meanMotion n (rad/day; k /
// a^1.5 when none was given) and perihelionDistance 0; for e >= 1,
// semiMajorAxis as given, meanMotion as given or derived (rad/day) and
// perihelionDistance q (AU). k is the Gaussian constant; the vectors are
// PrepareOrbitVectors'.
int InitOrbitRecord(OrbitRecord* orbit, double perihelionTime, double epoch, double meanAnomalyDeg, double a, double q,
                    double e, double argPerihelionDeg, double nodeDeg, double inclinationDeg, double meanMotionDeg,
                    double magnitude1, double magnitude2, uint16_t magnitudeModel);

// The J2000 equatorial constants (Meeus 33.7 with the J2000 obliquity).
// Given: orbit (omega, node, i, e).
// Returned: the record's A, B, C (rad), a', b', c' and, for e < 1,
// sqrt((1 + e) / (1 - e)). Nothing for null.
void PrepareOrbitVectors(OrbitRecord* orbit);

// Heliocentric position by the two-body solution: Kepler's equation for
// e < 1, Barker's for e == 1, the near-parabolic solution for e > 1.
// Given: t, Julian centuries from J2000 (TT); an orbit set up by
// InitOrbitRecord and PrepareOrbitVectors.
// Returned: out, equatorial J2000 rectangular coordinates, AU. Nothing for a
// null pointer.
void ComputeOrbitHeliocentricVector(double t, const OrbitRecord* orbit, double out[3]);

// True anomaly of a parabolic orbit by Barker's equation (Meeus ch. 30).
// Given: time since perihelion, Julian centuries; q, AU.
// Returned: radians.
double SolveParabolicTrueAnomaly(double t, double q);

// True anomaly (rad) of a near-parabolic orbit by Landgraf's series, Newton's
// method from the parabolic solution. For e > 1 when the series or its
// iteration does not converge (strongly hyperbolic orbits, or far from
// perihelion), the hyperbolic Kepler equation e sinh H - H = M instead.
// Given: time since perihelion, Julian centuries; q, AU; e.
// Returned: radians.
double SolveNearParabolicTrueAnomaly(double t, double q, double e);

// Geocentric astrometric J2000 place of the body after one light-time pass.
// Given: context (T(TT)); an orbit set up by InitOrbitRecord and
// PrepareOrbitVectors.
// Returned: right ascension, declination, J2000, rad; r (Sun-body) and
// delta (Earth-body), AU; phase angle and elongation, rad; magnitude (comet
// g, k or minor planet H, G). Returns 1; 0 (nothing written) for a null
// pointer or while the planet series are not loaded.
int ComputeMinorBodyPlace(const TimeContext* context, const OrbitRecord* orbit, double* rightAscension,
                          double* declination, double* r, double* delta, double* phaseAngle, double* elongation,
                          double* magnitude);

// Heliocentric state of an elliptic orbit; prepares the record's vectors
// first.
// Given: orbit; t, Julian centuries from J2000 (TT).
// Returned: position, AU, and velocity, AU per day, J2000 equator. Returns
// 1; 0 for a null pointer or an orbit with e >= 1.
int ComputeOrbitStateVector(OrbitRecord* orbit, double t, double position[3], double velocity[3]);

// Elliptic elements from a heliocentric state.
// Given: t, Julian centuries from J2000 (TT); position, AU, and velocity, AU
// per day, J2000 equator.
// Returned: out's a, e, i, node, omega, n, q and perihelion time, then its
// vectors; the magnitude fields are not touched. Returns 1; 0 (nothing
// written) for a null pointer, a zero position or a state that is not
// elliptic.
int ComputeOrbitFromStateVector(double t, const double position[3], const double velocity[3], OrbitRecord* out);

// Velocity by five-point differences, (v0 - 8 v1 + 8 v3 - v4) / (12 h).
// Given: positions at -2h, -h, 0, +h, +2h; h, in the time unit of the result.
// Returned: out, position units per time unit. Nothing for null pointers.
void ComputeFivePointVelocity(const double positions[5][3], double h, double out[3]);

// The orbit's angles from the B1950 (FK4) to the J2000 (FK5) frame by the
// fixed frame angles (Meeus ch. 23).
// Given/returned: orbit's omega, node, i, rad. Nothing for null.
void ChangeOrbitFrameB1950J2000(OrbitRecord* orbit);

// The orbit's angles precessed from the ecliptic and equinox of 1950 to 2000
// by fixed precession angles (Meeus ch. 23).
// Given/returned: orbit's omega, node, i, rad. Nothing for null.
void PrecessOrbitAngles1950To2000(OrbitRecord* orbit);
