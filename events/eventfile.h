// The event files of "user/events": per observing site one file for its
// standing event sets and one "CE" file for its custom set, each a head and
// the events sorted by time. Opening and creating them, the time-ordered
// insert that replaces a recomputed event instead of adding it twice, record
// and category deletion, and the site operations of the location dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/location.h"
#include "events/criteria.h"
#include "files/change/storefile.h"
#include "objects/identity.h"

#pragma pack(push, 1)

// One of the bodies of a custom set's conjunction list.
struct ListedBody {
    uint32_t type;  // ObjectType
    ObjectId id;
};

// The 1,094-byte head of an event file.
struct EventFileHead {
    uint8_t reserved0[2];  // written as the caller holds it, never read
    uint8_t majorVersion;  // 2
    uint8_t minorVersion;  // 0
    char revision;         // 'f'
    int32_t count;         // records in the file
    uint8_t kind;          // EventSetKind
    uint8_t pairEvent;     // kind 1: kPairSolarEclipses .. kPairConjunctions
    ObjectId body1Id;
    ObjectId body2Id;
    uint32_t body1Type;      // ObjectType
    uint32_t body2Type;      // ObjectType
    ListedBody bodies[100];  // conjunctions of a custom set
    int32_t bodyCount;       // at most 100
    LocationRecord site;
    double start;                   // Julian day (UT)
    double period;                  // in periodUnit
    uint8_t periodUnit;             // 0 years, 1 months, 2 weeks, 3 days
    ObservingCriteria criteria[4];  // by EventCriteriaIndex
    double separationLimit;         // conjunctions
    uint32_t separationUnit;        // 0 degrees, 1 arc-minutes, 2 arc-seconds
    double magnitudeLimit;          // bright minor planets
    uint8_t reserved1[5];
    uint8_t expiryMode;  // custom set: 0 at once, 1 each month, 2 each night, 3 a week after, 4 never
    uint8_t reserved2[4];
    int32_t expiryMonth;        // 1..12, month of the last expiry
    uint32_t options;           // kEventOption… bits
    uint32_t satellites;        // satellite selection bits (kEventSat…)
    uint32_t galileanFamilies;  // kGalileanFamily… bits
};

// One instant of an event.
struct SubEvent {
    int32_t kind;     // meaning by EventType; -1 in unused slots
    double time;      // Julian day (UT)
    double value1;    // separation (radians); planetary events: apparent diameter
    double value2;    // darkness of the sky, 0..1
    double value3;    // altitude (radians); planetary events: magnitude
    uint16_t rating;  // sky rating: low byte altitude score, high byte darkness
    uint8_t marked;   // nonzero when the instant is worth observing
};

// One event (388 bytes).
struct EventRecord {
    uint8_t type;  // EventType
    ObjectId body1Id;
    ObjectId body2Id;
    uint32_t body1Type;     // ObjectType
    uint32_t body2Type;     // ObjectType
    uint32_t firstNamed;    // 0 or 1: the body that occults or transits
    double time;            // Julian day (UT); the sort key
    int32_t subEventCount;  // 1..9
    int32_t sortColumn;     // of the sub-event list, 0 = time
    SubEvent subEvents[9];
};

#pragma pack(pop)

