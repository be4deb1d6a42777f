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
// Given: y, x. Returned: radians.
double SafeAtan2(double y, double x);

// asin x, with pi/2 for x >= 1 and -pi/2 for x <= -1.
// Given: x, the sine. Returned: radians in [-pi/2, pi/2].
double SafeAsin(double x);

// acos x, with 0 for x >= 1 and pi for x <= -1.
// Given: x, the cosine. Returned: radians in [0, pi].
double SafeAcos(double x);

// x reduced to the closed range [0, period]; a value already in it
// (the period included) is returned unchanged.
// Given: x; period, in the unit of x (2pi, 24, 360 ...).
// Returned: above the period, period x frac(x / period); below 0,
// period - the reduction of |x|; so 2 period and -period both give 0.
double NormalizeAngle(double x, double period);

// x reduced to (-pi, pi].
// Given: x, radians. Returned: radians, NormalizeAngle(x, 2pi) less 2pi above pi.
double WrapAngleSigned(double x);

// Signed difference b - a, folded into (-pi, pi], of two angles in [0, 2pi).
// Given: a, b, radians. Returned: radians, positive when b lies ahead of a
// (the increasing sense) by at most half a turn.
double AngleDifference(double a, double b);

// The integer and fractional parts of x, both with the sign of x.
// Given: x. Returned: as std::modf, in the unit of x.
double IntegerPart(double x);
double FractionalPart(double x);

// Polynomial of the given degree (coefficients lowest power first, degree + 1
// of them) at x, by Horner's rule. 0.0 for null coefficients or a negative
// degree.
// Given: coefficients[0 ... degree]; x. Returned: the sum of c_k x^k.
double EvaluatePolynomial(const double* coefficients, int degree, double x);

// sin kx and cos kx for k = 1 ... n into elements 1 ... n of the two arrays
// (each of n + 1 elements; element 0 is not written). Nothing for n < 1 or a
// null array.
// Given: x, radians; n. Returned: sines[k], cosines[k] by the angle-addition
// recurrence from one sine and one cosine.
void ComputeSinCosMultiples(double x, int n, double* sines, double* cosines);

// Three-point interpolation at factor n from the central value y2
// (Meeus, Astronomical Algorithms, ch. 3).
// Given: y1, y2, y3, tabular values at equal steps; n, the factor in steps
// from y2 (negative towards y1). Returned: y2 + n/2 (a + b + n c), a = y2 - y1,
// b = y3 - y2, c = b - a.
double Interpolate3(double y1, double y2, double y3, double n);

// The interpolating factor at which Interpolate3(y1, y2, y3, n) reaches the
// target; 0.0 when the iteration has no solution (y3 == y1, or a zero
// denominator on the way).
// Given: y1, y2, y3 as Interpolate3; target, in their unit.
// Returned: the factor n in steps from y2, from at most six fixed-point steps
// (stopping at a change of 1e-8 or less in n / 2).
double InvertInterpolation3(double y1, double y2, double y3, double target);

// Spherical (a1, a2, r) to rectangular (x, y, z).
// Given: spherical, angles radians, r in any unit. Returned: x, y, z in the
// unit of r, in the frame the angles refer to. Nothing for a null pointer.
void SphericalToRectangular(const double spherical[3], double rectangular[3]);

// Rectangular to spherical, angle 1 in [0, 2pi); (0, 0, 0) at the origin.
// Given: x, y, z. Returned: angle 1 and angle 2, radians; r in the unit of
// x, y, z. Nothing for a null pointer.
void RectangularToSpherical(const double rectangular[3], double spherical[3]);

// The spherical place of the vector sum a + b, angle 1 in [0, 2pi];
// (0, 0, 0) when the sum is zero.
// Given: a, b, rectangular triples in one frame and unit. Returned: the
// spherical triple of a + b, radians and that unit. Nothing for a null pointer.
void AddVectorsToSpherical(const double a[3], const double b[3], double spherical[3]);

// The spherical place of a as seen from b (both spherical); angle 1 in
// [0, 2pi); (0, 0, 0) when the two coincide.
// Given: a, b, spherical triples (radians, radius) in one frame and unit.
// Returned: the spherical triple of a - b (subtracted as rectangular triples),
// radians and that unit. Nothing for a null pointer.
void RelativePosition(const double a[3], const double b[3], double spherical[3]);

// Rotation of a rectangular triple about the x or z axis by the angle whose
// cosine and sine are c and s (the vector turns, the frame stays):
// x: y' = c y - s z, z' = s y + c z; z: x' = c x - s y, y' = s x + c y.
// in and out may be the same triple.
// Given: in, a rectangular triple; c, s, cosine and sine of the angle.
// Returned: out, the turned triple. Nothing for a null pointer.
void RotateAboutX(const double in[3], double c, double s, double out[3]);
void RotateAboutZ(const double in[3], double c, double s, double out[3]);

// Great-circle separation of two places (radians) by the haversine form.
// Given: ra1, dec1, ra2, dec2, radians (any longitude/latitude pair).
// Returned: radians in [0, pi].
double AngularDistance(double ra1, double dec1, double ra2, double dec2);

// Eccentric anomaly E (radians) from the mean anomaly M (radians) and the
// eccentricity e (0 <= e < 1): M is first wrapped into (-pi, pi]; near-parabolic
// orbits start from a cubic approximation, then Newton's method runs until the
// step is at most 1e-6 rad (at most 50 steps). The result is not reduced.
// Given: meanAnomaly, radians; eccentricity. Returned: radians, E near the
// wrapped M (start E = M, or the cubic start for e > 0.97 and |M| < 0.6).
double SolveKepler(double meanAnomaly, double eccentricity);

// The same, also reporting the number of Newton steps taken (steps may be null).
// Given: as SolveKepler. Returned: E, radians; steps, 1 ... 50.
double SolveKeplerCounted(double meanAnomaly, double eccentricity, int* steps);

// True anomaly 2 atan(k tan(E/2)) from the eccentric anomaly E, with
// k = sqrt((1 + e) / (1 - e)) given by the caller.
// Given: eccentricAnomaly, radians; k. Returned: radians in (-pi, pi).
double TrueAnomalyFromEccentric(double eccentricAnomaly, double k);
