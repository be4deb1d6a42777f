// Record layouts of the 1.x files that the importer reads (packed,
// little-endian, the bytes on disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "astro/location.h"
#include "astro/optics.h"

constexpr int kV1EyepieceSlots = 12;
// A list file starts with a header of this many bytes, then its objects.
constexpr long kV1ListHeaderSize = 44;
// Deleted entries of "obs.idx" hold this object count.
constexpr uint16_t kV1DeletedListEntry = 0xFFFF;
// Log classes 0 to 11: "log/class.%d" and the entry folders "log/cA" to "log/cL".
constexpr int kV1LogClasses = 12;
// Objects of types 1 to 14 are carried; 0 is none and 15 and above are not read.
constexpr uint8_t kV1FirstUncarriedType = 15;

#pragma pack(push, 1)

// One optical system of a 1.x instrument (821 bytes).
struct V1OpticsBlock {
    double aperture;                            // 0    mm
    double focalLength;                         // 8    mm
    double focalRatio;                          // 16
    uint8_t leftRight;                          // 24   orientation
    uint8_t upDown;                             // 25   orientation
    char name[32];                              // 26
    uint8_t eyepieceCount;                      // 58   0 to 12
    EyepieceEntry eyepieces[kV1EyepieceSlots];  // 59, slot k at 59 + 60k
    double limitingMagnitude;                   // 779
    double maxMagnification;                    // 787  highest useful magnification
    double dawesLimit;                          // 795
    uint8_t currentEyepiece;                    // 803
    double magnification;                       // 804
    double trueField;                           // 812  radians
    uint8_t lastByte;                           // 820  carried over
};

// One 1.x instrument (1,705 bytes) of "instr.bin".
struct V1InstrumentRecord {
    uint16_t unused;          // 0
    uint8_t systemCount;      // 2    1, or 2 with a finder
    uint8_t displayUnit;      // 3
    uint8_t binoculars;       // 4    nonzero binoculars, 0 telescope
    uint8_t reflexSight;      // 5
    float ringDiameters[3];   // 6    radians
    uint8_t ringExtra[12];    // 18   carried over unchanged
    uint8_t defaultEyepiece;  // 30   row, 255 = none
    V1OpticsBlock main;       // 31
    V1OpticsBlock finder;     // 852
    char name[32];            // 1673
};

// One entry of "obs.idx" (35 bytes).
struct V1ListIndexEntry {
    char name[33];         // 0
    uint16_t objectCount;  // 33   0xFFFF marks a deleted entry
};

// One object of a list file, also the object of a log entry (83 bytes).
struct V1ObjectEntry {
    float rightAscension;  // 0    radians
    float declination;     // 4    radians
    uint8_t notRead1[8];   // 8
    uint8_t flags;         // 16   carried into the new object record
    uint8_t notRead2[5];   // 17
    float magnitude;       // 22
    int32_t objectId;      // 26   for user objects the 1.x record id
    uint8_t objectType;    // 30   0 = no object
    uint8_t notRead3[52];  // 31
};

// One element set of a 1.x user comet (101 bytes) of "comet.bin".
struct V1CometRecord {
    uint16_t periodicNumber;  // 0    0 = none
    char typeLetter;          // 2
    char name[29];            // 3
    char designation[10];     // 32   at most 10 characters, maybe without NUL
    uint16_t id;              // 42   0 never names a comet
    double perihelionTime;    // 44   Julian centuries
    double epoch;             // 52   Julian centuries
    float elements[7];        // 60   q, e, arg. of perihelion, node, inclination, g, k
    int16_t scaledParameter;  // 88
    char reference[11];       // 90
};

// Bytes 4 to 437 of a log entry's header: what ReadV1LogEntry hands out (434 bytes).
struct V1LogEntryFields {
    double julianDay;         // 0    UT of the observation
    LocationRecord site;      // 8
    V1ObjectEntry object;     // 140
    char observerName[65];    // 223
    char instrumentName[65];  // 288
    char conditions[81];      // 353
};

// One chain of a log class index "log/class.%d" (8 bytes, from offset 8
// after the u32 count and the u32 number of chains).
struct V1LogChainEntry {
    uint32_t flags;    // 0    not used
    uint32_t firstId;  // 4    the id of the chain's first entry
};

// The header of a 1.x log entry file (440 bytes); the description follows.
struct V1LogEntryHeader {
    uint32_t nextId;            // 0    next entry of the chain; negative as i32 ends it
    V1LogEntryFields fields;    // 4
    int16_t descriptionLength;  // 438
};

#pragma pack(pop)

