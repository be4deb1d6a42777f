// The Galilean satellites: arguments, series, rotation, projection and the
// satellite block of Jupiter's record.
#include "astro/jupitersats.h"

#include <cmath>
#include <span>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/satellitegeometry.h"

namespace {

// Per satellite (Io, Europa, Ganymede, Callisto): radius (km), light-time
// constant K, magnitude V(1,0).
constexpr double kRadiusKm[4] = {1815.0, 1569.0, 2631.0, 2400.0};
constexpr double kLightTimeK[4] = {17295.0, 21819.0, 27558.0, 36548.0};
constexpr double kAbsoluteMagnitude[4] = {-1.68, -1.41, -2.09, -1.05};

// Light time of one AU in Julian centuries.
constexpr double kLightCenturiesPerAu = 1.5812507323750856e-07;

// Days from JDE 2443000.5 at J2000.
constexpr double kDaysFromEpochAtJ2000 = 8544.5;

// Centuries from B1950.0 to J2000.
constexpr double kCenturiesFromB1950 = 0.5000020944558512;

// Arguments of the series, as indexes into the array built from the record.
enum Arg : uint8_t {
    // The order here is free, since ArgumentArray fills the array by name, but the values must run
    // from 0 without gaps because they serve as array indexes.
    l1,
    l2,
    l3,
    l4,
    p1,
    p2,
    p3,
    p4,  // perijoves
    w1,
    w2,
    w3,
    w4,  // nodes
    s1,
    s2,
    s3,
    // Unlike the other arguments, these take fractional multipliers in the latitude tables, such
    // as -1.9927 for s1.
    s4,  // longitude perturbations
    phl,
    psi,
    G,
    Gp,
    Pi,
    // Must stay last, as it gives the length of the argument array.
    kArgCount
};

// The array arrives uninitialised from Sine and Cosine, so a new enumerator also needs an
// assignment here, or a term using it would read garbage.
void ArgumentArray(const JovianArguments* a, double v[kArgCount]) {
    v[l1] = a->l1;
    v[l2] = a->l2;
    v[l3] = a->l3;
    v[l4] = a->l4;
    v[p1] = a->pi1;
    v[p2] = a->pi2;
    v[p3] = a->pi3;
    v[p4] = a->pi4;
    v[w1] = a->omega1;
    v[w2] = a->omega2;
    v[w3] = a->omega3;
    v[w4] = a->omega4;
    v[s1] = a->sigma1;
    v[s2] = a->sigma2;
    v[s3] = a->sigma3;
    v[s4] = a->sigma4;
    v[phl] = a->phiLambda;
    v[psi] = a->psi;
    v[G] = a->G;
    v[Gp] = a->Gprime;
    v[Pi] = a->Pi;
}

// Rebuilds the argument array on every call. That is how the latitude series picks up the sigma
// and the true longitude that SatellitePosition has just put in the record. The result has the
// unit of the table's coefficients: degrees for longitude, a plain tangent for latitude.
double Sine(std::span<const SatelliteTerm> terms, const JovianArguments* a) {
    double v[kArgCount];
    ArgumentArray(a, v);
    return EvaluateSineSeries(terms, v);
}

// Counterpart of Sine for the radius tables, whose coefficients are fractions of the semi-major
// axis.
double Cosine(std::span<const SatelliteTerm> terms, const JovianArguments* a) {
    double v[kArgCount];
    ArgumentArray(a, v);
    return EvaluateCosineSeries(terms, v);
}

// Longitude perturbations, degrees: the leading terms of each satellite.
constexpr SatelliteTerm kIoLongitude[] = {
    {0.47259, {{l1, 2}, {l2, -2}}},
    {-0.0348, {{p3, 1}, {p4, -1}}},
    {-0.01756, {{p1, 1}, {p3, 1}, {G, -2}, {Pi, -2}}},
    {0.0108, {{l2, 1}, {p3, 1}, {l3, -2}}},
    {0.00757, {{phl, 1}}},
};
// A row is an amplitude followed by argument and multiplier pairs: the first one stands for
// 1.06476 sin(2 l2 - 2 l3) degrees.
constexpr SatelliteTerm kEuropaLongitude[] = {
    {1.06476, {{l2, 2}, {l3, -2}}},
    {0.04253, {{l1, 1}, {p3, 1}, {l2, -2}}},
    {0.03579, {{l2, 1}, {p3, -1}}},
};
constexpr SatelliteTerm kGanymedeLongitude[] = {
    {0.16477, {{l3, 1}, {p3, -1}}},
    {0.09062, {{l3, 1}, {p4, -1}}},
    {-0.06907, {{l2, 1}, {l3, -1}}},
};
// The amplitudes add up to 0.94054, so Callisto's true longitude stays within one degree of its
// mean longitude.
constexpr SatelliteTerm kCallistoLongitude[] = {
    {0.84109, {{l4, 1}, {p4, -1}}},
    {0.03429, {{p4, 1}, {p3, -1}}},
    {-0.03305, {{psi, 2}, {Pi, -2}}},
    {-0.03211, {{G, 1}}},
};

// Latitude series (tangent of B); l_i holds the satellite's true longitude.
constexpr SatelliteTerm kIoLatitude[] = {
    {0.0006502, {{l1, 1}, {w1, -1}}},
    {0.0001835, {{l1, 1}, {w2, -1}}},
    {0.0000329, {{l1, 1}, {w3, -1}}},
    {-0.0000311, {{l1, 1}, {psi, -1}}},
    {0.0000093, {{l1, 1}, {w4, -1}}},
    {0.0000075, {{l1, 3}, {l2, -4}, {s1, -1.9927}, {w2, 1}}},
    {0.0000046, {{l1, 1}, {psi, 1}, {G, -2}, {Pi, -2}}},
};
// While this table is evaluated l2 is the true longitude, but l1 and l3 are still mean longitudes,
// because SatellitePosition replaces just the satellite's own.
constexpr SatelliteTerm kEuropaLatitude[] = {
    {0.0081275, {{l2, 1}, {w2, -1}}},
    {0.0004512, {{l2, 1}, {w3, -1}}},
    {-0.0003286, {{l2, 1}, {psi, -1}}},
    {0.0001164, {{l2, 1}, {w4, -1}}},
    {0.0000273, {{l1, 1}, {l3, -2}, {s2, 1.0146}, {w2, 1}}},
    {0.0000143, {{l2, 1}, {psi, 1}, {G, -2}, {Pi, -2}}},
    {-0.0000143, {{l2, 1}, {w1, -1}}},
    {0.0000035, {{l2, 1}, {psi, -1}, {G, 1}}},
    {-0.0000028, {{l1, 1}, {l3, -2}, {s2, 1.0146}, {w3, 1}}},
};
// The s3 multiplier allows for l3 already containing sigma3: -3 (mean + s3) + 4.03 s3 leaves -3
// mean + 1.03 s3. Changing what l3 holds during the latitude step would therefore upset these
// terms.
constexpr SatelliteTerm kGanymedeLatitude[] = {
    {0.0032364, {{l3, 1}, {w3, -1}}},
    {-0.0016911, {{l3, 1}, {psi, -1}}},
    {0.0006849, {{l3, 1}, {w4, -1}}},
    {-0.0002806, {{l3, 1}, {w2, -1}}},
    {0.0000321, {{l3, 1}, {psi, 1}, {G, -2}, {Pi, -2}}},
    {0.0000051, {{l3, 1}, {psi, -1}, {G, 1}}},
    {-0.0000045, {{l3, 1}, {psi, -1}, {G, -1}}},
    {-0.0000045, {{l3, 1}, {psi, 1}, {Pi, -2}}},
    {0.0000037, {{l3, 1}, {psi, 1}, {G, -3}, {Pi, -2}}},
    {0.0000030, {{l2, 2}, {l3, -3}, {s3, 4.03}, {w2, 1}}},
    {-0.0000021, {{l2, 2}, {l3, -3}, {s3, 4.03}, {w3, 1}}},
};
// No sigma appears here, so Callisto's perturbation enters through l4 alone. The amplitudes sum to
// about 0.0127, which keeps the latitude within about 0.73 degrees of Jupiter's equator.
constexpr SatelliteTerm kCallistoLatitude[] = {
    {-0.0076579, {{l4, 1}, {psi, -1}}},
    {0.0044148, {{l4, 1}, {w4, -1}}},
    {-0.0005106, {{l4, 1}, {w3, -1}}},
    {0.0000773, {{l4, 1}, {psi, 1}, {G, -2}, {Pi, -2}}},
    {0.0000104, {{l4, 1}, {psi, -1}, {G, 1}}},
    {-0.0000102, {{l4, 1}, {psi, -1}, {G, -1}}},
    {0.0000088, {{l4, 1}, {psi, 1}, {G, -3}, {Pi, -2}}},
    {-0.0000038, {{l4, 1}, {psi, 1}, {G, -1}, {Pi, -2}}},
};

// Radius series (relative), with the mean longitudes.
constexpr SatelliteTerm kIoRadius[] = {
    {-0.0041339, {{l1, 2}, {l2, -2}}}, {-0.0000395, {{l1, 1}, {p3, -1}}},
    {-0.0000214, {{l1, 1}, {p4, -1}}}, {0.0000170, {{l1, 1}, {l2, -1}}},
    {-0.0000162, {{l1, 1}, {p1, -1}}}, {-0.0000130, {{l1, 4}, {l2, -4}}},
    {0.0000106, {{l1, 1}, {l3, -1}}},  {-0.0000063, {{l1, 1}, {p3, 1}, {G, -2}, {Pi, -2}}},
};
// The leading term moves Europa by up to 0.0093847 * 9.39912, about 0.088 Jupiter radii.
constexpr SatelliteTerm kEuropaRadius[] = {
    {0.0093847, {{l1, 1}, {l2, -1}}},  {-0.0003114, {{l2, 1}, {p3, -1}}}, {-0.0001738, {{l2, 1}, {p4, -1}}},
    {-0.0000941, {{l2, 1}, {p2, -1}}}, {0.0000553, {{l2, 1}, {l3, -1}}},  {0.0000523, {{l1, 1}, {l3, -1}}},
    {-0.0000290, {{l1, 2}, {l2, -2}}}, {0.0000166, {{l2, 2}, {w2, -2}}},  {0.0000107, {{l1, 1}, {l3, -2}, {p3, 1}}},
    {-0.0000102, {{l2, 1}, {p1, -1}}}, {-0.0000091, {{l1, 2}, {l3, -2}}},
};
constexpr SatelliteTerm kGanymedeRadius[] = {
    {-0.0014377, {{l3, 1}, {p3, -1}}},         {-0.0007904, {{l3, 1}, {p4, -1}}},
    {0.0006342, {{l2, 1}, {l3, -1}}},          {-0.0001758, {{l3, 2}, {l4, -2}}},
    {0.0000294, {{l3, 1}, {l4, -1}}},          {-0.0000156, {{l3, 3}, {l4, -3}}},
    {0.0000155, {{l1, 1}, {l3, -1}}},          {-0.0000153, {{l1, 1}, {l2, -1}}},
    {0.0000070, {{l2, 2}, {l3, -3}, {p3, 1}}}, {-0.0000051, {{l3, 1}, {p3, 1}, {G, -2}, {Pi, -2}}},
};
// The leading coefficient is negative because the satellite is nearest at its perijove: with l4 =
// p4 that term alone gives 26.3699 * (1 - 0.0073391), about 26.176 Jupiter radii.
constexpr SatelliteTerm kCallistoRadius[] = {
    {-0.0073391, {{l4, 1}, {p4, -1}}},
    {0.0001620, {{l4, 1}, {p3, -1}}},
    {0.0000974, {{l3, 1}, {l4, -1}}},
    {-0.0000603, {{l4, 1}, {p4, 1}, {G, -2}, {Pi, -2}}},
    {-0.0000269, {{l4, 2}, {p4, -2}}},
    {0.0000182, {{l4, 1}, {Pi, -1}}},
    {0.0000177, {{l3, 2}, {l4, -2}}},
    {0.0000167, {{psi, 1}, {w4, -1}}},
    {-0.0000167, {{l4, 2}, {w4, -1}, {psi, -1}}},
    {-0.0000155, {{l4, 2}, {G, -2}, {Pi, -2}}},
    {0.0000142, {{l4, 2}, {psi, -2}}},
    {0.0000104, {{l1, 1}, {l4, -1}}},
    {0.0000092, {{l2, 1}, {l4, -1}}},
    {-0.0000089, {{l4, 1}, {G, -1}, {Pi, -1}}},
    {0.0000048, {{l4, 2}, {w4, -2}}},
};

// Returns a reference into the record so that SatellitePosition can swap the true longitude in and
// out. Any index other than 0, 1 or 2 selects Callisto, so callers must pass 0 to 3.
double& MeanLongitude(JovianArguments* a, int i) {
    switch (i) {
        case 0: return a->l1;
        case 1: return a->l2;
        case 2: return a->l3;
        default: return a->l4;
    }
}

// Same index rule as MeanLongitude; the reference is used to store the sigma.
double& Perturbation(JovianArguments* a, int i) {
    switch (i) {
        case 0: return a->sigma1;
        case 1: return a->sigma2;
        case 2: return a->sigma3;
        default: return a->sigma4;
    }
}

using SeriesRoutine = double (*)(const JovianArguments*);

// Steps shared by the four position routines: Sigma into the record, L, B
// while the record holds L, then R with the mean longitude restored.
void SatellitePosition(JovianArguments* a, int i, SeriesRoutine longitude, SeriesRoutine latitude, SeriesRoutine radius,
                       double out[3]) {
    if (!a || !out) return;
    // Has to run first, while the record still holds the mean longitude, since the longitude
    // tables are built on mean values.
    const double sigma = longitude(a);
    // Stored before the latitude step because the tables of Io, Europa and Ganymede read their own
    // sigma. No table reads another satellite's sigma, so the satellites can be computed in any
    // order or singly.
    Perturbation(a, i) = sigma;
    double& l = MeanLongitude(a, i);
    const double mean = l;
    l = mean + sigma;
    out[0] = l;
    out[1] = std::atan(latitude(a));
    // Must come before the radius series, which needs the mean longitude, and before any other
    // satellite is computed: Europa's longitude series, for instance, reads l1.
    l = mean;
    out[2] = kGalileanSemiMajorAxes[i] * (1.0 + radius(a));
}

// Rotations from Jupiter's equator to the ecliptic of date.
void RotateToEcliptic(const JovianArguments* a, double v[3]) {
    // The order of the four turns matters, as rotations do not commute. The vector is updated in
    // place, and the helpers take the cosine before the sine.
    RotateAboutX(v, a->cosI, a->sinI, v);
    RotateAboutZ(v, a->cosPhi, a->sinPhi, v);
    RotateAboutX(v, a->cosJ, a->sinJ, v);
    RotateAboutZ(v, a->cosOmega, a->sinOmega, v);
}

// One satellite seen by one observer: (X, Y, Z) in Jupiter radii.
void SkyPosition(int i, const double jovicentric[3], const EclipticPosition* observer, const double pole[3],
                 double out[3]) {
    ProjectSatelliteToSky(i, jovicentric, observer, pole, 0, out);
}

}  // namespace

