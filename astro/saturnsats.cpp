// The satellites of Saturn.
#include "astro/saturnsats.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/satellitegeometry.h"

namespace {

// Computes the places of Saturn's eight satellites and stores them in the planet's record. The
// last routine picks the theories by selector: the four inner satellites share an element table,
// and each outer one has its own formulas. A theory takes its times less the light time, forms the
// elements, brings them to the ecliptic where needed and passes them to one common ending, which
// turns the orbit to the Earth's equator, solves Kepler's equation and fills the satellite arrays.
// Saturn's own heliocentric and geocentric place must be in the record first, since both the times
// and the geometry read it.
constexpr double kLightCenturiesPerAu = 1.5812507323750856e-07;

// Radii (km) and V(1,0) of Mimas ... Iapetus.
constexpr double kRadiusKm[kSaturnSatellites] = {196.0, 250.0, 530.0, 560.0, 765.0, 2575.0, 148.0, 730.0};
constexpr double kAbsoluteMagnitude[kSaturnSatellites] = {3.3, 2.1, 0.6, 0.8, 0.1, -1.28, 4.63, 1.5};

// Elements of Mimas ... Dione on Saturn's equator (degrees; rates per year).
struct InnerSatellite {
    double a;  // AU
    double n;  // degrees per day
    double e;
    // Already in radians, unlike the node and pericentre below, which ComputeInnerSatellite
    // converts from degrees.
    double inclination;  // rad
    // The rates go with t2, in years of 365.25 days, whereas n goes with t1, in days.
    double node0, nodeRate;
    double peri0, periRate;
};
// The row number is the satellite index k, which also selects the radius, the magnitude and the
// case in ComputeSaturnInnerMeanLongitude, so the order of the rows must not change.
constexpr InnerSatellite kInner[4] = {
    {0.00124171, 381.994516, 0.01986, 0.027401669256310976, 49.4, -365.025, 107.0, 365.56},
    {0.00158935, 262.7319052, 0.00532, 0.0006283185307179586, 145.0, -152.7, 312.7, 123.42},
    {0.00197069, 190.697920278, 0.000212, 0.01940980661142894, 111.41, -72.24754, 97.0, 72.29},
    {0.00252413, 131.534920026, 0.001715, 0.0005044001538263612, 228.0, -30.6197, 173.6, 30.8381},
};

// The time variables of the theories and Saturn's equator on the ecliptic.
struct SaturnTime {
    double t1, t2, t3, t4, t5, t6, t7, t8, t10, t11;
    double JS;      // inclination of Saturn's equator to the ecliptic, rad
    double OmegaS;  // its ascending node, rad
    // The same two angles in degrees, for the Titan theory, which adds its corrections in degrees
    // before converting.
    double JSdeg, OmegaSdeg;
};

// D is a Julian day and Tprime is in centuries. Tprime enters only the position of Saturn's
// equator, so a caller that needs just the t values may pass 0.
SaturnTime MakeTime(double D, double Tprime) {
    SaturnTime s;
    // Several time variables count from different epochs, so they are not interchangeable: t1, t4,
    // t6 and t10 are days, t2 and t5 years of 365.25 days, t7 and t11 centuries.
    s.t1 = D - 2411093.0;
    s.t2 = s.t1 / 365.25;
    // Reads as a year number: D = 2433282.423 gives exactly 1950.0.
    s.t3 = (D - 2433282.423) / 365.25 + 1950.0;
    s.t4 = D - 2411368.0;
    s.t5 = s.t4 / 365.25;
    s.t6 = D - 2415020.0;
    s.t7 = s.t6 / 36525.0;
    // Uses a year of 365.2422 days, not 365.25, and equals 50 at its reference day, so it counts
    // years from about 1900.
    s.t8 = (D - 2433282.42345905) / 365.2422 + 50.0;
    s.t10 = D - 2409786.0;
    s.t11 = s.t10 / 36525.0;
    // Built in degrees first: Tprime = 0 gives an inclination of 28.075 and a node of 169.508.
    s.JSdeg = 28.075216 - 0.012998 * Tprime + 0.000004 * Tprime * Tprime;
    s.OmegaSdeg = 169.508470 + 1.394681 * Tprime + 0.000412 * Tprime * Tprime;
    s.JS = s.JSdeg * kDegToRad;
    s.OmegaS = s.OmegaSdeg * kDegToRad;
    return s;
}

SaturnTime TimeOf(const TimeContext* context, const BodyPosition* saturn) {
    // Removes the same light time as SatelliteTheoryDay, but in centuries, to match centuriesTt.
    // Both times therefore refer to the moment the light left Saturn.
    const double Tprime = context->centuriesTt - saturn->geoDistance * kLightCenturiesPerAu;
    return MakeTime(SatelliteTheoryDay(context, saturn), Tprime);
}

double SinDeg(double x) { return std::sin(x * kDegToRad); }
double CosDeg(double x) { return std::cos(x * kDegToRad); }

// Common ending: the orbit (inclination, node on the ecliptic) to the Earth's
// equator, Kepler's equation, u, the geometry, magnitude and name.
// periMinusNode is (pericentre - node) in the plane where both are measured;
// extraArc the arcs of earlier compositions.
void FinishSatellite(const TimeContext* context, BodyPosition* saturn, int k, double a, double e, double meanAnomaly,
                     double periMinusNode, double inclination, double node, double extraArc) {
    // The outer plane is the Earth's equator. Its line of intersection with the ecliptic is the
    // equinox, from which both nodes are counted, hence the plane node of 0.
    const OrbitPlane plane = ComposeOrbitPlanes(inclination, node, context->meanObliquity, 0.0);
    const double E = SolveKepler(meanAnomaly, e);
    // The root is the usual factor between the tangents of half the eccentric and half the true
    // anomaly, so e must stay below 1. For e = 0.05 it is about 1.051.
    const double nu = TrueAnomalyFromEccentric(E, std::sqrt((1.0 + e) / (1.0 - e)));
    // The satellite's angle from the node on the Earth's equator. Each change of plane moved the
    // starting node, and the arcs make up for that. The sum is not reduced, because
    // ComputeSatelliteGeometry reduces it after subtracting the longitude of the line of sight.
    const double u = periMinusNode + plane.arc + extraArc + nu;
    ComputeSatelliteGeometry(context, saturn, k, kRadiusKm[k], a, plane.inclination, plane.node, u);
    saturn->satellites[kSatMagnitude][k] = SatelliteMagnitude(kAbsoluteMagnitude[k], saturn);
    saturn->satelliteNames[k] = SatelliteNameRef(kBodySaturn, k);
}

// --- Hyperion's periodic terms -------------------------------------------------
enum HyperionArg : uint8_t { hEta, hZeta, hA, hB, hC, hE, hF, hG, kHyperionArgs };
// e (cosines)
constexpr SatelliteTerm kHyperionE[] = {
    {-0.00401, {{hEta, 1}}}, {0.00009, {{hZeta, 1}, {hEta, -1}}},
    {0.02321, {{hZeta, 1}}}, {-0.00009, {{hZeta, 1}, {hEta, 1}}},
    {-0.0011, {{hZeta, 2}}}, {0.00013, {{hE, 1}}},
};
// inclination (cosines, degrees) and node (sines, degrees) share their arguments.
constexpr SatelliteTerm kHyperionPlane[] = {
    {0.62, {{hA, 1}}},
    {0.315, {{hB, 1}}},
    {-0.018, {{hC, 1}}},
};
// mean longitude (sines, degrees)
constexpr SatelliteTerm kHyperionLambda[] = {
    {0.1507, {{hA, 1}}},
    {9.089, {{hEta, 1}}},
    {0.007, {{hEta, 2}}},
    {-0.014, {{hEta, 3}}},
    {0.192, {{hZeta, 1}, {hEta, -1}}},
    {-0.091, {{hZeta, 1}}},
    {0.211, {{hZeta, 1}, {hEta, 1}}},
    {-0.013, {{hF, 1}}},
    {0.017, {{hG, 1}}},
};
// pericentre (sines, degrees)
constexpr SatelliteTerm kHyperionPeri[] = {
    {0.1507, {{hA, 1}}}, {-0.47, {{hEta, 1}}}, {-13.36, {{hZeta, 1}}}, {2.16, {{hZeta, 2}}}, {0.07, {{hE, 1}}},
};

// --- Iapetus' periodic terms ---------------------------------------------------
enum IapetusArg : uint8_t { il, ils, ilT, ig, igs, igT, ig1, ipsi, iphi, kIapetusArgs };
// The sum is scaled by a0 times 1e-5, so the largest term changes the semi-major axis by about
// 0.0000235 AU.
constexpr SatelliteTerm kIapetusA[] = {
    // x 1e-5 a0, cosines
    {7.87, {{il, 2}, {ig, 2}, {ils, -2}, {igs, -2}}},
    {98.79, {{il, 1}, {ig1, 1}, {ilT, -1}, {igT, -1}}},
};
// In these units the first term reaches 0.0014, against a mean eccentricity of about 0.0288.
constexpr SatelliteTerm kIapetusE[] = {
    // x 1e-5, cosines
    {-140.97, {{ig1, 1}, {igT, -1}}},
    {37.33, {{ils, 2}, {igs, 2}, {ig, -2}}},
    {11.8, {{il, 1}, {ig, 2}, {ils, -2}, {igs, -2}}},
    {24.08, {{il, 1}}},
    {28.49, {{il, 2}, {ig1, 1}, {ilT, -1}, {igT, -1}}},
    {61.9, {{ilT, 1}, {igT, 1}, {ig1, -1}}},
    {0.496, {{ils, 3}, {igs, 2}, {ig, -2}}},
};
// These sums are added to i0 while it is still in degrees.
constexpr SatelliteTerm kIapetusI[] = {
    // degrees, cosines
    {0.04204, {{ils, 2}, {igs, 2}, {ipsi, 1}}},
    {0.00235, {{il, 1}, {ig1, 1}, {ilT, 1}, {igT, 1}, {iphi, 1}}},
    {0.0036, {{il, 1}, {ig1, 1}, {ilT, -1}, {igT, -1}, {iphi, 1}}},
    {0.0005, {{ils, 4}, {igs, 2}}},
    {0.0058, {{ils, 3}, {igs, 2}}},
    {-0.0024, {{igs, 2}, {ils, 1}}},
};
// Added to the mean longitude mu in degrees, with no divisor, unlike the pericentre and node
// series.
constexpr SatelliteTerm kIapetusLambda[] = {
    // degrees, sines
    {-0.04299, {{il, 1}, {ig1, 1}, {ilT, -1}, {igT, -1}}},
    {-0.00789, {{il, 2}, {ig, 2}, {ils, -2}, {igs, -2}}},
    {-0.06312, {{ils, 1}}},
    {-0.00295, {{ils, 2}}},
    {-0.02231, {{ils, 2}, {igs, 2}}},
    {0.0065, {{ils, 2}, {igs, 2}, {ipsi, 1}}},
};
constexpr SatelliteTerm kIapetusPeri[] = {
    // degrees x e', sines
    {0.08077, {{ig1, 1}, {igT, -1}}},
    {0.02139, {{ils, 2}, {igs, 2}, {ig, -2}}},
    {-0.00676, {{il, 1}, {ig, 2}, {ils, -2}, {igs, -2}}},
    {0.0138, {{il, 1}}},
    {0.01632, {{il, 2}, {ig1, 1}, {ilT, -1}, {igT, -1}}},
    {0.03547, {{ilT, 1}, {igT, 1}, {ig1, -1}}},
    {0.00028, {{ils, 3}, {igs, 2}, {ig, -2}}},
};
// The amplitudes are divided by the sine of i0 before use: 0.04204 / sin 18.46 degrees is a swing
// of about 0.133 degrees.
constexpr SatelliteTerm kIapetusNode[] = {
    // degrees x sin i0, sines
    {0.04204, {{ils, 2}, {igs, 2}, {ipsi, 1}}},
    {0.00235, {{il, 1}, {ig1, 1}, {ilT, 1}, {igT, 1}, {iphi, 1}}},
    {0.00358, {{il, 1}, {ig1, 1}, {ilT, -1}, {igT, -1}, {iphi, -1}}},
    {-0.0006, {{ils, 2}}},
    {0.0003, {{ils, 4}, {igs, 2}}},
    {0.0028, {{ils, 3}, {igs, 2}}},
    {-0.0012, {{igs, 2}, {ils, 1}}},
    {-0.0142, {{ils, 1}}},
};

void ComputeInnerSatellite(const TimeContext* context, BodyPosition* saturn, const SaturnTime& s, int k, double D) {
    const InnerSatellite& m = kInner[k];
    // Takes D itself because the function builds its own time variables. The result is in radians,
    // like node and peri below.
    const double L = ComputeSaturnInnerMeanLongitude(k, D);
    const double node = (m.node0 + m.nodeRate * s.t2) * kDegToRad;
    const double peri = (m.peri0 + m.periRate * s.t2) * kDegToRad;
    // Saturn's equator to the ecliptic.
    const OrbitPlane ecliptic = ComposeOrbitPlanes(m.inclination, node - s.OmegaS, s.JS, s.OmegaS);
    // The difference peri - node is measured on Saturn's equator, so the arc of this first
    // composition goes along as extraArc. Without it the satellite would be counted from the wrong
    // node.
    FinishSatellite(context, saturn, k, m.a, m.e, ReduceToCircle(L - peri), peri - node, ecliptic.inclination,
                    ecliptic.node, ecliptic.arc);
}

}  // namespace

