/*
 * Answers questions about an object's type from two constant tables, so nothing here keeps state
 * between calls. One table maps a type to its naming schemes, and both the kind count and the kind
 * label go through its single lookup. The other lists types in class order and is read forwards by
 * index or searched backwards by type.
 */
#include "objects/identity.h"

#include "resources/resstrings.h"

namespace {

// Naming schemes by type. Types 1, 2, 12 and 18 are named only by their
// common name, which has no kind label of its own.
constexpr DesignationKindInfo kKindTable[] = {
    {kObjectConstellation, 0, 1},      {kObjectSolarSystem, 0, 1},
    {kObjectComet, 8417, 3},           {kObjectMinorPlanet, 8432, 2},
    {kObjectStar, 8300, 19},           {kObjectGalaxy, 8400, 10},
    {kObjectQuasar, 8544, 3},          {kObjectPlanetaryNebula, 8333, 14},
    {kObjectDiffuseNebula, 8851, 10},  {kObjectOpenCluster, 8347, 53},
    {kObjectGlobularCluster, 8410, 7}, {kObjectUserStar, 0, 1},
    {kObjectUserComet, 8417, 3},       {kObjectUserMinorPlanet, 8432, 2},
    {kObjectGalaxyGroup, 8330, 3},     {kObjectDarkNebula, 8547, 5},
    {kObjectUserDeepSky, 0, 1},
};

// Object type of each entry of the object-class list.
constexpr uint8_t kTypeOfClass[kObjectClassCount] = {
    1, 2, 3, 4, 5, 6, 16, 7, 8, 9, 17, 10, 11, 12, 13, 14, 18, 15,
};

}  // namespace

const DesignationKindInfo* GetDesignationKindInfo(uint32_t type) {
    for (const DesignationKindInfo& row : kKindTable) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

int DesignationKindCount(uint32_t type) {
    const DesignationKindInfo* info = GetDesignationKindInfo(type);
    return info ? info->kindCount : 0;
}

const char* DesignationKindLabel(uint32_t type, uint32_t kind) {
    const DesignationKindInfo* info = GetDesignationKindInfo(type);
    // Without the upper bound a kind would run into another type's strings: galaxy kind 11 gives
    // 8400 + 11 - 1 = 8410, the first globular cluster label.
    if (!info || info->labelBase == 0 || kind < 1 || kind > info->kindCount) return "";
    return LoadResString(info->labelBase + kind - 1);
}

const char* ObjectClassLabel(uint32_t index) {
    if (index >= kObjectClassCount) return "";
    return LoadResString(kObjectClassLabelBase + index);
}

int IsFixedObjectType(int32_t type) {
    switch (type) {
        case kObjectSolarSystem:
        case kObjectComet:
        case kObjectMinorPlanet:
        case kObjectUserComet:
        case kObjectUserMinorPlanet: return 0;
        default: return 1;
    }
}

uint32_t ObjectTypeFromClassIndex(uint32_t index) { return index < kObjectClassCount ? kTypeOfClass[index] : index; }

uint32_t ClassIndexFromObjectType(uint32_t type) {
    // Type 0 comes back as 0, which is also the index of type 1, so callers must tell the two
    // apart beforehand.
    if (type == 0 || type > 18) return type;
    for (uint32_t i = 0; i < kObjectClassCount; ++i) {
        // Type 16 sits at position 6, so it yields 6, and type 7 yields 7.
        if (kTypeOfClass[i] == type) return i;
    }
    return type;
}
