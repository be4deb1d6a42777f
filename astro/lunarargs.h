// The lunar fundamental arguments (mean elongation, anomalies, argument of
// latitude, node) and the eccentricity factor E, shared by the Moon's
// position and its physical ephemeris.
#pragma once

// Lunar fundamental arguments (Meeus, Astronomical Algorithms, ch. 45 and 51):
// quartic polynomials in T, in degrees, converted to radians and reduced to
// [0, 2pi].
// Given: T, Julian centuries from J2000 (TT).
// Returned: omega (longitude of the ascending node), d (mean elongation),
// m (Sun's mean anomaly), mPrime (Moon's mean anomaly), f (argument of
// latitude), radians; e = 1 - 0.002516 T - 0.0000074 T^2 (not reduced).
// Nothing is written when any pointer is null.
void ComputeLunarArguments(double t, double* omega, double* d, double* m, double* mPrime, double* f, double* e);
