// Coordinate transformations and refraction.
#include "astro/coords.h"

#include <cmath>

#include "astro/constants.h"
#include "astro/numeric.h"

namespace {

// Declinations and latitudes closer than this to a pole are treated as polar.
constexpr double kPoleBand = 0.0004;

// North galactic pole (B1950) and the origins of the two angles.
constexpr double kGalacticPoleRa = 3.355395487;           // 192.25 deg
constexpr double kGalacticPoleSinDec = 0.460199784;       // sin 27.4 deg
constexpr double kGalacticPoleCosDec = 0.887815385;       // cos 27.4 deg
constexpr double kGalacticLongitudeOrigin = 5.288347634;  // 303 deg
constexpr double kGalacticNodeLongitude = 2.14675498;     // 123 deg
constexpr double kGalacticRaOffset = 0.213802833;         // 12.25 deg

// The refraction at the horizon, 34', in radians. Bennett's formula gives way
// to it at apparent altitudes at or below minus this same number read in
// degrees (about -0.0099 degrees).
constexpr double kHorizonRefractionRad = 0.009890199094634533;

// Angle into [0, 2pi) after an arctangent in (-pi, pi] or 3pi/2.
double PositiveAngle(double a) { return a < 0.0 ? a + kTwoPi : a; }

// Obliquity of the context for a place kind: true for 2, mean otherwise.
double ObliquityFor(const TimeContext* context, int kind) {
    double obliquity = context->meanObliquity;
    if (kind == kApparentPlace) obliquity += context->nutationObliquity;
    return obliquity;
}

// Azimuth formula, tan(dec) given as sin/cos.
double AzimuthOf(const LocationRecord* site, double hourAngle, double sinDec, double cosDec) {
    const double y = std::sin(hourAngle);
    const double x = std::cos(hourAngle) * site->sinLatitude - sinDec / cosDec * site->cosLatitude;
    return PositiveAngle(SafeAtan2(y, x));
}

}  // namespace

// Hour angle in (-pi, pi].
double ComputeHourAngle(const TimeContext* context, double rightAscension, int kind) {
    const double h = ComputeHourAnglePositive(context, rightAscension, kind);
    if (h == kNoValue) return kNoValue;
    return h > kPi ? h - kTwoPi : h;
}

// Hour angle in [0, 2pi].
double ComputeHourAnglePositive(const TimeContext* context, double rightAscension, int kind) {
    if (!context) return kNoValue;
    double siderealTime;
    if (kind == kApparentPlace) {
        siderealTime = context->localApparentSiderealTime;
    } else if (kind == kMeanPlace) {
        siderealTime = context->localMeanSiderealTime;
    } else {
        return kNoValue;
    }
    return NormalizeAngle(siderealTime - rightAscension, kTwoPi);
}

// Altitude (Meeus 13.6).
double ComputeAltitude(const LocationRecord* site, double hourAngle, double declination) {
    if (!site) return kNoValue;
    return SafeAsin(std::sin(declination) * site->sinLatitude +
                    std::cos(declination) * site->cosLatitude * std::cos(hourAngle));
}

// Azimuth from the south through the west (Meeus 13.5).
double ComputeAzimuth(const LocationRecord* site, double hourAngle, double declination) {
    if (!site) return kNoValue;
    const double cosDec = std::cos(declination);
    if (cosDec == 0.0) return 0.0;
    const double y = std::sin(hourAngle);
    const double x = std::cos(hourAngle) * site->sinLatitude - std::tan(declination) * site->cosLatitude;
    return PositiveAngle(SafeAtan2(y, x));
}

// Saemundsson's refraction (Meeus 16.4), arc-minutes, from the true altitude.
double ComputeRefractionFromTrueAltitude(double trueAltitude) {
    const double h = trueAltitude * kRadToDeg;
    if (h < -5.0) return 0.0;
    const double r = 1.02 / std::tan((h + 10.3 / (h + 5.11)) * kDegToRad) + 0.00192792;
    return r / 60.0 * kDegToRad;
}

// Bennett's refraction (Meeus 16.3), arc-minutes, from the apparent altitude.
double ComputeRefractionFromApparentAltitude(double apparentAltitude) {
    const double h0 = apparentAltitude * kRadToDeg;
    if (h0 <= -kHorizonRefractionRad) return kHorizonRefractionRad;
    const double r = 1.0 / std::tan((h0 + 7.31 / (h0 + 4.4)) * kDegToRad) + 0.0013515;
    return r / 60.0 * kDegToRad;
}

