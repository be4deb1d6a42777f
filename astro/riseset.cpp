// Rise, transit, set, air mass and the refracted horizontal place.
#include "astro/riseset.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/parallax.h"

namespace {

// The refraction at the horizon, 34'.
constexpr double kHorizonRefraction = 34.0 * kArcminToRad;

// Magnitudes of 90 and more mean "no magnitude".
constexpr double kNoMagnitudeFrom = 90.0;

// Only kRisesAndSets has a semi-diurnal arc to compute, so callers settle the other two cases
// before they use the arc formula.
enum class Crossing { kRisesAndSets, kAlwaysAbove, kNeverReaches };

// Which of the three cases applies at latitude phi for the declination.
Crossing ClassifyCrossing(double phi, double declination, double h0) {
    // At latitude 50 degrees with h0 = -0.567 degrees the limits are 39.433 and -40.567: a
    // declination of 45 stays above h0 all day, and one of -45 never reaches it.
    if (phi >= 0.0) {
        if (declination > (kHalfPi - phi) + h0) return Crossing::kAlwaysAbove;
        if (declination < (phi - kHalfPi) + h0) return Crossing::kNeverReaches;
    } else {
        // South of the equator the two limits change places and h0 changes sign. At latitude -50
        // degrees with h0 = -0.567 degrees, a declination below -39.433 stays up and one above
        // 40.567 never reaches h0.
        if (declination < (-kHalfPi - phi) - h0) return Crossing::kAlwaysAbove;
        if (declination > (phi + kHalfPi) - h0) return Crossing::kNeverReaches;
    }
    // A declination exactly on a limit counts as rising and setting, because the tests above are
    // strict.
    return Crossing::kRisesAndSets;
}

// Semi-diurnal arc H0 in hours (Meeus 15.1), with the stored sine and cosine
// of the latitude.
double SemiDiurnalArcHours(const LocationRecord* site, double declination, double h0) {
    // The case test uses site->latitude but this formula uses the stored sine and cosine, so the
    // three fields must agree. For declination 0, latitude 50 degrees and h0 = -0.01454 the
    // quotient is about -0.0226, an arc of about 6.09 hours.
    const double cosH0 = (std::sin(h0) - std::sin(declination) * site->sinLatitude) /
                         (std::cos(declination) * site->cosLatitude);
    // These are hours of hour angle, that is sidereal hours. The callers multiply by
    // kSiderealToSolar before they add the arc to a clock time.
    return SafeAcos(cosH0) * kRadToHour;
}

// By-value form of WrapHours for use inside expressions. It has the same limit of one step.
double Wrapped(double hours) {
    WrapHours(&hours);
    return hours;
}

// The semi-diurnal arc (hours) of a single rise or set: 1 with *arc, 0 for a
// body that stays above the crossing altitude, -1 for one that never reaches it.
int CrossingArcHours(const LocationRecord* site, double declination, double h0, int body, double* arc) {
    // An h0 of 0 is resolved here once, so the case test and the arc formula work with the same
    // altitude.
    const double h = ComputeCrossingAltitude(site, h0, body);
    // *arc is written only when there is a crossing, so a caller must check for a return of 1
    // before reading it.
    switch (ClassifyCrossing(site->latitude, declination, h)) {
        case Crossing::kAlwaysAbove: return 0;
        case Crossing::kNeverReaches: return -1;
        default: break;
    }
    *arc = SemiDiurnalArcHours(site, declination, h);
    return 1;
}

}  // namespace

double ComputeCrossingAltitude(const LocationRecord* site, double h0, int body) {
    // Zero is the request for the standard altitude, so an explicit crossing altitude must differ
    // from 0. An explicit h0 is returned without the dip.
    if (h0 != 0.0 || !site) return h0;
    // Everything but the Sun and the Moon takes the star value, including planets and the body
    // number -1.
    double standard = kStarStandardAltitude;
    if (body == kBodySun) standard = kSunStandardAltitude;
    if (body == kBodyMoon) standard = kMoonStandardAltitude;
    // The dip is added as a signed altitude, in the same sense in which ComputeHorizontalPlace
    // compares an altitude with it.
    if (site->elevation > 0.0) standard += site->horizonDip;
    return standard;
}

