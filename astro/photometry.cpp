// Photometry and illumination of the solar-system bodies.
#include "astro/photometry.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"

namespace {

// The Earth's equatorial radius, AU.
constexpr double kEarthRadiusAu = 4.263521265e-05;

// V(1,0): magnitude at 1 AU from the Sun and the observer at zero phase,
// indexed by body 0 ... 9.
constexpr double kAbsoluteMagnitude[10] = {-26.8, -0.42, -4.40, 0.0, -1.52, -9.40, -8.88, -7.19, -6.87, -1.00};

// Equatorial semidiameter at 1 AU, arc-seconds, indexed by body 0 ... 10;
// for the Moon (10) the product of semidiameter (") and distance (km).
constexpr double kSemidiameter[11] = {
    959.63, 3.36, 8.41, 0.0, 4.68, 98.44, 82.73, 35.02, 33.50, 2.07, kMoonSemidiameterArcsecKm};

// Jupiter's polar diameter at 1 AU, arc-seconds (twice 92.06").
constexpr double kJupiterPolarDiameter = 184.12;
// Squared eccentricity of Saturn's disk outline, 1 - (73.82 / 82.73)^2.
constexpr double kSaturnOutlineE2 = 0.2038;
// The largest phase angle of the H, G system, 120 degrees.
constexpr double kMaxAsteroidPhase = 2.0943951023931953;

bool Positive(double x) { return std::isfinite(x) && x > 0.0; }

// Saturn's ring tilt B seen from the Earth (Meeus ch. 45): the ring plane's
// inclination and node at T(TT) and the geocentric ecliptic place.
double SaturnRingTilt(double t, double longitude, double latitude) {
    const double i = (28.075216 - 0.012998 * t + 0.000004 * t * t) * kDegToRad;
    const double node = (169.508470 + 1.394681 * t + 0.000412 * t * t) * kDegToRad;
    return SafeAsin(std::sin(i) * std::cos(latitude) * std::sin(longitude - node) - std::cos(i) * std::sin(latitude));
}

}  // namespace

/* ComputeIlluminatedFraction: k = (1 + cos i) / 2 with cos i by the law of
 * cosines in the triangle Sun-body-observer (Meeus 41.4, 46.1). */
double ComputeIlluminatedFraction(double r, double bigR, double delta) {
    return ((r * r + delta * delta - bigR * bigR) / (2.0 * r * delta) + 1.0) / 2.0;
}

/* ComputePhaseAngle: the angle at the body, from the law of cosines. */
double ComputePhaseAngle(double r, double bigR, double delta) {
    const double c = (r * r + delta * delta - bigR * bigR) / (2.0 * r * delta);
    if (c >= -1.0) return SafeAcos(c);
    return kPi;
}

/* ComputePositionAngle (Meeus 46.5): tan PA = cos d2 sin(a2 - a1) /
 * (sin d2 cos d1 - cos d2 sin d1 cos(a2 - a1)). */
double ComputePositionAngle(double ra1, double dec1, double ra2, double dec2) {
    const double da = ra2 - ra1;
    return SafeAtan2(std::cos(dec2) * std::sin(da),
                     std::sin(dec2) * std::cos(dec1) - std::cos(dec2) * std::sin(dec1) * std::cos(da));
}

/* ComputeSunPositionAngle: the geocentric Sun (L + pi, -B) in true-obliquity
 * equatorial coordinates, then the position angle from the body's place. */
double ComputeSunPositionAngle(const TimeContext* context, double ra, double dec, EclipticPosition earth) {
    if (!context) return 0.0;
    double sunRa = 0.0, sunDec = 0.0;
    ConvertEclipticToEquatorial(context, &sunRa, &sunDec, earth.longitude + kPi, -earth.latitude, kApparentPlace);
    return ComputePositionAngle(ra, dec, sunRa, sunDec);
}

/* ComputePlanetMagnitude: V(1,0) + 5 log10(r delta) plus the phase terms of
 * Meeus ch. 40 (i in degrees); Saturn adds 0.044 dU - 2.60 sin|B| + 1.25 sin^2 B. */
