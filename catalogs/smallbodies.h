// The built-in minor-planet and comet catalogs of the data disc: where their
// files lie ("noctivue.ini" lines 7 and 8) and how a file kind becomes a path;
// the records of their files; the element-set record of the user minor-planet
// store (the 1.x "mp.bin" holds the same records); the comet record that the
// built-in catalog and the user comet store share; the position handle and
// the filtered-pass blocks; and the nearest-element-set walk.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "astro/location.h"
#include "astro/numeric.h"
#include "astro/orbits.h"
#include "astro/parallax.h"
#include "astro/precession.h"
#include "astro/timecontext.h"
#include "catalogs/constellations.h"
#include "platform/kernel/fileio.h"

constexpr std::size_t kSmallBodyFolderSize = 64;     // 63 characters and the NUL
constexpr std::size_t kSmallBodyFolderMaxText = 62;  // longest text accepted (room for the '/')

// File kinds of the minor-planet folder.
enum SmallBodyFileKind : int {
    kSmallBodyData = 0,        // "mp_data"
    kSmallBodyNames = 1,       // "mp_names"
    kSmallBodyAlpha = 2,       // "mp_alpha"
    kSmallBodyComets = 3,      // "comets"
    kSmallBodyCometNames = 4,  // "cnames"
    kSmallBodyLimits = 5       // "limits"
};

// Sets the minor-planet folder and the elements folder (forgetting the
// element-epoch limits read so far): every '\' becomes '/'
// and a '/' is appended when a folder is empty or does not end in one; the
// catalogs become available. A null text or one longer than 62 characters
// leaves both folders unset and the catalogs unavailable.
void SetMinorPlanetFolders(const char* minorPlanetFolder, const char* elementsFolder);

// In place: every '\' becomes '/'.
void ReplaceBackslashes(char* text);

// "<minor-planet folder><name of kind>.bin" in one static buffer that the
// next call overwrites; an empty text for a kind outside 0..5.
const char* BuildSmallBodyFilePath(int kind);

// The two folder prefixes (empty while unset) and the "available" flag.
const char* GetMinorPlanetFolder();
const char* GetMinorPlanetElementsFolder();
int IsSmallBodyCatalogAvailable();

// Returns the folder state to its start (unset, unavailable). For tests.
void ResetMinorPlanetFolders();

// Counts the settings and resets of the folders: a module that keeps what it
// has read from them (the element-epoch limits) reads it again once the count
// has changed.
uint32_t SmallBodyFolderGeneration();

#pragma pack(push, 1)

// One element set of a user minor planet (116 bytes). All sets of one object
// bear the same object identifier.
struct SupplementalMinorPlanetRecord {
    char name[33];              // 0   NUL-terminated, at most 32 characters (may be empty when numbered)
    uint32_t number;            // 33  minor-planet number, 0 = unnumbered
    double perihelionTime;      // 37  Julian centuries from J2000
    double epoch;               // 45  epoch of the elements, Julian centuries from J2000
    double perihelionDistance;  // 53  q (AU)
    double semiMajorAxis;       // 61  a (AU)
    double eccentricity;        // 69  e
    float inclination;          // 77  radians
    float argPerihelion;        // 81  radians
    float ascendingNode;        // 85  radians
    float absoluteMagnitude;    // 89  H
    float slope;                // 93  G
    uint32_t objectId;          // 97  1 or more; 0 = not given yet
    float brightestMagnitude;   // 101 magnitude at r = q, delta = |q - 1|, phase 0
    char source[11];            // 105 NUL-terminated, at most 10 characters
};

#pragma pack(pop)