// Indexed by satellite number, like the radius, light-time and magnitude tables above; the orders
// must agree.
const double kGalileanSemiMajorAxes[4] = {5.9073, 9.39912, 14.9924, 26.3699};

const GalileanPositionRoutine kGalileanPositionRoutines[4] = {ComputeIoPosition, ComputeEuropaPosition,
                                                              ComputeGanymedePosition, ComputeCallistoPosition};

// Mean arguments linear in t (days from JDE 2443000.5), Jupiter's equator and
// orbit from T.
int ComputeJovianArguments(JovianArguments* a, double T) {
    if (!a) return 0;
    *a = JovianArguments{};
    a->T = T;
    // At T = 0 this gives t = 8544.5 days, the span from JDE 2443000.5 to J2000 (JDE 2451545.0).
    const double t = kDaysPerCentury * T + kDaysFromEpochAtJ2000;
    // The sines take radians but gamma itself stays in degrees, at most about 0.365, because it is
    // added to G before that sum is converted.
    const double gamma = 0.33033 * std::sin((163.679 + 0.0010512 * t) * kDegToRad) +
                         0.03439 * std::sin((34.486 - 0.0161731 * t) * kDegToRad);
    a->phiLambda = (191.8132 + 0.17390023 * t) * kDegToRad;
    a->psi = (316.5182 - 0.00000208 * t) * kDegToRad;
    a->G = (30.23756 + 0.0830925701 * t + gamma) * kDegToRad;
    a->Gprime = (31.97853 + 0.0334597339 * t) * kDegToRad;
    a->Pi = 13.469942 * kDegToRad;

    // Io moves over 203 degrees a day, so by J2000 its angle has passed 4800 turns; the fast mean
    // longitudes are reduced, while the slow angles below are left as they come.
    a->l1 = ReduceToCircle((106.07947 + 203.488955432 * t) * kDegToRad);
    a->l2 = ReduceToCircle((175.72938 + 101.37472455 * t) * kDegToRad);
    a->l3 = ReduceToCircle((120.55434 + 50.31760911 * t) * kDegToRad);
    a->l4 = ReduceToCircle((84.44868 + 21.571071314 * t) * kDegToRad);
    a->pi1 = (58.3329 + 0.16103936 * t) * kDegToRad;
    a->pi2 = (132.8959 + 0.04647985 * t) * kDegToRad;
    a->pi3 = (187.2887 + 0.0071274 * t) * kDegToRad;
    a->pi4 = (335.3418 + 0.00183998 * t) * kDegToRad;
    // The nodes move backwards, hence the negative rates.
    a->omega1 = (311.0793 - 0.1327943 * t) * kDegToRad;
    a->omega2 = (100.5099 - 0.03263047 * t) * kDegToRad;
    a->omega3 = (119.1688 - 0.00717704 * t) * kDegToRad;
    a->omega4 = (322.5729 - 0.00175934 * t) * kDegToRad;

    const double I = (3.120162 + 0.0006 * T) * kDegToRad;
    const double Omega = (100.464441 + T * (1.020955 + T * (0.00040117 + T * 0.000000569))) * kDegToRad;
    const double T0 = T + kCenturiesFromB1950;
    // Precession in longitude since B1950.0, about 0.698 degrees at T = 0. It carries psi to the
    // equinox of date, so that it can be compared with Omega in the next step.
    const double P = (1.3966626 + 0.0003088 * T0) * T0 * kDegToRad;
    const double phi = a->psi + P - Omega;
    const double J = (1.30327 + T * (-0.0054966 + T * (0.00000465 - T * 0.000000004))) * kDegToRad;
    // Kept in the record because the same four rotations are applied to the pole point and to each
    // satellite.
    a->cosI = std::cos(I);
    a->cosPhi = std::cos(phi);
    a->cosJ = std::cos(J);
    a->cosOmega = std::cos(Omega);
    a->sinI = std::sin(I);
    a->sinPhi = std::sin(phi);
    a->sinJ = std::sin(J);
    a->sinOmega = std::sin(Omega);
    return 1;
}