double ComputeSaturnInnerMeanLongitude(int k, double D) {
    // An index outside the table returns 0.0, which is also a possible longitude, so callers must
    // check k themselves.
    if (k < 0 || k > 3) return 0.0;
    // Only the t values are used here, so the 0 passed for the centuries has no effect on the
    // result.
    const SaturnTime s = MakeTime(D, 0.0);
    // W0 turns once in about 71 years and is 0 at t3 = 1866.06. It drives the large swing of Mimas
    // and, with opposite sign, the smaller one of Tethys, the two being in orbital resonance.
    const double W0 = 5.0616 * (s.t3 - 1866.06);
    // W1 and W2 are shared by Enceladus and Dione, another resonant pair, again with opposite
    // signs.
    const double W1 = 59.4 + 32.73 * s.t2;
    const double W2 = 119.2 + 93.18 * s.t2;
    const double nt = kInner[k].n * s.t1;
    double L = 0.0;
    switch (k) {
        case 0: L = 128.839 + nt - 43.415 * SinDeg(W0) - 0.714 * SinDeg(3.0 * W0) - 0.02 * SinDeg(5.0 * W0); break;
        case 1: L = 200.155 + nt + 0.256333 * SinDeg(W1) + 0.217333 * SinDeg(W2); break;
        case 2: L = 284.9982 + nt + 2.0751 * SinDeg(W0) + 0.0341 * SinDeg(3.0 * W0) - 0.001 * SinDeg(5.0 * W0); break;
        default: L = 255.1183 + nt - 0.0146667 * SinDeg(W1) - 0.0125 * SinDeg(W2); break;
    }
    // The sum is in degrees and covers many revolutions, so it is converted and then reduced to
    // one circle.
    return ReduceToCircle(L * kDegToRad);
}

