// Small numeric conversions of the deep-sky catalogs: significant-digit
// rounding, surface brightness, redshift and distance, and the colour index
// of a spectral class.
#pragma once

// x rounded to the given number of significant digits, halves away from zero.
// 0 (and a value that is not finite) comes back unchanged.
double RoundToSignificant(double x, int digits);

// Surface brightness in magnitudes per square arc-second of an object of
// total magnitude m spread over an ellipse with axes a and b (arcmin).
double SurfaceBrightness(double a, double b, double m);

// 0.375 log10 of the area (square arc-seconds) of a disc of the given size
// (arcmin); 0 when the area is 1 or less.
double ComputeAreaLogTerm(double size);

// Hubble distances (H0 = 20 km/s per million light-years).
double DistanceFromRedshift(double z);         // million light-years
double DistanceFromVelocity(double velocity);  // km/s -> million light-years
double RedshiftFromVelocity(double velocity);  // km/s -> z

// Mattig's relation with q0 = 0.1: distance in billion light-years.
double CosmologicalDistance(double z);

// Look-back time in billion years for q0 = 0.1.
double LookBackTime(double z);

// Colour index B-V of a spectral class such as "G2" (upper-case letter of
// "OBAFGKM", optional subclass 0 ... 9); 2147483647.0 when it does not read.
double SpectralClassToColor(const char* spectralClass);