// Ecliptic to equatorial (Meeus 13.3, 13.4).
void ConvertEclipticToEquatorial(const TimeContext* context, double* rightAscension, double* declination,
                                 double longitude, double latitude, int kind) {
    if (!context || !rightAscension || !declination) return;
    const double e = ObliquityFor(context, kind);
    const double sinE = std::sin(e);
    const double cosE = std::cos(e);
    const double cosB = std::cos(latitude);
    const double sinB = std::sin(latitude);
    double alpha;
    if (std::fabs(cosB) <= kPoleBand) {
        alpha = latitude > 0.0 ? 4.71238898038469 : kHalfPi;
    } else {
        alpha = SafeAtan2(std::sin(longitude) * cosE - std::tan(latitude) * sinE, std::cos(longitude));
    }
    *rightAscension = PositiveAngle(alpha);
    *declination = SafeAsin(sinB * cosE + cosB * sinE * std::sin(longitude));
}

// Equatorial to ecliptic (Meeus 13.1, 13.2).
void ConvertEquatorialToEcliptic(const TimeContext* context, double rightAscension, double declination,
                                 double* longitude, double* latitude, int kind) {
    if (!context || !longitude || !latitude) return;
    const double e = ObliquityFor(context, kind);
    const double sinE = std::sin(e);
    const double cosE = std::cos(e);
    const double cosD = std::cos(declination);
    const double sinD = std::sin(declination);
    double lambda;
    if (cosD <= kPoleBand) {
        lambda = declination <= 0.0 ? -kHalfPi : kHalfPi;
    } else {
        lambda = SafeAtan2(std::sin(rightAscension) * cosE + std::tan(declination) * sinE, std::cos(rightAscension));
    }
    *longitude = PositiveAngle(lambda);
    *latitude = SafeAsin(sinD * cosE - cosD * sinE * std::sin(rightAscension));
}

// Equatorial (B1950) to galactic (Meeus 13.7, 13.8).
void ConvertEquatorialToGalactic(double rightAscension, double declination, double* l, double* b) {
    if (!l || !b) return;
    const double x = kGalacticPoleRa - rightAscension;
    const double cosD = std::cos(declination);
    double angle = 0.0;
    if (cosD != 0.0) {
        angle = SafeAtan2(std::sin(x), std::cos(x) * kGalacticPoleSinDec - std::tan(declination) * kGalacticPoleCosDec);
    }
    *l = NormalizeAngle(kGalacticLongitudeOrigin - angle, kTwoPi);
    if (*l >= kTwoPi) *l = 0.0;
    *b = SafeAsin(std::sin(declination) * kGalacticPoleSinDec + cosD * kGalacticPoleCosDec * std::cos(x));
}

// Galactic to equatorial (B1950); RA left unreduced.
void ConvertGalacticToEquatorial(double* rightAscension, double* declination, double l, double b) {
    if (!rightAscension || !declination) return;
    const double y = l - kGalacticNodeLongitude;
    const double cosB = std::cos(b);
    double angle = 0.0;
    if (cosB != 0.0) {
        angle = SafeAtan2(std::sin(y), std::cos(y) * kGalacticPoleSinDec - std::tan(b) * kGalacticPoleCosDec);
    }
    *rightAscension = angle + kGalacticRaOffset;
    *declination = SafeAsin(std::sin(b) * kGalacticPoleSinDec + cosB * kGalacticPoleCosDec * std::cos(y));
}

// (H, dec) to (azimuth, altitude) at the site.
int ConvertEquatorialToHorizontal(const LocationRecord* site, double hourAngle, double declination, double* azimuth,
                                  double* altitude, int acceptBelow) {
    if (!site || !azimuth || !altitude) return -1;
    const double h = ComputeAltitude(site, hourAngle, declination);
    *altitude = h;
    const double dip = site->horizonDip;
    if (acceptBelow == 0 && h < dip) return 0;
    double dec = declination;
    if (kHalfPi - std::fabs(dec) < kPoleBand) dec += dec > 0.0 ? -kPoleBand : kPoleBand;
    *azimuth = AzimuthOf(site, hourAngle, std::sin(dec), std::cos(dec));
    return h >= dip ? 1 : 0;
}

// (azimuth, altitude) to (H, dec) at the site (Meeus 13, inverted).
void ConvertHorizontalToEquatorial(const LocationRecord* site, double* hourAngle, double* declination, double azimuth,
                                   double altitude) {
    if (!site || !hourAngle || !declination) return;
    const double sinPhi = site->sinLatitude;
    const double cosPhi = site->cosLatitude;
    const double cosH = std::cos(altitude);
    *declination = SafeAsin(sinPhi * std::sin(altitude) - cosPhi * cosH * std::cos(azimuth));
    if (cosH == 0.0) {
        *hourAngle = 0.0;
        return;
    }
    double h = PositiveAngle(SafeAtan2(std::sin(azimuth), std::tan(altitude) * cosPhi + std::cos(azimuth) * sinPhi));
    if (h > kPi) h -= kTwoPi;
    *hourAngle = h;
}
