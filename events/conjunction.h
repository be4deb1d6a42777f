// The conjunction finder: up to a hundred bodies of any kind followed
// through a period as seen from a site, reporting one close approach of a
// pair per call with its instant, its separation, the nearer body and
// whether the two discs touch.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "astro/location.h"
#include "astro/orbits.h"
#include "astro/precession.h"
#include "astro/timecontext.h"
#include "catalogs/mp_builtin.h"

// One body of a search (in memory only).
struct ConjunctionBody {
    uint32_t objectType = 0;  // ObjectType
    uint32_t objectId = 0;    // ObjectId
    double catalogRa = 0.0;   // J2000 place of fixed objects, radians
    double catalogDec = 0.0;
    double magnitude = 0.0;       // visual magnitude of fixed objects
    double properMotionRa = 0.0;  // radians per year; 0 for moving bodies
    double properMotionDec = 0.0;
    double ra = 0.0;  // apparent topocentric place at the last time computed
    double dec = 0.0;
    UniqueMinorPlanetHandle minorPlanet;  // type 4
    OrbitRecord orbit{};                  // types 3, 13, 14: work buffer
    double diameter = 0.0;                // radians (comets: the tail scale), with the size flag
    double distance = 0.0;                // from the Earth, AU, with the size flag
    std::vector<double> history;          // last separation of each pair with a later body
    std::vector<int32_t> rising;          // whether that separation rose at its last visit
};

// One search. Owned by the caller, filled by OpenConjunctionSearch and
// AddConjunctionBody, released by CloseConjunctionSearch.
struct ConjunctionSearch {
    TimeContext time{};             // the current time
    LocationRecord site{};          // a copy of the site (all 0: the Earth's centre)
    double end = 0.0;               // T(TT) of the end, Julian centuries
    double step = 0.0;              // days; 0 for a span that cannot be stepped
    double tolerance = 0.0;         // days
    double limit = 0.0;             // separation limit, radians
    PrecessionRecord precession{};  // J2000 to T(UT) of the start
    double progressInterval = 0.0;  // Julian centuries
    double nextProgressMark = 0.0;  // T(TT)
    const int* cancel = nullptr;    // nonzero asks the search to stop
    int32_t firstCall = 1;          // 1 until the pair histories exist
    std::vector<ConjunctionBody> bodies;
    int32_t pairI = 0;  // where the pair scan resumes
    int32_t pairJ = 0;
    int32_t newRow = 1;
    int32_t slot = 0;
};

// Opens a search with no bodies.
// Given: site or null (the Earth's centre); start, a complete time context;
// span, days (a span that is not finite and above 0 opens a search that
// finds nothing); tolerance, days; separation limit, radians; cancel flag or
// null.
// Returned: 1, or 0 when the search or the start is null.
int OpenConjunctionSearch(ConjunctionSearch* search, const LocationRecord* site, const TimeContext* start,
                          double spanDays, double toleranceDays, double separationLimit, const int* cancel);

// Adds a body: type 2 the Sun, Moon, planets and Earth shadow (identifier 0
// ... 11, not the Earth); 3 a built-in comet by record index; 4 a built-in
// minor planet by number; 13 a user comet (identifiers are 16 bits wide) and
// 14 a user minor planet, their stores opened for each place; every other
// type but 0 and 15 a catalog object, reloaded by the object finder for the
// site at the current time. Types 0 and 15 have no place and are refused.
// Returned: 1 added; 0 when the body cannot be found or computed at the
// current time (the others stay), after the first NextConjunction, or for a
// null search; a failed grow of the body array empties the set (0).
int AddConjunctionBody(ConjunctionSearch* search, uint32_t type, uint32_t id);

// Steps on to the next close approach of a pair.
// Returned: 1 an approach within the limit, 2 one at which the discs touch
// or overlap (whatever the limit), -10 a progress mark (call again), 0 the
// end of the period, a cancel or a null search. With an approach: its
// Julian day (UT), the separation, first = the index of the nearer body
// (the lower index when both are as far), second = the other, magnitudes[0]
// of the pair's lower index and [1] of the higher (magnitudes may be null).
int NextConjunction(ConjunctionSearch* search, double* julianDay, double* separation, int32_t* first, int32_t* second,
                    double* magnitudes);

// Closes the minor-planet handles and frees the bodies and the histories.
// Null allowed; closing twice is harmless.
// Given: search (null: nothing). Returned: no bodies left (their handles
// released); the rest of the search as it was.
void CloseConjunctionSearch(ConjunctionSearch* search);

// Test seam: gives body `index` a place at an instant in place of its own
// (then its size and distance stay as they were); a hook that returns false
// leaves the body to its own place. Only tests set it.
// Given: hook, called with the body's index, the Julian day (UT) and the
// body's place to fill (apparent topocentric, radians); empty: none.
// Returned: nothing.
void SetConjunctionPlaceHook(std::function<bool(int32_t index, double julianDay, double* ra, double* dec)> hook);
// Clears the hook.
// Given: nothing. Returned: nothing; every body takes its own place again.
void ResetConjunctionFinder();
