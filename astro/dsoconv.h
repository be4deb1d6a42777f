// Small numeric conversions of the deep-sky catalogs: significant-digit
// rounding, surface brightness, redshift and distance, and the colour index
// of a spectral class.
#pragma once

// x rounded to the given number of significant digits, halves away from zero.
// 0 (and a value that is not finite) comes back unchanged.
// Given: x; digits, the significant digits.
// Returned: sign(x) trunc(|x| / 10^e + 0.5) 10^e, e = floor(log10 |x|) -
// digits + 1.
double RoundToSignificant(double x, int digits);

// Surface brightness in magnitudes per square arc-second of an object of
// total magnitude m spread over an ellipse with axes a and b (arcmin).
// Given: a, b, the full axes, arcmin; m, magnitude.
// Returned: m + 2.5 log10(900 pi a b), magnitudes per square arc-second
// (unchecked: an axis of 0 gives minus infinity).
double SurfaceBrightness(double a, double b, double m);

// 0.375 log10 of the area (square arc-seconds) of a disc of the given size
// (arcmin); 0 when the area is 1 or less.
// Given: size, the diameter, arcmin. Returned: 0.375 log10(900 pi size^2).
double ComputeAreaLogTerm(double size);

// Hubble distances (H0 = 20 km/s per million light-years).
// Given: z, the redshift. Returned: million light-years, 15000 ((1 + z)^2 - 1)
// / ((1 + z)^2 + 1) (the relativistic Doppler velocity over H0).
double DistanceFromRedshift(double z);
// Given: velocity, km/s. Returned: million light-years, velocity x 0.05.
double DistanceFromVelocity(double velocity);
// Given: velocity, km/s. Returned: z = velocity / 300000 km/s.
double RedshiftFromVelocity(double velocity);

// Mattig's relation with q0 = 0.1: distance in billion light-years.
// Given: z, the redshift (above -1). Returned: billion light-years, with
// c / H0 = 14.95.
double CosmologicalDistance(double z);

// Look-back time in billion years for q0 = 0.1.
// Given: z, the redshift. Returned: billion years, 13.36 - 7.45 q (1 - q)^-1.5
// (b - c) (about -0.02 at z = 0; see the definition for b and c).
double LookBackTime(double z);

// Colour index B-V of a spectral class such as "G2" (upper-case letter of
// "OBAFGKM", optional subclass 0 ... 9); 2147483647.0 when it does not read.
// Given: spectralClass, NUL-terminated, or null; the subclass read as "%d"
// would (blanks, a sign, digits; none counts as 0).
// Returned: B-V from the table; 2147483647.0 for null, an empty text, another
// letter or a subclass outside 0 ... 9.
double SpectralClassToColor(const char* spectralClass);
