// Solar and lunar eclipses, and the occultations and transits of one pair of
// bodies, over a period: a main contact search finds each closest approach
// at which the two discs overlap, short searches around it find the
// contacts, and the finders write one event per approach, with the contacts
// that pass the set's observing criteria, into the site's event file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "events/contact.h"
#include "events/eventfile.h"
#include "stores/horizons.h"

// What an eclipse search looks for.
enum EclipseSearchKind : uint8_t {
    kEclipseSearchSolar = 1,  // the Sun and the Moon
    kEclipseSearchLunar = 2,  // the Moon and the Earth's shadow
    kEclipseSearchPair = 3,   // an occultation or transit of a given pair
};

// The instant of a contact point: the sub-event kind of eclipse,
// occultation and transit records.
enum ContactKind : uint8_t {
    kContactGreatestEclipse = 1,
    kContactMidOccultation = 2,
    kContactMidTransit = 3,
    kContactFirst = 4,   // outer contact, before
    kContactSecond = 5,  // inner contact, before
    kContactThird = 6,   // inner contact, after
    kContactLast = 7,    // outer contact, after
    kContactEnterPenumbra = 8,
    kContactPenumbraFirstVisible = 9,
    kContactPenumbraLastVisible = 10,
    kContactExitPenumbra = 11,
    kContactEntry = 12,  // a point source goes behind the body
    kContactExit = 13,
};

// The contact points of one event at most: the middle and eight contacts.
constexpr int kMaxContactPoints = 9;

// One search over a period. Owned by the caller, filled by
// OpenEclipseSearch; it lives in memory only.
struct EclipseSearch {
    const LocationRecord* location = nullptr;  // the site; not owned
    const TimeContext* start = nullptr;        // the caller's start; not owned
    ContactSearch main;                        // the closest approaches
    double span = 0.0;                         // days
    uint8_t kind = 0;                          // EclipseSearchKind
    uint32_t objectType[2] = {};               // ObjectType of body 1 and body 2
    uint32_t objectId[2] = {};                 // ObjectId
};

// One instant of an event (in memory only).
struct ContactPoint {
    double julianDay = 0.0;   // UT
    double separation = 0.0;  // of the two centres, radians
    uint8_t kind = 0;         // ContactKind
    double ra[2] = {};        // apparent topocentric places of body 1 and body 2, radians
    double dec[2] = {};
    double magnitude[2] = {};
};

// Opens a search.
// Given: site; start, a complete time context (kept by pointer); the
// search; span, days; kind (EclipseSearchKind); types and ids, the two
// bodies (ObjectType, ObjectId), read for kind 3 only; cancel flag or null.
// Bodies: 1 the Sun and the Moon, 2 the Moon and the Earth's shadow.
// Returned: 1 ready; 0 when the main contact search cannot be opened (a
// null search, start or site, an unknown kind, kind 3 without bodies).
int OpenEclipseSearch(const LocationRecord* site, const TimeContext* start, EclipseSearch* search, double spanDays,
                      uint8_t kind, const uint32_t* types, const uint32_t* ids, const int* cancel);

// The next closest approach of the period at which the discs overlap, with
// its contacts: point 0 the middle, then those of the searches in windows of
// 0.1 day before and after it (first, second, third, last contact; the
// second and third only for two Sun, Moon or planet bodies) and for a lunar
// eclipse of 0.15 day (the penumbra's four). A contact outside its window
// is missing. The contacts of a lunar eclipse are searched from the Earth's
// centre (they are the same instants everywhere), with its separations
// geocentric; its points then get the places seen from the site.
// Given: the open search; code, the main search's result at the approach
// (NextContactEvent: 3, 4, 13 or 14); points, kMaxContactPoints entries;
// cancel flag (the searches keep the one of the open); progress, called
// with 0 at the main search's progress marks, or null.
// Returned: the number of points filled (1 to 9); 0 at the end of the
// period (the main search is then closed); -1 when a contact search cannot
// be opened (the main search is then closed too).
int NextEclipse(EclipseSearch* search, int32_t* code, ContactPoint* points, const int* cancel, void (*progress)(int));

// Writes the head's solar eclipses (pair event 2) or else lunar eclipses of
// the period: each eclipse one record of the contacts that pass criteria
// block criteriaIndex of the head, rated for the Sun or the Moon.
// Given: head (its site copy, pair event and criteria); the caller's open
// event file; horizonFlag, nonzero when profile holds the site's horizon
// (61 points, the first value -1.0 when none was loaded); start, span
// (days); criteriaIndex 0 ... 3; cancel flag or null.
// Returned: the number of records added; 0 for a null argument, a criteria
// index outside 0 ... 3 or a search that cannot be opened. Records inserted
// before a contact search fails stay, and are counted.
int32_t FindEclipses(EventFileHead* head, FILE* file, int32_t horizonFlag, const HorizonPoint* profile,
                     const TimeContext* start, double spanDays, int32_t criteriaIndex, const int* cancel);

// The same for the occultations and transits of the head's pair of bodies:
// an occultation (EventType 4) when the nearer body has the larger disc,
// else a transit (8); the nearer body named first and rated.
// Given: as FindEclipses, with the head's pair of bodies (types and
// identifiers) in place of its pair event; progress, called with 0 at each
// progress mark of the search, or null.
// Returned: as FindEclipses; each record's firstNamed 1 when body 2 is the
// nearer, else 0.
int32_t FindOccultations(EventFileHead* head, FILE* file, int32_t horizonFlag, const HorizonPoint* profile,
                         const TimeContext* start, double spanDays, int32_t criteriaIndex, const int* cancel,
                         void (*progress)(int));
