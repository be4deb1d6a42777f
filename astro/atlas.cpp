// Star-atlas pages.
#include "astro/atlas.h"

#include <cmath>

#include "astro/constants.h"

namespace {

// Hours and degrees of a place in radians; the right ascension reduced into
// [0, 24) h, a value that is not finite taken as 0. Both are snapped to a
// nanodegree (nano-hour) so that a place given on a zone limit in degrees
// (+5.5 deg) stays on it after the round trip through radians.
struct AtlasPlace {
    double hours;
    double degrees;
};

double Snap(double x) { return std::round(x * 1e9) / 1e9; }

AtlasPlace ToHoursDegrees(double ra, double dec) {
    if (!std::isfinite(ra)) ra = 0.0;
    if (!std::isfinite(dec)) dec = 0.0;
    ra = std::fmod(ra, kTwoPi);
    if (ra < 0.0) ra += kTwoPi;
    if (ra >= kTwoPi) ra = 0.0;
    double h = Snap(ra * 12.0 / kPi);
    if (h >= 24.0) h = 0.0;  // a value just below 2pi may round up to 24 h
    return {h, Snap(dec * 180.0 / kPi)};
}

// Atlas A: declination zones walked from the pole; a zone counts for every
// |d| at most the first limit and below each further one.
const double kZoneLimitA[16] = {90, 87, 81, 75, 69, 63, 57, 51, 45, 39, 33, 27, 21, 15, 9, 3};
const int kZoneChartsA[16] = {2, 4, 8, 10, 12, 14, 16, 20, 20, 22, 22, 24, 24, 24, 24, 24};
constexpr int kPagesPerVolumeA = 516;

// Atlas C: zones from the pole: lower limit of |d|, chart-index slope and
// offset, first northern page, southern offset and number of charts.
struct ZoneC {
    double lower;
    double slope;
    double offset;
    int firstPage;
    int southOffset;
    int charts;
};
const ZoneC kZonesC[8] = {
    {72.5, 0.5, 0.4166666666666667, 3, 457, 12},
    {61.0, 0.8333333333333334, 0.5, 15, 425, 20},
    {50.0, 1.0, 0.5, 35, 381, 24},
    {39.0, 1.25, 0.5, 59, 327, 30},
    {28.0, 1.5, 0.5, 89, 261, 36},
    {17.0, 1.875, 0.5, 125, 180, 45},
    {5.5, 1.875, 0.5, 170, 90, 45},
    {0.0, 1.875, 0.5, 215, 0, 45},
};

}  // namespace

/*
 * FindAtlasPageA
 * Given:  ra, dec  J2000 place, radians
 * Returned: volume 0 ... 2 and page 1 ... 1548; 1, or 0 for a null output.
 * Layout: three volumes of 8 h with 516 pages each, zones of 6 deg counted
 * from the pole, charts within a zone with increasing right ascension; the
 * zone within 3 deg of the equator has the same pages from both sides.
 */
int FindAtlasPageA(double ra, double dec, int32_t* volume, int32_t* page) {
    if (!volume || !page) return 0;
    AtlasPlace p = ToHoursDegrees(ra, dec);
    double h = p.hours;
    double d = p.degrees;
    const int hourPart = static_cast<int>(h);
    const bool south = d < 0.0;
    if (d > 87.0) h = 0.0;

    int vol = h <= 8.0 ? 0 : h <= 16.0 ? 1 : 2;

    double ad = std::fabs(d);
    if (ad > 90.0) ad = 90.0;
    int c = 0;
    int n = 0;
    double w = 0.0;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && !(ad < kZoneLimitA[i])) break;
        n = kZoneChartsA[i];
        c += n;
        w = 480.0 / n;
    }

    if (h == 8.0)
        h = 7.99;
    else if (h == 16.0)
        h = 15.99;
    else if (h == 24.0)
        h = 23.99;
    if (vol * 8 < h) h -= vol * 8;

    int k = static_cast<int>(h * 60.0 / w);
    if (ad > 87.0 && hourPart > 4 && hourPart < 16) {
        c = 1;
        n = 0;
    }
    *volume = vol;
    *page = south ? vol * kPagesPerVolumeA + kPagesPerVolumeA - c + n - k : c - k + vol * kPagesPerVolumeA;
    return 1;
}