static_assert(sizeof(SupplementalMinorPlanetRecord) == 116);
static_assert(offsetof(SupplementalMinorPlanetRecord, name) == 0);
static_assert(offsetof(SupplementalMinorPlanetRecord, number) == 33);
static_assert(offsetof(SupplementalMinorPlanetRecord, perihelionTime) == 37);
static_assert(offsetof(SupplementalMinorPlanetRecord, epoch) == 45);
static_assert(offsetof(SupplementalMinorPlanetRecord, perihelionDistance) == 53);
static_assert(offsetof(SupplementalMinorPlanetRecord, semiMajorAxis) == 61);
static_assert(offsetof(SupplementalMinorPlanetRecord, eccentricity) == 69);
static_assert(offsetof(SupplementalMinorPlanetRecord, inclination) == 77);
static_assert(offsetof(SupplementalMinorPlanetRecord, argPerihelion) == 81);
static_assert(offsetof(SupplementalMinorPlanetRecord, ascendingNode) == 85);
static_assert(offsetof(SupplementalMinorPlanetRecord, absoluteMagnitude) == 89);
static_assert(offsetof(SupplementalMinorPlanetRecord, slope) == 93);
static_assert(offsetof(SupplementalMinorPlanetRecord, objectId) == 97);
static_assert(offsetof(SupplementalMinorPlanetRecord, brightestMagnitude) == 101);
static_assert(offsetof(SupplementalMinorPlanetRecord, source) == 105);

#pragma pack(push, 1)

// One comet element set (130 bytes): a record of the built-in "comets" file
// and of the user comet store. Angles in radians.
struct CometRecord {
    uint16_t number;           // 0   periodic comet number, 0 = none
    char type;                 // 2   type letter ('P', 'C', 'D', ...; blank when none)
    char name[29];             // 3   NUL-terminated, at most 28 characters
    char designation[17];      // 32  NUL-terminated, at most 16 characters
    uint16_t cometId;          // 49  user store: 1 or more, shared by all sets of the comet
    double perihelionTime;     // 51  Julian centuries from J2000
    double epoch;              // 59  epoch of the elements, Julian centuries from J2000
    float perihelionDistance;  // 67  q (AU)
    float eccentricity;        // 71  e
    float argPerihelion;       // 75  radians
    float ascendingNode;       // 79  radians
    float inclination;         // 83  radians
    float magnitudeG;          // 87  absolute magnitude g
    float magnitudeK;          // 91  k
    int16_t tailParameter;     // 95  x 1,000,000; 32767: above 0.032767
    char reference[33];        // 97  NUL-terminated, at most 32 characters
};

// Per-number values of "mp_data" (28 bytes), number n at (n - 1) x 28.
struct MinorPlanetDataRecord {
    char unused[8];            // 0   not read
    float brightestMagnitude;  // 8
    float absoluteMagnitude;   // 12  H
    float slope;               // 16  G
    float perihelionDistance;  // 20  q (AU)
    float semiMajorAxis;       // 24  a (AU); 0 = no elements for this number
};

// One minor planet of an element file (36 bytes), number n at (n - 1) x 36.
// Angles in degrees.
struct MinorPlanetElementRecord {
    double perihelionTime;  // 0   Julian centuries from J2000
    double semiMajorAxis;   // 8   a (AU)
    double eccentricity;    // 16  e
    float inclination;      // 24  degrees
    float argPerihelion;    // 28  degrees
    float ascendingNode;    // 32  degrees
};

// Head entry of "mp_alpha" (7 bytes); 29 of them start the file.
struct MinorPlanetAlphaHeadEntry {
    char initial;     // 0   upper case
    uint32_t offset;  // 1   file offset of the initial's first entry
    int16_t count;    // 5   entries with that initial
};

// Name entry of "mp_alpha" (19 bytes), entry i at 203 + 19 x i, sorted by name.
struct MinorPlanetAlphaEntry {
    char name[17];    // 0
    uint16_t number;  // 17
};

// Entry of the built-in comet name list "cnames" (51 bytes), entry i at 51 x i.
struct CometNameEntry {
    uint16_t number;       // 0   periodic number, 0 = none
    char type;             // 2
    char name[29];         // 3
    char designation[17];  // 32
    int16_t recordIndex;   // 49  the comet's (first) record in "comets"
};