void ComputeSaturnInnerSatellites(const TimeContext* context, BodyPosition* saturn, int selector) {
    if (!context || !saturn || !HasPlanetPlace(saturn)) return;
    int first = 0, last = 0;
    // Only 0 to 4 pass, so a selector for an outer satellite leaves the record unchanged.
    if (!SelectSatellites(selector, 4, &first, &last)) return;
    // The times depend on the record but not on the satellite, so they are computed once for the
    // whole loop.
    const SaturnTime s = TimeOf(context, saturn);
    const double D = SatelliteTheoryDay(context, saturn);
    for (int k = first; k <= last; ++k) ComputeInnerSatellite(context, saturn, s, k, D);
}

void ComputeRheaPosition(const TimeContext* context, BodyPosition* saturn) {
    if (!context || !saturn || !HasPlanetPlace(saturn)) return;
    const SaturnTime s = TimeOf(context, saturn);
    const double pp = 305.0 + 10.2077 * s.t2;
    const double W4 = 276.49 + 0.5219 * s.t5;
    const double W3 = 44.5 - 0.5219 * s.t5;
    const double N = 356.87 - 10.2077 * s.t2;
    // A tilt of about 0.33 degrees. N gives its direction, so its cosine part changes the
    // inclination and its sine part the node.
    const double c = 57.29578 * std::sin(0.00576831317784126);  // degrees
    const double lambda = (359.4727 + 79.69004007 * s.t1 + c * std::tan(s.JS / 2.0) * SinDeg(N)) * kDegToRad;
    const double inclination = s.JS + (c * CosDeg(N) - 0.0455 + 0.0201 * CosDeg(W3)) * kDegToRad;
    // A sideways tilt moves the node by the tilt divided by the sine of the inclination, hence the
    // division by sin JS. The constant -0.0078 is added after that division.
    const double node = s.OmegaS + ((c * SinDeg(N) + 0.0201 * SinDeg(W3)) / std::sin(s.JS) - 0.0078) * kDegToRad;
    // x and y add two vectors of lengths 0.00021 and 0.001 that turn at different rates, so the
    // eccentricity stays between 0.00079 and 0.00121.
    const double y = 0.00021 * SinDeg(pp) + 0.001 * SinDeg(W4);
    const double x = 0.00021 * CosDeg(pp) + 0.001 * CosDeg(W4);
    // e is the length of (x, y): equal to y / sin(peri) wherever that is
    // defined, and defined also where y is 0.
    double e = 0.0, peri = 0.0;
    EccentricityFromVector(x, y, &e, &peri);
    FinishSatellite(context, saturn, 4, 0.003524, e, lambda - peri, peri - node, inclination, node, 0.0);
}

