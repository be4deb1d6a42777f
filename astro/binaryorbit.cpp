// Binary-star orbits (Meeus, Astronomical Algorithms, ch. 57).
#include "astro/binaryorbit.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/numeric.h"

namespace {

bool EllipticElements(const BinaryOrbitEntry& e) {
    const double elements[] = {e.period,      e.periastron, e.eccentricity,      e.semiMajorAxis,
                               e.inclination, e.node,       e.periastronArgument};
    for (double x : elements)
        if (!std::isfinite(x)) return false;
    return e.eccentricity >= 0.0 && e.eccentricity < 1.0;
}

}  // namespace

/*
 * InitBinaryOrbit
 * Given:  period                 P, years
 *         periastron             T, decimal year
 *         eccentricity           e
 *         semiMajorAxis          a, arc-seconds
 *         inclinationDeg         i, degrees
 *         nodeDeg                position angle of the ascending node, degrees
 *         periastronArgumentDeg  omega, degrees
 *         equinox                year of the position angles
 * Returned: entry filled, n = 0; 1, or 0 for a null entry.
 */
int InitBinaryOrbit(BinaryOrbitEntry* entry, double period, double periastron, double eccentricity,
                    double semiMajorAxis, double inclinationDeg, double nodeDeg, double periastronArgumentDeg,
                    uint32_t equinox) {
    if (!entry) return 0;
    entry->period = period;
    entry->periastron = periastron;
    entry->eccentricity = eccentricity;
    entry->semiMajorAxis = semiMajorAxis;
    entry->inclination = inclinationDeg * kDegToRad;
    entry->node = nodeDeg * kDegToRad;
    entry->equinox = equinox;
    entry->periastronArgument = periastronArgumentDeg * kDegToRad;
    entry->meanMotion = 0.0;
    return 1;
}

/*
 * DeriveBinaryOrbitConstants
 * Given:  entry  P and e
 * Returned: meanMotion = 2 pi / P (radians per year) and
 *           anomalyFactor = sqrt((1 + e) / (1 - e)); 1, or 0 (nothing
 *           written) for a null entry, P = 0 or elements without an ellipse.
 */
int DeriveBinaryOrbitConstants(BinaryOrbitEntry* entry) {
    if (!entry) return 0;
    const BinaryOrbitEntry e = *entry;
    if (e.period == 0.0 || !EllipticElements(e)) return 0;
    entry->meanMotion = kTwoPi / e.period;
    entry->anomalyFactor = std::sqrt((1.0 + e.eccentricity) / (1.0 - e.eccentricity));
    return 1;
}

/*
 * ComputeBinaryStarPosition
 * Given:  entry  elements; n and the anomaly factor derived when n is 0
 *         epoch  decimal year
 * Returned: positionAngle  theta, degrees in [0, 360]
 *           separation     rho, arc-seconds
 *           1, or 0 (see the header).
 * Model: M = n (t - T); Kepler's equation for E; true anomaly v;
 *        r = a (1 - e cos E); u = v + omega;
 *        tan(theta - node) = sin u cos i / cos u; rho = r cos u / cos(theta - node).
 * Calls: SolveKepler, TrueAnomalyFromEccentric, SafeAtan2, NormalizeAngle.
 */
int ComputeBinaryStarPosition(BinaryOrbitEntry* entry, double epoch, double* positionAngle, double* separation) {
    if (!entry || !positionAngle || !separation) return 0;
    if (entry->period == 0.0) return 0;
    if (!EllipticElements(*entry) || !std::isfinite(epoch)) return 0;
    if (entry->meanMotion == 0.0 && !DeriveBinaryOrbitConstants(entry)) return 0;

    const BinaryOrbitEntry o = *entry;
    if (!std::isfinite(o.meanMotion) || !std::isfinite(o.anomalyFactor)) return 0;

    const double meanAnomaly = (epoch - o.periastron) * o.meanMotion;
    const double eccentric = SolveKepler(meanAnomaly, o.eccentricity);
    const double trueAnomaly = TrueAnomalyFromEccentric(eccentric, o.anomalyFactor);
    const double radius = o.semiMajorAxis * (1.0 - o.eccentricity * std::cos(eccentric));

    const double u = trueAnomaly + o.periastronArgument;
    const double thetaMinusNode = SafeAtan2(std::sin(u) * std::cos(o.inclination), std::cos(u));
    const double c = std::cos(thetaMinusNode);
    if (c == 0.0) {
        *positionAngle = thetaMinusNode;
        return 0;
    }
    *separation = radius * std::cos(u) / c;
    *positionAngle = NormalizeAngle((thetaMinusNode + o.node) * kRadToDeg, 360.0);
    return 1;
}