#pragma pack(pop)

static_assert(sizeof(CometRecord) == 130);
static_assert(offsetof(CometRecord, number) == 0);
static_assert(offsetof(CometRecord, type) == 2);
static_assert(offsetof(CometRecord, name) == 3);
static_assert(offsetof(CometRecord, designation) == 32);
static_assert(offsetof(CometRecord, cometId) == 49);
static_assert(offsetof(CometRecord, perihelionTime) == 51);
static_assert(offsetof(CometRecord, epoch) == 59);
static_assert(offsetof(CometRecord, perihelionDistance) == 67);
static_assert(offsetof(CometRecord, eccentricity) == 71);
static_assert(offsetof(CometRecord, argPerihelion) == 75);
static_assert(offsetof(CometRecord, ascendingNode) == 79);
static_assert(offsetof(CometRecord, inclination) == 83);
static_assert(offsetof(CometRecord, magnitudeG) == 87);
static_assert(offsetof(CometRecord, magnitudeK) == 91);
static_assert(offsetof(CometRecord, tailParameter) == 95);
static_assert(offsetof(CometRecord, reference) == 97);
static_assert(sizeof(MinorPlanetDataRecord) == 28);
static_assert(offsetof(MinorPlanetDataRecord, brightestMagnitude) == 8);
static_assert(offsetof(MinorPlanetDataRecord, absoluteMagnitude) == 12);
static_assert(offsetof(MinorPlanetDataRecord, slope) == 16);
static_assert(offsetof(MinorPlanetDataRecord, perihelionDistance) == 20);
static_assert(offsetof(MinorPlanetDataRecord, semiMajorAxis) == 24);
static_assert(sizeof(MinorPlanetElementRecord) == 36);
static_assert(offsetof(MinorPlanetElementRecord, perihelionTime) == 0);
static_assert(offsetof(MinorPlanetElementRecord, semiMajorAxis) == 8);
static_assert(offsetof(MinorPlanetElementRecord, eccentricity) == 16);
static_assert(offsetof(MinorPlanetElementRecord, inclination) == 24);
static_assert(offsetof(MinorPlanetElementRecord, argPerihelion) == 28);
static_assert(offsetof(MinorPlanetElementRecord, ascendingNode) == 32);
static_assert(sizeof(MinorPlanetAlphaHeadEntry) == 7);
static_assert(offsetof(MinorPlanetAlphaHeadEntry, offset) == 1);
static_assert(offsetof(MinorPlanetAlphaHeadEntry, count) == 5);
static_assert(sizeof(MinorPlanetAlphaEntry) == 19);
static_assert(offsetof(MinorPlanetAlphaEntry, number) == 17);
static_assert(sizeof(CometNameEntry) == 51);
static_assert(offsetof(CometNameEntry, number) == 0);
static_assert(offsetof(CometNameEntry, type) == 2);
static_assert(offsetof(CometNameEntry, name) == 3);
static_assert(offsetof(CometNameEntry, designation) == 32);
static_assert(offsetof(CometNameEntry, recordIndex) == 49);

// Sizes of the text buffers that the readers fill (the field and its NUL).
constexpr std::size_t kMinorPlanetNameSize = 17;
constexpr std::size_t kCometNameSize = 29;
constexpr std::size_t kCometDesignationFieldSize = 17;

// "mp_alpha": 29 head entries of 7 bytes, then the name entries.
constexpr int kMinorPlanetAlphaHeadEntries = 29;
constexpr uint64_t kMinorPlanetAlphaEntriesStart = 203;

