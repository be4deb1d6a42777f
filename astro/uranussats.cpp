// The Uranian-satellite table: loading and release; the satellites of Uranus.
#include "astro/uranussats.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/precession.h"
#include "astro/satellitegeometry.h"
#include "platform/kernel/fileio.h"

namespace {

// Keeps the coefficient table in process-wide memory and turns it into places of the satellites
// around Uranus. A load must succeed first, since ComputeUranusSatellites returns without output
// while the table is absent. It then evaluates the series into elements, tests them, carries
// Uranus' pole to the date, composes the orbit planes with that equator and solves each orbit.
std::unique_ptr<double[]> gUranianTable;

}  // namespace

int LoadUranianSatelliteTable(const char* folder) {
    FreeUranianSatelliteTable();
    const std::string path = std::string(folder ? folder : "") + "usats.bin";
    std::unique_ptr<double[]> table(new (std::nothrow) double[kUranianTableValues]);
    if (!table) return 0;
    FILE* file = PlatformFopen(path.c_str(), "rb");
    if (!file) return 0;
    const std::size_t read = std::fread(table.get(), 1, kUranianTableBytes, file);
    std::fclose(file);
    if (read != static_cast<std::size_t>(kUranianTableBytes)) return 0;
    for (int k = 0; k < kUranianTableValues; ++k) {
        if (!std::isfinite(table[k])) return 0;
    }
    gUranianTable = std::move(table);
    return 1;
}

void FreeUranianSatelliteTable() { gUranianTable.reset(); }

int IsUranianSatelliteTableLoaded() { return gUranianTable ? 1 : 0; }

const double* GetUranianSatelliteTable() { return gUranianTable.get(); }

namespace {

// Uranus' pole at J2000 (257.43, -15.10 degrees).
constexpr double kPoleRightAscension = 4.493001093409003;
constexpr double kPoleDeclination = -0.26354471705114374;

// Radii (km) of Ariel, Umbriel, Titania and Oberon.
constexpr double kUranianRadiusKm[kUranusSatellites] = {579.0, 586.0, 790.0, 762.0};

// Mean elements of one satellite on Uranus' equator.
struct UranianElements {
    double n;       // mean motion, rad per day
    double a;       // AU
    double lambda;  // mean longitude, rad
    double e;
    double peri;  // longitude of the pericentre, rad
    double inclination;
    double node;
};

// The series of satellite k at t days from JD 2444239.5 (table layout of
// "usats.bin").
UranianElements UranianSeries(const double* v, int k, double t) {
    UranianElements el;
    double n = 0.0;
    for (int j = 0; j < 4; ++j) {
        // Amplitudes start at 5, rates at 21 and phases at 37, four per satellite: k = 1, j = 2
        // reads v[11], v[27] and v[43].
        n += v[5 + 4 * k + j] * std::cos(1e-6 * (v[21 + 4 * k + j] * t + v[37 + 4 * k + j]));
    }
    el.n = 1e-6 * n;
    // Kepler's third law, a cubed = mu / n squared; a zero n gives an infinity or NaN here, which
    // UsableElements rejects.
    el.a = std::cbrt(v[0] * (1.0 + v[1 + k]) / (el.n * el.n));

    double lambda = v[53 + 6 * k] + v[54 + 6 * k] * t;
    // Terms start at j = 2 because slots 0 and 1 of the first block hold the constant and the
    // daily rate.
    for (int j = 2; j < 6; ++j) {
        lambda += v[53 + 6 * k + j] * std::sin(1e-6 * (v[77 + 6 * k + j] * t + v[101 + 6 * k + j]));
    }
    el.lambda = 1e-6 * lambda;

    double kk = 0.0, h = 0.0;
    for (int j = 0; j < 6; ++j) {
        // Here t is divided by the table value, not multiplied, and the argument carries no factor
        // of 1e-6.
        const double x = t / v[149 + 6 * k + j] + v[173 + 6 * k + j];
        kk += v[125 + 6 * k + j] * std::cos(x);
        h += v[125 + 6 * k + j] * std::sin(x);
    }
    kk *= 1e-6;
    h *= 1e-6;
    EccentricityFromVector(kk, h, &el.e, &el.peri);

    double q = 0.0, p = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double x = t / v[209 + 3 * k + j] + v[221 + 3 * k + j];
        q += v[197 + 3 * k + j] * std::cos(x);
        p += v[197 + 3 * k + j] * std::sin(x);
    }
    q *= 1e-6;
    p *= 1e-6;
    // The vector (q, p) has length sin(i / 2), hence the doubling: a length of 0.001 gives about
    // 0.002 rad.
    el.inclination = 2.0 * SafeAsin(std::sqrt(q * q + p * p));
    el.node = SafeAtan2(p, q);
    return el;
}

