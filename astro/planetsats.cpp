// The satellite entry, the shared satellite geometry and plane composition,
// and the satellites of Mars, Neptune and Pluto.
#include "astro/planetsats.h"

#include <cmath>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/jupitersats.h"
#include "astro/numeric.h"
#include "astro/precession.h"
#include "astro/saturnsats.h"
#include "astro/uranussats.h"

namespace {

// Light time of one AU in days (1.5812507323750856e-07 century).
constexpr double kLightDaysPerAu = 1.5812507323750856e-07 * 36525.0;

// One satellite of Mars: elements with their rates (degrees, days, years).
struct MarsSatellite {
    double a;             // AU
    double n;             // degrees per day
    double e;
    double inclination;   // rad, on the Laplace plane
    double node0, nodeRate;          // degrees, degrees per day
    double perimars0, perimarsRate;  // degrees, degrees per day
    double laplaceNode0, laplaceNodeRate;  // degrees, degrees per year
    double laplaceIncl0, laplaceInclRate;  // degrees, degrees per year
    double radiusKm;
    double absoluteMagnitude;
};

constexpr MarsSatellite kMarsMoons[kMarsSatellites] = {
    {6.26974e-05, 1128.844556, 0.015, 0.019198621771937627, 327.9, -0.43553, 278.96, 0.43526,
     47.39, -0.0014, 37.27, 0.0008, 11.2, 11.8},
    {0.000156828, 285.161888, 0.0004, 0.031241393610698498, 240.38, -0.01801, 111.7, 0.01798,
     46.37, -0.0014, 36.62, 0.0008, 6.37, 12.89},
};

// Triton: orbit on Neptune's equator, and the satellite.
constexpr double kTritonInclination = 2.7750036975009045;  // 159 degrees, retrograde
constexpr double kTritonAngle0 = 3.5065933600593673;      // rad at JD 2433282.5
constexpr double kTritonRate = 1.0691686843358643;        // rad per day
constexpr double kTritonA = 0.0023682663508519724;        // AU
constexpr double kTritonRadiusKm = 1353.0;
constexpr double kTritonMagnitude = -1.24;

// Charon: orbit on the B1950 equator, and the satellite.
constexpr double kCharonNodeB1950 = 3.9043015367113147;
constexpr double kCharonInclinationB1950 = 1.6458454846306527;
constexpr double kCharonA = 0.00012788;  // AU
constexpr double kCharonRadiusKm = 593.0;
constexpr double kCharonMagnitude = 0.9;

// Carries a direction of the J2000 (start) equator to the equator of date:
// FK5 precession without proper motion, then the nutation added.
void ToEquatorOfDate(const TimeContext* context, double startEpoch, double endEpoch,
                     double* rightAscension, double* declination) {
    PrecessionRecord precession;
    InitPrecession(&precession, startEpoch, endEpoch, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, rightAscension, declination, 0.0, 0.0, 0);
    ApplyNutationToEquatorial(context, rightAscension, declination, 1);
}

}  // namespace

// --- Shared helpers ----------------------------------------------------------

int HasPlanetPlace(const BodyPosition* record) {
    if (!record) return 0;
    const double r = record->helioRadius;
    const double delta = record->geoDistance;
    return std::isfinite(r) && std::isfinite(delta) && r > 0.0 && delta > 0.0 ? 1 : 0;
}

double SatelliteTheoryDay(const TimeContext* context, const BodyPosition* record) {
    return context->date.julianDay + context->deltaT - record->geoDistance * kLightDaysPerAu;
}

double SatelliteMagnitude(double absoluteMagnitude, const BodyPosition* record) {
    return absoluteMagnitude + 5.0 * std::log10(record->helioRadius * record->geoDistance);
}

void EccentricityFromVector(double k, double h, double* eccentricity, double* pericentre) {
    if (!eccentricity || !pericentre) return;
    *eccentricity = std::sqrt(k * k + h * h);
    *pericentre = SafeAtan2(h, k);
}