void ComputeTitanPosition(const TimeContext* context, BodyPosition* saturn) {
    if (!context || !saturn || !HasPlanetPlace(saturn)) return;
    const SaturnTime s = TimeOf(context, saturn);
    // Unlike the Rhea formulas, the angles here are converted to radians at once, so the plain
    // sine and cosine apply.
    const double W5 = (267.2635 + 1222.1136 * s.t7) * kDegToRad;
    const double W6 = (175.4762 + 1221.5515 * s.t7) * kDegToRad;
    const double W7 = (2.4891 + 0.002435 * s.t7) * kDegToRad;
    const double W8 = (113.35 - 0.2597 * s.t7) * kDegToRad;
    const double W3 = (41.28 - 0.5219 * s.t5) * kDegToRad;
    const double W4 = (275.837 + 0.5219 * s.t5) * kDegToRad;
    const double c = std::sin(0.005218534463463045);  // radians
    // The same tilt in degrees, for the sums with JSdeg and OmegaSdeg. The longitude below uses c
    // in radians.
    const double cDeg = c * kRadToDeg;
    const double i1 = (s.JSdeg + cDeg * std::cos(W3) - 0.6204) * kDegToRad;
    const double node1 = (s.OmegaSdeg + cDeg * std::sin(W3) / std::sin(s.JS) - 0.1418) * kDegToRad;
    const double dn = node1 - W8;
    // Solves the triangle between the plane (i1, node1) and a second plane with inclination W7 and
    // node W8. psi is the arc along the first plane from its node to the crossing of the two
    // planes. For W7 = 0 it is 0 and theta below equals node1.
    const double psi = SafeAtan2(std::sin(dn) * std::sin(W7),
                                 std::cos(W7) * std::sin(i1) - std::sin(W7) * std::cos(i1) * std::cos(dn));
    // The longitude of the same crossing, measured along the second plane.
    const double theta = W8 + SafeAtan2(std::sin(i1) * std::sin(dn),
                                        std::cos(W7) * std::sin(i1) * std::cos(dn) - std::sin(W7) * std::cos(i1));
    const double Q = W5 - theta;
    // Uses the pericentre W4 before its periodic terms. e and peri both need g, so it cannot be
    // formed from the final peri.
    const double g = W4 - node1 - psi;
    // The two periodic terms keep e between 0.028558 and 0.029072.
    const double e = 0.028815 - 0.000184 * std::cos(2.0 * g) + 0.000073 * std::cos(2.0 * (Q - g));
    const double peri = W4 + 0.0063 * std::sin(2.0 * g) + 0.0025 * std::sin(2.0 * (Q - g));
    const double lambda = (261.3121 + 22.57697385 * s.t4) * kDegToRad + c * std::tan(s.JS / 2.0) * std::sin(W3) -
                          0.000176 * std::sin(W6) - 0.000215 * std::sin(2.0 * Q) + 0.000057 * std::sin(2.0 * Q + psi);
    // The amplitudes are radians here. These terms come last because psi and theta were found from
    // the plane without them.
    const double inclination = i1 + 0.000232 * std::cos(2.0 * Q + psi);
    const double node = node1 + 0.000503 * std::sin(2.0 * Q + psi);
    FinishSatellite(context, saturn, 5, 0.00816765, e, lambda - peri, peri - node, inclination, node, 0.0);
}