void ComputePlanetMagnitude(BodyPosition* body) {
    if (!body) return;
    const int number = body->body;
    if (number < 0 || number > kBodyPluto) return;
    const double product = body->helioRadius * body->geoDistance;
    if (!Positive(product)) {
        body->magnitude = kNoMagnitudeValue;
        return;
    }
    const double i = body->phaseAngle * kRadToDeg;
    double m = kAbsoluteMagnitude[number] + 5.0 * std::log10(product);
    switch (number) {
        case kBodyMercury: m += 0.038 * i - 0.000273 * i * i + 0.000002 * i * i * i; break;
        case kBodyVenus: m += 0.0009 * i + 0.000239 * i * i - 0.00000065 * i * i * i; break;
        case kBodyMars: m += 0.016 * i; break;
        case kBodyJupiter: m += 0.005 * i; break;
        case kBodySaturn: {
            const double deltaU = body->magnitude * kRadToDeg;
            const double sinB = std::sin(body->earthLatitude);
            m += 0.044 * deltaU - 2.60 * std::fabs(sinB) + 1.25 * sinB * sinB;
            break;
        }
        default: break;
    }
    body->magnitude = m;
}

/* ComputeCometMagnitude: m = g + 5 log10 delta + 2.5 k log10 r. */
double ComputeCometMagnitude(double r, double delta, double h, double n) {
    if (!Positive(r) || !Positive(delta) || !std::isfinite(h) || !std::isfinite(n)) return kNoMagnitudeValue;
    const double m = h + 5.0 * std::log10(delta) + 2.5 * n * std::log10(r);
    return std::isfinite(m) ? m : kNoMagnitudeValue;
}

/* FitCometMagnitudeParameters: the two equations of ComputeCometMagnitude
 * solved for n, then g from the first observation. */
void FitCometMagnitudeParameters(double m1, double m2, double r1, double r2, double delta1, double delta2, double* h,
                                 double* n) {
    if (!h || !n) return;
    if (!Positive(r1) || !Positive(r2) || !Positive(delta1) || !Positive(delta2) || r1 == r2) return;
    *n = ((m1 - m2) - 5.0 * (std::log10(delta1) - std::log10(delta2))) / (2.5 * (std::log10(r1) - std::log10(r2)));
    *h = m1 - 5.0 * std::log10(delta1) - 2.5 * *n * std::log10(r1);
}

/* ComputeAsteroidMagnitude (H, G system, Meeus ch. 32):
 * m = H + 5 log10(r delta) - 2.5 log10((1 - G) phi1 + G phi2),
 * phi1 = exp(-3.33 tan^0.63(beta/2)), phi2 = exp(-1.87 tan^1.22(beta/2)). */
double ComputeAsteroidMagnitude(double r, double delta, double phaseAngle, double h, double g) {
    if (!Positive(r) || !Positive(delta) || !std::isfinite(phaseAngle) || !std::isfinite(h) || !std::isfinite(g))
        return kNoMagnitudeValue;
    double beta = phaseAngle;
    if (NormalizeAngle(beta, kTwoPi) > kMaxAsteroidPhase) beta = kMaxAsteroidPhase;
    const double t = std::tan(beta / 2.0);
    const double phi1 = std::exp(-3.33 * std::pow(t, 0.63));
    const double phi2 = std::exp(-1.87 * std::pow(t, 1.22));
    const double phase = (1.0 - g) * phi1 + g * phi2;
    if (!Positive(phase)) return kNoMagnitudeValue;
    const double m = h + 5.0 * std::log10(r * delta) - 2.5 * std::log10(phase);
    return std::isfinite(m) ? m : kNoMagnitudeValue;
}

double ComputeRatio(double a, double b) { return b / a; }

double TaperByDistance(double r, double value) {
    if (r > 3.0) return 0.0;
    if (r < 1.75) return (0.9 + 0.058 * r) * value;
    return (1.0 - 0.8 * (r - 1.75)) * value;
}

/* ComputeCometTail: the tail points away from the Sun; its apparent length
 * grows with the sine of the phase angle. No tail beyond 2 AU. */
void ComputeCometTail(const TimeContext* context, EclipticPosition earth, double r, double phaseAngle, double scale,
                      double ra, double dec, double* length, double* positionAngle) {
    if (!context || !length || !positionAngle) return;
    if (r > 2.0) {
        *length = 0.0;
        *positionAngle = 0.0;
        return;
    }
    *positionAngle = NormalizeAngle(ComputeSunPositionAngle(context, ra, dec, earth) + kPi, kTwoPi);
    *length = 10.0 * scale * std::sin(phaseAngle);
}

