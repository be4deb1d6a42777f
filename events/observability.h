// How well an object can be observed: the sky rating of one instant from the
// Sun, the Moon and the object's altitude, packed into a 16-bit SkyRating;
// the weighing of darkness against altitude by the object's kind and
// brightness; the best time of a night for an object, found by stepping its
// ephemeris context; and the slots of a night counted from noon.
#pragma once

#include <cstdint>

#include "astro/body.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "events/ephemeris.h"
#include "stores/horizons.h"

// The rating of one instant: low byte the altitude score 0 ... 255, high byte
// the darkness 0 ... 255 (255 a dark sky, 0 daylight).
using SkyRating = uint16_t;

// How a score weighs darkness against altitude: 0 (darkness only) ... 8
// (altitude only), or kNoVisibilityClass, which always scores 0.
using VisibilityClass = int32_t;
constexpr VisibilityClass kNoVisibilityClass = -1;

// The rating of the sky at one instant.
// Given: site (its horizon dip); Sun altitude and Sun-object separation;
// Moon altitude, its illuminated fraction (0 ... 1) and the Moon-object
// separation; object altitude (all radians).
// Returned: darkness 0 ... 1; the altitude fraction, altitude / (pi/2 + dip)
// (folded above pi/2), or -1.0 when the object is not above the dip; the
// SkyRating, whose darkness byte is 0 for a darkness that is not finite.
// Null outputs are skipped; a null site counts as a dip of 0.
SkyRating RateSkyConditions(const LocationRecord* site, double sunAltitude, double sunSeparation, double moonAltitude,
                            double moonFraction, double moonSeparation, double objectAltitude, double* darkness,
                            double* altitudeFraction);

// The inputs of RateSkyConditions at an instant for an object.
// Given: site; Julian day (UT); the object's apparent place of date
// (radians); a declination of pi or more stands for no object: the
// separations are then the Sun's and the Moon's zenith distances and the
// object altitude is not written.
// Returned: the Sun's and the Moon's altitudes (refracted below 10 degrees),
// the separations, the Moon's illuminated fraction, the object's altitude and,
// when asked for (meridianFraction not null), the altitude fraction at the
// meridian, (pi/2 - latitude + declination, folded above pi/2) x 2/pi. Null
// outputs are skipped; nothing for a null site.
void ComputeSkyState(const LocationRecord* site, double julianDay, double rightAscension, double declination,
                     double* sunAltitude, double* sunSeparation, double* moonAltitude, double* moonFraction,
                     double* moonSeparation, double* objectAltitude, double* meridianFraction);

// The sky at an instant for an object's place: ComputeSkyState, then
// RateSkyConditions.
// Given: site; Julian day (UT); the object's apparent place of date.
// Returned: the SkyRating; the darkness (0 ... 1), the object's altitude
// (radians), its altitude fraction and the meridian altitude fraction, each
// skipped when null. Nothing is computed for a null site (rating 0).
SkyRating RateSkyAtInstant(const LocationRecord* site, double julianDay, double rightAscension, double declination,
                           double* darkness, double* altitude, double* altitudeFraction, double* meridianFraction);

// Apparent altitude (radians) of an apparent place of date at the context's
// time: the hour angle from the local apparent sidereal time, the altitude,
// and below 10 degrees the refraction added.
// Given: site (latitude); time, not null (local apparent sidereal time);
// rightAscension and declination, apparent place of date, radians.
// Returned: radians, refracted (ComputeRefractionFromTrueAltitude, 0 below
// -5 degrees); -99999999.0 for a null site.
double ComputeObjectAltitude(const LocationRecord* site, const TimeContext* time, double rightAscension,
                             double declination);

// A clock hour around midnight (-12 ... 12): the same rule as
// WrapEveningHour.
// Given: hour, local clock hours (0 ... 24).
// Returned: hour - 24 from 12 on, else the hour unchanged.
double WrapNightHour(double hour);

// The dark part of a night from its eight Sun and Moon times (SunMoonTimes):
// from the end of evening twilight, or the moonset when later, to the start
// of morning twilight, or the moonrise when earlier, both in the form of
// WrapNightHour.
// Returned: nonzero when start and end differ; 0 for a null pointer.
int ComputeDarkWindow(const double* sunMoonTimes, double* start, double* end);

// The slots of n, each 24/n hours from noon, that an interval of clock hours
// covers: (WrapMorningHour(hour) - 12) / (24/n), truncated; first raised to
// 0, last lowered to n - 1; start and end both exactly 0 cover all slots.
// With n below 1 there is no slot: first 0, last -1.
// Given: n, slots of the night; startHour and endHour, local clock hours.
// Returned: first and last, 0-based slots (null outputs skipped; an hour
// that is not finite gives slot 0).
void MapIntervalToSlots(int32_t n, double startHour, double endHour, int32_t* first, int32_t* last);

// The point of n, 24/(n - 1) hours apart from noon, nearest to an hour of
// the form 12 ... 36: (hour - 12) / (24/(n - 1)) rounded half away from
// zero, not clamped. 0 for n below 2 and for an hour that is not finite.
// Given: hour, clock hours counted from noon (WrapMorningHour); n, points.
// Returned: the 0-based point, kept within +-1e9.
int32_t HourToSlot(double hour, int32_t n);

