// The observing-site record: position, clock zone, daylight-saving rule and
// the values derived once from the coordinates (sine and cosine of the
// latitude, horizon dip, geocentric parallax terms). The record is a file
// format: the location store, the log entries and the 1.x files hold it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Daylight-saving rule of a site (19 bytes, at offset 80 of the site record).
// Hours are local standard time; a week of 0 means the first such weekday of
// the month, any other value the last.
struct DstRule {
    float startHour;       // hour at which saving begins on the start day
    float endHour;         // hour at which saving ends on the end day
    float shift;           // hours added to local time while saving applies
    uint8_t startWeekday;  // 0 Sunday ... 6 Saturday
    uint8_t endWeekday;
    uint8_t startWeek;  // 0 first, other last
    uint8_t endWeek;
    uint8_t startMonth;  // 1 ... 12
    uint8_t endMonth;
    uint8_t mode;  // 0 no saving, 1 saving all year, 2 saving by the rule
};

// One observing site (132 bytes).
struct LocationRecord {
    double longitude;          // radians, west positive
    double latitude;           // geodetic, radians, north positive
    double elevation;          // metres above sea level
    double sinLatitude;        // derived
    double cosLatitude;        // derived
    double horizonDip;         // radians, zero or negative (derived)
    double limitingMagnitude;  // naked-eye limit at the site
    double rhoSinPhi;          // geocentric parallax term, Earth radii (derived)
    double rhoCosPhi;          // geocentric parallax term, Earth radii (derived)
    double zone;               // hours: local standard time = UT + zone
    DstRule dst;
    char name[33];  // NUL-terminated, at most 32 characters
};

#pragma pack(pop)

static_assert(sizeof(DstRule) == 19);
static_assert(offsetof(DstRule, startHour) == 0);
static_assert(offsetof(DstRule, endHour) == 4);
static_assert(offsetof(DstRule, shift) == 8);
static_assert(offsetof(DstRule, startWeekday) == 12);
static_assert(offsetof(DstRule, endWeekday) == 13);
static_assert(offsetof(DstRule, startWeek) == 14);
static_assert(offsetof(DstRule, endWeek) == 15);
static_assert(offsetof(DstRule, startMonth) == 16);
static_assert(offsetof(DstRule, endMonth) == 17);
static_assert(offsetof(DstRule, mode) == 18);

static_assert(sizeof(LocationRecord) == 132);
static_assert(offsetof(LocationRecord, longitude) == 0);
static_assert(offsetof(LocationRecord, latitude) == 8);
static_assert(offsetof(LocationRecord, elevation) == 16);
static_assert(offsetof(LocationRecord, sinLatitude) == 24);
static_assert(offsetof(LocationRecord, cosLatitude) == 32);
static_assert(offsetof(LocationRecord, horizonDip) == 40);
static_assert(offsetof(LocationRecord, limitingMagnitude) == 48);
static_assert(offsetof(LocationRecord, rhoSinPhi) == 56);
static_assert(offsetof(LocationRecord, rhoCosPhi) == 64);
static_assert(offsetof(LocationRecord, zone) == 72);
static_assert(offsetof(LocationRecord, dst) == 80);
static_assert(offsetof(LocationRecord, name) == 99);

// Fills the whole record from the site's coordinates (radians, longitude west
// positive), elevation (m), naked-eye limiting magnitude, zone (hours) and
// name, and resets the daylight-saving rule to its defaults in mode 0
// (first Sunday of April 2:00 to last Sunday of October 2:00, one hour).
// A name longer than 32 characters is cut in place in the caller's string;
// the rest of the record's name field is zeroed (a null name stores "").
// Geocentric terms follow the reference ellipsoid of radius 6378.14 km and
// flattening 1/298.257 (Meeus, Astronomical Algorithms, ch. 11).
// Returns 1, or 0 for a null record (nothing written).
// Given: longitude, radians, west positive; latitude, geodetic, radians,
// north positive; elevation, metres above sea level; limitingMagnitude,
// naked-eye limit; zone, hours (local standard time = UT + zone); name, or
// null.
// Returned: the record: sine and cosine of the latitude; rhoSinPhi and
// rhoCosPhi, Earth radii (equatorial, 6378140 m), from the reduced latitude
// u = atan((1 - f) tan latitude), 0 at an exact pole; horizonDip, radians,
// -0.00061668 sqrt(elevation) above sea level, else 0.
int InitLocation(LocationRecord* location, double longitude, double latitude, double elevation,
                 double limitingMagnitude, double zone, char* name);

// Replaces the daylight-saving rule. Mode must be 0, 1 or 2; in mode 2 the
// fields are checked (start week 0..1, end week 0..3, weekdays 0..6, months
// 1..12); in modes 0 and 1 they are stored as given. Hours and the shift are
// stored as f32. Returns 1, or 0 when refused (nothing written).
// Given: startWeek, endWeek (0 first, other last); startWeekday,
// endWeekday, 0 Sunday ... 6 Saturday; startMonth, endMonth, 1 ... 12;
// startHour, endHour, local standard hours; shiftHours, hours; mode, 0 no
// saving, 1 all year, 2 by the rule.
// Returned: location->dst, each integer field stored as one byte.
int SetDstRule(LocationRecord* location, int startWeek, int startWeekday, int startMonth, double startHour, int endWeek,
               int endWeekday, int endMonth, double endHour, double shiftHours, int mode);