// A minor planet's place at successive times (on the heap): the orbit of
// the number in hand, kept while the number and the element epoch stay.
struct MinorPlanetPositionHandle {
    OrbitRecord orbit;        // work orbit of `number`
    UniqueFile dataFile;      // "mp_data"
    UniqueFile elementFile;   // element file of `epochNumber`, or none
    int32_t number = 0;       // minor-planet number of `orbit`, 0 = none
    int32_t epochNumber = 0;  // element-epoch number of `elementFile`, 0 = none
};

// State of a filtered pass over minor planets (on the heap): the built-in
// catalog, or a user store (then `dataFile` is none and `file` the store).
struct MinorPlanetScan {
    SupplementalMinorPlanetRecord currentSet;  // user store: the next unread set
    SupplementalMinorPlanetRecord bestSet;     // user store: the chosen set
    double centreRa, centreDec, radius;        // radians
    double faintLimit, brightLimit;
    double minElongation;           // radians
    double maxDistance;             // from the Earth, AU
    double qMin, qMax, aMin, aMax;  // AU
    uint16_t flags;                 // kScan... filter flags
    UniqueFile dataFile;            // "mp_data"; none for a user store
    UniqueFile file;                // element file, or the user store
    int32_t current;                // number (record) examined last
    int32_t count;                  // records of a user store
    int32_t progressStep;
    int32_t nextCheckpoint;
    TimeContext context;
    const LocationRecord* location;  // null: geocentric places
    PrecessionRecord precession;     // J2000 to T(UT), with a location only
    ConstellationRect rects[kScanAreaRects];
    uint8_t rectCount;
    const int* cancel;  // caller's cancel flag, may be null
};

// State of a filtered pass over comets (on the heap): the built-in "comets"
// or a user comet store.
struct CometScan {
    UniqueFile file;
    CometRecord currentSet;  // the first unexamined set (look-ahead)
    CometRecord bestSet;     // the chosen set of the comet in hand
    TimeContext context;
    const LocationRecord* location;      // null: geocentric places
    uint16_t flags;                      // kScan... filter flags
    double centreRa, centreDec, radius;  // radians
    double qMin, qMax;                   // AU
    double maxDistance;                  // from the Earth, AU
    double brightLimit, faintLimit;
    double minElongation;         // radians
    double maxEpochDistance;      // Julian centuries
    int32_t current;              // record index (file position / 130)
    int32_t count;                // records of a user store
    PrecessionRecord precession;  // J2000 to T(UT), with a location only
    int32_t progressStep;
    int32_t nextCheckpoint;
    ConstellationRect rects[kScanAreaRects];
    uint8_t rectCount;
    const int* cancel;  // caller's cancel flag, may be null
    bool atEnd;         // no look-ahead set is left
};

// Filter flags of the two passes.
constexpr uint16_t kScanMagnitude = 0x0002;         // between the bright and the faint limit
constexpr uint16_t kScanRadius = 0x0004;            // within the radius of the centre
constexpr uint16_t kScanPerihelion = 0x0100;        // q in its range
constexpr uint16_t kScanSemiMajorAxis = 0x0200;     // a in its range (minor planets)
constexpr uint16_t kScanDistance = 0x0400;          // distance from the Earth at most the maximum
constexpr uint16_t kScanEpoch = 0x0800;             // element epoch near the time (comets)
constexpr uint16_t kScanElongation = 0x1000;        // elongation at least the minimum
constexpr uint16_t kScanNoDefunct = 0x2000;         // comets of type 'D' left out
constexpr uint16_t kScanArea = 0x4000;              // inside the constellation area
constexpr uint16_t kScanEpochNonPeriodic = 0x8000;  // as kScanEpoch, for types other than 'P'

// Radians to degrees as the small-body set-ups convert stored angles
// (x 180 x 1/pi, in that order).
inline double StoredRadiansToDegrees(double radians) { return radians * 180.0 * 0.3183098861837907; }

// The text of a record's N-byte field: a field without its NUL gives its
// first N - 1 characters, as a NUL-terminated copy of it would.
template <std::size_t N>
std::string StoredText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N - 1));
}