// The textbook rule for the Moon: its upper limb on the refracted horizon.
// Given: site; the Moon's topocentric distance, km. Returned: radians.
double ComputeMoonStandardAltitude(const LocationRecord* site, double topocentricDistanceKm) {
    // The semidiameter grows as the distance shrinks, so a nearer Moon has a lower crossing
    // altitude. The distance is a divisor and must be above 0.
    double standard = -(kHorizonRefraction + kMoonSemidiameterArcsecKm * kArcsecToRad / topocentricDistanceKm);
    if (site && site->elevation > 0.0) standard += site->horizonDip;
    return standard;
}

void WrapHours(double* hours) {
    if (!hours) return;
    // A sidereal day separates two successive crossings of a fixed position, so a step leads to
    // the neighbouring event. 13.5 becomes about -10.43, while 40 becomes about 16.07 and stays
    // outside the range, so inputs should lie within about 36 hours of zero.
    if (*hours < -12.0) {
        *hours += kSiderealDayHours;
    } else if (*hours > 12.0) {
        *hours -= kSiderealDayHours;
    }
}

int ComputeRiseTransitSet(const LocationRecord* site, double hourAngle, double declination, double base, double h0,
                          int body, double* rise, double* transit, double* set) {
    // A null site is the sole failure. Each of the three cases below returns 1, so a caller tells
    // them apart by the values written.
    if (!site) return -2;
    const double h = ComputeCrossingAltitude(site, h0, body);
    const double hours = hourAngle * kRadToHour;
    double riseTime, transitTime, setTime;
    switch (ClassifyCrossing(site->latitude, declination, h)) {
        case Crossing::kAlwaysAbove:
            // No crossing exists here, so rise and set get the marker 0.0, but the body still
            // culminates and its transit is computed as usual.
            riseTime = setTime = 0.0;
            transitTime = Wrapped(base - hours * kSiderealToSolar);
            break;
        case Crossing::kNeverReaches: riseTime = transitTime = setTime = -1.0; break;
        default: {
            // With base 20 h, an hour angle of 2 h and an arc of 6 h, the set comes to 23.99 and
            // wraps to 0.05, the transit 18.01 wraps to -5.93, and the rise 12.02 wraps to -11.91.
            // Each time is wrapped by itself, so the three need not come out in the order rise,
            // transit, set.
            const double arc = SemiDiurnalArcHours(site, declination, h);
            setTime = Wrapped(base + (arc - hours) * kSiderealToSolar);
            transitTime = Wrapped(base - hours * kSiderealToSolar);
            riseTime = Wrapped(base - (hours + arc) * kSiderealToSolar);
            break;
        }
    }
    // Each output is optional by itself, so a caller may ask for one or two of the times.
    if (rise) *rise = riseTime;
    if (transit) *transit = transitTime;
    if (set) *set = setTime;
    return 1;
}

int ComputeTransitTime(const LocationRecord* site, double hourAngle, double /*declination*/, double base,
                       double* transit) {
    // No altitude is tested, so a time also results for a body that never reaches the horizon,
    // where ComputeRiseTransitSet would give -1.0.
    if (!site || !transit) return 0;
    *transit = Wrapped(base - hourAngle * kRadToHour * kSiderealToSolar);
    return 1;
}

int ComputeRiseTime(const LocationRecord* site, double hourAngle, double declination, double base, double h0, int body,
                    double* rise) {
    if (!site || !rise) return 0;
    double arc = 0.0;
    const int crosses = CrossingArcHours(site, declination, h0, body, &arc);
    // The case code passes straight through and *rise keeps the caller's value, unlike
    // ComputeRiseTransitSet, which writes markers.
    if (crosses != 1) return crosses;
    *rise = Wrapped(base - (hourAngle * kRadToHour + arc) * kSiderealToSolar);
    return 1;
}

