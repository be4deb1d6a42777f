// The object record: the packed 224-byte form in which every sky object
// travels through the system and is stored whole in observing lists and log
// entries, with its defaults, the fixed-position record, the object-class and
// component helpers and the class folders of the per-object stores. The
// user-object data carried behind a record is attachments/userobjectdata.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "astro/photometry.h"
#include "objects/identity.h"

// Value of an unknown magnitude in the record's f32 fields.
inline constexpr float kUnknownMagnitude = static_cast<float>(kNoMagnitudeValue);

// ObjectClassFlag bits (a mask at offset 201).
enum : uint32_t {
    kClassConstellation = 1,
    kClassSolarSystem = 2,
    kClassComet = 4,
    kClassMinorPlanet = 8,
    kClassStar = 16,
    kClassMultipleStar = 32,
    kClassBinaryWithOrbit = 64,
    kClassVariableStar = 128,
    kClassGalaxy = 256,
    kClassQuasar = 512,
    kClassPlanetaryNebula = 1024,
    kClassDiffuseNebula = 2048,
    kClassOpenCluster = 4096,
    kClassGlobularCluster = 8192,
    kClassFixedPositionRecord = 16384,  // what fixed-position records carry
    kClassFixedPositionType = 32768,    // what ClassFlagsFromType gives for type 15
    kClassGalaxyGroup = 0x10000,
    kClassDarkNebula = 0x20000,
    kClassAllDeepSky = 0x33f00,  // every deep-sky bit: the user deep-sky type
};

#pragma pack(push, 1)

// One sky object (224 bytes). Angles are radians; hours are local clock
// hours. Fields stand at odd offsets: copy a field to a local before taking
// its address.
struct ObjectRecord {
    double rightAscension;          // 0: apparent RA of date
    double declination;             // 8: apparent Dec of date
    double catalogRa;               // 16: J2000; -1 unknown
    double catalogDec;              // 24: J2000; -1 unknown
    double j2000Ra;                 // 32: J2000 place of the object at the date
    double j2000Dec;                // 40
    double eclipticLongitude;       // 48: of the catalog place
    double eclipticLatitude;        // 56
    double galacticLongitude;       // 64: of the catalog place
    double galacticLatitude;        // 72
    double altitude;                // 80: refraction included
    double azimuth;                 // 88
    double hourAngle;               // 96
    double airmass;                 // 104: 0 below the horizon
    float properMotionRa;           // 112: radians per year
    float properMotionDec;          // 116: radians per year
    uint8_t listFlags;              // 120: bit 0 selected, bit 1 needs re-evaluation
    float majorAxis;                // 121
    float minorAxis;                // 125
    float displaySize;              // 129: apparent size used by the evaluation; 0 point
    float magnitude;                // 133: 99.9 unknown
    float secondMagnitude;          // 137: 99.9 unknown
    uint32_t objectId;              // 141: ObjectId
    uint8_t objectType;             // 145: ObjectType
    uint8_t designationKind;        // 146: DesignationKind
    uint32_t designationQualifier;  // 147: constellation of a Bayer, Flamsteed or variable designation
    float riseTime;                 // 151: -1 not computed
    float transitTime;              // 155
    float setTime;                  // 159
    float horizonRise;              // 163: against the horizon profile
    float horizonSet;               // 167
    int32_t binaryRa;               // 171: binary angle of the right ascension
    int32_t binaryDec;              // 175: binary angle of the declination
    float rise30;                   // 179: rise at 30 degrees altitude
    float set30;                    // 183: set at 30 degrees altitude
    float windowStart;              // 187: start of the observing window
    float bestTime;                 // 191: best observing time; -2 asks for a new evaluation
    float windowEnd;                // 195: end of the observing window
    uint16_t skyRating;             // 199: SkyRating at the best time
    uint32_t classFlags;            // 201: ObjectClassFlag mask
    uint8_t constellation;          // 205: constellation index; 255 unknown
    uint8_t visibility;             // 206: 0 not visible, 1..254 visible, 255 not evaluated
    uint8_t component;              // 207: bits 0-6 component index + 1; bit 7 has log entries
    uint16_t reserved208;           // 208: cleared, no meaning
    uint16_t chartB;                // 210: atlas B chart
    uint32_t chartA;                // 212: atlas A page << 16 | volume
    uint32_t chartC;                // 216: atlas C page << 16 | volume
    uint32_t chartDE;               // 220: atlas E chart << 16 | atlas D chart
};

#pragma pack(pop)

