// Orbits of comets and minor planets.
#include "astro/orbits.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "astro/series.h"

namespace {

constexpr double kK = kGaussianGravitation;
// Barker's constant 3 k / sqrt(2).
constexpr double kBarker = 0.03649116245;

bool Finite(double x) { return std::isfinite(x); }
bool Positive(double x) { return std::isfinite(x) && x > 0.0; }

// Barker's equation s^3 + 3 s = W by Newton's method from s = W / 3 (to the
// right of the root, so the steps shrink monotonically).
double SolveBarker(double t, double q) {
    const double w = kBarker * (t * kDaysPerCentury) / (q * std::sqrt(q));
    double s = w / 3.0;
    for (int i = 0; i < 200; ++i) {
        const double step = (w - (s * s + 3.0) * s) / (3.0 * s * s + 3.0);
        s += step;
        if (std::fabs(step) <= 0.000001) break;
    }
    return s;
}

// Landgraf's near-parabolic series (Meeus ch. 30 of the 1991 edition):
// Newton's method on s = tan(nu / 2) from the parabolic solution. converged
// tells whether the last series reached its term limit and the iteration its
// step limit.
double NearParabolicSeries(double t, double q, double e, bool* converged) {
    double s = SolveBarker(t, q);
    const double g = (1.0 - e) / (1.0 + e);
    const double q2 = kK * std::sqrt((1.0 + e) / q) / (2.0 * q) * t * kDaysPerCentury;
    bool termsDone = false, stepDone = false;
    for (int iteration = 0; iteration < 49; ++iteration) {
        const double s0 = s;
        double f = q2, d = 0.0, y = -s0 * s0;
        termsDone = false;
        for (int z = 1; z <= 49; ++z) {
            const double c = z - (z + 1) * g;
            f += c * y * s0 / (2 * z + 1);
            d += c * y;
            y = -y * g * s0 * s0;
            if (std::fabs(y) <= 0.00000001) {
                termsDone = true;
                break;
            }
        }
        const double delta = (f - s0) / (d - 1.0);
        s = s0 - delta;
        if (std::fabs(delta) <= 0.00001) {
            stepDone = true;
            break;
        }
    }
    *converged = termsDone && stepDone && std::isfinite(s);
    return s;
}

// The hyperbolic Kepler equation e sinh H - H = M by Newton's method; the
// start asinh(M / (e - 1)) lies beyond the root on the convex side, so the
// iteration converges monotonically.
double SolveHyperbolicAnomaly(double meanAnomaly, double e) {
    double h = std::asinh(meanAnomaly / (e - 1.0));
    for (int i = 0; i < 100; ++i) {
        const double step = (e * std::sinh(h) - h - meanAnomaly) / (e * std::cosh(h) - 1.0);
        h -= step;
        if (!(std::fabs(step) > 1e-15 * std::fmax(1.0, std::fabs(h)))) break;
    }
    return h;
}

// True anomaly and radius of an orbit with e >= 1 at t centuries from
// perihelion. The radius is (1 + e) q / (1 + e cos nu); far out on the
// asymptote, where that quotient loses its digits, the equal forms
// q (1 + s^2) (parabola) and q (e cosh H - 1) / (e - 1) (hyperbola).
void SolveOpenOrbit(double t, double q, double e, double* nu, double* r) {
    if (e == 1.0) {
        const double s = SolveBarker(t, q);
        *nu = 2.0 * std::atan(s);
        *r = 2.0 * q / (1.0 + std::cos(*nu));
        if (!Positive(*r)) *r = q * (1.0 + s * s);
        return;
    }
    bool converged = false;
    const double s = NearParabolicSeries(t, q, e, &converged);
    if (converged) {
        *nu = 2.0 * std::atan(s);
        *r = (1.0 + e) * q / (1.0 + e * std::cos(*nu));
        if (Positive(*r) || e < 1.0) return;
    }
    if (e < 1.0) {
        // Only direct callers reach this (the record routes e < 1 to Kepler):
        // the series value after its last iteration.
        *nu = 2.0 * std::atan(s);
        *r = (1.0 + e) * q / (1.0 + e * std::cos(*nu));
        return;
    }
    const double m = kK * std::sqrt((e - 1.0) * (e - 1.0) * (e - 1.0) / (q * q * q)) * t * kDaysPerCentury;
    const double h = SolveHyperbolicAnomaly(m, e);
    *nu = 2.0 * std::atan(std::sqrt((e + 1.0) / (e - 1.0)) * std::tanh(h / 2.0));
    *r = (1.0 + e) * q / (1.0 + e * std::cos(*nu));
    if (!Positive(*r)) *r = q * (e * std::cosh(h) - 1.0) / (e - 1.0);
}

double ReduceHalfOpen(double x) {
    const double y = NormalizeAngle(x, kTwoPi);
    return y >= kTwoPi ? 0.0 : y;
}

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Ecliptic to J2000 equator and back, about the x axis.
void EclipticToEquator(const double in[3], double out[3]) {
    out[0] = in[0];
    out[1] = in[1] * kCosObliquityJ2000 - in[2] * kSinObliquityJ2000;
    out[2] = in[1] * kSinObliquityJ2000 + in[2] * kCosObliquityJ2000;
}
void EquatorToEcliptic(const double in[3], double out[3]) {
    out[0] = in[0];
    out[1] = in[1] * kCosObliquityJ2000 + in[2] * kSinObliquityJ2000;
    out[2] = -in[1] * kSinObliquityJ2000 + in[2] * kCosObliquityJ2000;
}

}  // namespace