double ReduceToCircle(double angle) {
    const double a = NormalizeAngle(angle, kTwoPi);
    return a >= kTwoPi ? 0.0 : a;
}

int SelectSatellites(int selector, int count, int* first, int* last) {
    if (selector == 0) {
        *first = 0;
        *last = count - 1;
        return 1;
    }
    if (selector >= 1 && selector <= count) {
        *first = *last = selector - 1;
        return 1;
    }
    return 0;
}

namespace {

double CombinedArgument(const SatelliteTerm& term, const double* arguments) {
    double x = 0.0;
    for (const SatelliteFactor& f : term.factors) x += f.multiplier * arguments[f.argument];
    return x;
}

}  // namespace

double EvaluateSineSeries(std::span<const SatelliteTerm> terms, const double* arguments) {
    double sum = 0.0;
    for (const SatelliteTerm& term : terms) sum += term.amplitude * std::sin(CombinedArgument(term, arguments));
    return sum;
}

double EvaluateCosineSeries(std::span<const SatelliteTerm> terms, const double* arguments) {
    double sum = 0.0;
    for (const SatelliteTerm& term : terms) sum += term.amplitude * std::cos(CombinedArgument(term, arguments));
    return sum;
}

// --- Geometry ----------------------------------------------------------------

OrbitPlane ComposeOrbitPlanes(double inclination, double node, double planeInclination,
                              double planeNode) {
    const double si = std::sin(inclination), ci = std::cos(inclination);
    const double sw = std::sin(node), cw = std::cos(node);
    const double sj = std::sin(planeInclination), cj = std::cos(planeInclination);
    OrbitPlane plane;
    plane.node = planeNode + SafeAtan2(si * sw, cw * cj * si + sj * ci);
    plane.inclination = SafeAcos(cj * ci - sj * si * cw);
    plane.arc = SafeAtan2(sw * sj, cw * ci * sj + si * cj);
    return plane;
}

void ComputeOrbitFrameAngles(double rightAscension, double declination, double inclination,
                             double node, double* longitude, double* latitude,
                             double* positionAngle) {
    if (!longitude || !latitude || !positionAngle) return;
    const double d = rightAscension - node;
    const double sd = std::sin(d), cd = std::cos(d);
    const double sdec = std::sin(declination), cdec = std::cos(declination);
    const double si = std::sin(inclination), ci = std::cos(inclination);
    *longitude = SafeAtan2(sdec * si + sd * cdec * ci, cd * cdec);
    *latitude = SafeAsin(sd * cdec * si - sdec * ci);
    *positionAngle = SafeAtan2(-si * cd, cdec * ci + sd * sdec * si);
}

double EquationOfCentre(double meanAnomaly, double eccentricity) {
    const double e = eccentricity;
    const double m = meanAnomaly;
    return e * ((2.0 - e * e / 4.0) * std::sin(m) + e * std::sin(2.0 * m) + e * e * std::sin(3.0 * m));
}