static_assert(sizeof(ListedBody) == 8);
static_assert(sizeof(EventFileHead) == 1094);
static_assert(offsetof(EventFileHead, majorVersion) == 2);
static_assert(offsetof(EventFileHead, minorVersion) == 3);
static_assert(offsetof(EventFileHead, revision) == 4);
static_assert(offsetof(EventFileHead, count) == 5);
static_assert(offsetof(EventFileHead, kind) == 9);
static_assert(offsetof(EventFileHead, pairEvent) == 10);
static_assert(offsetof(EventFileHead, body1Id) == 11);
static_assert(offsetof(EventFileHead, body2Id) == 15);
static_assert(offsetof(EventFileHead, body1Type) == 19);
static_assert(offsetof(EventFileHead, body2Type) == 23);
static_assert(offsetof(EventFileHead, bodies) == 27);
static_assert(offsetof(EventFileHead, bodyCount) == 827);
static_assert(offsetof(EventFileHead, site) == 831);
static_assert(offsetof(EventFileHead, site) + offsetof(LocationRecord, name) == 930);
static_assert(offsetof(EventFileHead, start) == 963);
static_assert(offsetof(EventFileHead, period) == 971);
static_assert(offsetof(EventFileHead, periodUnit) == 979);
static_assert(offsetof(EventFileHead, criteria) == 980);
static_assert(offsetof(EventFileHead, separationLimit) == 1048);
static_assert(offsetof(EventFileHead, separationUnit) == 1056);
static_assert(offsetof(EventFileHead, magnitudeLimit) == 1060);
static_assert(offsetof(EventFileHead, reserved1) == 1068);
static_assert(offsetof(EventFileHead, expiryMode) == 1073);
static_assert(offsetof(EventFileHead, reserved2) == 1074);
static_assert(offsetof(EventFileHead, expiryMonth) == 1078);
static_assert(offsetof(EventFileHead, options) == 1082);
static_assert(offsetof(EventFileHead, satellites) == 1086);
static_assert(offsetof(EventFileHead, galileanFamilies) == 1090);

static_assert(sizeof(SubEvent) == 39);
static_assert(offsetof(SubEvent, time) == 4);
static_assert(offsetof(SubEvent, value1) == 12);
static_assert(offsetof(SubEvent, value2) == 20);
static_assert(offsetof(SubEvent, value3) == 28);
static_assert(offsetof(SubEvent, rating) == 36);
static_assert(offsetof(SubEvent, marked) == 38);

static_assert(sizeof(EventRecord) == 388);
static_assert(offsetof(EventRecord, body1Id) == 1);
static_assert(offsetof(EventRecord, body2Id) == 5);
static_assert(offsetof(EventRecord, body1Type) == 9);
static_assert(offsetof(EventRecord, body2Type) == 13);
static_assert(offsetof(EventRecord, firstNamed) == 17);
static_assert(offsetof(EventRecord, time) == 21);
static_assert(offsetof(EventRecord, subEventCount) == 29);
static_assert(offsetof(EventRecord, sortColumn) == 33);
static_assert(offsetof(EventRecord, subEvents) == 37);

inline constexpr const char kEventFolder[] = "user/events";
inline constexpr int64_t kEventHeadSize = sizeof(EventFileHead);
inline constexpr int64_t kEventRecordSize = sizeof(EventRecord);
inline constexpr int32_t kMaxSubEvents = 9;
inline constexpr int32_t kMaxListedBodies = 100;

// EventType (record byte 0).
enum : uint8_t {
    kEventAlmanac = 0,  // planetary events, Moon phases, meteor-shower peaks
    kEventSolarEclipse = 2,
    kEventLunarEclipse = 3,
    kEventOccultation = 4,
    kEventConjunction = 5,
    kEventMoonElongation = 6,  // planetary-moon elongation
    kEventGalilean = 7,        // Galilean-moon phenomenon
    kEventTransit = 8,         // transit across a body
    kEventUser = 10,
};

// EventSetKind (head byte 9).
enum : uint8_t {
    kEventSetAlmanac = 0,
    kEventSetPair = 1,         // a pair of bodies (head bytes 10 to 26)
    kEventSetElongations = 6,  // planetary-moon elongations
    kEventSetGalilean = 7,     // Galilean-moon phenomena
    kEventSetCustom = 9,       // its own "CE" file
};

// The events of a pair set (head byte 10).
enum : uint8_t {
    kPairSolarEclipses = 2,
    kPairLunarEclipses = 3,
    kPairOccultations = 4,  // occultations and transits
    kPairConjunctions = 5,
};

// EventCategory: what DeleteEventsOfCategory removes together.
enum : int {
    kCategoryNone = -1,
    kCategoryConjunction = 0,
    kCategoryOccultation = 1,
    kCategoryTransit = 2,
    kCategoryMoonElongation = 3,
    kCategorySolarEclipse = 4,
    kCategoryLunarEclipse = 5,
    kCategoryPlanetaryEvent = 6,
    kCategoryMoonPhase = 7,
    kCategoryMeteorShower = 8,
    kCategoryGalilean = 9,
};

