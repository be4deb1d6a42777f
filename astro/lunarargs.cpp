// Lunar fundamental arguments.
#include "astro/lunarargs.h"

#include "astro/constants.h"
#include "astro/numeric.h"

namespace {

// Polynomial coefficients in degrees, lowest power first.
constexpr double kOmega[5] = {125.0445550, -1934.1361849, 0.0020762, 1.0 / 467410.0, -1.0 / 60616000.0};
constexpr double kElongation[5] = {297.8502042, 445267.1115168, -0.0016300, 1.0 / 545868.0, -1.0 / 113065000.0};
// The one cubic here: its last index is 3, and the degree passed with it must match, since
// EvaluatePolynomial starts reading at coefficients[degree] and a 4 would run past the array.
constexpr double kSunAnomaly[4] = {357.5291092, 35999.0502909, -0.0001536, 1.0 / 24490000.0};
constexpr double kMoonAnomaly[5] = {134.9634114, 477198.8676313, 0.0089970, 1.0 / 69699.0, -1.0 / 14712000.0};
constexpr double kLatitudeArgument[5] = {93.2720993, 483202.0175273, -0.0034029, -1.0 / 3526000.0, 1.0 / 863310000.0};

double Argument(const double* coefficients, int degree, double t) {
    // Degrees become radians before the reduction, so the period is 2pi. For omega at t = 1 the
    // sum is about -1809.09 degrees; its magnitude reduces to 9.09, and the mirrored result is
    // 350.91 degrees, in radians.
    return NormalizeAngle(EvaluatePolynomial(coefficients, degree, t) * kDegToRad, kTwoPi);
}

}  // namespace

void ComputeLunarArguments(double t, double* omega, double* d, double* m, double* mPrime, double* f, double* e) {
    // A caller that needs only some of the arguments must still supply all six pointers.
    if (!omega || !d || !m || !mPrime || !f || !e) return;
    *omega = Argument(kOmega, 4, t);
    *d = Argument(kElongation, 4, t);
    *m = Argument(kSunAnomaly, 3, t);
    *mPrime = Argument(kMoonAnomaly, 4, t);
    *f = Argument(kLatitudeArgument, 4, t);
    *e = 1.0 - 0.002516 * t - 0.0000074 * t * t;
}