/*
 * FindAtlasPageB
 * Given:  ra, dec  J2000 place, radians
 * Returned: chart 1 ... 26; 1, or 0 for a null output.
 * Layout: caps from 52 deg on (charts 1-3 north, 24-26 south, 8 h each),
 * middle zones from 18.5 deg (4-9 north, 18-23 south, 4 h each) and eight
 * equatorial charts 10-17 of 3 h centred on 2 h, 5 h, ... 23 h.
 */
int FindAtlasPageB(double ra, double dec, int32_t* chart) {
    if (!chart) return 0;
    AtlasPlace p = ToHoursDegrees(ra, dec);
    const double h = p.hours;
    const double ad = std::fabs(p.degrees);
    const bool south = p.degrees < 0.0;
    int result;
    if (ad < 18.5) {
        result = static_cast<int>(h / 3.0 + 0.8333333333333334) + 9;
        if (result == 9) result = 17;
    } else if (ad < 52.0) {
        result = static_cast<int>(h / 4.0) + 4 + (south ? 14 : 0);
    } else {
        result = static_cast<int>(h / 8.0) + 1 + (south ? 23 : 0);
    }
    *chart = result;
    return 1;
}

/*
 * FindAtlasPageC
 * Given:  ra, dec  J2000 place, radians
 * Returned: volume (1 north, 2 south, 3 equatorial) and page 1 ... 473;
 *           1, or 0 for a null output.
 * Layout: northern pages 1-214, the equatorial volume (|d| < 5.5 deg) 215-259
 * and the southern pages 260-473; each zone's chart index wraps to its
 * first page just below 24 h.
 */
int FindAtlasPageC(double ra, double dec, int32_t* volume, int32_t* page) {
    if (!volume || !page) return 0;
    AtlasPlace p = ToHoursDegrees(ra, dec);
    const double h = p.hours;
    const double d = p.degrees;
    const double ad = std::fabs(d);
    int vol = d > 0.0 ? 1 : 2;
    int result;
    if (ad >= 84.5) {
        int x = static_cast<int>(h / 12.0);
        result = d > 0.0 ? 1 + x : 474 - (1 + x);
    } else {
        const ZoneC* zone = &kZonesC[7];
        for (const ZoneC& z : kZonesC) {
            if (ad >= z.lower) {
                zone = &z;
                break;
            }
        }
        int x = static_cast<int>(h * zone->slope + zone->offset);
        if (x >= zone->charts) x = 0;
        result = zone->firstPage + x;
        if (zone->lower == 0.0)
            vol = 3;
        else if (vol == 2)
            result += zone->southOffset;
    }
    *volume = vol;
    *page = result;
    return 1;
}

/*
 * FindAtlasPageD
 * Given:  ra, dec  J2000 place, radians
 * Returned: chart 1 ... 15: caps from +58 deg on (1 for RA below 12 h, else
 *           2) and beyond -58 deg (15); between them six charts of 4 h per band,
 *           3 to 13 odd north of the equator and 4 to 14 even south of it,
 *           counted from 24 h (0 h) with decreasing right ascension.
 */
int32_t FindAtlasPageD(double ra, double dec) {
    AtlasPlace p = ToHoursDegrees(ra, dec);
    const double alpha = p.hours * 15.0;
    const double d = p.degrees;
    if (d >= 58.0) return alpha < 180.0 ? 1 : 2;
    if (d < -58.0) return 15;
    const int q = static_cast<int>((360.0 - alpha) / 60.0 + 0.5) % 6;
    return d >= 0.0 ? 2 * q + 3 : 2 * q + 4;
}

/*
 * FindAtlasPageE
 * Given:  ra, dec  J2000 place, radians
 * Returned: chart 1 ... 93: caps beyond +74 deg (1 for RA below 12 h, else 2)
 *           and from -74 deg on (93); between them five bands of 30 deg
 *           (p = 0 around +60 ... 4 around -60) of eighteen charts of 80 min,
 *           chart q + 18 p + 3, q counted from 24 h with decreasing RA.
 */
int32_t FindAtlasPageE(double ra, double dec) {
    AtlasPlace p = ToHoursDegrees(ra, dec);
    const double alpha = p.hours * 15.0;
    const double d = p.degrees;
    if (d > 74.0) return alpha < 180.0 ? 1 : 2;
    if (d <= -74.0) return 93;
    const double t = (60.0 - d) / 30.0;
    const int band = static_cast<int>(t < 0.0 ? t - 0.5 : t + 0.5);
    const int q = static_cast<int>((360.0 - alpha) / 20.0 + 0.5) % 18;
    return q + 18 * band + 3;
}