// The key by which the adds of the user minor-planet and comet stores tell
// names and designations apart: the text upper-cased (ASCII), its trailing
// blanks cut.
std::string SmallBodyTextKey(std::string_view text);
// 1 when the two texts have the same key (compared in place).
bool SameSmallBodyText(std::string_view a, std::string_view b);

// Two epochs (Julian centuries) of the same element set: they differ by less
// than 3e-10.
bool IsSameElementEpoch(double a, double b);

// Writes value through out unless out is null (the optional outputs of the
// position routines and passes).
template <class T>
void StoreOutput(T* out, T value) {
    if (out) *out = value;
}

// What the nearest-set walk leaves: how many records after the first the
// kept set stands (0: the first), and whether the look-ahead holds the first
// set of the next object (false: the read failed or the file ended).
struct NearestSetWalk {
    int keptOffset;
    bool lookAheadValid;
};

// The nearest element set among consecutive records of one object. On entry
// `kept` holds the object's first set. readNext(Record*) reads the following
// record into `lookAhead` (false at the end or on a failed read);
// sameObject(kept, lookAhead) tells whether it is another set of the object;
// epochOf(record) gives its epoch. A later set replaces the kept one only when
// its epoch is strictly nearer to t; an epoch that is not a number counts as
// infinitely far.
template <class Record, class ReadNext, class SameObject, class EpochOf>
NearestSetWalk WalkNearestElementSet(Record* kept, Record* lookAhead, double t, ReadNext readNext,
                                     SameObject sameObject, EpochOf epochOf) {
    auto distance = [t](double epoch) {
        const double d = std::fabs(epoch - t);
        return std::isnan(d) ? HUGE_VAL : d;
    };
    NearestSetWalk walk{0, false};
    double keptDistance = distance(epochOf(*kept));
    for (int offset = 1;; ++offset) {
        if (!readNext(lookAhead)) return walk;
        if (!sameObject(*kept, *lookAhead)) {
            walk.lookAheadValid = true;
            return walk;
        }
        const double d = distance(epochOf(*lookAhead));
        if (d < keptDistance) {
            *kept = *lookAhead;
            keptDistance = d;
            walk.keptOffset = offset;
        }
    }
}

// What the two passes (and the passes over the user stores) share. Scan is a
// MinorPlanetScan or a CometScan.

// Stores the context, location, cancel pointer and flags; with kScanArea
// loads the rectangles of the constellation part (0 ... 88), with a location
// sets up the precession from J2000 to T(UT) (FK5 angles and output).
// 1, or 0 when the area has no rectangles that load.
template <class Scan>
int SetUpScanPlaces(Scan* scan, const LocationRecord* location, const TimeContext* context, int32_t constellationPart,
                    uint16_t flags, const int* cancel) {
    scan->context = *context;
    scan->location = location;
    scan->cancel = cancel;
    scan->flags = flags;
    scan->rectCount = 0;
    if (flags & kScanArea) {
        if (constellationPart < 0) return 0;
        const int n = LoadConstellationRects(static_cast<uint32_t>(constellationPart), scan->rects, kScanAreaRects);
        if (n <= 0) return 0;
        scan->rectCount = static_cast<uint8_t>(n);
    }
    if (location) InitPrecession(&scan->precession, 0.0, context->centuriesUt, 1, 1);
    return 1;
}

// 1 when the caller's cancel flag is set.
template <class Scan>
bool IsScanCancelled(const Scan& scan) {
    return scan.cancel && *scan.cancel;
}