void ComputeSatelliteGeometry(const TimeContext* context, BodyPosition* record, int k,
                              double radiusKm, double semiMajorAxis, double inclination,
                              double node, double argumentOfLatitude) {
    if (!context || !record || k < 0 || k >= kMaxSatellites) return;
    const double u = argumentOfLatitude;
    const double delta = record->geoDistance;

    // Seen from the Earth.
    double lambda = 0.0, beta = 0.0, p = 0.0;
    ComputeOrbitFrameAngles(record->rightAscension, record->declination, inclination, node, &lambda,
                            &beta, &p);
    const double phi = ReduceToCircle(u - lambda);
    const double psi = SafeAcos(std::cos(beta) * std::cos(phi));
    const double separation = semiMajorAxis / delta * std::sin(psi);
    const double pa = ReduceToCircle(SafeAtan2(std::sin(phi), std::sin(beta) * std::cos(phi)) + p);
    record->satellites[kSatEarthAngle][k] = phi;
    record->satellites[kSatEarthPositionAngle][k] = pa;
    record->satellites[kSatEarthSeparation][k] = separation;
    record->satellites[kSatComponentX][k] = -separation * std::sin(pa);
    record->satellites[kSatComponentY][k] = separation * std::cos(pa);

    // Seen from the Sun.
    double ra = 0.0, dec = 0.0;
    ConvertEclipticToEquatorial(context, &ra, &dec, record->helioLongitude, record->helioLatitude,
                                kMeanPlace);
    ComputeOrbitFrameAngles(ra, dec, inclination, node, &lambda, &beta, &p);
    const double phiSun = ReduceToCircle(u - lambda);
    const double psiSun = SafeAcos(std::cos(beta) * std::cos(phiSun));
    record->satellites[kSatSunAngle][k] = phiSun;
    record->satellites[kSatSunSeparation][k] = semiMajorAxis / delta * std::sin(psiSun);
    record->satellites[kSatSunPositionAngle][k] =
        ReduceToCircle(SafeAtan2(std::sin(phiSun), std::sin(beta) * std::cos(phiSun)) + p);

    // Umbra and penumbra cones at the planet.
    const double sunDistance = record->helioRadius * kKmPerAu;
    const double d = semiMajorAxis * kKmPerAu;
    const double h = d - kShadowPlanetRadiusKm;
    const double A = SafeAsin(radiusKm / (sunDistance - d));
    const double B = SafeAsin(radiusKm / h);
    const double C = std::atan(kSunRadiusKm / (sunDistance - d));
    record->satellites[kSatUmbra][k] = h * std::tan(A + B - C) / radiusKm;
    record->satellites[kSatPenumbra][k] = h * std::tan(A + B + C) / radiusKm;
}

// --- Entry -------------------------------------------------------------------

void ComputePlanetSatellites(const TimeContext* context, BodyPosition* planet, int selector) {
    if (!context || !planet) return;
    switch (planet->body) {
        case kBodyMars: ComputeMarsSatellites(context, planet, selector); break;
        case kBodyJupiter: ComputeJupiterSatellites(context, planet, selector); break;
        case kBodySaturn: ComputeSaturnSatellites(context, planet, selector); break;
        case kBodyUranus: ComputeUranusSatellites(context, planet, selector); break;
        case kBodyNeptune: ComputeTritonPosition(context, planet); break;
        case kBodyPluto: ComputeCharonPosition(context, planet); break;
        default: break;
    }
}

// --- Mars --------------------------------------------------------------------

void ComputeMarsSatellites(const TimeContext* context, BodyPosition* mars, int selector) {
    if (!context || !mars || !HasPlanetPlace(mars)) return;
    int first = 0, last = 0;
    if (!SelectSatellites(selector, kMarsSatellites, &first, &last)) return;
    const double t = SatelliteTheoryDay(context, mars) - 2441266.5;
    const double T = t / 365.25;
    for (int k = first; k <= last; ++k) {
        const MarsSatellite& s = kMarsMoons[k];
        const double node = (s.node0 + s.nodeRate * t) * kDegToRad;
        const double perimars = (s.perimars0 + s.perimarsRate * t) * kDegToRad;
        const double laplaceNode = (s.laplaceNode0 + s.laplaceNodeRate * T) * kDegToRad;
        const double laplaceIncl = (s.laplaceIncl0 + s.laplaceInclRate * T) * kDegToRad;
        double L = 0.0;
        if (k == 0) {
            L = 232.41 + s.n * t + 0.00124 * T * T;
        } else {
            L = 28.96 + s.n * t - 0.27 * std::sin((196.55 - 0.01801 * t) * kDegToRad);
        }
        L *= kDegToRad;
        const OrbitPlane plane = ComposeOrbitPlanes(s.inclination, node, laplaceIncl, laplaceNode);
        const double u = ReduceToCircle(plane.arc + L - laplaceNode - node +
                                        EquationOfCentre(L - perimars, s.e));
        ComputeSatelliteGeometry(context, mars, k, s.radiusKm, s.a, plane.inclination, plane.node, u);
        mars->satellites[kSatMagnitude][k] = SatelliteMagnitude(s.absoluteMagnitude, mars);
    }
    mars->satelliteNames[0] = SatelliteNameRef(kBodyMars, 0);
    mars->satelliteNames[1] = SatelliteNameRef(kBodyMars, 1);
    mars->satelliteCount = static_cast<uint16_t>(selector == 0 ? kMarsSatellites : 1);
}