void ComputeHyperionPosition(const TimeContext* context, BodyPosition* saturn) {
    if (!context || !saturn || !HasPlanetPlace(saturn)) return;
    const SaturnTime s = TimeOf(context, saturn);
    // Every element is set before the first series is evaluated. The unused factors of a term read
    // element 0, so that one is needed even by terms that do not name it.
    double v[kHyperionArgs];
    v[hEta] = (93.13 + 0.562039 * s.t6) * kDegToRad;
    v[hZeta] = (148.72 - 19.184 * s.t8) * kDegToRad;
    v[hA] = (105.31 - 2.392 * s.t8) * kDegToRad;
    v[hB] = (38.73 - 0.5353 * s.t8) * kDegToRad;
    v[hC] = (13.0 + 24.44 * s.t8) * kDegToRad;
    v[hE] = (31.9 + 61.7524 * s.t8) * kDegToRad;
    v[hF] = (176.0 + 12.22 * s.t8) * kDegToRad;
    v[hG] = (8.0 + 24.44 * s.t8) * kDegToRad;
    // The semi-major axis swings by 0.00003422 AU on each side of its mean, in step with the
    // argument hEta.
    const double a = 0.009904 - 0.00003422 * std::cos(v[hEta]);
    const double e = 0.10441 + EvaluateCosineSeries(kHyperionE, v);
    // One table serves twice: its cosines tilt the orbit towards or away from the ecliptic, and
    // its sines shift the node in the next statement.
    const double inclination = s.JS + (-0.747 + EvaluateCosineSeries(kHyperionPlane, v)) * kDegToRad;
    // The subtracted angle is 0.747 degrees in radians, the same constant offset as in the
    // inclination above, so the divisor is the sine of the mean inclination. The two constants
    // must change together.
    const double node = s.OmegaS + (-0.061 + EvaluateSineSeries(kHyperionPlane, v)) /
                                       std::sin(s.JS - 0.013037609512397642) * kDegToRad;
    const double lambda = (176.7481 + 16.9199514 * s.t6 + EvaluateSineSeries(kHyperionLambda, v)) * kDegToRad;
    // The pericentre runs backwards by 18.67 degrees a year, about one turn in 19.3 years.
    const double peri = (69.993 - 18.6702 * s.t8 + EvaluateSineSeries(kHyperionPeri, v)) * kDegToRad;
    FinishSatellite(context, saturn, 6, a, e, lambda - peri, peri - node, inclination, node, 0.0);
}