// The null test has to precede Sine, which reads the record without checking it.
double IoLongitudeSeries(const JovianArguments* a) { return a ? Sine(kIoLongitude, a) * kDegToRad : 0.0; }
double EuropaLongitudeSeries(const JovianArguments* a) { return a ? Sine(kEuropaLongitude, a) * kDegToRad : 0.0; }
double GanymedeLongitudeSeries(const JovianArguments* a) { return a ? Sine(kGanymedeLongitude, a) * kDegToRad : 0.0; }
double CallistoLongitudeSeries(const JovianArguments* a) { return a ? Sine(kCallistoLongitude, a) * kDegToRad : 0.0; }

// No conversion to radians here: these sums are tangents, and SatellitePosition takes the
// arctangent.
double IoLatitudeSeries(const JovianArguments* a) { return a ? Sine(kIoLatitude, a) : 0.0; }
double EuropaLatitudeSeries(const JovianArguments* a) { return a ? Sine(kEuropaLatitude, a) : 0.0; }
double GanymedeLatitudeSeries(const JovianArguments* a) { return a ? Sine(kGanymedeLatitude, a) : 0.0; }
double CallistoLatitudeSeries(const JovianArguments* a) { return a ? Sine(kCallistoLatitude, a) : 0.0; }

double IoRadiusSeries(const JovianArguments* a) { return a ? Cosine(kIoRadius, a) : 0.0; }
double EuropaRadiusSeries(const JovianArguments* a) { return a ? Cosine(kEuropaRadius, a) : 0.0; }
double GanymedeRadiusSeries(const JovianArguments* a) { return a ? Cosine(kGanymedeRadius, a) : 0.0; }
double CallistoRadiusSeries(const JovianArguments* a) { return a ? Cosine(kCallistoRadius, a) : 0.0; }

