/*
 * Prepares the packed record that describes one sky object and translates between object types,
 * class-flag masks and class numbers. MakeFixedPositionRecord and DeleteObjectAttachments both
 * start from ClearObjectRecord and then fill in what differs. ClassFlagsFromType turns a type into
 * a mask and ClassFromFlag turns a mask into a class number, with one table serving the way back
 * as well. The deletion part keeps a log and a registered callback in file-level variables, and
 * runs the callback inside a StoreChange that is committed or rolled back as a whole.
 */
#include "objects/objectrecord.h"

#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"

int32_t RadiansToBinaryAngle(double radians) {
    double v = std::round(radians / kTwoPi * 2147483647.0);
    // NaN has to go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it. The limits are tested as doubles for the same reason. Half a turn gives
    // 1073741823.5, rounded to 1073741824.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

namespace {

// The binary angle of an angle of any size: reduced by whole turns when it
// lies beyond a full turn either way, 0 when it is not finite.
int32_t PackAnyAngle(double angle) {
    if (!std::isfinite(angle)) return 0;
    // fmod keeps the sign, so 2.5 turns become about 0.5 and -2.5 turns about -0.5. Exactly one
    // turn is not reduced and packs to INT32_MAX.
    if (std::fabs(angle) > kTwoPi) angle = std::fmod(angle, kTwoPi);
    return RadiansToBinaryAngle(angle);
}

}  // namespace

void ClearObjectRecord(ObjectRecord* record) {
    if (!record) return;
    // The display size (129..132) is the one field left as it was: its bytes
    // are kept as they stand, whatever they hold.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(record);
    unsigned char displaySize[sizeof(float)];
    std::memcpy(displaySize, bytes + offsetof(ObjectRecord, displaySize), sizeof displaySize);
    // Everything below sets just the fields whose default is not zero; a new field with another
    // default must be assigned after this wipe.
    std::memset(record, 0, sizeof *record);
    std::memcpy(bytes + offsetof(ObjectRecord, displaySize), displaySize, sizeof displaySize);

    record->catalogRa = -1.0;
    record->catalogDec = -1.0;
    record->j2000Ra = -1.0;
    record->j2000Dec = -1.0;
    record->eclipticLongitude = -1.0;
    record->eclipticLatitude = -1.0;
    record->galacticLongitude = -1.0;
    record->galacticLatitude = -1.0;
    record->altitude = -1.0;
    record->azimuth = -1.0;
    // Bit 1 alone: not selected, but marked for re-evaluation.
    record->listFlags = 2;
    record->magnitude = kUnknownMagnitude;
    record->secondMagnitude = kUnknownMagnitude;
    // Zero would read as midnight, so a time that has not been computed needs a value outside the
    // clock.
    record->riseTime = -1.0f;
    record->transitTime = -1.0f;
    record->setTime = -1.0f;
    record->horizonRise = -1.0f;
    record->horizonSet = -1.0f;
    record->rise30 = -1.0f;
    record->set30 = -1.0f;
    record->windowStart = -1.0f;
    record->bestTime = -1.0f;
    record->windowEnd = -1.0f;
    record->constellation = 255;
}

int MakeFixedPositionRecord(ObjectRecord* record, double rightAscension, double declination, double properMotionRa,
                            double properMotionDec) {
    if (!record) return 0;
    ClearObjectRecord(record);
    record->rightAscension = rightAscension;
    record->declination = declination;
    // The doubles above keep the angle as given; the reduction by whole turns affects the binary
    // angles alone.
    record->binaryRa = PackAnyAngle(rightAscension);
    record->binaryDec = PackAnyAngle(declination);
    record->properMotionRa = static_cast<float>(properMotionRa);
    record->properMotionDec = static_cast<float>(properMotionDec);
    record->magnitude = kUnknownMagnitude;
    // Needed although the record was just cleared, because ClearObjectRecord keeps the old display
    // size.
    record->displaySize = 0.0f;
    record->objectType = kObjectFixedPosition;
    // ClassFromFlag gives -1 for this mask, whereas the mask ClassFlagsFromType returns for the
    // same type gives class 13. The two are not interchangeable.
    record->classFlags = kClassFixedPositionRecord;
    return 1;
}

int IsUserObjectType(uint32_t type) {
    return type == kObjectUserStar || type == kObjectUserComet || type == kObjectUserMinorPlanet ||
                   type == kObjectUserDeepSky
               ? 1
               : 0;
}

uint32_t ClassFlagsFromType(uint32_t type, int32_t multiple, int32_t binaryWithOrbit, int32_t variable) {
    switch (type) {
        case kObjectConstellation: return kClassConstellation;
        case kObjectSolarSystem: return kClassSolarSystem;
        case kObjectComet:
        case kObjectUserComet: return kClassComet;
        case kObjectMinorPlanet:
        case kObjectUserMinorPlanet: return kClassMinorPlanet;
        case kObjectStar: {
            uint32_t mask = 0;
            if (multiple) mask = kClassMultipleStar;
            // Assigned, not or-ed, so an orbit replaces the multiple flag, while variable is added
            // to either. With all three set the result is 64 | 128 = 192.
            if (binaryWithOrbit) mask = kClassBinaryWithOrbit;
            if (variable) mask |= kClassVariableStar;
            return mask ? mask : kClassStar;
        }
        case kObjectGalaxy: return kClassGalaxy;
        case kObjectQuasar: return kClassQuasar;
        case kObjectPlanetaryNebula: return kClassPlanetaryNebula;
        case kObjectDiffuseNebula: return kClassDiffuseNebula;
        case kObjectOpenCluster: return kClassOpenCluster;
        case kObjectGlobularCluster: return kClassGlobularCluster;
        case kObjectUserStar: return kClassStar;
        case kObjectFixedPosition: return kClassFixedPositionType;
        case kObjectGalaxyGroup: return kClassGalaxyGroup;
        case kObjectDarkNebula: return kClassDarkNebula;
        // Several bits at once match no single class, so ClassFromFlag answers -1 for this mask.
        case kObjectUserDeepSky: return kClassAllDeepSky;
        default: return 0;
    }
}

int32_t GetComponentIndex(const ObjectRecord* record) {
    if (!record) return -1;
    // Bit 7 is masked off first: byte 0x83 gives 3 - 1 = 2, and a cleared byte gives -1.
    return static_cast<int32_t>(record->component & 127) - 1;
}

void SetComponentIndex(ObjectRecord* record, uint8_t index) {
    if (!record) return;
    // Index 126 is the largest that reads back as itself. 127 and 255 both wrap to 0, which
    // GetComponentIndex reports as -1.
    const uint8_t low = static_cast<uint8_t>((index + 1) & 127);
    record->component = static_cast<uint8_t>((record->component & 0x80) | low);
}

// ---- Object classes ----

const char kObjectClassFolders[kObjectClassFolderCount][kObjectClassNameSize] = {
    "constellations",
    "major solar system",
    "comets",
    "minor planets",
    "stars",
    "galaxies",
    "galaxy groups",
    "quasars",
    "planetary nebulae",
    "bright nebulae",
    "dark nebulae",
    "open clusters",
    "globular clusters",
};

namespace {

// The flag of each class 0..13, in class order.
constexpr uint32_t kFlagOfClass[kObjectClassFolderCount + 1] = {
    kClassConstellation, kClassSolarSystem, kClassComet,           kClassMinorPlanet,       kClassStar,
    kClassGalaxy,        kClassGalaxyGroup, kClassQuasar,          kClassPlanetaryNebula,   kClassDiffuseNebula,
    kClassDarkNebula,    kClassOpenCluster, kClassGlobularCluster, kClassFixedPositionType,
};

constexpr uint32_t kAnyStarBits = kClassStar | kClassMultipleStar | kClassBinaryWithOrbit | kClassVariableStar;

}  // namespace

int32_t ClassFromFlag(uint32_t mask) {
    // The bound is inclusive because the table has one entry more than there are folders. A mask
    // such as 192 matches no entry and is caught by the star bits below.
    for (int32_t c = 0; c <= kObjectClassNoFolder; ++c)
        if (mask == kFlagOfClass[c]) return c;
    // Multiple, orbiting and variable stars, alone or together, file under "stars".
    if (mask & kAnyStarBits) return 4;
    return kObjectClassNone;
}

uint32_t FlagFromClass(int32_t objectClass) {
    if (objectClass < 0 || objectClass > kObjectClassNoFolder) return 0;
    return kFlagOfClass[objectClass];
}

ObjectType NoteTypeFromClass(int32_t objectClass, int32_t userKey) {
    if (userKey < 0) return kObjectNone;
    if (userKey == 0) {
        if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return kObjectNone;
        return static_cast<ObjectType>(ObjectTypeFromClassIndex(static_cast<uint32_t>(objectClass)));
    }
    // The class is not range-checked here: -1, as obtained from the combined deep-sky mask, ends
    // in the default and gives the user deep-sky type.
    switch (objectClass) {
        case 2: return kObjectUserComet;
        case 3: return kObjectUserMinorPlanet;
        case 4: return kObjectUserStar;
        default: return kObjectUserDeepSky;
    }
}

// ---- Deleting what is filed under a user object ----

namespace {

AttachmentDeletion g_deletions[kAttachmentLogSize];
// May exceed the array size, so it must not be used alone as a bound for g_deletions.
int g_deletionCount = 0;
void (*g_deleteAttachments)(ObjectRecord* rec) = nullptr;

}  // namespace

void DeleteObjectAttachments(uint8_t type, uint32_t classMask, uint32_t id) {
    if (g_deletionCount < kAttachmentLogSize) g_deletions[g_deletionCount] = {type, classMask, id};
    // Stops at the largest int, since overflowing a signed counter is undefined.
    if (g_deletionCount < 0x7FFFFFFF) ++g_deletionCount;
    // The braces matter: ClearObjectRecord copies the display size back, so it has to be
    // initialised before that call.
    ObjectRecord rec{};
    ClearObjectRecord(&rec);
    rec.objectId = id;
    rec.objectType = type;
    rec.classFlags = classMask;
    // Only what is filed under the object itself: an alias of another type
    // belongs to that object. The note, then the links, then the images (the
    // registered deletion); the results are not looked at. The three are one
    // change: when a write of any of them fails, all three are undone.
    StoreChange change;
    // The callback returns nothing, so a failed write shows up only as a change in this counter.
    // It is read before the callback runs; with no callback registered the counts agree and an
    // empty change is committed.
    const long failures = StoreFailedCalls();
    if (g_deleteAttachments) g_deleteAttachments(&rec);
    if (StoreFailedCalls() == failures) {
        change.Commit();
    } else {
        change.Rollback();
    }
}

void RegisterObjectAttachmentDeletion(void (*deleteAttachments)(ObjectRecord* rec)) {
    g_deleteAttachments = deleteAttachments;
}

int AttachmentDeletionCount() { return g_deletionCount; }

AttachmentDeletion AttachmentDeletionAt(int i) {
    if (i < 0 || i >= g_deletionCount || i >= kAttachmentLogSize) return {0, 0, 0};
    return g_deletions[i];
}

// The entries stay in the array, but AttachmentDeletionAt refuses them until new calls overwrite
// them.
void ResetAttachmentDeletions() { g_deletionCount = 0; }