void ComputeIapetusPosition(const TimeContext* context, BodyPosition* saturn) {
    if (!context || !saturn || !HasPlanetPlace(saturn)) return;
    const SaturnTime s = TimeOf(context, saturn);
    const double t11 = s.t11, t7 = s.t7, t4 = s.t4;
    // ePrime and i0 are the slowly changing means without periodic terms. They also serve as
    // divisors further down.
    const double ePrime = 0.0288184 + 0.000575 * t11;
    const double i0 = 18.45959 + t11 * (-0.9555 - 0.0702 * t11 + 0.0054 * t11 * t11);
    const double mu = 76.19854 + 4.53795711 * s.t10;
    const double peri0 = 352.905 + 11.65 * t11;
    const double node0 = 143.1294 + t11 * (-3.797 + 0.116 * t11 + 0.008 * t11 * t11);
    const double a0 = 0.02380984;

    // The angles from here to Phi stay in degrees and are converted when they enter v.
    const double psi = 4.367 - 0.195 * t7;
    const double theta = 146.819 - 3.918 * t7;
    const double W5 = 267.263 + 1222.114 * t7;
    const double periS = 91.796 + 0.562 * t7;
    const double LT = 261.319 + 22.576974 * t4;
    const double W4 = 277.102 + 0.001389 * t4;
    const double phi = 60.47 + 1.521 * t7;
    const double Phi = 205.055 - 2.091 * t7;

    // The enum gives each argument its slot. All nine are filled before any series runs, as the
    // evaluator reads slot 0 for every unused factor.
    double v[kIapetusArgs];
    v[il] = (mu - peri0) * kDegToRad;
    v[ils] = (W5 - periS) * kDegToRad;
    v[ilT] = (LT - W4) * kDegToRad;
    v[ig] = (peri0 - node0 - psi) * kDegToRad;
    v[igs] = (periS - theta) * kDegToRad;
    v[igT] = (W4 - Phi) * kDegToRad;
    v[ig1] = (peri0 - node0 - phi) * kDegToRad;
    v[ipsi] = psi * kDegToRad;
    v[iphi] = phi * kDegToRad;

    // A relative correction: the series is multiplied by a0, whereas the eccentricity series below
    // is added directly.
    const double a = a0 + a0 * 1e-5 * EvaluateCosineSeries(kIapetusA, v);
    const double e = ePrime + 1e-5 * EvaluateCosineSeries(kIapetusE, v);
    const double inclination = (i0 + EvaluateCosineSeries(kIapetusI, v)) * kDegToRad;
    const double lambda = (mu + EvaluateSineSeries(kIapetusLambda, v)) * kDegToRad;
    // Divided by the mean ePrime, not by the e just computed, because the amplitudes of the table
    // are given for ePrime.
    const double peri = (peri0 + EvaluateSineSeries(kIapetusPeri, v) / ePrime) * kDegToRad;
    // SinDeg is used because i0 is still in degrees. The divisor is the mean inclination, without
    // the periodic terms added above.
    const double node = (node0 + EvaluateSineSeries(kIapetusNode, v) / SinDeg(i0)) * kDegToRad;
    FinishSatellite(context, saturn, 7, a, e, lambda - peri, peri - node, inclination, node, 0.0);
}

