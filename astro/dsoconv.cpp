// Deep-sky catalog conversions.
#include "astro/dsoconv.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "astro/constants.h"

namespace {

constexpr double kSentinel = 2147483647.0;

// c / H0 in million light-years for H0 = 20 km/s per million light-years.
constexpr double kHubbleDistance = 15000.0;
// Deceleration parameter of the Mattig relation and the look-back time.
constexpr double kQ0 = 0.1;
// c / H0 in billion light-years used by the Mattig relation.
constexpr double kMattigDistance = 14.95;

// B-V by spectral letter ("OBAFGKM") and subclass 0 ... 9.
const char kSpectralLetters[] = "OBAFGKM";
const double kSpectralColor[70] = {
    -0.32, -0.32, -0.32, -0.32, -0.32, -0.32, -0.32, -0.32, -0.31, -0.31,  // O
    -0.30, -0.26, -0.24, -0.20, -0.18, -0.16, -0.14, -0.12, -0.09, -0.06,  // B
    0.00,  0.03,  0.06,  0.09,  0.12,  0.15,  0.18,  0.21,  0.24,  0.27,   // A
    0.29,  0.32,  0.35,  0.38,  0.42,  0.45,  0.48,  0.51,  0.54,  0.56,   // F
    0.58,  0.60,  0.62,  0.64,  0.66,  0.69,  0.72,  0.75,  0.78,  0.81,   // G
    0.85,  0.91,  0.97,  1.03,  1.09,  1.16,  1.21,  1.26,  1.31,  1.36,   // K
    1.42,  1.46,  1.50,  1.54,  1.58,  1.61,  1.66,  1.70,  1.74,  1.79,   // M
};

}  // namespace

/*
 * RoundToSignificant
 * Given:  x       value
 *         digits  number of significant digits
 * Returned: x rounded to digits significant digits, halves away from zero.
 * Model: e = floor(log10|x|) - digits + 1; sign(x) trunc(|x| / 10^e + 0.5) 10^e.
 */
double RoundToSignificant(double x, int digits) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    double ax = std::fabs(x);
    double e = std::trunc(std::floor(std::log10(ax)) - digits + 1);
    double r;
    // A negative exponent divides by the exact power 10^-e, which keeps
    // results such as 0.0123 as close as the double allows.
    if (e < 0) {
        double scale = std::pow(10.0, -e);
        r = std::trunc(ax * scale + 0.5) / scale;
    } else {
        double scale = std::pow(10.0, e);
        r = std::trunc(ax / scale + 0.5) * scale;
    }
    return x < 0 ? -r : r;
}

/*
 * SurfaceBrightness
 * Given:  a, b  major and minor axis, arcmin
 *         m     total magnitude
 * Returned: magnitudes per square arc-second: m + 2.5 log10(900 pi a b).
 */
double SurfaceBrightness(double a, double b, double m) { return m + 2.5 * std::log10(900.0 * kPi * a * b); }

/*
 * ComputeAreaLogTerm
 * Given:  size  diameter, arcmin
 * Returned: 0.375 log10(s), s = 900 pi size^2; 0 when s <= 1.
 */
double ComputeAreaLogTerm(double size) {
    double s = 900.0 * kPi * size * size;
    return s > 1.0 ? 0.375 * std::log10(s) : 0.0;
}

/*
 * DistanceFromRedshift
 * Given:  z  redshift
 * Returned: million light-years, relativistic Doppler velocity over H0:
 *           15000 ((1+z)^2 - 1) / ((1+z)^2 + 1).
 */
double DistanceFromRedshift(double z) {
    double s = (1.0 + z) * (1.0 + z);
    return kHubbleDistance * (s - 1.0) / (s + 1.0);
}

/*
 * DistanceFromVelocity
 * Given:  velocity  recession velocity, km/s
 * Returned: million light-years, v / H0 = v * 0.05.
 */
double DistanceFromVelocity(double velocity) { return velocity * 0.05; }

/*
 * RedshiftFromVelocity
 * Given:  velocity  km/s
 * Returned: z = v / c with c = 300000 km/s.
 */
double RedshiftFromVelocity(double velocity) { return velocity * 3.3333333333333333e-06; }

/*
 * CosmologicalDistance
 * Given:  z  redshift
 * Returned: billion light-years, Mattig's relation with q0 = 0.1 and
 *           c/H0 = 14.95: [2 q z + 2 (q - 2)(sqrt(1 + q z) - 1)] / (q^2 (1 + z)).
 */
double CosmologicalDistance(double z) {
    const double q = kQ0;
    return kMattigDistance * (2.0 * q * z + 2.0 * (q - 2.0) * (std::sqrt(1.0 + q * z) - 1.0)) / (q * q * (1.0 + z));
}

/*
 * LookBackTime
 * Given:  z  redshift
 * Returned: billion years for q0 = 0.1: a = 1 + 2(1-q)/(q(1+z)), b = sqrt(a^2-1),
 *           c = ln(sqrt(b^2+1) + b), 13.36 - 7.45 q (1-q)^-1.5 (b - c).
 *           The constants give about -0.02 at z = 0.
 */
double LookBackTime(double z) {
    const double q = kQ0;
    double a = 1.0 + 2.0 * (1.0 - q) / (q * (1.0 + z));
    double b = std::sqrt(a * a - 1.0);
    double c = std::log(std::sqrt(b * b + 1.0) + b);
    return 13.36 - 7.45 * q * std::pow(1.0 - q, -1.5) * (b - c);
}

/*
 * SpectralClassToColor
 * Given:  spectralClass  text: a letter of "OBAFGKM" (upper case) and an
 *                        optional subclass number ("%c%d"; none counts as 0)
 * Returned: B-V from the table, or 2147483647.0 when the class does not read
 *           or the subclass lies outside 0 ... 9.
 */
double SpectralClassToColor(const char* spectralClass) {
    if (!spectralClass || spectralClass[0] == '\0') return kSentinel;
    char letter = spectralClass[0];
    // The subclass as "%d" reads it: blanks, an optional sign, digits.
    const char* p = spectralClass + 1;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long subclass = 0;
    if (*p >= '0' && *p <= '9') {
        for (; *p >= '0' && *p <= '9'; ++p) {
            subclass = subclass * 10 + (*p - '0');
            if (subclass > 9) return kSentinel;
        }
        if (negative && subclass != 0) return kSentinel;
    }
    const char* at = letter != '\0' ? std::strchr(kSpectralLetters, letter) : nullptr;
    if (!at) return kSentinel;
    return kSpectralColor[(at - kSpectralLetters) * 10 + subclass];
}
