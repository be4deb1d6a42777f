// Small numeric toolkit of the astronomy routines (see numeric.h).
#include "astro/numeric.h"

#include <cmath>

#include "astro/constants.h"

double SafeAtan2(double y, double x) {
    if (x != 0.0) return std::atan2(y, x);
    if (y == 0.0) return 0.0;
    return y > 0.0 ? kHalfPi : 3.0 * kHalfPi;
}

double SafeAsin(double x) {
    if (x >= 1.0) return kHalfPi;
    if (x <= -1.0) return -kHalfPi;
    return std::asin(x);
}

double SafeAcos(double x) {
    if (x >= 1.0) return 0.0;
    if (x <= -1.0) return kPi;
    return std::acos(x);
}

// A value above the period keeps its fraction of a turn; a negative value is
// mirrored from the reduction of its magnitude. Values in [0, period] stay.
double NormalizeAngle(double x, double period) {
    if (x > period) {
        double q = x / period;
        return period * (q - std::floor(q));
    }
    if (x < 0.0) return period - NormalizeAngle(std::fabs(x), period);
    return x;
}

double WrapAngleSigned(double x) {
    double a = NormalizeAngle(x, kTwoPi);
    if (a > kPi) a -= kTwoPi;
    return a;
}

double AngleDifference(double a, double b) {
    double d = std::fabs(a - b);
    if (b > a) return d <= kPi ? d : d - kTwoPi;
    return d < kPi ? -d : kTwoPi - d;
}

double IntegerPart(double x) {
    double whole;
    std::modf(x, &whole);
    return whole;
}

double FractionalPart(double x) {
    double whole;
    return std::modf(x, &whole);
}

double EvaluatePolynomial(const double* coefficients, int degree, double x) {
    if (!coefficients || degree < 0) return 0.0;
    double sum = coefficients[degree];
    for (int i = degree - 1; i >= 0; --i) sum = sum * x + coefficients[i];
    return sum;
}

// Angle-addition recurrence: one sine and one cosine call in all.
void ComputeSinCosMultiples(double x, int n, double* sines, double* cosines) {
    if (n < 1 || !sines || !cosines) return;
    double s1 = std::sin(x), c1 = std::cos(x);
    sines[1] = s1;
    cosines[1] = c1;
    for (int k = 2; k <= n; ++k) {
        sines[k] = sines[k - 1] * c1 + cosines[k - 1] * s1;
        cosines[k] = cosines[k - 1] * c1 - sines[k - 1] * s1;
    }
}

double Interpolate3(double y1, double y2, double y3, double n) {
    double a = y2 - y1, b = y3 - y2, c = b - a;
    return y2 + n / 2.0 * (a + b + n * c);
}

// With m = n / 2 the interpolation reads y2 + m d + c2 m^2 (d = y3 - y1,
// c2 = 2 (y3 - 2 y2 + y1)); m is found by the fixed-point iteration
// m' = t / (c2 m + d), t = target - y2, at most six steps (Meeus ch. 3).
double InvertInterpolation3(double y1, double y2, double y3, double target) {
    double t = target - y2;
    double d = y3 - y1;
    double c2 = 2.0 * (y3 - 2.0 * y2 + y1);
    if (d == 0.0) return 0.0;
    double m = t / d;
    double next = m;
    for (int i = 0; i < 6; ++i) {
        double denominator = c2 * m + d;
        if (denominator == 0.0) return 0.0;
        next = t / denominator;
        if (std::fabs(m - next) <= 1e-8) break;
        m = next;
    }
    return 2.0 * next;
}

void SphericalToRectangular(const double spherical[3], double rectangular[3]) {
    if (!spherical || !rectangular) return;
    double a1 = spherical[0], a2 = spherical[1], r = spherical[2];
    rectangular[0] = r * std::cos(a2) * std::cos(a1);
    rectangular[1] = r * std::cos(a2) * std::sin(a1);
    rectangular[2] = r * std::sin(a2);
}