/* ComputeApparentDiameters (Meeus ch. 55): 2 s / distance, arc-seconds to
 * radians; Jupiter's polar diameter from its own constant, Saturn's from the
 * flattened outline at the ring tilt B. */
void ComputeApparentDiameters(const TimeContext* context, BodyPosition* body) {
    if (!context || !body) return;
    const int number = body->body;
    if (number < 0 || number > kBodyMoon || number == kBodyEarth) return;
    const double distance = number == kBodyMoon ? body->topoDistance : body->geoDistance;
    const double equatorial = 2.0 * kSemidiameter[number] / distance;
    double polar = equatorial;
    if (number == kBodyJupiter) {
        polar = kJupiterPolarDiameter / distance;
    } else if (number == kBodySaturn) {
        const double b = SaturnRingTilt(context->centuriesTt, body->geoLongitude, body->geoLatitude);
        body->earthLatitude = b;
        const double cosB = std::cos(b);
        polar = equatorial * std::sqrt(1.0 - kSaturnOutlineE2 * cosB * cosB);
    }
    body->equatorialDiameter = equatorial * kArcsecToRad;
    body->polarDiameter = polar * kArcsecToRad;
}

namespace {

// One periodic term of the Moon's phases: coefficient x E^power x
// sin(m M + mp M' + f F + o Omega).
struct PhaseTerm {
    double coefficient;
    int ePower;
    int m, mp, f, o;
};

// New moon (Meeus table 47.A, first column).
constexpr PhaseTerm kNewMoonTerms[25] = {
    {-0.40720, 0, 0, 1, 0, 0}, {0.17241, 1, 1, 0, 0, 0},   {0.01608, 0, 0, 2, 0, 0},    {0.01039, 0, 0, 0, 2, 0},
    {0.00739, 1, -1, 1, 0, 0}, {-0.00514, 1, 1, 1, 0, 0},  {0.00208, 2, 2, 0, 0, 0},    {-0.00111, 0, 0, 1, -2, 0},
    {-0.00057, 0, 0, 1, 2, 0}, {0.00056, 1, 1, 2, 0, 0},   {-0.00042, 0, 0, 3, 0, 0},   {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1},   {-0.00007, 0, 2, 1, 0, 0},
    {0.00004, 0, 0, 2, -2, 0}, {0.00004, 0, 3, 0, 0, 0},   {0.00003, 0, 1, 1, -2, 0},   {0.00003, 0, 0, 2, 2, 0},
    {-0.00003, 0, 1, 1, 2, 0}, {0.00003, 0, -1, 1, 2, 0},  {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
};

// Full moon: the first seven coefficients differ, the rest are the new moon's.
constexpr PhaseTerm kFullMoonFirstTerms[7] = {
    {-0.40614, 0, 0, 1, 0, 0}, {0.17302, 1, 1, 0, 0, 0},  {0.01614, 0, 0, 2, 0, 0}, {0.01043, 0, 0, 0, 2, 0},
    {0.00734, 1, -1, 1, 0, 0}, {-0.00515, 1, 1, 1, 0, 0}, {0.00209, 2, 2, 0, 0, 0},
};

// First and last quarters.
constexpr PhaseTerm kQuarterTerms[25] = {
    {-0.62801, 0, 0, 1, 0, 0},   {0.17172, 1, 1, 0, 0, 0},  {-0.01183, 1, 1, 1, 0, 0},  {0.00862, 0, 0, 2, 0, 0},
    {0.00804, 0, 0, 0, 2, 0},    {0.00454, 1, -1, 1, 0, 0}, {0.00204, 2, 2, 0, 0, 0},   {-0.00180, 0, 0, 1, -2, 0},
    {-0.00070, 0, 0, 1, 2, 0},   {-0.00040, 0, 0, 3, 0, 0}, {-0.00034, 1, -1, 2, 0, 0}, {0.00032, 1, 1, 0, 2, 0},
    {0.00032, 1, 1, 0, -2, 0},   {-0.00028, 2, 2, 1, 0, 0}, {0.00027, 1, 1, 2, 0, 0},   {-0.00017, 0, 0, 0, 0, 1},
    {-0.00005, 0, -1, 1, -2, 0}, {0.00004, 0, 0, 2, 2, 0},  {-0.00004, 0, 1, 1, 2, 0},  {0.00004, 0, -2, 1, 0, 0},
    {0.00003, 0, 1, 1, -2, 0},   {0.00003, 0, 3, 0, 0, 0},  {0.00002, 0, 0, 2, -2, 0},  {0.00002, 0, -1, 1, 2, 0},
    {-0.00002, 0, 1, 3, 0, 0},
};

// Planetary arguments A1 ... A14: constant and rate per lunation (degrees),
// with their amplitudes (days). A1 also has -0.009173 T^2.
struct PlanetaryArgument {
    double c0, c1, amplitude;
};
constexpr PlanetaryArgument kPlanetaryArguments[14] = {
    {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
    {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
    {207.14, 2.453732, 0.000060},  {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
    {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
    {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
};

double SumTerms(const PhaseTerm* terms, int count, double e, double m, double mp, double f, double o) {
    double sum = 0.0;
    for (int j = 0; j < count; ++j) {
        const PhaseTerm& term = terms[j];
        double c = term.coefficient;
        for (int p = 0; p < term.ePower; ++p) c *= e;
        sum += c * std::sin(term.m * m + term.mp * mp + term.f * f + term.o * o);
    }
    return sum;
}

double Reduced(double degrees) { return NormalizeAngle(degrees * kDegToRad, kTwoPi); }

}  // namespace

/* ComputeNextMoonPhase (Meeus, ch. 47, first edition's mean phase): the
 * lunation k from the year, the mean phase JDE, then the periodic terms in
 * M, M', F, Omega with the eccentricity factor E, the quarters' W term and
 * the fourteen planetary terms. */
double ComputeNextMoonPhase(double decimalYear, int kind) {
    if (kind < kNewMoon || kind > kLastQuarter) return 0.0;
    const double k0 = (decimalYear - 2000.0) * 12.3685;
    static constexpr double kOffsets[4] = {1.0, 0.25, 0.5, 0.75};
    double k = std::floor(k0) + kOffsets[kind];
    if (k0 - 0.25 >= k) k += 1.0;

    const double t = k / 1236.85;
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    double jde = 2451550.09765 + 29.530588853 * k + 0.0001337 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    const double e = 1.0 - 0.002516 * t - 0.0000074 * t2;
    const double m = Reduced(2.5534 + 29.10535669 * k - 0.0000218 * t2 - 0.00000011 * t3);
    const double mp = Reduced(201.5643 + 385.81693528 * k + 0.0107438 * t2 + 0.00001239 * t3 - 0.000000058 * t4);
    const double f = Reduced(160.7108 + 390.67050274 * k - 0.0016341 * t2 - 0.00000227 * t3 + 0.000000011 * t4);
    const double o = Reduced(124.7746 - 1.56375580 * k + 0.0020691 * t2 + 0.00000215 * t3);

    if (kind == kNewMoon) {
        jde += SumTerms(kNewMoonTerms, 25, e, m, mp, f, o);
    } else if (kind == kFullMoon) {
        jde += SumTerms(kFullMoonFirstTerms, 7, e, m, mp, f, o) + SumTerms(kNewMoonTerms + 7, 18, e, m, mp, f, o);
    } else {
        jde += SumTerms(kQuarterTerms, 25, e, m, mp, f, o);
        const double w = 0.00306 - 0.00038 * e * std::cos(m) + 0.00026 * std::cos(mp) - 0.00002 * std::cos(mp - m) +
                         0.00002 * std::cos(mp + m) + 0.00002 * std::cos(2.0 * f);
        jde += kind == kFirstQuarter ? w : -w;
    }

    for (int j = 0; j < 14; ++j) {
        const PlanetaryArgument& a = kPlanetaryArguments[j];
        double degrees = a.c0 + a.c1 * k;
        if (j == 0) degrees -= 0.009173 * t2;
        jde += a.amplitude * std::sin(degrees * kDegToRad);
    }
    return jde;
}

void ComputeEarthShadowRadii(double sunDistance, double moonDistance, double sunSemidiameter, double* umbraRadius,
                             double* penumbraRadius) {
    if (!umbraRadius || !penumbraRadius) return;
    const double moonParallax = 0.99834 * SafeAsin(kEarthRadiusAu / moonDistance);
    const double sunParallax = SafeAsin(kEarthRadiusAu / sunDistance);
    *umbraRadius = 1.02 * (moonParallax + sunParallax - sunSemidiameter);
    *penumbraRadius = 1.02 * (moonParallax + sunParallax + sunSemidiameter);
}