bool UsableElements(const UranianElements& el) {
    // A NaN fails el.e < 1.0 too; the bound keeps the root of (1 + e) / (1 - e) finite later.
    return std::isfinite(el.n) && el.n > 0.0 && std::isfinite(el.a) && std::isfinite(el.lambda) && el.e < 1.0 &&
           std::isfinite(el.inclination) && std::isfinite(el.node) && std::isfinite(el.peri);
}

}  // namespace

void ComputeUranusSatellites(const TimeContext* context, BodyPosition* uranus, int selector) {
    const double* table = GetUranianSatelliteTable();
    if (!table || !context || !uranus || !HasPlanetPlace(uranus)) return;
    int first = 0, last = 0;
    if (!SelectSatellites(selector, kUranusSatellites, &first, &last)) return;

    const double t = SatelliteTheoryDay(context, uranus) - 2444239.5;
    UranianElements elements[kUranusSatellites];
    for (int k = first; k <= last; ++k) {
        elements[k] = UranianSeries(table, k, t);
        // The whole selection is tested before the loop that writes satellites, so one bad set of
        // elements leaves none of them half updated.
        if (!UsableElements(elements[k])) return;
    }

    // Uranus' equator on the Earth's equator of date, referred to the
    // opposite pole.
    double alpha = kPoleRightAscension, delta = kPoleDeclination;
    PrecessionRecord precession;
    InitPrecession(&precession, kEpochJ2000, context->centuriesTt, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, &alpha, &delta, 0.0, 0.0, 0);
    ApplyNutationToEquatorial(context, &alpha, &delta, 1);
    // The opposite pole lies at (alpha + 180, -delta) degrees, so its equator has its node at
    // alpha - 90 and inclination 90 + delta: the J2000 pole gives 167.43 and 74.90.
    const double N = alpha - kHalfPi;
    const double J = kHalfPi + delta;

    for (int k = first; k <= last; ++k) {
        const UranianElements& el = elements[k];
        const OrbitPlane plane = ComposeOrbitPlanes(el.inclination, el.node, J, N);
        const double M = el.lambda - el.peri;
        const double E = SolveKepler(M, el.e);
        const double nu = TrueAnomalyFromEccentric(E, std::sqrt((1.0 + el.e) / (1.0 - el.e)));
        // Here lambda - node + nu - M equals nu + peri - node, the true angle from the orbit's
        // node.
        const double u = (el.lambda - el.node) + plane.arc + (nu - M) + kPi;
        ComputeSatelliteGeometry(context, uranus, k, kUranianRadiusKm[k], el.a, plane.inclination, plane.node, u);
        // Reverses the sense of the angle written by the geometry call, so it must come after it:
        // 1.0 becomes 5.283.
        uranus->satellites[kSatEarthAngle][k] = kTwoPi - uranus->satellites[kSatEarthAngle][k];
        uranus->satellites[kSatMagnitude][k] = SatelliteMagnitude(table[249 + k], uranus);
        uranus->satelliteNames[k] = SatelliteNameRef(kBodyUranus, k);
    }
    uranus->satelliteCount = static_cast<uint16_t>(selector == 0 ? kUranusSatellites : 1);
}