int ComputeSetTime(const LocationRecord* site, double hourAngle, double declination, double base, double h0, int body,
                   double* set) {
    if (!site || !set) return 0;
    double arc = 0.0;
    // The arc is the same one that ComputeRiseTime uses. A set lies one arc after the transit and
    // a rise one arc before it, so only the sign of the arc differs.
    const int crosses = CrossingArcHours(site, declination, h0, body, &arc);
    if (crosses != 1) return crosses;
    *set = Wrapped(base + (arc - hourAngle * kRadToHour) * kSiderealToSolar);
    return 1;
}

// Air mass: sec z with a first-order correction. Given: altitude, rad.
double ComputeAirmass(double altitude) {
    // Written as a negated comparison so that a NaN altitude also returns 0.0.
    if (!(altitude > 0.0)) return 0.0;
    const double secZ = 1.0 / std::sin(altitude);
    // At an altitude of 30 degrees sec z is 2, and the correction lowers the result to 1.9928.
    return secZ * (1.0 - 0.0012 * (secZ * secZ - 1.0));
}

// Extinction, magnitudes. Given: altitude, rad.
double ComputeExtinction(double altitude) {
    // As in ComputeAirmass, the negated test also catches NaN. The result is then a fixed dimming
    // of 20 magnitudes.
    if (!(altitude > 0.0)) return 20.0;
    return 0.1 / std::sin(altitude);
}

int ComputeHorizontalPlace(const LocationRecord* site, const TimeContext* context, double* raAzimuth,
                           double* decAltitude, double* magnitude, int acceptBelow) {
    if (!site || !context || !raAzimuth || !decAltitude) return 0;
    // Both places are passed in and out through the same pointers, so the hour angle is taken
    // before the right ascension is overwritten.
    const double hourAngle = ComputeHourAngle(context, *raAzimuth, kApparentPlace);
    double azimuth = 0.0, altitude = 0.0;
    ConvertEquatorialToHorizontal(site, hourAngle, *decAltitude, &azimuth, &altitude, 1);
    // Reverses the sense in which azimuth is counted. The inverse routine applies the same
    // reversal, so both must change together.
    azimuth = kTwoPi - azimuth;
    altitude += ComputeRefractionFromTrueAltitude(altitude);
    // Near the zenith the added refraction could carry the altitude past pi/2.
    if (altitude > kHalfPi) altitude = kHalfPi;
    *raAzimuth = azimuth;
    *decAltitude = altitude;
    // The extinction is taken at the refracted altitude, the value the inverse routine receives,
    // so that it can subtract the same amount.
    if (magnitude && *magnitude < kNoMagnitudeFrom) *magnitude += ComputeExtinction(altitude);
    // The place and the magnitude are already written here, so a 0 for a body below the dip still
    // leaves converted values behind.
    return (acceptBelow != 0 || altitude >= site->horizonDip) ? 1 : 0;
}

int ComputeEquatorialFromHorizontalPlace(const LocationRecord* site, const TimeContext* context, double* azimuthRa,
                                         double* altitudeDec, double* magnitude) {
    if (!site || !context || !azimuthRa || !altitudeDec) return 0;
    // This must come before *altitudeDec is overwritten, since the extinction depends on the
    // refracted altitude.
    if (magnitude && *magnitude < kNoMagnitudeFrom) *magnitude -= ComputeExtinction(*altitudeDec);
    const double azimuth = kTwoPi - *azimuthRa;
    // The input already contains refraction, so the function for apparent altitude is used here,
    // not the one for true altitude.
    double altitude = *altitudeDec - ComputeRefractionFromApparentAltitude(*altitudeDec);
    if (altitude > kHalfPi) altitude = kHalfPi;
    double hourAngle = 0.0, declination = 0.0;
    ConvertHorizontalToEquatorial(site, &hourAngle, &declination, azimuth, altitude);
    *azimuthRa = ComputeHourAnglePositive(context, hourAngle, kApparentPlace);
    *altitudeDec = declination;
    return 1;
}