static_assert(sizeof(V1OpticsBlock) == 821);
static_assert(offsetof(V1OpticsBlock, aperture) == 0);
static_assert(offsetof(V1OpticsBlock, focalLength) == 8);
static_assert(offsetof(V1OpticsBlock, focalRatio) == 16);
static_assert(offsetof(V1OpticsBlock, leftRight) == 24);
static_assert(offsetof(V1OpticsBlock, upDown) == 25);
static_assert(offsetof(V1OpticsBlock, name) == 26);
static_assert(offsetof(V1OpticsBlock, eyepieceCount) == 58);
static_assert(offsetof(V1OpticsBlock, eyepieces) == 59);
static_assert(offsetof(V1OpticsBlock, limitingMagnitude) == 779);
static_assert(offsetof(V1OpticsBlock, maxMagnification) == 787);
static_assert(offsetof(V1OpticsBlock, dawesLimit) == 795);
static_assert(offsetof(V1OpticsBlock, currentEyepiece) == 803);
static_assert(offsetof(V1OpticsBlock, magnification) == 804);
static_assert(offsetof(V1OpticsBlock, trueField) == 812);
static_assert(offsetof(V1OpticsBlock, lastByte) == 820);

static_assert(sizeof(V1InstrumentRecord) == 1705);
static_assert(offsetof(V1InstrumentRecord, systemCount) == 2);
static_assert(offsetof(V1InstrumentRecord, displayUnit) == 3);
static_assert(offsetof(V1InstrumentRecord, binoculars) == 4);
static_assert(offsetof(V1InstrumentRecord, reflexSight) == 5);
static_assert(offsetof(V1InstrumentRecord, ringDiameters) == 6);
static_assert(offsetof(V1InstrumentRecord, ringExtra) == 18);
static_assert(offsetof(V1InstrumentRecord, defaultEyepiece) == 30);
static_assert(offsetof(V1InstrumentRecord, main) == 31);
static_assert(offsetof(V1InstrumentRecord, finder) == 852);
static_assert(offsetof(V1InstrumentRecord, name) == 1673);

static_assert(sizeof(V1ListIndexEntry) == 35);
static_assert(offsetof(V1ListIndexEntry, objectCount) == 33);

static_assert(sizeof(V1ObjectEntry) == 83);
static_assert(offsetof(V1ObjectEntry, rightAscension) == 0);
static_assert(offsetof(V1ObjectEntry, declination) == 4);
static_assert(offsetof(V1ObjectEntry, flags) == 16);
static_assert(offsetof(V1ObjectEntry, magnitude) == 22);
static_assert(offsetof(V1ObjectEntry, objectId) == 26);
static_assert(offsetof(V1ObjectEntry, objectType) == 30);

static_assert(sizeof(V1CometRecord) == 101);
static_assert(offsetof(V1CometRecord, typeLetter) == 2);
static_assert(offsetof(V1CometRecord, name) == 3);
static_assert(offsetof(V1CometRecord, designation) == 32);
static_assert(offsetof(V1CometRecord, id) == 42);
static_assert(offsetof(V1CometRecord, perihelionTime) == 44);
static_assert(offsetof(V1CometRecord, epoch) == 52);
static_assert(offsetof(V1CometRecord, elements) == 60);
static_assert(offsetof(V1CometRecord, scaledParameter) == 88);
static_assert(offsetof(V1CometRecord, reference) == 90);

static_assert(sizeof(V1LogEntryFields) == 434);
static_assert(offsetof(V1LogEntryFields, julianDay) == 0);
static_assert(offsetof(V1LogEntryFields, site) == 8);
static_assert(offsetof(V1LogEntryFields, object) == 140);
static_assert(offsetof(V1LogEntryFields, observerName) == 223);
static_assert(offsetof(V1LogEntryFields, instrumentName) == 288);
static_assert(offsetof(V1LogEntryFields, conditions) == 353);

static_assert(sizeof(V1LogChainEntry) == 8);
static_assert(offsetof(V1LogChainEntry, firstId) == 4);

static_assert(sizeof(V1LogEntryHeader) == 440);
static_assert(offsetof(V1LogEntryHeader, nextId) == 0);
static_assert(offsetof(V1LogEntryHeader, fields) == 4);
static_assert(offsetof(V1LogEntryHeader, fields) + offsetof(V1LogEntryFields, julianDay) == 4);
static_assert(offsetof(V1LogEntryHeader, fields) + offsetof(V1LogEntryFields, site) == 12);
static_assert(offsetof(V1LogEntryHeader, fields) + offsetof(V1LogEntryFields, object) == 144);
static_assert(offsetof(V1LogEntryHeader, fields) + offsetof(V1LogEntryFields, observerName) == 227);
static_assert(offsetof(V1LogEntryHeader, fields) + offsetof(V1LogEntryFields, instrumentName) == 292);
static_assert(offsetof(V1LogEntryHeader, fields) + offsetof(V1LogEntryFields, conditions) == 357);
static_assert(offsetof(V1LogEntryHeader, descriptionLength) == 438);
