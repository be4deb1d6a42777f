// The ephemeris context: one object of any kind followed through time from a
// start, by a step, over a span, giving at each step its place, its apparent
// place of date and its distances and magnitude; and the position-angle
// series of a visual binary star, which steps the same context in years.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "astro/binaryorbit.h"
#include "astro/body.h"
#include "astro/location.h"
#include "astro/orbits.h"
#include "astro/precession.h"
#include "astro/timecontext.h"
#include "catalogs/mp_builtin.h"
#include "files/change/storefile.h"

// The name output of OpenEphemerisContext: callers pass this many bytes (a
// comet's designation fits) or null.
constexpr std::size_t kEphemerisNameSize = 64;

// The frame of the place that ComputeEphemerisPosition gives.
enum EphemerisMode : uint32_t {
    kEphemerisGeocentricJ2000 = 1,   // the geocentric J2000 place (no topocentric correction)
    kEphemerisApparent = 2,          // the apparent place of date
    kEphemerisTopocentricJ2000 = 3,  // a J2000 place seen from the site at the date
};

// The five values of a position, by index.
enum EphemerisValue : int {
    kEphemerisDistance = 0,      // from the Earth, AU (the Moon: topocentric, km); 0 for catalog objects
    kEphemerisSunDistance = 1,   // from the Sun, AU (the Moon: 1.0); 0 for catalog objects
    kEphemerisElongation = 2,    // from the Sun, radians; 0 for catalog objects
    kEphemerisPhaseOrEpoch = 3,  // built-in comets: phase angle; user minor planets: epoch of the elements
    kEphemerisMagnitude = 4,
};
constexpr int kEphemerisValueCount = 5;

// One object followed through time. Owned by the caller (usually on its
// stack), filled by OpenEphemerisContext, released by CloseEphemerisContext;
// it lives in memory only. The last five values are the object's J2000 place,
// proper motions and catalog magnitude: the open sets them for the objects it
// reloads; for type 0 the caller sets them before opening and they are used
// as they stand.
struct EphemerisContext {
    const LocationRecord* location = nullptr;  // the site; not owned
    TimeContext time{};                        // current time, moved by one step per step
    OrbitRecord orbit{};                       // built-in comet: the element set chosen at open
    double step = 0.0;                         // days (years for a position-angle series)
    double end = 0.0;                          // T(TT) of the end (a decimal year for a series)
    double epoch = 0.0;                        // position-angle series: the current decimal year
    uint32_t objectType = 0;                   // ObjectType
    uint32_t storePosition = 0;                // user stores: place of the object's first record
    uint32_t objectId = 0;                     // ObjectId
    uint32_t mode = 0;                         // EphemerisMode
    uint32_t topocentric = 0;                  // nonzero: corrected for the site's place on the Earth
    PrecessionRecord forward{};                // J2000 to T(UT) of the start
    PrecessionRecord backward{};               // T(UT) of the start back to J2000
    StoreStream storeFile;                     // user comet or minor-planet store
    UniqueMinorPlanetHandle minorPlanet;       // type 4
    BinaryOrbitEntry binaryOrbit{};            // position-angle series: the pair's first orbit
    double rightAscension = 0.0;               // J2000, radians
    double declination = 0.0;
    double properMotionRa = 0.0;  // radians per year
    double properMotionDec = 0.0;
    double magnitude = 99.9;  // 99.9 unknown
};

// Moves a time context to a Julian day (UT): the date fields for the site,
// T(UT), delta T by the built-in rules, T(TT), obliquity and nutation, and
// the sidereal times. Nothing for a null context.
// Given: site (zone and daylight saving for the date; west longitude for the
// sidereal times) or null (the date then in universal time, the sidereal
// times left as they were); julianDay, UT.
// Returned: *time: the date fields, T(UT), delta T, T(TT), obliquity,
// nutation and (with a site) the sidereal times.
void SetTimeContextJulianDay(const LocationRecord* site, TimeContext* time, double julianDay);

// The J2000 place of a catalog object or fixed position as the object
// finder reloads it.
struct CatalogPlace {
    double rightAscension = 0.0;  // J2000, radians
    double declination = 0.0;
    double properMotionRa = 0.0;  // radians per year
    double properMotionDec = 0.0;
    double magnitude = 99.9;  // visual; 99.9 unknown
};

