// VSOP87, Pluto and Moon series.
#include "astro/series.h"

#include <cmath>
#include <cstddef>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/ephemdata.h"
#include "astro/lunarargs.h"
#include "astro/numeric.h"
#include "astro/seriessum.h"

namespace {

// Angle reduced to [0, 2pi).
double ReduceHalfOpen(double x) {
    const double y = NormalizeAngle(x, kTwoPi);
    return y >= kTwoPi ? 0.0 : y;
}

// Sine and cosine of a sum of multiples, built term by term with the
// angle-addition rules, starting from the first non-zero multiplier so that
// a single multiple is used as it stands.
struct AngleSum {
    bool started = false;
    double s = 0.0;
    double c = 1.0;

    // Adds k times an angle whose multiples' sines and cosines are given
    // (element |k|); a negative k negates the sine.
    void Add(int k, const double* sines, const double* cosines) {
        if (k == 0) return;
        const int n = k < 0 ? -k : k;
        const double sk = k < 0 ? -sines[n] : sines[n];
        const double ck = cosines[n];
        if (!started) {
            s = sk;
            c = ck;
            started = true;
            return;
        }
        const double sum = s * ck + c * sk;
        c = c * ck - s * sk;
        s = sum;
    }
};

// The FK5 correction of a VSOP87 position of date (Meeus 32.3), T in Julian
// centuries; l and b in radians, changed in place.
void ApplyFk5Correction(double t, double* l, double* b) {
    const double lPrime = *l - (1.397 + 0.00031 * t) * t * kDegToRad;
    const double cl = std::cos(lPrime);
    const double sl = std::sin(lPrime);
    const double cb = std::cos(*b);
    if (cb != 0.0) *l += (-0.09033 + 0.03916 * (cl + sl) * std::tan(*b)) * kArcsecToRad;
    *b += 0.03916 * (cl - sl) * kArcsecToRad;
}

// Mean longitude of the Moon L' (degrees; lowest power first).
constexpr double kMoonMeanLongitude[5] = {218.3164591, 481267.88134236, -0.0013268, 0.000001855835, -0.0000000153388};

// L, B, R from a record's columns: for each variable the sum over the powers
// p of tau^p times the sum of its terms, tau = T / 10; then the FK5 correction.
void EvaluateColumns(const SeriesColumns& series, double t, EclipticPosition* out) {
    const double tau = t * 0.1;
    double values[kSeriesVariables];
    for (int v = 0; v < kSeriesVariables; ++v) {
        values[v] = SumCosineSeries(series.a.data(), series.b.data(), series.c.data(), series.begin[v], series.count[v],
                                    kSeriesPowers, tau);
    }
    double l = NormalizeAngle(values[0], kTwoPi);
    double b = values[1];
    ApplyFk5Correction(t, &l, &b);
    out->longitude = l;
    out->latitude = b;
    out->radius = values[2];
}

}  // namespace

int ComputeVsopPosition(int record, double t, EclipticPosition* out) {
    if (!out) return 0;
    const SeriesColumns* series = GetPlanetSeriesColumns(record);
    if (!series) return 0;
    EvaluateColumns(*series, t, out);
    return 1;
}

int ComputeVsopLeadingPosition(int record, double t, EclipticPosition* out) {
    if (!out) return 0;
    const SeriesColumns* series = GetPlanetLeadingColumns(record);
    if (!series) return 0;
    EvaluateColumns(*series, t, out);
    return 1;
}

int ComputeHeliocentricPosition(int body, double t, EclipticPosition* out) {
    if (body == kBodyPluto) return ComputePlutoPosition(t, out);
    if (body < 0 || body > kBodyNeptune) return 0;
    return ComputeVsopPosition(body, t, out);
}

int ComputePlutoPosition(double t, EclipticPosition* out) {
    if (!out) return 0;
    const PlutoTermMultipliers* multipliers = GetPlutoMultipliers();
    const PlutoTermCoefficients* coefficients = GetPlutoCoefficients();
    if (!multipliers || !coefficients) return 0;
    const double j = (34.35 + 3034.9057 * t) * kDegToRad;
    const double s = (50.08 + 1222.1138 * t) * kDegToRad;
    const double p = (238.96 + 144.96 * t) * kDegToRad;
    double sj[kPlutoMaxJ + 1], cj[kPlutoMaxJ + 1];
    double ss[kPlutoMaxS + 1], cs[kPlutoMaxS + 1];
    double sp[kPlutoMaxP + 1], cp[kPlutoMaxP + 1];
    ComputeSinCosMultiples(j, kPlutoMaxJ, sj, cj);
    ComputeSinCosMultiples(s, kPlutoMaxS, ss, cs);
    ComputeSinCosMultiples(p, kPlutoMaxP, sp, cp);
    double sumL = 0.0, sumB = 0.0, sumR = 0.0;
    for (int k = 0; k < kPlutoTerms; ++k) {
        AngleSum alpha;
        alpha.Add(multipliers[k].j, sj, cj);
        alpha.Add(multipliers[k].s, ss, cs);
        alpha.Add(multipliers[k].p, sp, cp);
        const PlutoTermCoefficients& c = coefficients[k];
        sumL += c.longitudeA * alpha.s + c.longitudeB * alpha.c;
        sumB += c.latitudeA * alpha.s + c.latitudeB * alpha.c;
        sumR += c.radiusA * alpha.s + c.radiusB * alpha.c;
    }
    const double l = (238.956785 + 144.96 * t + sumL * 0.000001) * kDegToRad;
    out->longitude = NormalizeAngle(l, kTwoPi);
    out->latitude = (-3.908202 + sumB * 0.000001) * kDegToRad;
    out->radius = 40.7247248 + sumR * 0.0000001;
    return 1;
}

