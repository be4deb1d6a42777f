// Small numeric toolkit of the astronomy routines: inverse trigonometric
// functions that never fail, angle reduction, polynomials, multiple-angle
// series, spherical/rectangular vectors, rotations, three-point
// interpolation, Kepler's equation and the great-circle distance.
// Angles are radians unless a routine says otherwise. Every routine is pure:
// it writes only its output arguments. A spherical triple is
// (angle 1 = longitude or right ascension, angle 2 = latitude or
// declination, radius); a rectangular triple is (x, y, z).
#pragma once

// atan2(y, x) in (-pi, pi] for x != 0; for x == 0: 0 (y == 0), pi/2 (y > 0),
// 3pi/2 (y < 0). Callers that need [0, 2pi) add 2pi to negative results.
double SafeAtan2(double y, double x);

// asin x, with pi/2 for x >= 1 and -pi/2 for x <= -1.
double SafeAsin(double x);

// acos x, with 0 for x >= 1 and pi for x <= -1.
double SafeAcos(double x);

// x reduced to the closed range [0, period]; a value already in it
// (the period included) is returned unchanged.
double NormalizeAngle(double x, double period);

// x reduced to (-pi, pi].
double WrapAngleSigned(double x);

// Signed difference b - a, folded into (-pi, pi], of two angles in [0, 2pi).
double AngleDifference(double a, double b);

// The integer and fractional parts of x, both with the sign of x.
double IntegerPart(double x);
double FractionalPart(double x);

// Polynomial of the given degree (coefficients lowest power first, degree + 1
// of them) at x, by Horner's rule. 0.0 for null coefficients or a negative
// degree.
double EvaluatePolynomial(const double* coefficients, int degree, double x);

// sin kx and cos kx for k = 1 ... n into elements 1 ... n of the two arrays
// (each of n + 1 elements; element 0 is not written). Nothing for n < 1 or a
// null array.
void ComputeSinCosMultiples(double x, int n, double* sines, double* cosines);

// Three-point interpolation at factor n from the central value y2
// (Meeus, Astronomical Algorithms, ch. 3).
double Interpolate3(double y1, double y2, double y3, double n);

// The interpolating factor at which Interpolate3(y1, y2, y3, n) reaches the
// target; 0.0 when the iteration has no solution (y3 == y1, or a zero
// denominator on the way).
double InvertInterpolation3(double y1, double y2, double y3, double target);

// Spherical (a1, a2, r) to rectangular (x, y, z).
void SphericalToRectangular(const double spherical[3], double rectangular[3]);

// Rectangular to spherical, angle 1 in [0, 2pi); (0, 0, 0) at the origin.
void RectangularToSpherical(const double rectangular[3], double spherical[3]);

// The spherical place of the vector sum a + b, angle 1 in [0, 2pi];
// (0, 0, 0) when the sum is zero.
void AddVectorsToSpherical(const double a[3], const double b[3], double spherical[3]);

// The spherical place of a as seen from b (both spherical); angle 1 in
// [0, 2pi); (0, 0, 0) when the two coincide.
void RelativePosition(const double a[3], const double b[3], double spherical[3]);

// Rotation of a rectangular triple about the x or z axis by the angle whose
// cosine and sine are c and s (the vector turns, the frame stays):
// x: y' = c y - s z, z' = s y + c z; z: x' = c x - s y, y' = s x + c y.
// in and out may be the same triple.
void RotateAboutX(const double in[3], double c, double s, double out[3]);
void RotateAboutZ(const double in[3], double c, double s, double out[3]);

// Great-circle separation of two places (radians) by the haversine form.
double AngularDistance(double ra1, double dec1, double ra2, double dec2);

// Eccentric anomaly E (radians) from the mean anomaly M (radians) and the
// eccentricity e (0 <= e < 1): M is first wrapped into (-pi, pi]; near-parabolic
// orbits start from a cubic approximation, then Newton's method runs until the
// step is at most 1e-6 rad (at most 50 steps). The result is not reduced.
double SolveKepler(double meanAnomaly, double eccentricity);

// The same, also reporting the number of Newton steps taken (steps may be null).
double SolveKeplerCounted(double meanAnomaly, double eccentricity, int* steps);

// True anomaly 2 atan(k tan(E/2)) from the eccentric anomaly E, with
// k = sqrt((1 + e) / (1 - e)) given by the caller.
double TrueAnomalyFromEccentric(double eccentricAnomaly, double k);
