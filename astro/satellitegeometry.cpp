// The geometry and the series shared by the satellite theories.
#include "astro/satellitegeometry.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"

namespace {

// Light time of one AU in days (1.5812507323750856e-07 century).
constexpr double kLightDaysPerAu = 1.5812507323750856e-07 * 36525.0;

}  // namespace

// --- Shared helpers ----------------------------------------------------------

int HasPlanetPlace(const BodyPosition* record) {
    if (!record) return 0;
    const double r = record->helioRadius;
    const double delta = record->geoDistance;
    // The theories divide by the geocentric distance and take the logarithm of the product of
    // both, so zero, negative, infinite and NaN values are rejected before any of them run.
    return std::isfinite(r) && std::isfinite(delta) && r > 0.0 && delta > 0.0 ? 1 : 0;
}

double SatelliteTheoryDay(const TimeContext* context, const BodyPosition* record) {
    // The satellites are wanted where they stood when the light left them. At 9.5 AU this takes
    // off about 0.055 day.
    return context->date.julianDay + context->deltaT - record->geoDistance * kLightDaysPerAu;
}

double SatelliteMagnitude(double absoluteMagnitude, const BodyPosition* record) {
    // With R = 9.5 and Delta = 9 the term is 9.66, so an absolute magnitude of -1.28 becomes 8.38.
    return absoluteMagnitude + 5.0 * std::log10(record->helioRadius * record->geoDistance);
}

void EccentricityFromVector(double k, double h, double* eccentricity, double* pericentre) {
    if (!eccentricity || !pericentre) return;
    *eccentricity = std::sqrt(k * k + h * h);
    *pericentre = SafeAtan2(h, k);
}

double ReduceToCircle(double angle) {
    const double a = NormalizeAngle(angle, kTwoPi);
    // Keeps the upper end of the range open even when NormalizeAngle returns 2pi.
    return a >= kTwoPi ? 0.0 : a;
}

int SelectSatellites(int selector, int count, int* first, int* last) {
    if (selector == 0) {
        *first = 0;
        *last = count - 1;
        return 1;
    }
    // Selectors count from 1 and indexes from 0: with count 4, selector 3 gives first = last = 2.
    if (selector >= 1 && selector <= count) {
        *first = *last = selector - 1;
        return 1;
    }
    return 0;
}

