// The text side of the event list: a title per stored event, the columns of
// one line per sub-event, a one-line description of a sub-event, the date
// and time of an instant, the ordering of an event's sub-events by a chosen
// column (written back to the event file), and the user-database objects
// that the site event files of "user/events" refer to.
#pragma once

#include <cstdint>

#include "astro/calendar.h"
#include "astro/location.h"
#include "events/eventfile.h"
#include "events/observability.h"
#include "objects/objectrecord.h"

inline constexpr int kEventSummaryDateSize = 128;
inline constexpr int kEventSummaryTitleSize = 256;
inline constexpr int kEventColumnCount = 8;
inline constexpr int kEventColumnSize = 128;
inline constexpr int kEventDescriptionLineSize = 512;

// The date and title of one event (in memory only).
struct EventSummary {
    char date[kEventSummaryDateSize];    // local date of the earliest instant, by night
    char title[kEventSummaryTitleSize];  // at most 255 characters
};

// The columns of one listing line: 0 the local date, 1 the local time, the
// rest by the event's type.
using EventColumns = char[kEventColumnCount][kEventColumnSize];

// A user-database object an event file refers to (in memory only).
struct ObjectPair {
    uint32_t objectType;  // ObjectType
    uint32_t objectId;    // ObjectId
};

// The date and title of record index of the head's event file.
// Given: head (kind and site); date, a local date (year, month, day) whose
// night is asked about; index; summary out.
// Returned: 1 an event of another night, 3 one whose earliest instant lies
// in the night that begins on the date (its local date 12 h earlier is the
// date); 1 more for eclipses, occultations and transits (2 or 4); 0 for a
// record that cannot be read or a type without a title. The date text is
// that of the earliest instant (the record's or a sub-event's) by night.
int GetEventSummary(const EventFileHead* head, const DateRecord* date, int32_t index, EventSummary* summary);

// The columns of sub-event k of the record: 0 and 1 its local date and time,
// the others by the record's type (what happens, the bodies, separation,
// altitude, darkness). For showers, Moon phases and types 2 to 8 the
// altitude score (the SkyRating's low byte) and the darkness byte (its high
// byte) are written out; for the other lines they are left as they were.
// Returned: the number of columns; 0 (no line) for a type without columns, a
// sub-event k outside the record's count or a null argument. Columns beyond
// the count are empty.
int FormatSubEventColumns(const EventFileHead* head, const EventRecord* record, int32_t k, EventColumns columns,
                          int32_t* altitudeScore, int32_t* darknessByte);

// The one-line description of sub-event k: its date and time, the summary's
// title, and the values that suit the type, into line
// (kEventDescriptionLineSize bytes).
// Returned: 1, or 0 when there is none (no columns, a Galilean occultation
// by Jupiter, a user event or a type without description).
int FormatSubEventDescription(const EventFileHead* head, const EventRecord* record, int32_t k,
                              const EventSummary* summary, char* line);

// The local date and clock time of an instant at the site.
// Given: date and time, buffers of at least 32 bytes; site; Julian day (UT);
// night flag (nonzero: a local time before 12 h takes the date of the
// evening before).
// Returned: date "%4d %s %2d" (year, "Jan" ... "Dec", day), time "HH:MM" of
// the local time of the instant itself.
void FormatEventDateTime(char* date, char* time, const LocationRecord* site, double julianDay, int nightFlag);

// 0 equal, 1 the first greater, -1 the first smaller. A value that is not a
// number sorts after every number and equals another one, so that any sort
// over these comparisons sees one order.
// Given: a and b, in any one unit. Returned: 1, 0 or -1.
int CompareDoubles(double a, double b);
// Given/returned: as CompareDoubles, for integers.
int CompareInts(int32_t a, int32_t b);

// The order of two sky ratings for an object of the ObjectType and
// magnitude, best first: each scored by its class's blend of the darkness
// and altitude bytes (ScoreSkyRating). -1 a scores higher, 0 equal, 1 b.
// Given: a and b, SkyRatings; type, ObjectType; magnitude.
// Returned: -1, 0 or 1.
int CompareSubEventScores(SkyRating a, SkyRating b, uint32_t type, double magnitude);

// The order of two sub-events of the record SortSubEvents is sorting, by
// its type and sort column: time ascending, separation ascending, altitude
// and darkness descending, the score best first; columns without an order
// (and sub-events of no record being sorted) compare equal.
// Returned: -1, 0, 1.
int CompareSubEvents(const SubEvent* a, const SubEvent* b);

// Sorts the record's sub-events (its count, bounded to 0 ... 9) by its sort
// column (CompareSubEvents, not stable) and writes the record back at its
// index in the head's event file.
// Returned: 1 written; 0 for a null argument, a negative index or one not
// below the file's count, a negative sort column, no sub-events, or a
// failed open or write (the file as it was).
int SortSubEvents(const EventFileHead* head, EventRecord* record, int32_t index);

// Appends the pair to the heap array *pairs of *count pairs (a new array when
// *count is 0); free it with std::free. On an allocation failure the array
// and the count stay as they were.
// Given: pairs and count, in and out (null: nothing done); type, ObjectType;
// id, ObjectId.
// Returned: *pairs, *count + 1; nothing for a negative count or one at
// INT32_MAX.
void AppendObjectPair(ObjectPair** pairs, uint32_t type, uint32_t id, int32_t* count);

// Pairs ordered by type, then identifier, both compared as signed values:
// 0 equal, 1 the first greater, -1 the first smaller.
// Given: a and b, not null. Returned: 1, 0 or -1.
int CompareObjectPairs(const ObjectPair* a, const ObjectPair* b);

// The binary-search form of CompareObjectPairs over the array source
// (ObjectPair): 0 when the element at the index equals the key (its address
// into *element), 1 when it is smaller than the key, -1 when larger.
// Given: key, an ObjectPair; source, the array; index, within it (not
// checked); element, output (may be null).
// Returned: 1, 0 or -1, as CompareObjectPairs(key, element).
int CompareObjectPairAt(const void* key, const void* source, int32_t index, const void** element);

// The user-database objects (types 12, 13, 14, 18) of every event file
// "user/events/*.bin": a custom set's listed bodies, another set's pair of
// bodies. Heads whose start is outside [0, 5000000] or that list more than
// 100 bodies, and files too short for a head, are passed over. Duplicates
// stay; the pairs are sorted by CompareObjectPairs.
// Returned: the count, the array into *pairs (free it with std::free; null
// when empty). On an allocation failure, the pairs collected so far.
int32_t CollectEventUserObjects(ObjectPair** pairs);

// Nonzero when the object's (type, identifier) is among the first count
// pairs of the sorted array.
// Given: pairs, sorted by CompareObjectPairs (CollectEventUserObjects);
// object, its objectType and objectId; count.
// Returned: 1 or 0 (0 also for a null argument or a count below 1).
int IsObjectInEventObjects(const ObjectPair* pairs, const ObjectRecord* object, int32_t count);