static_assert(sizeof(ObjectRecord) == 224);
static_assert(offsetof(ObjectRecord, rightAscension) == 0);
static_assert(offsetof(ObjectRecord, declination) == 8);
static_assert(offsetof(ObjectRecord, catalogRa) == 16);
static_assert(offsetof(ObjectRecord, catalogDec) == 24);
static_assert(offsetof(ObjectRecord, j2000Ra) == 32);
static_assert(offsetof(ObjectRecord, j2000Dec) == 40);
static_assert(offsetof(ObjectRecord, eclipticLongitude) == 48);
static_assert(offsetof(ObjectRecord, eclipticLatitude) == 56);
static_assert(offsetof(ObjectRecord, galacticLongitude) == 64);
static_assert(offsetof(ObjectRecord, galacticLatitude) == 72);
static_assert(offsetof(ObjectRecord, altitude) == 80);
static_assert(offsetof(ObjectRecord, azimuth) == 88);
static_assert(offsetof(ObjectRecord, hourAngle) == 96);
static_assert(offsetof(ObjectRecord, airmass) == 104);
static_assert(offsetof(ObjectRecord, properMotionRa) == 112);
static_assert(offsetof(ObjectRecord, properMotionDec) == 116);
static_assert(offsetof(ObjectRecord, listFlags) == 120);
static_assert(offsetof(ObjectRecord, majorAxis) == 121);
static_assert(offsetof(ObjectRecord, minorAxis) == 125);
static_assert(offsetof(ObjectRecord, displaySize) == 129);
static_assert(offsetof(ObjectRecord, magnitude) == 133);
static_assert(offsetof(ObjectRecord, secondMagnitude) == 137);
static_assert(offsetof(ObjectRecord, objectId) == 141);
static_assert(offsetof(ObjectRecord, objectType) == 145);
static_assert(offsetof(ObjectRecord, designationKind) == 146);
static_assert(offsetof(ObjectRecord, designationQualifier) == 147);
static_assert(offsetof(ObjectRecord, riseTime) == 151);
static_assert(offsetof(ObjectRecord, transitTime) == 155);
static_assert(offsetof(ObjectRecord, setTime) == 159);
static_assert(offsetof(ObjectRecord, horizonRise) == 163);
static_assert(offsetof(ObjectRecord, horizonSet) == 167);
static_assert(offsetof(ObjectRecord, binaryRa) == 171);
static_assert(offsetof(ObjectRecord, binaryDec) == 175);
static_assert(offsetof(ObjectRecord, rise30) == 179);
static_assert(offsetof(ObjectRecord, set30) == 183);
static_assert(offsetof(ObjectRecord, windowStart) == 187);
static_assert(offsetof(ObjectRecord, bestTime) == 191);
static_assert(offsetof(ObjectRecord, windowEnd) == 195);
static_assert(offsetof(ObjectRecord, skyRating) == 199);
static_assert(offsetof(ObjectRecord, classFlags) == 201);
static_assert(offsetof(ObjectRecord, constellation) == 205);
static_assert(offsetof(ObjectRecord, visibility) == 206);
static_assert(offsetof(ObjectRecord, component) == 207);
static_assert(offsetof(ObjectRecord, reserved208) == 208);
static_assert(offsetof(ObjectRecord, chartB) == 210);
static_assert(offsetof(ObjectRecord, chartA) == 212);
static_assert(offsetof(ObjectRecord, chartC) == 216);
static_assert(offsetof(ObjectRecord, chartDE) == 220);

// Stores the defaults: places of date, hour angle and airmass 0; catalog,
// J2000-at-date, ecliptic, galactic and horizontal values -1; magnitudes
// 99.9; times -1.0; list flags 2; constellation 255; everything else 0.
// Bytes 129..132 (the display size) are left as they were. A null record is
// ignored.
void ClearObjectRecord(ObjectRecord* record);

// Clears the record and makes it a fixed J2000 position (type 15, class flag
// 16384): the angles as given at 0 and 8, their binary angles at 171 and 175,
// the proper motions (radians per year) as f32 at 112 and 116, magnitude
// 99.9 and display size 0. An angle beyond a full turn either way is first
// reduced by whole turns, and an angle that is not finite gets binary angle
// 0, so that no angle packs to a saturated, wrong place. Returns 1, or 0 for
// a null record.
int MakeFixedPositionRecord(ObjectRecord* record, double rightAscension, double declination, double properMotionRa,
                            double properMotionDec);

// 1 for the user-database types 12, 13, 14 and 18, else 0.
int IsUserObjectType(uint32_t type);

// The binary angle of the catalog files (radians = value * 2pi * 2^-31) of
// an angle: round(radians / 2pi * 2147483647), limited to the i32 range (0
// for NaN).
int32_t RadiansToBinaryAngle(double radians);