namespace {

double CombinedArgument(const SatelliteTerm& term, const double* arguments) {
    double x = 0.0;
    // All five factors are walked, and unused ones read arguments[0] with multiplier 0. That
    // element must therefore exist and be finite, since 0 times NaN would spoil the whole sum.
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

OrbitPlane ComposeOrbitPlanes(double inclination, double node, double planeInclination, double planeNode) {
    const double si = std::sin(inclination), ci = std::cos(inclination);
    const double sw = std::sin(node), cw = std::cos(node);
    const double sj = std::sin(planeInclination), cj = std::cos(planeInclination);
    OrbitPlane plane;
    // With planeInclination 0 the two planes coincide: the node becomes planeNode + node, the
    // inclination is unchanged and the arc is 0. The node is not reduced to one circle.
    plane.node = planeNode + SafeAtan2(si * sw, cw * cj * si + sj * ci);
    plane.inclination = SafeAcos(cj * ci - sj * si * cw);
    // Added to an angle counted from the node on the reference plane, the arc gives the angle from
    // the node on the outer plane.
    plane.arc = SafeAtan2(sw * sj, cw * ci * sj + si * cj);
    return plane;
}

void ComputeOrbitFrameAngles(double rightAscension, double declination, double inclination, double node,
                             double* longitude, double* latitude, double* positionAngle) {
    if (!longitude || !latitude || !positionAngle) return;
    // Turning to the node first leaves a single tilt by the inclination. For inclination 0 the
    // longitude is d, the latitude is minus the declination and the position angle is 0.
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
    // For e = 0.05 and M = 90 degrees this gives 0.0998 rad, about 5.7 degrees. A circular orbit
    // gives 0.
    return e * ((2.0 - e * e / 4.0) * std::sin(m) + e * std::sin(2.0 * m) + e * e * std::sin(3.0 * m));
}

void ComputeSatelliteGeometry(const TimeContext* context, BodyPosition* record, int k, double radiusKm,
                              double semiMajorAxis, double inclination, double node, double argumentOfLatitude) {
    if (!context || !record || k < 0 || k >= kMaxSatellites) return;
    const double u = argumentOfLatitude;
    const double delta = record->geoDistance;

    // Seen from the Earth.
    double lambda = 0.0, beta = 0.0, p = 0.0;
    ComputeOrbitFrameAngles(record->rightAscension, record->declination, inclination, node, &lambda, &beta, &p);
    // Counted from the line of sight continued beyond the planet: near 0 the satellite is on the
    // far side, near pi on the side towards the Earth.
    const double phi = ReduceToCircle(u - lambda);
    const double psi = SafeAcos(std::cos(beta) * std::cos(phi));
    // Small-angle form, largest when psi is 90 degrees: 0.00816765 AU seen from 9 AU gives 0.00091
    // rad, about 187 arcseconds.
    const double separation = semiMajorAxis / delta * std::sin(psi);
    const double pa = ReduceToCircle(SafeAtan2(std::sin(phi), std::sin(beta) * std::cos(phi)) + p);
    record->satellites[kSatEarthAngle][k] = phi;
    record->satellites[kSatEarthPositionAngle][k] = pa;
    record->satellites[kSatEarthSeparation][k] = separation;
    // The minus sign makes x positive towards the west, while y is positive towards the north.
    record->satellites[kSatComponentX][k] = -separation * std::sin(pa);
    record->satellites[kSatComponentY][k] = separation * std::cos(pa);

    // Seen from the Sun.
    double ra = 0.0, dec = 0.0;
    // The orbit is given on the Earth's equator, so the planet's heliocentric direction is turned
    // to equatorial coordinates before it meets the same orbit frame.
    ConvertEclipticToEquatorial(context, &ra, &dec, record->helioLongitude, record->helioLatitude, kMeanPlace);
    // lambda, beta and p are reused here, so the values seen from the Earth must already be
    // stored.
    ComputeOrbitFrameAngles(ra, dec, inclination, node, &lambda, &beta, &p);
    const double phiSun = ReduceToCircle(u - lambda);
    const double psiSun = SafeAcos(std::cos(beta) * std::cos(phiSun));
    record->satellites[kSatSunAngle][k] = phiSun;
    // Divided by the geocentric distance, not the solar one, which puts it on the same scale as
    // the separation seen from the Earth.
    record->satellites[kSatSunSeparation][k] = semiMajorAxis / delta * std::sin(psiSun);
    record->satellites[kSatSunPositionAngle][k] = ReduceToCircle(
        SafeAtan2(std::sin(phiSun), std::sin(beta) * std::cos(phiSun)) + p);

    // Umbra and penumbra cones at the planet.
    const double sunDistance = record->helioRadius * kKmPerAu;
    const double d = semiMajorAxis * kKmPerAu;
    // The distance from the satellite to the planet's surface below it, in km, since d was
    // converted from AU. The orbit must be larger than the planet radius.
    const double h = d - kShadowPlanetRadiusKm;
    const double A = SafeAsin(radiusKm / (sunDistance - d));
    const double B = SafeAsin(radiusKm / h);
    const double C = std::atan(kSunRadiusKm / (sunDistance - d));
    // Both cone values are in units of the satellite's own radius. A radius of 2575 km at
    // 0.00816765 AU, with the Sun at 9.5 AU, gives about 0.78 for the umbra and 1.22 for the
    // penumbra.
    record->satellites[kSatUmbra][k] = h * std::tan(A + B - C) / radiusKm;
    record->satellites[kSatPenumbra][k] = h * std::tan(A + B + C) / radiusKm;
}