// The index passed on picks the sigma, the mean longitude and the semi-major axis, so it must
// belong to the same satellite as the three series.
void ComputeIoPosition(JovianArguments* a, double out[3]) {
    SatellitePosition(a, 0, IoLongitudeSeries, IoLatitudeSeries, IoRadiusSeries, out);
}
void ComputeEuropaPosition(JovianArguments* a, double out[3]) {
    SatellitePosition(a, 1, EuropaLongitudeSeries, EuropaLatitudeSeries, EuropaRadiusSeries, out);
}
void ComputeGanymedePosition(JovianArguments* a, double out[3]) {
    SatellitePosition(a, 2, GanymedeLongitudeSeries, GanymedeLatitudeSeries, GanymedeRadiusSeries, out);
}
void ComputeCallistoPosition(JovianArguments* a, double out[3]) {
    SatellitePosition(a, 3, CallistoLongitudeSeries, CallistoLatitudeSeries, CallistoRadiusSeries, out);
}

void ComputeSatelliteJovicentric(int satellite, JovianArguments* a, double out[3]) {
    if (!a || !out) return;
    double v[3] = {0.0, 0.0, 0.0};
    // Number 5 is tested apart because it lies outside the satellite range; number 4 is neither
    // and ends in the zero branch.
    if (satellite == kJupiterPolePoint) {
        v[2] = 1.0;
    } else if (satellite >= 0 && satellite < 4) {
        double lbr[3];
        kGalileanPositionRoutines[satellite](a, lbr);
        // Counting the longitude from psi puts the X axis on the line about which the first
        // rotation, by I, tilts the equator.
        lbr[0] -= a->psi;
        SphericalToRectangular(lbr, v);
    } else {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    // The pole and the satellites go through the same turns, which is what lets the projected pole
    // orient the satellites later.
    RotateToEcliptic(a, v);
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

// Turn to the observer's line of sight, then to Jupiter's pole, then the
// differential light time and the perspective factor.
void ProjectSatelliteToSky(int satellite, const double in[3], const EclipticPosition* observer, const double pole[3],
                           int flattening, double out[3]) {
    if (!in || !observer || !out) return;
    const bool polePoint = satellite == kJupiterPolePoint;
    if (!polePoint && !pole) return;
    // Taken from the input before anything is written, since out may be the same array.
    const double radius = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    const double lambda0 = observer->longitude;
    const double beta0 = observer->latitude;
    const double delta = observer->radius;

    double v[3] = {in[0], in[1], in[2]};
    // The sine is passed in the cosine's place and the reverse, which turns by the complement of
    // lambda0.
    RotateAboutZ(v, std::sin(lambda0), std::cos(lambda0), v);  // by pi/2 - lambda0
    // Exchanging Y and Z makes Z the depth along the line of sight and Y the northward axis. This
    // is a reflection, so the resulting axes (west, north, away) are left-handed.
    const double y = v[1];
    v[1] = v[2];
    v[2] = y;
    RotateAboutX(v, std::cos(beta0), std::sin(beta0), v);
    // The pole point stops here: its direction on the sky is wanted before any turn to the pole,
    // light-time shift or perspective.
    if (!polePoint) {
        const double rho = std::hypot(pole[0], pole[1]);
        // Brings the projected pole onto +Y. A pole at (0.3, 0.4) has rho = 0.5, cosine 0.8 and
        // sine 0.6, and would itself land on (0.24 - 0.24, 0.18 + 0.32) = (0, 0.5). With rho = 0
        // the pole points along the line of sight and gives no direction, so the turn is skipped.
        if (rho > 0.0) RotateAboutZ(v, pole[1] / rho, pole[0] / rho, v);
        if (flattening != 0) v[1] *= kJupiterFlattening;
        // The range test protects the index into kLightTimeK, and the radius test the division
        // below.
        if (satellite >= 0 && satellite < 4 && radius > 0.0) {
            const double q = v[0] / radius;
            // The shift is greatest when the satellite is straight in front or behind, moving
            // across the line of sight, and vanishes at greatest elongation, where |q| = 1. For Io
            // at X = 0 and |Z| = 5.9 it is 5.9 / 17295, about 0.00034 Jupiter radii. The fmax
            // keeps rounding from giving the root a negative number.
            v[0] += std::fabs(v[2]) / kLightTimeK[satellite] * std::sqrt(std::fmax(0.0, 1.0 - q * q));
        }
        // A satellite beyond the planet has Z > 0 and is drawn slightly closer to the centre: with
        // delta = 5 and Z = 20.95 the factor is 5 / 5.01, about 0.998. Z itself is not scaled.
        const double denominator = delta + v[2] / kJupiterRadiiPerAu;
        const double w = denominator != 0.0 ? delta / denominator : 1.0;
        v[0] *= w;
        v[1] *= w;
    }
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

void ComputeJupiterSatellites(const TimeContext* context, BodyPosition* jupiter, int selection) {
    if (!context || !jupiter || !HasPlanetPlace(jupiter)) return;
    int first = 0, last = 0;
    if (!SelectSatellites(selection, kJupiterSatellites, &first, &last)) return;

    const double delta = jupiter->geoDistance;
    const double r = jupiter->helioRadius;
    JovianArguments args;
    // Steps back to the moment the light left Jupiter: 5 AU is about 41.6 minutes. The same
    // arguments serve the Sun's view, so both views show one configuration.
    ComputeJovianArguments(&args, context->centuriesTt - delta * kLightCenturiesPerAu);

    const EclipticPosition earthView{jupiter->geoLongitude, jupiter->geoLatitude, delta};
    const EclipticPosition sunView{jupiter->helioLongitude, jupiter->helioLatitude, r};
    double pole[3], earthPole[3], sunPole[3];
    // Done once before the loop, as the pole does not depend on the satellite. Each observer needs
    // a separate projected pole because the line of sight differs.
    ComputeSatelliteJovicentric(kJupiterPolePoint, &args, pole);
    ProjectSatelliteToSky(kJupiterPolePoint, pole, &earthView, nullptr, 0, earthPole);
    ProjectSatelliteToSky(kJupiterPolePoint, pole, &sunView, nullptr, 0, sunPole);

    // Apparent equatorial semidiameter, which turns offsets in Jupiter radii into angles; the
    // Sun's separations are scaled with it too.
    const double s = 0.5 * jupiter->equatorialDiameter;
    const double axis = jupiter->axisPositionAngle;
    const double sunDistanceKm = r * kKmPerAu;
    // Both ends are included; for a single satellite first equals last.
    for (int i = first; i <= last; ++i) {
        double jovicentric[3], e[3], h[3];
        ComputeSatelliteJovicentric(i, &args, jovicentric);

        SkyPosition(i, jovicentric, &earthView, earthPole, e);
        const double separation = std::hypot(e[0], e[1]) * s;
        // X points west, so it is negated to measure from north through east: an offset straight
        // along the pole gives the axis angle itself, and one due east of it gives axis + 90
        // degrees.
        const double pa = ReduceToCircle(axis + kHalfPi - SafeAtan2(e[1], -e[0]));
        // Runs from 0 behind the planet through pi/2 on the west side and pi in front to 3pi/2 on
        // the east side.
        jupiter->satellites[kSatEarthAngle][i] = ReduceToCircle(SafeAtan2(-e[0], -e[2]) + kPi);
        jupiter->satellites[kSatEarthPositionAngle][i] = pa;
        jupiter->satellites[kSatEarthSeparation][i] = separation;
        // The signs make this component positive towards the east and the next one positive
        // towards the south.
        jupiter->satellites[kSatComponentX][i] = separation * std::sin(pa);
        jupiter->satellites[kSatComponentY][i] = -separation * std::cos(pa);
        jupiter->satellites[kSatMagnitude][i] = SatelliteMagnitude(kAbsoluteMagnitude[i], jupiter);
        jupiter->satelliteNames[i] = SatelliteNameRef(kBodyJupiter, i);

        SkyPosition(i, jovicentric, &sunView, sunPole, h);
        // Distance from Jupiter's centre in km, taken from the vector projected for the Sun.
        const double d = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) * kJupiterRadiusKm;
        jupiter->satellites[kSatSunAngle][i] = ReduceToCircle(SafeAtan2(-h[0], -h[2]) + kPi);
        jupiter->satellites[kSatSunPositionAngle][i] = axis + kHalfPi - SafeAtan2(h[1], -h[0]);
        jupiter->satellites[kSatSunSeparation][i] = std::hypot(h[0], h[1]) * s;

        // Umbra and penumbra cones of the satellite at Jupiter's surface.
        const double rho = kRadiusKm[i];
        const double height = d - kJupiterRadiusKm;
        // The Sun's distance less d is that of a satellite on the sunward side, the case in which
        // its shadow can reach the planet. The values are written wherever the satellite stands,
        // so check the Sun angle before using them.
        const double a = SafeAsin(rho / (sunDistanceKm - d));
        const double b = SafeAsin(rho / height);
        const double c = std::atan(kSunRadiusKm / (sunDistanceKm - d));
        // Dividing by rho gives the shadow's radius in satellite radii. For Io, height is about
        // 350800 km and b about 0.00517; with c near 0.0009 the umbra comes to about 0.83 and the
        // penumbra to about 1.17.
        jupiter->satellites[kSatUmbra][i] = std::tan(a + b - c) * height / rho;
        jupiter->satellites[kSatPenumbra][i] = std::tan(a + b + c) * height / rho;
    }
    // With a count of 1 the filled element is selection - 1, not necessarily element 0, so a
    // reader cannot simply loop from 0 up to the count.
    jupiter->satelliteCount = static_cast<uint16_t>(selection == 0 ? kJupiterSatellites : 1);
}