// Option bits (head offset 1082).
inline constexpr uint32_t kEventOptionSunConjunctions = 1u << 0;
inline constexpr uint32_t kEventOptionOppositions = 1u << 1;
inline constexpr uint32_t kEventOptionElongations = 1u << 2;
inline constexpr uint32_t kEventOptionMoonPhases = 1u << 3;
inline constexpr uint32_t kEventOptionMeteorShowers = 1u << 4;
inline constexpr uint32_t kEventOptionMercury = 1u << 5;
inline constexpr uint32_t kEventOptionVenus = 1u << 6;
inline constexpr uint32_t kEventOptionMars = 1u << 7;
inline constexpr uint32_t kEventOptionJupiter = 1u << 8;
inline constexpr uint32_t kEventOptionSaturn = 1u << 9;
inline constexpr uint32_t kEventOptionUranus = 1u << 10;
inline constexpr uint32_t kEventOptionNeptune = 1u << 11;
inline constexpr uint32_t kEventOptionPluto = 1u << 12;
inline constexpr uint32_t kEventOptionBrightMinorPlanets = 1u << 13;
inline constexpr uint32_t kEventOptionEclipses = 1u << 28;
inline constexpr uint32_t kEventOptionGalilean = 1u << 29;
inline constexpr uint32_t kEventOptionMoonElongations = 1u << 30;
inline constexpr uint32_t kEventOptionPlanetaryEvents = 1u << 31;

// Satellite selection bits (head offset 1086): satellite i of a planet is the
// planet's first bit + i.
inline constexpr int kEventSatMarsFirstBit = 0;       // 2 satellites
inline constexpr int kEventSatJupiterFirstBit = 2;    // 4
inline constexpr int kEventSatSaturnFirstBit = 6;     // 8
inline constexpr int kEventSatUranusFirstBit = 14;    // 4
inline constexpr int kEventSatNeptuneFirstBit = 18;   // 1
inline constexpr int kEventSatPlutoFirstBit = 19;     // 1
inline constexpr int kEventSatGalileanFirstBit = 21;  // the four Galilean moons

// Galilean phenomenon families (head offset 1090), bit = 1 << family.
inline constexpr uint32_t kGalileanFamilyTransits = 1u << 0;        // kinds 1-3
inline constexpr uint32_t kGalileanFamilyShadowTransits = 1u << 1;  // kinds 4-6
inline constexpr uint32_t kGalileanFamilyOccultations = 1u << 2;    // kinds 7-9
inline constexpr uint32_t kGalileanFamilyEclipses = 1u << 3;        // kinds 10-12

// The criteria entry (0..3) of an event set of the given kind: 0 almanac and
// custom sets, 1 a pair of bodies, 2 elongations, 3 Galilean phenomena.
// Given: kind, EventSetKind. Returned: 0 ... 3.
int EventCriteriaIndex(int kind);
// The family (0..3) of a Galilean-phenomenon sub-event kind: 1-3 0, 4-6 1,
// 7-9 2, 10-12 3, anything else 0.
// Given: kind, SubEvent::kind of a Galilean event. Returned: (kind - 1) / 3.
int GalileanPhenomenonFamily(int32_t kind);

// "user/events/" + the site's name made file-safe, + "CE" for a custom set,
// + ".bin". Empty for a site without a name.
// Given: site, its name (read within its field; null site: empty); kind,
// EventSetKind (only kEventSetCustom adds "CE").
// Returned: the relative path, the name encoded by EncodeFileName.
std::string EventFilePath(const LocationRecord* site, int kind);

// Nonzero when the site's event file or its "CE" file exists.
// Given: site, by name. Returned: 1 or 0 (0 also for a site without a name).
int LocationHasEvents(const LocationRecord* site);
// Deletes both event files of the site: 1, or 0 when a file that exists could
// not be removed (a missing file is no error) or the site has no name.
// Given: site, by name (null: 0).
// Returned: 1 when neither file is left, else 0.
int DeleteLocationEvents(const LocationRecord* site);
// Copies the site into the head and creates "user/events" when missing; the
// head's count becomes the count of its event file when that opens for
// update, else 0. 1, or 0 for a site without a name.
// Given: head, its kind (which file); site, copied whole (null head or site:
// 0, nothing done).
// Returned: head->site, and head->count bounded by the whole records in the
// file; 1 also when the folder or the file could not be made or opened.
int AttachEventLocation(EventFileHead* head, const LocationRecord* site);

