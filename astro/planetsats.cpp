// The satellite entry and the satellites of Mars, Neptune and Pluto.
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

// One satellite of Mars: elements with their rates (degrees, days, years).
struct MarsSatellite {
    double a;  // AU
    double n;  // degrees per day
    double e;
    double inclination;                    // rad, on the Laplace plane
    double node0, nodeRate;                // degrees, degrees per day
    double perimars0, perimarsRate;        // degrees, degrees per day
    double laplaceNode0, laplaceNodeRate;  // degrees, degrees per year
    double laplaceIncl0, laplaceInclRate;  // degrees, degrees per year
    double radiusKm;
    double absoluteMagnitude;
};

constexpr MarsSatellite kMarsMoons[kMarsSatellites] = {
    {6.26974e-05, 1128.844556, 0.015, 0.019198621771937627, 327.9, -0.43553, 278.96, 0.43526, 47.39, -0.0014, 37.27,
     0.0008, 11.2, 11.8},
    {0.000156828, 285.161888, 0.0004, 0.031241393610698498, 240.38, -0.01801, 111.7, 0.01798, 46.37, -0.0014, 36.62,
     0.0008, 6.37, 12.89},
};

// Triton: orbit on Neptune's equator, and the satellite.
constexpr double kTritonInclination = 2.7750036975009045;  // 159 degrees, retrograde
constexpr double kTritonAngle0 = 3.5065933600593673;       // rad at JD 2433282.5
constexpr double kTritonRate = 1.0691686843358643;         // rad per day
constexpr double kTritonA = 0.0023682663508519724;         // AU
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
void ToEquatorOfDate(const TimeContext* context, double startEpoch, double endEpoch, double* rightAscension,
                     double* declination) {
    PrecessionRecord precession;
    InitPrecession(&precession, startEpoch, endEpoch, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, rightAscension, declination, 0.0, 0.0, 0);
    ApplyNutationToEquatorial(context, rightAscension, declination, 1);
}

}  // namespace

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
        const double u = ReduceToCircle(plane.arc + L - laplaceNode - node + EquationOfCentre(L - perimars, s.e));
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

    ComputeSatelliteGeometry(context, neptune, 0, kTritonRadiusKm, kTritonA, plane.inclination, plane.node, u);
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
    ToEquatorOfDate(context, CenturiesFromDecimalYear(1950.0), context->centuriesUt, &node, &inclination);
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
