// The two-object contact finder: two objects followed through a period, one
// reported instant per call at which a chosen function of their places (the
// separation of the centres, a contact of two discs, the difference of their
// longitudes, the inverse of the separation) reaches a minimum, refined to
// about a second. Also the refinement of a minimum that the conjunction
// finder shares.
#pragma once

#include <cstdint>
#include <functional>

#include "astro/location.h"
#include "astro/orbits.h"
#include "astro/precession.h"
#include "astro/timecontext.h"
#include "catalogs/mp_builtin.h"

// The function a contact search minimises.
enum ContactSeparationMode : uint32_t {
    kContactCentres = 0,          // the separation of the centres
    kContactCentresFloor = 1,     // the same, refined no deeper than the touching discs
    kContactOuter = 2,            // |s - (D1 + D2) / 2|
    kContactInner = 3,            // |s - |D1 - D2| / 2|
    kContactPenumbral = 4,        // |s - (P1 + P2) / 2|
    kContactPenumbraVisible = 5,  // |s - 0.825 (P1 + P2) / 2|
    kContactLongitude = 6,        // the folded difference of the first coordinates
    kContactElongation = 7,       // 1 / s: the greatest separation
};

// The frame of the places a contact search compares.
enum ContactPlaceKind : uint32_t {
    kContactGeocentricJ2000 = 1,   // geocentric J2000 (the Sun, Moon and planets: of date, see below)
    kContactApparent = 2,          // apparent topocentric places of date
    kContactTopocentricJ2000 = 3,  // topocentric places carried back to J2000
};

// The tolerance (days) and floor the callers pass.
constexpr double kContactTolerance = 1.157407e-05;

// AU per km, as the searches convert the Moon's distance.
constexpr double kSearchAuPerKm = 6.684587153547039e-09;
// The distance of objects outside the solar system, AU.
constexpr double kSearchFarDistance = 9.999e+99;

// One search. Owned by the caller, filled by OpenContactSearch, released by
// CloseContactSearch; it lives in memory only.
struct ContactSearch {
    uint32_t objectType[2] = {};  // ObjectType of body 1 and body 2
    uint32_t objectId[2] = {};    // ObjectId
    TimeContext time{};           // the current time
    double end = 0.0;             // T(TT) of the end, Julian centuries
    double step = 0.0;            // days; 0 for a span that cannot be stepped
    double catalogRa[2] = {};     // J2000 place of fixed objects, radians
    double catalogDec[2] = {};
    double properMotionRa[2] = {};  // radians per year
    double properMotionDec[2] = {};
    uint32_t placeKind = 0;                  // ContactPlaceKind
    double foundRa[2] = {};                  // places of both bodies at the last reported
    double foundDec[2] = {};                 // instant (apparent, of date)
    double magnitude[2] = {};                // magnitudes of fixed objects (0 for type 0)
    uint32_t previousRising = 1;             // 1 when the function rose at the previous step
    double tolerance = 0.0;                  // days
    double floor = 0.0;                      // refinement stops at a best value at or below it
    UniqueMinorPlanetHandle minorPlanet[2];  // type-4 bodies
    OrbitRecord orbit[2] = {};               // built-in comets: the element set chosen at open
    double previousValue = 0.0;              // the function at the previous step
    double firstDiameter[2] = {};            // equatorial apparent diameter; Earth shadow: umbra
    double secondDiameter[2] = {};           // polar apparent diameter; Earth shadow: penumbra
    uint32_t separationMode = 0;             // ContactSeparationMode
    PrecessionRecord forward{};              // J2000 to T(UT) of the start
    PrecessionRecord backward{};             // T(UT) of the start back to J2000
    double progressInterval = 0.0;           // Julian centuries
    double nextProgressMark = 0.0;           // T(TT)
    const int* cancel = nullptr;             // nonzero asks the search to stop
};

// Opens a search of two objects.
// Given: site or null (geocentric); start, a complete time context; span,
// days (a span that is not finite and above 0 opens a search that finds
// nothing); tolerance, days; floor; type and identifier of each body
// (ObjectType, ObjectId); place kind (ContactPlaceKind); separation mode
// (ContactSeparationMode; other values act as 0, with the discs worked out);
// right ascension and declination (J2000, radians) of bodies of type 0 and
// 15; cancel flag or null.
// Bodies: type 2 the Sun, Moon, planets and Earth shadow (identifier 0 ...
// 11, not the Earth); 3 a built-in comet by record index (its element set
// chosen at the start); 4 a built-in minor planet by number; 13 a user
// comet (identifiers are 16 bits wide) and 14 a user minor planet, each with
// the element set nearest the start; 0 and 15 the given place; every other
// type a catalog object, reloaded by the object finder for the site and the
// start (its J2000 place, proper motions and magnitude).
// Returned: 1 ready; 0 for a null search or start, a place kind outside 1
// ... 3, or a body that cannot be found or computed at the start, with every
// handle released.
int OpenContactSearch(ContactSearch* search, const LocationRecord* site, const TimeContext* start, double spanDays,
                      double toleranceDays, double floor, uint32_t type1, uint32_t id1, uint32_t type2, uint32_t id2,
                      uint32_t placeKind, uint32_t separationMode, double rightAscension, double declination,
                      const int* cancel);