// The darkness byte of the SkyRating (255 a dark sky, 0 daylight) at each of
// n points of the night that opens at the local noon before the date (point
// 0 that noon, point n - 1 the next, 1/(n - 1) day apart), the sky rated
// without an object. Runs whose value the night's Sun and Moon times tell
// are filled without computing them: the daylight from the first point of
// darkness 0 to the sunset (once per night), and a dark sky (above 0.988) up
// to the point of the morning twilight or of the moonrise, whichever comes
// first; after such a run the points are computed one by one until one
// differs.
// Given: site; date (its month, day and year); profile, n bytes; n.
// Returned: 1 with the n bytes written; 0 for a null profile, site or date,
// or n below 2 (nothing written).
int ComputeNightDarknessProfile(const LocationRecord* site, const DateRecord* date, uint8_t* profile, int32_t n);

// The class of an object by its ObjectType and magnitude.
// Given: type, ObjectType; magnitude (the Sun, Moon and planets, minor
// planets, stars and quasars: 8, 7, 6, 5, 4 below -6, -3, 2, 6, 10, else 3;
// comets, galaxies and nebulae: 3 below 10, else 2; clusters: 4, 3 below
// 10, 13, else 2; a constellation 4, a fixed position 8, either magnitude).
// Returned: 0 ... 8, or kNoVisibilityClass for another type.
VisibilityClass ComputeVisibilityClass(uint32_t type, double magnitude);

// The least altitude fraction, clamp(0.875 (m + 4), 0, 10) / 90, and the
// least darkness, 0 below magnitude -10, 0.6 above 8, else
// (m + 10)^2.5 x 0.000436, that an object of magnitude m needs.
// Given: magnitude m.
// Returned: the least altitude fraction (0 ... 1/9) and darkness (0 ... 0.6);
// null outputs skipped.
void ComputeVisibilityLimits(double magnitude, double* minAltitudeFraction, double* minDarkness);

// The score of an instant: 0 when the altitude fraction is not above its
// least value or the darkness below its least value, else the class's blend
// of darkness d and altitude fraction a (class 0: d; 4: (d + a) / 2; 8: a).
// Given: darkness 0 ... 1; altitudeFraction; their least values
// (ComputeVisibilityLimits); visibilityClass.
// Returned: the score, 0 ... 1 for values in range; 0 for a class outside
// 0 ... 8 (kNoVisibilityClass).
double BlendVisibilityScore(double darkness, double altitudeFraction, double minAltitudeFraction, double minDarkness,
                            VisibilityClass visibilityClass);

// The score of a SkyRating for an object of the ObjectType and magnitude:
// the class's blend of the darkness byte / 255 and the altitude byte / 255,
// with both least values 0 (an event is worth observing when it is above 0).
// Given: rating, SkyRating; type, ObjectType; magnitude.
// Returned: the score, 0 ... 1; 0 for an altitude byte of 0 or a type
// without a class.
double ScoreSkyRating(SkyRating rating, uint32_t type, double magnitude);

// How FindBestObservingTime scores a step; RefineBestObservingTime uses the
// same block.
struct ObservingScore {
    const uint8_t* nightProfile = nullptr;  // darkness x 255 per point, or null
    int32_t points = 0;                     // points of the night profile
    const HorizonPoint* horizon = nullptr;  // the site's horizon profile, or null
    bool perStepClass = false;              // the class and limits follow the magnitude at each step
    VisibilityClass visibilityClass = kNoVisibilityClass;
    double minAltitudeFraction = 0.0;
    double minDarkness = 0.0;
    double skyRa = 0.0;  // the sky place of the last position
    double skyDec = 0.0;
};

// The best time of the context's span: the context is stepped to its end
// and the blended score computed at each step, from the computed sky or,
// with a night profile of 2 points or more (points 24/(points - 1) hours
// apart from noon), from its darkness and the object's altitude against the
// site's horizon profile; every peak (a step that does not rise after one
// that rose; a level step counts as rising) is refined and the highest
// refined score wins.
// Given: an open context; body and values, the work record and the five
// values of ComputeEphemerisPosition (either may be null); nightProfile or
// null, points.
// Returned: 1 found, with the best Julian day, the place there (ra, dec, in
// the context's mode), the darkness, the altitude fraction, the meridian
// altitude fraction when asked for (may be null) and the SkyRating there, the
// context left at that time; 0 when no peak was found (the outputs then
// untouched) or for a null context. Null outputs are skipped.
int FindBestObservingTime(EphemerisContext* context, BodyPosition* body, double* values, double* bestJulianDay,
                          double* ra, double* dec, const uint8_t* nightProfile, int32_t points, double* darkness,
                          double* altitudeFraction, double* meridianFraction, SkyRating* rating);

// The refinement of a peak at the context's current time: passes of eleven
// points from 1.75 steps before the best time so far, with a third of the
// step of the pass before, until the best time moves by no more than
// 0.0006944442 day (50 passes at most). The context's time is restored.
// Returned: the best Julian day and its score (not written when no point
// scored above -9999).
void RefineBestObservingTime(EphemerisContext* context, ObservingScore* score, BodyPosition* body, double* values,
                             double* bestJulianDay, double* bestScore);