// The ObjectClassFlag mask of a type. The three flags matter for stars (type
// 5) only: multiple gives 32, with an orbit 64 instead, variable adds 128,
// and a star without any of them is 16. Types without a class give 0.
uint32_t ClassFlagsFromType(uint32_t type, int32_t multiple, int32_t binaryWithOrbit, int32_t variable);

// Component index of a multiple star: (byte 207 & 127) - 1, so -1 for none.
// A null record gives -1.
int32_t GetComponentIndex(const ObjectRecord* record);

// Stores (index + 1) & 127 in bits 0-6 of byte 207, keeping bit 7. A null
// record is ignored.
void SetComponentIndex(ObjectRecord* record, uint8_t index);

// ---- Object classes: the folders of the notes, links, images and log stores ----

// Number of class folders (classes 0..12); class 13 (fixed positions as
// ClassFlagsFromType gives them) and -1 (any other mask) have none.
inline constexpr int32_t kObjectClassFolderCount = 13;
inline constexpr int32_t kObjectClassNoFolder = 13;
inline constexpr int32_t kObjectClassNone = -1;
// Size of one folder-name slot.
inline constexpr std::size_t kObjectClassNameSize = 19;

// The folder names of classes 0..12, in class order ("constellations" ...
// "globular clusters").
extern const char kObjectClassFolders[kObjectClassFolderCount][kObjectClassNameSize];

// The class of a mask: the exact single flag of a class gives that class
// (32768 gives 13); failing that, any of the star bits 16, 32, 64, 128 gives
// 4 ("stars"); everything else (16384, several deep-sky bits, 0) gives -1.
int32_t ClassFromFlag(uint32_t mask);
// The flag of class 0..13 (the inverse of ClassFromFlag there); 0 for any
// other value.
uint32_t FlagFromClass(int32_t objectClass);

// The same mapping under the name each per-object store uses for it.
inline int32_t LinkClassFromFlag(uint32_t mask) { return ClassFromFlag(mask); }
inline uint32_t LinkFlagFromClass(int32_t objectClass) { return FlagFromClass(objectClass); }
inline int32_t ImageClassFromFlag(uint32_t mask) { return ClassFromFlag(mask); }
inline uint32_t ImageFlagFromClass(int32_t objectClass) { return FlagFromClass(objectClass); }
inline int32_t NoteClassFromFlag(uint32_t mask) { return ClassFromFlag(mask); }
inline uint32_t NoteFlagFromClass(int32_t objectClass) { return FlagFromClass(objectClass); }
inline int32_t LogClassFromFlag(uint32_t mask) { return ClassFromFlag(mask); }
inline uint32_t LogFlagFromClass(int32_t objectClass) { return FlagFromClass(objectClass); }

// The ObjectType of an object filed under a class folder with its key: 0 for
// a negative key; for key 0 the catalog type of class 0..12 (0 for any other
// class); for any other key the user type of the class: comets (2) 13, minor
// planets (3) 14, stars (4) 12, every other class 18.
ObjectType NoteTypeFromClass(int32_t objectClass, int32_t userKey);

// ---- Deleting what is filed under a user object ----

// Deletes what the user database keeps about a user object that its store is
// deleting (singly, by identifier or while compacting): called with the type
// and class-flag mask of the store's kind (12 and 16 for user stars; 18 and
// the class flag of the deep-sky object's own class; 14 and 8; 13 and 4).
// Its note, its links and then its images are deleted (only those filed
// under the object itself, not under an alias), as one change: when a write
// of any of them fails, all of them are kept. The call is also kept in a
// short log for the tests.
// The stores that keep the attachments stand above the catalogs that call
// this: their list (attachments/attachments.cpp) registers the deletion here when
// the program starts, and a record that names only the object is handed to
// it inside the change.
void DeleteObjectAttachments(uint8_t type, uint32_t classMask, uint32_t id);

// Takes the deletion of one object's attachments (its note, links and images,
// in that order; the results are not looked at). Null: nothing is deleted.
void RegisterObjectAttachmentDeletion(void (*deleteAttachments)(ObjectRecord* rec));

// One logged call of DeleteObjectAttachments.
struct AttachmentDeletion {
    uint8_t type;
    uint32_t classMask;
    uint32_t id;
};
constexpr int kAttachmentLogSize = 64;  // calls kept; later ones are only counted
// Calls since the last reset (also those beyond the kept ones).
int AttachmentDeletionCount();
// Kept call i (0 <= i < min(count, kAttachmentLogSize)); {0, 0, 0} otherwise.
AttachmentDeletion AttachmentDeletionAt(int i);
// Forgets every logged call.
void ResetAttachmentDeletions();