void RectangularToSpherical(const double rectangular[3], double spherical[3]) {
    if (!rectangular || !spherical) return;
    double x = rectangular[0], y = rectangular[1], z = rectangular[2];
    double r = std::sqrt(x * x + y * y + z * z);
    if (r == 0.0) {
        spherical[0] = spherical[1] = spherical[2] = 0.0;
        return;
    }
    double a1 = SafeAtan2(y, x);
    if (a1 < 0.0) a1 += kTwoPi;
    spherical[0] = a1;
    spherical[1] = std::asin(z / r);
    spherical[2] = r;
}

void AddVectorsToSpherical(const double a[3], const double b[3], double spherical[3]) {
    if (!a || !b || !spherical) return;
    double x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
    double r = std::sqrt(x * x + y * y + z * z);
    if (r == 0.0) {
        spherical[0] = spherical[1] = spherical[2] = 0.0;
        return;
    }
    spherical[0] = NormalizeAngle(SafeAtan2(y, x), kTwoPi);
    spherical[1] = std::asin(z / r);
    spherical[2] = r;
}

void RelativePosition(const double a[3], const double b[3], double spherical[3]) {
    if (!a || !b || !spherical) return;
    double ra[3], rb[3];
    SphericalToRectangular(a, ra);
    SphericalToRectangular(b, rb);
    double d[3] = {ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]};
    RectangularToSpherical(d, spherical);
}

void RotateAboutX(const double in[3], double c, double s, double out[3]) {
    if (!in || !out) return;
    double x = in[0], y = in[1], z = in[2];
    out[0] = x;
    out[1] = c * y - s * z;
    out[2] = s * y + c * z;
}

void RotateAboutZ(const double in[3], double c, double s, double out[3]) {
    if (!in || !out) return;
    double x = in[0], y = in[1], z = in[2];
    out[0] = c * x - s * y;
    out[1] = s * x + c * y;
    out[2] = z;
}

// Haversine form; the argument of the arc sine is kept within [-1, 1] so that
// rounding at antipodal points cannot give NaN.
double AngularDistance(double ra1, double dec1, double ra2, double dec2) {
    double h = (1.0 - std::cos(dec1 - dec2)) / 2.0 +
               std::cos(dec1) * std::cos(dec2) * (1.0 - std::cos(ra1 - ra2)) / 2.0;
    return 2.0 * SafeAsin(std::sqrt(h));
}

// Starting value for e > 0.97 and |M| < 0.6 from the cubic approximation of
// Kepler's equation near pericentre; Newton's method from there.
double SolveKeplerCounted(double meanAnomaly, double eccentricity, int* steps) {
    const double e = eccentricity;
    const double m = WrapAngleSigned(meanAnomaly);
    double E = m;
    if (e > 0.97 && std::fabs(m) < 0.6) {
        double a = (1.0 - e) / (4.0 * e + 0.5);
        double b = m / (8.0 * e + 1.0);
        double z = std::cbrt(std::fabs(b) + std::sqrt(b * b + a * a));
        if (b < 0.0) z = -z;
        double s = z - a / 2.0;
        s = s * (1.0 - 0.078 * std::pow(s, 4) / (1.0 + e));
        E = m + e * s * (3.0 - 4.0 * s * s);
    }
    int count = 0;
    const int kMaxSteps = 50;
    while (count < kMaxSteps) {
        double dE = (m + e * std::sin(E) - E) / (1.0 - e * std::cos(E));
        E += dE;
        ++count;
        if (!(std::fabs(dE) > 1e-6)) break;
    }
    if (steps) *steps = count;
    return E;
}

double SolveKepler(double meanAnomaly, double eccentricity) {
    return SolveKeplerCounted(meanAnomaly, eccentricity, nullptr);
}

double TrueAnomalyFromEccentric(double eccentricAnomaly, double k) {
    return 2.0 * std::atan(k * std::tan(eccentricAnomaly / 2.0));
}