// --- Neptune -----------------------------------------------------------------

void ComputeTritonPosition(const TimeContext* context, BodyPosition* neptune) {
    if (!context || !neptune || !HasPlanetPlace(neptune)) return;
    const double D = SatelliteTheoryDay(context, neptune);
    const double T = (D - kJulianDayJ2000) / kDaysPerCentury;
    const double Np = (359.28 + 54.308 * T) * kDegToRad;

    // Neptune's pole of date.
    double alpha = (298.72 + 2.58 * std::sin(Np) - 0.04 * std::sin(2.0 * Np)) * kDegToRad;
    double delta = (43.46 - 0.51 * std::cos(Np)) * kDegToRad;
    ToEquatorOfDate(context, kEpochJ2000, context->centuriesTt, &alpha, &delta);
    const double J = kHalfPi - delta;
    const double Nq = alpha + kHalfPi;

    // The orbit on Neptune's equator carried to the Earth's equator.
    const double days1950 = D - 2433282.5;
    const double node = (151.401 + 0.57806 * days1950 / 365.25) * kDegToRad;
    const OrbitPlane plane = ComposeOrbitPlanes(kTritonInclination, node, J, Nq);
    const double u = kTritonAngle0 + kTritonRate * days1950 + plane.arc;

    ComputeSatelliteGeometry(context, neptune, 0, kTritonRadiusKm, kTritonA, plane.inclination,
                             plane.node, u);
    neptune->satellites[kSatEarthAngle][0] = kTwoPi - neptune->satellites[kSatEarthAngle][0];
    neptune->satellites[kSatMagnitude][0] = SatelliteMagnitude(kTritonMagnitude, neptune);
    neptune->satelliteNames[0] = SatelliteNameRef(kBodyNeptune, 0);
    neptune->satelliteCount = 1;
}

// --- Pluto -------------------------------------------------------------------

void ComputeCharonPosition(const TimeContext* context, BodyPosition* pluto) {
    if (!context || !pluto || !HasPlanetPlace(pluto)) return;
    // The node and inclination are carried to the date as if they were a
    // right ascension and declination. An inclination above 90 degrees is a
    // declination beyond the pole: the same point is carried in its ordinary
    // form (node + pi, pi - inclination) and turned back afterwards, so that
    // the orbit keeps its sense of motion.
    double node = kCharonNodeB1950;
    double inclination = kCharonInclinationB1950;
    const bool beyondPole = inclination > kHalfPi;
    if (beyondPole) {
        node += kPi;
        inclination = kPi - inclination;
    }
    ToEquatorOfDate(context, CenturiesFromDecimalYear(1950.0), context->centuriesUt, &node,
                    &inclination);
    if (beyondPole) {
        node -= kPi;
        inclination = kPi - inclination;
    }
    const double D = SatelliteTheoryDay(context, pluto);
    const double u = (78.6 + 56.3625 * (D - 2445000.5)) * kDegToRad;
    ComputeSatelliteGeometry(context, pluto, 0, kCharonRadiusKm, kCharonA, inclination, node, u);
    pluto->satellites[kSatMagnitude][0] = SatelliteMagnitude(kCharonMagnitude, pluto);
    pluto->satelliteNames[0] = SatelliteNameRef(kBodyPluto, 0);
    pluto->satelliteCount = 1;
}