/* InitOrbitRecord: angles to radians; the perihelion time from the epoch,
 * mean anomaly and mean motion when it is not given; a and n of an ellipse
 * from each other by n = k / a^1.5; q of an open orbit. */
int InitOrbitRecord(OrbitRecord* orbit, double perihelionTime, double epoch, double meanAnomalyDeg, double a, double q,
                    double e, double argPerihelionDeg, double nodeDeg, double inclinationDeg, double meanMotionDeg,
                    double magnitude1, double magnitude2, uint16_t magnitudeModel) {
    if (!orbit) return 0;
    orbit->eccentricity = e;
    orbit->argPerihelion = argPerihelionDeg * kDegToRad;
    orbit->node = nodeDeg * kDegToRad;
    orbit->inclination = inclinationDeg * kDegToRad;
    orbit->magnitude1 = magnitude1;
    orbit->magnitude2 = magnitude2;
    orbit->magnitudeModel = magnitudeModel;
    const double elements[] = {perihelionTime, epoch,          meanAnomalyDeg, a, q, e, argPerihelionDeg,
                               nodeDeg,        inclinationDeg, meanMotionDeg};
    for (double x : elements)
        if (!Finite(x)) return 0;
    if (e < 0.0) return 0;

    double tp = perihelionTime;
    double nDeg = meanMotionDeg;
    if (tp == 0.0 && nDeg == 0.0) {
        if (a == 0.0 && q == 0.0) return 0;
        if (a == 0.0) a = q / (1.0 - e);
        nDeg = kK / (a * std::sqrt(a)) * kRadToDeg;
    }
    if (tp == 0.0 && nDeg != 0.0) tp = epoch - NormalizeAngle(meanAnomalyDeg, 360.0) / (nDeg * kDaysPerCentury);
    orbit->perihelionTime = tp;
    // An open orbit's a = q / (1 - e) has no real mean motion: no perihelion time follows.
    if (tp == 0.0 || !Finite(tp)) return 0;

    if (e < 1.0) {
        if (a == 0.0 && q != 0.0) a = q / (1.0 - e);
        double n;
        if (meanMotionDeg == 0.0 && a != 0.0)
            n = kK / (a * std::sqrt(a));
        else
            n = nDeg * kDegToRad;
        if (!Positive(n)) return 0;
        if (a == 0.0) a = std::pow(kK / n, 2.0 / 3.0);
        if (!Positive(a)) return 0;
        orbit->semiMajorAxis = a;
        orbit->meanMotion = n;
        orbit->perihelionDistance = 0.0;
    } else {
        if (q == 0.0 && a != 0.0) q = a * (1.0 - e);
        if (!Positive(q)) return 0;
        orbit->semiMajorAxis = a;
        orbit->meanMotion = nDeg * kDegToRad;
        orbit->perihelionDistance = q;
    }
    return 1;
}

/* PrepareOrbitVectors (Meeus 33.7): the J2000 equatorial constants of the
 * orbital plane from Omega, i and the J2000 obliquity. */
