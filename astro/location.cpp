// The observing-site record (see location.h).
#include "astro/location.h"

#include <cmath>
#include <cstring>

#include "astro/stringutil.h"

namespace {

// Flattening of the reference ellipsoid, and metres in equatorial Earth radii.
constexpr double kFlattening = 0.0033528131778969143;           // 1 / 298.257
constexpr double kEarthRadiiPerMetre = 1.5678552054360676e-07;  // 1 / 6378140
// Dip of the sea horizon, radians per square root of a metre.
constexpr double kDipPerRootMetre = 0.00061668;

}  // namespace

int InitLocation(LocationRecord* location, double longitude, double latitude, double elevation,
                 double limitingMagnitude, double zone, char* name) {
    if (!location) return 0;
    LocationRecord r;
    std::memcpy(&r, location, sizeof r);

    r.longitude = longitude;
    r.latitude = latitude;
    r.elevation = elevation;
    r.limitingMagnitude = limitingMagnitude;
    r.zone = zone;

    r.dst.startHour = 2.0f;
    r.dst.endHour = 2.0f;
    r.dst.shift = 1.0f;
    r.dst.startWeekday = 0;
    r.dst.endWeekday = 0;
    r.dst.startWeek = 0;
    r.dst.endWeek = 3;
    r.dst.startMonth = 4;
    r.dst.endMonth = 10;
    r.dst.mode = 0;

    double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude);
    r.sinLatitude = sinPhi;
    r.cosLatitude = cosPhi;

    // Reduced latitude u on the ellipsoid; at an exact pole (cosine 0) u is 0
    // as the tangent has no value there.
    double u = r.cosLatitude == 0.0 ? 0.0 : std::atan((1.0 - kFlattening) * std::tan(latitude));
    double h = elevation * kEarthRadiiPerMetre;
    r.rhoSinPhi = (1.0 - kFlattening) * std::sin(u) + h * sinPhi;
    r.rhoCosPhi = std::cos(u) + h * cosPhi;

    // Below sea level there is no dip of the sea horizon.
    r.horizonDip = elevation > 0.0 ? -kDipPerRootMetre * std::sqrt(elevation) : 0.0;

    if (name && std::strlen(name) > 32) name[32] = '\0';
    // The whole field is zeroed first, so the bytes behind the NUL are
    // deterministic in stored records.
    std::memset(r.name, 0, sizeof r.name);
    CopyBounded(r.name, name ? name : "", sizeof r.name);

    std::memcpy(location, &r, sizeof r);
    return 1;
}

int SetDstRule(LocationRecord* location, int startWeek, int startWeekday, int startMonth, double startHour, int endWeek,
               int endWeekday, int endMonth, double endHour, double shiftHours, int mode) {
    if (!location || mode < 0 || mode > 2) return 0;
    if (mode == 2) {
        if (startWeek < 0 || startWeek > 1) return 0;
        if (startWeekday < 0 || startWeekday > 6) return 0;
        if (startMonth < 1 || startMonth > 12) return 0;
        if (endWeek < 0 || endWeek > 3) return 0;
        if (endWeekday < 0 || endWeekday > 6) return 0;
        if (endMonth < 1 || endMonth > 12) return 0;
    }
    DstRule rule;
    rule.startHour = static_cast<float>(startHour);
    rule.endHour = static_cast<float>(endHour);
    rule.shift = static_cast<float>(shiftHours);
    rule.startWeekday = static_cast<uint8_t>(startWeekday);
    rule.endWeekday = static_cast<uint8_t>(endWeekday);
    rule.startWeek = static_cast<uint8_t>(startWeek);
    rule.endWeek = static_cast<uint8_t>(endWeek);
    rule.startMonth = static_cast<uint8_t>(startMonth);
    rule.endMonth = static_cast<uint8_t>(endMonth);
    rule.mode = static_cast<uint8_t>(mode);
    location->dst = rule;
    return 1;
}