// Opens the head's event file (by kind and site name) for update, creating it
// when it does not exist (count 0, version 2, 0, 'f', the rest as the head
// holds it), and reads the file's head into *head: the count bounded by the
// whole records in the file, the listed bodies by 100, the site name
// terminated within its field. A stored site of the same name and place
// replaces the head's copy. The stream is left after the head; the caller
// closes it. Null on failure (an existing file that does not open is never
// recreated).
// Given: head, kind and site (name and place), the head for a new file.
// Returned: *head as stored (count bounded, Julian days in universal time);
// the stream, "r+b", or null.
StoreStream OpenEventFile(EventFileHead* head);
// Opens the file through OpenEventFile on a copy and writes the caller's head
// with the count the file holds, which also becomes the caller's count. The
// open stream, or null.
// Given: head, the whole head to store (kind and site pick the file).
// Returned: the stream, "r+b", left after the head; head->count the file's
// (bounded by its whole records); null with the head untouched.
StoreStream RewriteEventHead(EventFileHead* head);
// RewriteEventHead, then closes the file. 1 or 0.
// Given: head, as RewriteEventHead. Returned: head->count the file's; 1 or 0.
int WriteEventHead(EventFileHead* head);
// Opens the file through OpenEventFile on a copy, positioned at the first
// record. The stream or null.
// Given: head, kind and site (the caller's head is not changed).
// Returned: the stream, "r+b", at the first record, or null (also for a
// null head).
StoreStream OpenEventRecords(const EventFileHead* head);
// Reads record index; the sub-event count is handed out bounded to 0..9.
// 1 or 0.
// Given: file, an event file; index, 0-based record number (negative
// fails).
// Returned: *record, times Julian days (UT), written only when read whole.
int ReadEventRecord(FILE* file, int32_t index, EventRecord* record);