// The tests after the magnitude test, in their order: elongation at least the
// minimum, distance at most the maximum; with a location the J2000 place
// (in place) is precessed to the date, made apparent and topocentric; then
// inside the area (T(TT)) and within the radius of the centre.
template <class Scan>
bool PassesScanPlaceFilters(const Scan& scan, double elongation, double delta, double* ra, double* dec) {
    const uint16_t flags = scan.flags;
    if ((flags & kScanElongation) && !(elongation >= scan.minElongation)) return false;
    if ((flags & kScanDistance) && !(delta <= scan.maxDistance)) return false;
    if (scan.location) {
        ApplyPrecession(&scan.precession, ra, dec, 0.0, 0.0, 0);
        ConvertMeanToApparent(&scan.context, ra, dec, 1);
        ApplyParallax(scan.location, &scan.context, delta, ra, dec);
    }
    if ((flags & kScanArea) && !IsPositionInRects(*ra, *dec, scan.context.centuriesTt, scan.rects, scan.rectCount))
        return false;
    if ((flags & kScanRadius) && !(AngularDistance(scan.centreRa, scan.centreDec, *ra, *dec) <= scan.radius))
        return false;
    return true;
}

// A bright limit at or below this leaves only the brightest-magnitude test.
constexpr double kNoBrightLimit = -90.0;

// The tests of the minor-planet passes (built-in and user store) before the
// orbit is set up: with kScanMagnitude the brightest magnitude at most the
// faint limit; with kScanPerihelion q, with kScanSemiMajorAxis a in
// (minimum, maximum].
inline bool PassesMinorPlanetElementFilters(const MinorPlanetScan& scan, double brightest, double q, double a) {
    const uint16_t flags = scan.flags;
    if ((flags & kScanMagnitude) && brightest > scan.faintLimit) return false;
    if ((flags & kScanPerihelion) && !(scan.qMin < q && q <= scan.qMax)) return false;
    if ((flags & kScanSemiMajorAxis) && !(scan.aMin < a && a <= scan.aMax)) return false;
    return true;
}

// The tests of the minor-planet passes after the place: with kScanMagnitude
// and a bright limit above -90 the magnitude between the bright and the
// faint limit (both included), then PassesScanPlaceFilters.
inline bool PassesMinorPlanetPlaceFilters(const MinorPlanetScan& scan, double magnitude, double elongation,
                                          double delta, double* ra, double* dec) {
    if ((scan.flags & kScanMagnitude) && scan.brightLimit > kNoBrightLimit &&
        !(magnitude >= scan.brightLimit && magnitude <= scan.faintLimit))
        return false;
    return PassesScanPlaceFilters(scan, elongation, delta, ra, dec);
}

// The tests of the comet passes (built-in and user store) on the set chosen,
// before its orbit: with kScanNoDefunct a comet of type 'D' is left out; with
// kScanEpoch, or kScanEpochNonPeriodic and a type other than 'P', an epoch
// more than the maximum epoch distance from T(TT); with kScanPerihelion a q
// outside [minimum, maximum).
inline bool PassesCometElementFilters(const CometScan& scan, const CometRecord& set) {
    const uint16_t flags = scan.flags;
    if ((flags & kScanNoDefunct) && set.type == 'D') return false;
    const bool epochTest = (flags & kScanEpoch) || ((flags & kScanEpochNonPeriodic) && set.type != 'P');
    if (epochTest && !(std::fabs(set.epoch - scan.context.centuriesTt) <= scan.maxEpochDistance)) return false;
    const double q = set.perihelionDistance;
    if ((flags & kScanPerihelion) && !(scan.qMin <= q && q < scan.qMax)) return false;
    return true;
}

// The tests of the comet passes after the place: with kScanMagnitude the
// magnitude between the bright and the faint limit (both included), then
// PassesScanPlaceFilters.
inline bool PassesCometPlaceFilters(const CometScan& scan, double magnitude, double elongation, double delta,
                                    double* ra, double* dec) {
    if ((scan.flags & kScanMagnitude) && !(magnitude >= scan.brightLimit && magnitude <= scan.faintLimit)) return false;
    return PassesScanPlaceFilters(scan, elongation, delta, ra, dec);
}