void PrepareOrbitVectors(OrbitRecord* orbit) {
    if (!orbit) return;
    const double node = orbit->node, inc = orbit->inclination, e = orbit->eccentricity;
    const double sinO = std::sin(node), cosO = std::cos(node);
    const double sinI = std::sin(inc), cosI = std::cos(inc);
    const double f = cosO;
    const double g = sinO * kCosObliquityJ2000;
    const double h = sinO * kSinObliquityJ2000;
    const double p = -sinO * cosI;
    const double q = cosO * cosI * kCosObliquityJ2000 - sinI * kSinObliquityJ2000;
    const double r = cosO * cosI * kSinObliquityJ2000 + sinI * kCosObliquityJ2000;
    orbit->vectorA = SafeAtan2(f, p);
    orbit->vectorB = SafeAtan2(g, q);
    orbit->vectorC = SafeAtan2(h, r);
    orbit->vectorAPrime = std::sqrt(f * f + p * p);
    orbit->vectorBPrime = std::sqrt(g * g + q * q);
    orbit->vectorCPrime = std::sqrt(h * h + r * r);
    orbit->anomalyFactor = e < 1.0 ? std::sqrt((1.0 + e) / (1.0 - e)) : 0.0;
}

/* ComputeOrbitHeliocentricVector (Meeus 33.8): r and nu by the solution that
 * suits e, then x = r a' sin(A + omega + nu) and likewise y, z. */
void ComputeOrbitHeliocentricVector(double t, const OrbitRecord* orbit, double out[3]) {
    if (!orbit || !out) return;
    const double e = orbit->eccentricity;
    const double dt = t - orbit->perihelionTime;
    double nu = 0.0, r = 0.0;
    if (e < 1.0) {
        const double m = dt * orbit->meanMotion * kDaysPerCentury;
        const double ecc = SolveKepler(m, e);
        nu = TrueAnomalyFromEccentric(ecc, orbit->anomalyFactor);
        r = orbit->semiMajorAxis * (1.0 - e * e) / (1.0 + e * std::cos(nu));
    } else {
        SolveOpenOrbit(dt, orbit->perihelionDistance, e, &nu, &r);
    }
    const double u = orbit->argPerihelion + nu;
    out[0] = r * orbit->vectorAPrime * std::sin(orbit->vectorA + u);
    out[1] = r * orbit->vectorBPrime * std::sin(orbit->vectorB + u);
    out[2] = r * orbit->vectorCPrime * std::sin(orbit->vectorC + u);
}

/* SolveParabolicTrueAnomaly (Meeus ch. 30): W = 3k / sqrt(2) t / q^1.5,
 * s^3 + 3s = W, nu = 2 atan s. */
double SolveParabolicTrueAnomaly(double t, double q) { return 2.0 * std::atan(SolveBarker(t, q)); }

/* SolveNearParabolicTrueAnomaly: Landgraf's series; the hyperbolic equation
 * where the series does not converge (e > 1). */
double SolveNearParabolicTrueAnomaly(double t, double q, double e) {
    double nu = 0.0, r = 0.0;
    SolveOpenOrbit(t, q, e, &nu, &r);
    return nu;
}

/* ComputeMinorBodyPlace (Meeus ch. 33): the geocentric vector body + Sun at
 * T, one light-time pass, the distances, the phase angle and elongation from
 * the triangle Sun-Earth-body, and the magnitude. */