// Finds where the record goes among the first count records of the file:
// 0 the same event is stored at *slot (an empty file gives slot 0 and 0 too),
// 1 insert at *slot, 2 append (*slot = count), -1 when a record cannot be read.
// Given: file; record, its type, bodies, first sub-event kind and time,
// Julian day (UT); count, records to search; slot, output (null: -1).
// The same event: same type and bodies (either order for a pair; for
// almanac events the first body only; Moon elongations and Galilean events
// the first body and the second body's number) and the same first sub-event kind
// (Galilean events the same family; eclipses, occultations and transits any).
// Returned: the code below and *slot, a 0-based record number.
int FindEventSlot(FILE* file, const EventRecord* record, int32_t count, int32_t* slot);
// Adds the record in time order, or replaces the stored copy of the same
// event. 1 added (the head's count and the count in the file rise by one);
// 0 replaced, or failed with the file as it was. A record whose time or the
// time of one of its counted sub-events is not finite is refused (0).
// Inside a batch (StoreBeginBatch) and outside every change of it, the
// inserts through one stream are held in memory and written in place once,
// with the same bytes: before any other routine of this file runs, before
// the stream closes (it is closed with StoreClose, as every stream of the
// layer), and at the batch's end, which fails when that write fails.
// Given: file, an event file open for update (or the stream of a run);
// head, count; record, time and sub-event times Julian days (UT).
// Returned: the file and head->count updated; the code below.
int InsertEventRecord(FILE* file, EventFileHead* head, const EventRecord* record);
// A run of inserts in memory, for a driver that adds many events to one file:
// BeginEventInserts on the stream that RewriteEventHead opened reads the file
// once; every InsertEventRecord on that stream then finds its slot with the
// same search over the records in memory and inserts or replaces there (the
// same slots, the same records, the head's count raised as before), and
// EndEventInserts writes the result once, by replacing the file: its head
// with the new count, the records, and the old file's bytes beyond them, the
// very bytes the inserts would have left in place. Until then the file is
// untouched, so a crash leaves the old file whole. One run at a time; while
// it is open the stream takes nothing but InsertEventRecord; end it before
// the stream is closed (the stream then stands on the old file: close it and
// open the file again).
// Begin: 1, or 0 (no run: the inserts go to the file) when a run is open
// already, the stream is not on the head's file, or the file is shorter than
// the head's count.
// Given: file, the open stream; head, kind, site and count (the records the
// run holds).
// Returned: 1 with the run open on the stream, or 0 (also for a null
// argument, a negative count or a site without a name).
int BeginEventInserts(FILE* file, const EventFileHead* head);
// End: 1 when the file holds the run's records (or nothing changed); 0 when
// it could not be replaced, with the file as it was and the head's count
// back to the file's, or when no run is open on the stream.
// Given: file, the stream of the run; head, whose count is restored on a
// failure (may be null).
// Returned: 1 or 0; the stream's run is closed either way (a run open on
// another stream stays open).
int EndEventInserts(FILE* file, EventFileHead* head);
// Removes record index (0 <= index < the head's count), moving the later ones
// down, and writes the head with the count lowered by one. 1, or 0 with the
// file as it was.
// Given: file; head, count; index, 0-based. Returned: file and head->count.
int DeleteEventRecord(FILE* file, EventFileHead* head, int32_t index);
// The EventCategory of a record, kCategoryNone for a type without one.
// Given: record, type and, for almanac events, sub-event 0's kind (below 6
// planetary events, below 100 Moon phases, else meteor showers).
// Returned: EventCategory; kCategoryNone for null.
int GetEventCategory(const EventRecord* record);
// Removes every record of the sample's category from the head's file by
// replacing the file: the stored head with the new count, then the kept
// records. The caller's count becomes the number kept. 1, or 0 with the file
// as it was.
// Given: head, kind and site (a missing file is created empty); sample, a
// record of the category (type, and sub-event 0's kind for almanac events).
// Returned: head->count; 1, or 0 also for a null argument or a sample of no
// category (kCategoryNone).
int DeleteEventsOfCategory(EventFileHead* head, const EventRecord* sample);
// Reads the head's file whole: its stored head (as the bytes stand, count
// included) and its counted records (bounded by the whole records the file
// holds). 1, or 0 when the file cannot be opened or read.
// Given: head, kind and site (opened through OpenEventFile on a copy, so a
// missing file is created empty: 1 with no records).
// Returned: *stored and *records (times Julian days, UT) only on success; 0
// for a null argument.
int ReadWholeEventFile(const EventFileHead* head, EventFileHead* stored, std::vector<EventRecord>* records);
// Replaces the head's file (by kind and site name) by one holding the given
// head and records, through a temporary file and a rename. 1, or 0 with the
// file as it was.
// Given: head, kind and site (the path); stored, the head written, its count
// as it stands; records, written in their order.
// Returned: 1 or 0 (also for a null head or stored head, or a site without a
// name).
int ReplaceEventFile(const EventFileHead* head, const EventFileHead* stored, const std::vector<EventRecord>& records);
// Deletes the head's file and sets the head's count to 0: 1, or 0 when the
// file is still there.
// Given: head, kind and site (a missing file counts as deleted).
// Returned: head->count 0 on success; 0 also for a null head or a site
// without a name.
int DeleteEventFile(EventFileHead* head);
// Reads on from the file's current position, record by record below the
// head's count, into *buffer: the index + 1 of the first record with a marked
// sub-event, 0 at the end or on a read failure.
// Given: file, read from the first whole record at or after its position;
// head, count; buffer, output.
// Returned: *buffer, the record found (sub-event count bounded to 0 ... 9).
int FindNextMarkedEvent(FILE* file, const EventFileHead* head, EventRecord* buffer);
// Appends value to the heap array *array of *count elements (a new array when
// *count is 0), growing it by one element; free it with std::free. On an
// allocation failure the array and the count stay as they were.
// Given: array and count, in and out (null: nothing done); value.
// Returned: *array, *count + 1; nothing when *count is already UINT32_MAX.
void AppendListValue(uint32_t** array, uint32_t value, uint32_t* count);