void ComputeBodyTopocentricPlace(const LocationRecord* site, const TimeContext* context, BodyPosition* body,
                                 double* rightAscension, double* declination) {
    if (!site || !context || !body || !rightAscension || !declination) return;
    const int which = body->body;
    double distance = body->geoDistance;
    if (which == kBodyMoon || which == kBodyEarthShadow) {
        // A distance that cannot give a parallax leaves the place as it is.
        if (!(std::isfinite(distance) && distance > 0.0)) return;
        // The quotient is the sine of the horizontal parallax: at 384400 km it is 0.0166, or about
        // 0.95 degrees.
        ComputeTopocentricPlace(site, context, kEarthRadiusKm / distance, rightAscension, declination, &distance);
        // The record now holds the topocentric distance. A second call on the same record would
        // take it for the geocentric one, so the distance must be computed afresh before each
        // call.
        body->geoDistance = distance;
        double alpha = NormalizeAngle(*rightAscension, kTwoPi);
        // Keeps the right ascension below 2pi even if the reduction returns 2pi itself.
        if (alpha >= kTwoPi) alpha = 0.0;
        *rightAscension = alpha;
    } else {
        ApplyParallax(site, context, distance, rightAscension, declination);
    }
}

// Point at a distance and position angle (spherical triangle, Meeus ch. 17
// inverted). Given: position angle, distance, start point; radians.
void ComputeOffsetPosition(double positionAngle, double distance, double ra0, double dec0, double* rightAscension,
                           double* declination) {
    if (!rightAscension || !declination) return;
    // For a zero distance the arc cosine below would work on a quotient near 1, where rounding
    // could shift the right ascension.
    if (distance == 0.0) {
        *rightAscension = ra0;
        *declination = dec0;
        return;
    }
    const double dec = SafeAsin(std::cos(positionAngle) * std::cos(dec0) * std::sin(distance) +
                                std::sin(dec0) * std::cos(distance));
    // The arc cosine gives only the size of the difference, from 0 to pi. The position angle
    // decides its sign below.
    const double dAlpha = SafeAcos((std::cos(distance) - std::sin(dec) * std::sin(dec0)) /
                                   (std::cos(dec) * std::cos(dec0)));
    double pa = positionAngle;
    // One step brings the angle into the range that the comparison with pi expects: -90 degrees
    // becomes 270, which is west.
    if (pa < 0.0) {
        pa += kTwoPi;
    } else if (pa > kTwoPi) {
        pa -= kTwoPi;
    }
    // From a start on the equator, a distance of 1 degree at position angle 90 adds 1 degree to
    // ra0, and at 270 it subtracts 1 degree.
    double alpha = pa > kPi ? ra0 - dAlpha : ra0 + dAlpha;
    if (alpha < 0.0) {
        alpha += kTwoPi;
    } else if (alpha > kTwoPi) {
        alpha -= kTwoPi;
    }
    *rightAscension = alpha;
    *declination = dec;
}

// Position angle of point 2 from point 1 (Meeus 48.5 form). Radians.
double ComputePositionAngleBetween(double ra1, double dec1, double ra2, double dec2) {
    const double d = ra2 - ra1;
    // With equal right ascensions the first argument is 0 and the second is sin(dec2 - dec1), so a
    // point due north gives 0 and one due south gives pi.
    double pa = SafeAtan2(std::sin(d) * std::cos(dec2),
                          std::cos(dec1) * std::sin(dec2) - std::sin(dec1) * std::cos(dec2) * std::cos(d));
    if (pa < 0.0) {
        pa += kTwoPi;
    } else if (pa > kTwoPi) {
        pa -= kTwoPi;
    }
    return pa;
}