void ComputeSaturnSatellites(const TimeContext* context, BodyPosition* saturn, int selector) {
    if (!context || !saturn || !HasPlanetPlace(saturn)) return;
    // A selector out of range returns before anything is written, so satelliteCount keeps its
    // former value.
    if (selector < 0 || selector > kSaturnSatellites) return;
    // Selector 0 passes through unchanged and asks for all four inner satellites, while 1 to 4 ask
    // for one.
    if (selector <= 4) ComputeSaturnInnerSatellites(context, saturn, selector);
    // From here a selector is one more than the array index that gets filled: 5 fills element 4,
    // and 8 fills element 7.
    if (selector == 0 || selector == 5) ComputeRheaPosition(context, saturn);
    if (selector == 0 || selector == 6) ComputeTitanPosition(context, saturn);
    if (selector == 0 || selector == 7) ComputeHyperionPosition(context, saturn);
    if (selector == 0 || selector == 8) ComputeIapetusPosition(context, saturn);
    // The count says how many satellites were computed, not where they are: selector 6 fills
    // element 5 and sets the count to 1. It is set here and not in the single routines, so calling
    // one of those directly leaves it alone.
    saturn->satelliteCount = static_cast<uint16_t>(selector == 0 ? kSaturnSatellites : 1);
}