int ComputeMinorBodyPlace(const TimeContext* context, const OrbitRecord* orbit, double* rightAscension,
                          double* declination, double* r, double* delta, double* phaseAngle, double* elongation,
                          double* magnitude) {
    if (!context || !orbit || !rightAscension || !declination || !r || !delta || !phaseAngle || !elongation ||
        !magnitude)
        return 0;
    const double t = context->centuriesTt;
    double sun[3];
    if (!ComputeSunRectangular(t, 0, 0.0, sun)) return 0;

    double helio[3], place[3];
    ComputeOrbitHeliocentricVector(t, orbit, helio);
    AddVectorsToSpherical(helio, sun, place);
    ComputeOrbitHeliocentricVector(t - place[2] * kLightTimeCenturiesPerAu, orbit, helio);
    AddVectorsToSpherical(helio, sun, place);

    const double sunDistance = Length(sun);
    const double distance = Length(helio);
    const double geo = place[2];
    const double phase = ComputePhaseAngle(distance, sunDistance, geo);
    *rightAscension = ReduceHalfOpen(place[0]);
    *declination = place[1];
    *r = distance;
    *delta = geo;
    *phaseAngle = phase;
    *elongation = ComputePhaseAngle(sunDistance, distance, geo);
    if (orbit->magnitudeModel == kCometMagnitudeModel)
        *magnitude = ComputeCometMagnitude(distance, geo, orbit->magnitude1, orbit->magnitude2);
    else
        *magnitude = ComputeAsteroidMagnitude(distance, geo, phase, orbit->magnitude1, orbit->magnitude2);
    return 1;
}

/* ComputeOrbitStateVector: position from the record; velocity
 * k (b Q cos E - a P sin E) / (sqrt(a) r) with the orbital-plane unit vectors
 * P, Q of the ecliptic turned to the J2000 equator. */
int ComputeOrbitStateVector(OrbitRecord* orbit, double t, double position[3], double velocity[3]) {
    if (!orbit || !position || !velocity) return 0;
    const double e = orbit->eccentricity;
    if (!(e < 1.0)) return 0;
    PrepareOrbitVectors(orbit);
    ComputeOrbitHeliocentricVector(t, orbit, position);
    const double m = (t - orbit->perihelionTime) * orbit->meanMotion * kDaysPerCentury;
    const double ecc = SolveKepler(m, e);
    const double a = orbit->semiMajorAxis;
    const double b = a * std::sqrt(1.0 - e * e);
    const double w = orbit->argPerihelion, node = orbit->node, inc = orbit->inclination;
    const double cw = std::cos(w), sw = std::sin(w), cn = std::cos(node), sn = std::sin(node);
    const double ci = std::cos(inc), si = std::sin(inc);
    const double pEcl[3] = {cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si};
    const double qEcl[3] = {-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si};
    double p[3], q[3];
    EclipticToEquator(pEcl, p);
    EclipticToEquator(qEcl, q);
    const double r = Length(position);
    const double scale = kK / (std::sqrt(a) * r);
    for (int j = 0; j < 3; ++j) velocity[j] = scale * (b * q[j] * std::cos(ecc) - a * p[j] * std::sin(ecc));
    return 1;
}

/* ComputeOrbitFromStateVector: a from the vis-viva equation, e and E from
 * e cos E = r v^2 - 1 and e sin E = r.v / sqrt(a) (velocity in units of k),
 * the vectors P, Q and W = r x v / sqrt(a (1 - e^2)) turned to the ecliptic,
 * then i, Omega, omega and the perihelion time. */
int ComputeOrbitFromStateVector(double t, const double position[3], const double velocity[3], OrbitRecord* out) {
    if (!position || !velocity || !out) return 0;
    double v[3];
    for (int j = 0; j < 3; ++j) v[j] = velocity[j] / kK;
    const double r = Length(position);
    if (!Positive(r)) return 0;
    const double rv = position[0] * v[0] + position[1] * v[1] + position[2] * v[2];
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double inverseA = 2.0 / r - v2;
    if (!Positive(inverseA)) return 0;
    const double a = 1.0 / inverseA;
    const double eCosE = r * v2 - 1.0;
    const double eSinE = rv / std::sqrt(a);
    const double e = std::sqrt(eCosE * eCosE + eSinE * eSinE);
    if (!(e < 1.0)) return 0;
    const double ecc = SafeAtan2(eSinE, eCosE);
    const double cosE = std::cos(ecc), sinE = std::sin(ecc);
    const double root = std::sqrt(1.0 - e * e);
    double p[3], q[3], w[3];
    for (int j = 0; j < 3; ++j) {
        p[j] = cosE / r * position[j] - std::sqrt(a) * sinE * v[j];
        q[j] = (sinE / r * position[j] + std::sqrt(a) * (cosE - e) * v[j]) / root;
    }
    const double h = std::sqrt(a * (1.0 - e * e));
    w[0] = (position[1] * v[2] - position[2] * v[1]) / h;
    w[1] = (position[2] * v[0] - position[0] * v[2]) / h;
    w[2] = (position[0] * v[1] - position[1] * v[0]) / h;
    double pe[3], qe[3], we[3];
    EquatorToEcliptic(p, pe);
    EquatorToEcliptic(q, qe);
    EquatorToEcliptic(w, we);

    const double inc = SafeAtan2(std::sqrt(we[0] * we[0] + we[1] * we[1]), we[2]);
    const double node = ReduceHalfOpen(SafeAtan2(we[0], -we[1]));
    const double arg = ReduceHalfOpen(SafeAtan2(pe[2], qe[2]));
    const double n = kK * std::pow(a, -1.5);

    out->semiMajorAxis = a;
    out->eccentricity = e;
    out->inclination = inc;
    out->node = node;
    out->argPerihelion = arg;
    out->meanMotion = n;
    out->perihelionDistance = (1.0 - e) * a;
    out->perihelionTime = t - (ecc - e * sinE) / (n * kDaysPerCentury);
    PrepareOrbitVectors(out);
    return 1;
}

