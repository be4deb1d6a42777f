// The identity of every sky object: its ObjectType, its ObjectId within that
// type's catalog or store and the DesignationKind of its name; the kind and
// object-class labels, the type functions the stores use and the contract
// that every per-type finder follows.
#pragma once

#include <cstdint>

struct LocationRecord;
struct TimeContext;
struct ObjectRecord;

typedef uint8_t ObjectType;       // 0 none; 19 unused
typedef uint32_t ObjectId;        // number of the object in its type's catalog or store
typedef uint8_t DesignationKind;  // 1-based naming scheme within a type; 1 common name

enum : ObjectType {
    kObjectNone = 0,
    kObjectConstellation = 1,
    kObjectSolarSystem = 2,  // Sun, Moon, planet, Earth's shadow
    kObjectComet = 3,        // built-in comet catalog
    kObjectMinorPlanet = 4,  // built-in minor-planet catalog
    kObjectStar = 5,
    kObjectGalaxy = 6,
    kObjectQuasar = 7,
    kObjectPlanetaryNebula = 8,
    kObjectDiffuseNebula = 9,
    kObjectOpenCluster = 10,
    kObjectGlobularCluster = 11,
    kObjectUserStar = 12,
    kObjectUserComet = 13,
    kObjectUserMinorPlanet = 14,
    kObjectFixedPosition = 15,  // J2000 position kept in the record's binary angles
    kObjectGalaxyGroup = 16,
    kObjectDarkNebula = 17,
    kObjectUserDeepSky = 18,
    kObjectPlottedImage = 20
};

constexpr uint32_t kObjectClassCount = 18;  // entries of the object-class list
constexpr uint32_t kObjectClassLabelBase = 9710;

// The naming schemes of one object type: DesignationKind k (1..kindCount) is
// labelled by string labelBase + k - 1. A base of 0 means the kinds have no
// label of their own.
struct DesignationKindInfo {
    ObjectType type;
    uint16_t labelBase;
    uint8_t kindCount;
};

// The row of the given type, or null for a type without naming schemes (0,
// 15, 19, 20 and values above 20).
const DesignationKindInfo* GetDesignationKindInfo(uint32_t type);

// Number of DesignationKinds of the type (0 when it has none).
int DesignationKindCount(uint32_t type);

// The label of kind k of the type (the shared resource-string buffer); an
// empty text for a type, kind or label that does not exist.
const char* DesignationKindLabel(uint32_t type, uint32_t kind);

// The label of entry `index` of the object-class list (string 9710 + index);
// an empty text for an index above 17.
const char* ObjectClassLabel(uint32_t index);

// 0 for the solar-system types 2, 3, 4, 13 and 14, whose place moves; 1 for
// every other value.
int IsFixedObjectType(int32_t type);

// ObjectType of an entry of the object-class list; indexes above 17 are
// returned unchanged.
uint32_t ObjectTypeFromClassIndex(uint32_t index);

// Object-class list index of a type, the inverse of ObjectTypeFromClassIndex;
// 0 and values above 18 are returned unchanged.
uint32_t ClassIndexFromObjectType(uint32_t type);

// The contract of the per-type finders: (number or ObjectId, designation text
// or null, site or null, time or null, first of the caller's result records,
// byId) -> count of records filled. With byId 0 the finder reads the record's
// DesignationKind and takes the number when non-zero, else the text; with
// byId 1 the first argument is the ObjectId and the text is ignored. The text
// is the caller's: finders work on their own bounded copies of it.
typedef int32_t (*ObjectFinder)(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                ObjectRecord* first, int32_t byId);