int ComputeSunGeometric(double t, int record, EclipticPosition* out) {
    if (!out) return 0;
    EclipticPosition earth;
    if (!ComputeVsopPosition(record, t, &earth)) return 0;
    out->longitude = ReduceHalfOpen(earth.longitude + kPi);
    out->latitude = -earth.latitude;
    out->radius = earth.radius;
    return 1;
}

int ComputeSunRectangular(double t, int record, double obliquity, double out[3]) {
    if (!out) return 0;
    EclipticPosition sun;
    if (!ComputeSunGeometric(t, record, &sun)) return 0;
    const double cb = std::cos(sun.latitude);
    const double x = sun.radius * cb * std::cos(sun.longitude);
    const double y = sun.radius * cb * std::sin(sun.longitude);
    const double z = sun.radius * std::sin(sun.latitude);
    if (record == 0) {
        // From the dynamical ecliptic of J2000 to the FK5 equator of J2000.
        out[0] = x + 0.000000440360 * y - 0.000000190919 * z;
        out[1] = -0.000000479966 * x + 0.917482137087 * y - 0.397776982902 * z;
        out[2] = 0.397776982902 * y + 0.917482137087 * z;
    } else {
        const double ce = std::cos(obliquity);
        const double se = std::sin(obliquity);
        out[0] = x;
        out[1] = y * ce - z * se;
        out[2] = y * se + z * ce;
    }
    return 1;
}

int ComputeMoonPosition(const TimeContext* context, BodyPosition* moon) {
    if (!context || !moon) return 0;
    const MoonLongitudeTerm* lr = GetMoonLongitudeTable();
    const MoonLatitudeTerm* lb = GetMoonLatitudeTable();
    if (!lr || !lb) return 0;
    const double t = context->centuriesTt;

    const double lp = NormalizeAngle(EvaluatePolynomial(kMoonMeanLongitude, 4, t) * kDegToRad, kTwoPi);
    double omega, d, m, mp, f, e;
    ComputeLunarArguments(t, &omega, &d, &m, &mp, &f, &e);
    const double a1 = (119.75 + 131.849 * t) * kDegToRad;
    const double a2 = (53.09 + 479264.29 * t) * kDegToRad;
    const double a3 = (313.45 + 481266.484 * t) * kDegToRad;

    double sd[kMoonMaxD + 1], cd[kMoonMaxD + 1];
    double sm[kMoonMaxM + 1], cm[kMoonMaxM + 1];
    double smp[kMoonMaxMp + 1], cmp[kMoonMaxMp + 1];
    double sf[kMoonMaxF + 1], cf[kMoonMaxF + 1];
    ComputeSinCosMultiples(d, kMoonMaxD, sd, cd);
    ComputeSinCosMultiples(m, kMoonMaxM, sm, cm);
    ComputeSinCosMultiples(mp, kMoonMaxMp, smp, cmp);
    ComputeSinCosMultiples(f, kMoonMaxF, sf, cf);
    // The terms in M shrink with the decreasing eccentricity of the Earth's
    // orbit: E for |k| = 1, E^2 for |k| = 2.
    double ek = 1.0;
    for (int k = 1; k <= kMoonMaxM; ++k) {
        ek *= e;
        sm[k] *= ek;
        cm[k] *= ek;
    }

    double sumL = 0.0, sumR = 0.0, sumB = 0.0;
    for (int k = 0; k < kMoonTermRows; ++k) {
        AngleSum alpha;
        alpha.Add(lr[k].d, sd, cd);
        alpha.Add(lr[k].m, sm, cm);
        alpha.Add(lr[k].mp, smp, cmp);
        alpha.Add(lr[k].f, sf, cf);
        sumL += lr[k].sumL * alpha.s;
        sumR += lr[k].sumR * alpha.c;
    }
    for (int k = 0; k < kMoonTermRows; ++k) {
        AngleSum alpha;
        alpha.Add(lb[k].d, sd, cd);
        alpha.Add(lb[k].m, sm, cm);
        alpha.Add(lb[k].mp, smp, cmp);
        alpha.Add(lb[k].f, sf, cf);
        sumB += lb[k].sumB * alpha.s;
    }
    // Additive terms: Venus (A1), Jupiter (A2) and the flattening of the Earth.
    sumL += 3958.0 * std::sin(a1) + 1962.0 * std::sin(lp - f) + 318.0 * std::sin(a2);
    sumB += -2235.0 * std::sin(lp) + 382.0 * std::sin(a3) + 350.0 * std::sin(a1) * std::cos(f) +
            127.0 * std::sin(lp - mp) - 115.0 * std::sin(lp + mp);

    double longitude = lp + sumL * 0.000001 * kDegToRad;
    while (longitude < 0.0) longitude += kTwoPi;
    const double latitude = sumB * 0.000001 * kDegToRad;
    const double distance = 385000.56 + sumR * 0.001;

    double ra = 0.0, dec = 0.0;
    ConvertEclipticToEquatorial(context, &ra, &dec, longitude, latitude, kMeanPlace);

    moon->body = kBodyMoon;
    moon->name = BodyNameRef(kBodyMoon);
    moon->satelliteCount = 0;
    moon->geoLongitude = longitude;
    moon->geoLatitude = latitude;
    moon->geoDistance = distance;
    moon->topoDistance = distance;
    moon->rightAscension = ReduceHalfOpen(ra);
    moon->declination = dec;
    return 1;
}