void ComputeFivePointVelocity(const double positions[5][3], double h, double out[3]) {
    if (!positions || !out) return;
    for (int j = 0; j < 3; ++j)
        out[j] = (positions[0][j] - 8.0 * positions[1][j] + 8.0 * positions[3][j] - positions[4][j]) / (12.0 * h);
}

/* ChangeOrbitFrameB1950J2000 (Meeus ch. 23): W = Omega + L; the plane tilted
 * by J; Omega' = atan2(X, Y) - S; omega' = omega + psi. A retrograde result
 * (cos i' < 0) has i' = pi - asin(sqrt(X^2 + Y^2)). */
void ChangeOrbitFrameB1950J2000(OrbitRecord* orbit) {
    if (!orbit) return;
    constexpr double kL = 0.09073202483985779;  // 5.19856209 degrees
    constexpr double kSinJ = 0.0001137895329;
    constexpr double kCosJ = 0.9999999936;
    constexpr double kS = 0.07854011095132257;  // 4.50001688 degrees
    const double inc = orbit->inclination;
    const double w = orbit->node + kL;
    const double sinI = std::sin(inc), cosI = std::cos(inc);
    const double psi = SafeAtan2(kSinJ * std::sin(w), sinI * kCosJ + cosI * kSinJ * std::cos(w));
    orbit->argPerihelion = ReduceHalfOpen(orbit->argPerihelion + psi);
    const double x = sinI * std::sin(w);
    const double y = sinI * kCosJ * std::cos(w) + cosI * kSinJ;
    double newInc = SafeAsin(std::sqrt(x * x + y * y));
    if (cosI * kCosJ - sinI * kSinJ * std::cos(w) < 0.0) newInc = kPi - newInc;
    orbit->inclination = newInc;
    orbit->node = ReduceHalfOpen(SafeAtan2(x, y) - kS);
}

/* PrecessOrbitAngles1950To2000 (Meeus ch. 23): W = Omega - Pi; the plane
 * tilted by eta; Omega' = atan2(X, Y) + Pi + p; omega' = omega + dw; i' from
 * both its sine and cosine, so that retrograde orbits keep i' > 90 degrees. */
void PrecessOrbitAngles1950To2000(OrbitRecord* orbit) {
    if (!orbit) return;
    constexpr double kBigPi = 3.042087628115827;        // 174.298782 degrees
    constexpr double kBigPiPlusP = 3.0542772170512658;  // 174.997194 degrees
    constexpr double kSinEta = 0.0001139788;
    constexpr double kCosEta = 0.9999999935;
    const double inc = orbit->inclination;
    const double w = orbit->node - kBigPi;
    const double sinI = std::sin(inc), cosI = std::cos(inc);
    const double x = sinI * std::sin(w);
    const double y = sinI * kCosEta * std::cos(w) - cosI * kSinEta;
    orbit->inclination = SafeAtan2(std::sqrt(x * x + y * y), cosI * kCosEta + sinI * kSinEta * std::cos(w));
    orbit->node = ReduceHalfOpen(SafeAtan2(x, y) + kBigPiPlusP);
    orbit->argPerihelion += SafeAtan2(-kSinEta * std::sin(w), sinI * kCosEta - cosI * kSinEta * std::cos(w));
}