// Reloads object (type, id) with the finder for the site (null: none) and
// the time: type 15 is the fixed place given (rightAscension, declination,
// J2000, radians; no proper motions), every other type a record of its type
// and identifier.
// Returned: 1 with the place; 0 when the finder does not find it, for a type
// wider than a byte, or a null time or place (place untouched).
int ReloadCatalogPlace(const LocationRecord* site, const TimeContext* time, uint32_t type, uint32_t id,
                       double rightAscension, double declination, CatalogPlace* place);

// Opens a context for one object.
// Given: site; the context; start (a whole time context; its Julian day is
// used); step, days, finite and above 0; span, days, finite (0 gives one
// position); type and identifier (ObjectType, ObjectId); right ascension and
// declination (J2000, radians; type 15 only); mode (EphemerisMode; 1 forces
// the topocentric option off, 3 on); the topocentric option; name, at least
// kEphemerisNameSize bytes or null, which receives the object's name (empty
// when it has none).
// The time is recomputed from the start's Julian day; the precession records
// are those of the start for the whole span.
// Types: 0 uses the five values the caller set; 2 the Sun, Moon, planets and
// Earth shadow (identifier 0 ... 11, not the Earth); 3 a built-in comet by
// record index (its element set chosen once, at the start); 4 a built-in
// minor planet by number; 13 a user comet (identifiers are 16 bits wide: a
// wider one does not open) and 14 a user minor planet (the full identifier),
// their store kept open; 15 the fixed J2000 place given; every other type a
// catalog object, reloaded by the object finder for the site and the start,
// whose J2000 place, proper motions and magnitude the context keeps.
// Returned: 1 opened; 0 for a null pointer, a bad step or span, or an object
// that cannot be found or computed at the start, with nothing left open.
int OpenEphemerisContext(const LocationRecord* site, EphemerisContext* context, const TimeContext* start,
                         double stepDays, double spanDays, uint32_t type, uint32_t id, double rightAscension,
                         double declination, uint32_t mode, uint32_t topocentric, char* name);

// The position at the context's current time, which it does not advance.
// Returned: the place in the mode's frame (ra, dec); the sky place, the
// apparent place of date, topocentric for the Sun, Moon, planets, comets and
// minor planets (skyRa, skyDec); the five values (EphemerisValue; [3] only
// for built-in comets and user minor planets); body, a work record that holds
// the body after a type-2 position (may be null). Null outputs are skipped. When the object's
// position cannot be computed at this time the outputs keep what they held.
void ComputeEphemerisPosition(EphemerisContext* context, BodyPosition* body, double* values, double* ra, double* dec,
                              double* skyRa, double* skyDec);

// The position at the current time and the time it belongs to (at, may be
// null), then one step on. A T(TT) equal to the end still gives a position.
// Returned: 1 with a position; 0 once the span is used up (or a null context).
int StepEphemerisContext(EphemerisContext* context, BodyPosition* body, double* values, double* ra, double* dec,
                         double* skyRa, double* skyDec, TimeContext* at);

// Closes what the open opened (the minor-planet handle, a user store). Null
// allowed; closing twice is harmless.
// Given: context (null: nothing). Returned: its handle and store file
// released; the rest of the context as it was.
void CloseEphemerisContext(EphemerisContext* context);

// Opens the position-angle series of binary pair `pair` of the orbit tables.
// Given: site (kept, not used); the context; start (its decimal year is the
// first epoch); step, years, finite and above 0; span, years, finite.
// Returned: 1 when the pair has an orbit (the first one read is kept); 0 for
// a null pointer, a bad step or span, missing tables or a pair without an
// orbit.
int OpenPositionAngleSeries(const LocationRecord* site, EphemerisContext* context, const TimeContext* start,
                            double stepYears, double spanYears, uint32_t pair);

// The position angle (degrees in [0, 360)) and separation (arc-seconds) at
// the current epoch, which is written out (decimal year) and then advanced by
// the step. Null outputs are skipped.
// Returned: 1 while the advanced epoch is not after the end; 0 at the end
// (the position of that last epoch is filled in) or when the orbit gives no
// position (nothing written).
int NextPositionAngle(EphemerisContext* context, double* epoch, double* positionAngle, double* separation);