// Steps on to the next minimum.
// Given: the search; the site (or null, geocentric) of the open.
// Returned: 0 at the end of the span or when cancelled; -10 at a progress
// mark (call again); at a minimum 1 (body 1 the nearer) or 2 (body 2), 3 or
// 4 when the discs overlap (4: the nearer body has the smaller disc), plus 10
// when body 2 is the nearer; with mode 7 1 when body 2's right ascension is
// at or below body 1's (folded into half a circle either way), else 2. With
// a minimum: its Julian day (UT), the value of the function there, the
// magnitudes of both bodies (may be null) and both places in foundRa and
// foundDec. At a progress mark the Julian day and value of the step.
int NextContactEvent(ContactSearch* search, const LocationRecord* site, double* julianDay, double* value,
                     double* magnitudes);

// Closes the minor-planet handles. Null allowed; closing twice is harmless.
// Given: search (null: nothing). Returned: both handles released; the rest
// of the search as it was.
void CloseContactSearch(ContactSearch* search);

// The refinement of a minimum that both searches use: passes of 60 points a
// tenth of the step apart from three steps before the centre, each pass
// centred on the best point of the last, the step a tenth again; at most 50
// passes, ending when the best instant moved by no more than the tolerance
// and the points of the pass lay no further apart, or when the best value
// of a pass is at or below the floor.
// Given: the Julian day found, the step (days), the tolerance (days), the
// floor or null (none; read after each pass, so the function may move it),
// the function at a Julian day.
// Returned: the best instant of the last pass, and its value into value
// (may be null); with no point below 9999999.0 the instant found and value
// untouched.
double RefineMinimumInstant(double julianDay, double step, double tolerance, const double* floor,
                            const std::function<double(double julianDay)>& valueAt, double* value);

// What both searches load for a moving body at the time given: type 2 a
// body whose place the ephemeris gives (identifier 0 ... 11, not the Earth);
// 3 the element set of a built-in comet, into orbit; 4 a position handle of
// a built-in minor planet whose place can be computed, into handle; 13 and
// 14 the element set of a user comet or minor planet that its store holds,
// into orbit (the store is closed again).
// Returned: 1 loaded; 0 for a body that cannot be found or computed, or
// another type.
int LoadMovingSearchBody(const TimeContext* time, uint32_t type, uint32_t id, OrbitRecord* orbit,
                         UniqueMinorPlanetHandle* handle);

// The geocentric J2000 place of a user comet or minor planet.
struct SmallBodyPlace {
    double ra = 0.0, dec = 0.0;   // radians
    double r = 0.0, delta = 0.0;  // from the Sun and from the Earth, AU
    double elongation = 0.0;      // radians
    double magnitude = 0.0;
    double tailScale = 0.0;  // comets: tail parameter / delta; else 0
};

// The place of user comet (type 13) or user minor planet (14) `id` at the
// time, from the set nearest in epoch, its store opened and closed again; the
// orbit of that set is left in orbit. A comet identifier wider than 16 bits
// is refused (it would address another comet); a minor planet's is used
// whole.
// Returned: 1 with the place (may be null); 0 for a store that does not
// open, an object it does not hold, another type or a null pointer.
int ComputeUserSmallBodyPlace(const TimeContext* time, uint32_t type, uint32_t id, OrbitRecord* orbit,
                              SmallBodyPlace* place);

// The apparent place of date of a J2000 place as both searches make it:
// precessed by the record with the proper motions (radians per year) added
// over its interval, nutation and annual aberration (with the eccentricity
// terms), then for a distance above 0 (AU) the parallax of the site.
// Given: toDate, the precession from J2000 to the date (its interval for the
// motions); site (null: no parallax); time (nutation, aberration, local
// apparent sidereal time); proper motions, radians per year; distanceAu
// (0, or not finite: no parallax); ra and dec, mean J2000, radians.
// Returned: ra and dec in place, apparent (topocentric with a parallax) of
// date, radians.
void ApparentPlaceOfJ2000(const PrecessionRecord* toDate, const LocationRecord* site, const TimeContext* time,
                          double properMotionRa, double properMotionDec, double distanceAu, double* ra, double* dec);

// Test seam: replaces the function's value at an instant (the places are
// then not computed). Only tests set it.
// Given: hook, the value at a Julian day (UT); empty: none. Returned: nothing.
void SetContactValueHook(std::function<double(double julianDay)> hook);
// Clears the hook.
// Given: nothing. Returned: nothing; the searches compute their places again.
void ResetContactFinder();
