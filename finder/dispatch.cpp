#include "finder/dispatch.h"

#include <algorithm>
#include <cctype>

#include "finder/common.h"
#include "finder/deepsky.h"
#include "finder/place.h"
#include "finder/riseset.h"
#include "finder/solar_user.h"
#include "finder/stars.h"
#include "objects/identity.h"

namespace {

// The per-type finder of each ObjectType that is looked up by designation or
// identifier, and whether a reload needs the time. Fixed positions (15) and
// plotted images (20) are reloaded by their own loaders.
struct TypeFinder {
    ObjectFinder find;
    bool reloadNeedsTime;
};

constexpr int32_t kLastDispatchedType = kObjectPlottedImage;

const TypeFinder kTypeFinders[kLastDispatchedType + 1] = {
    {nullptr, false},                     // 0: no object
    {FindConstellationObject, false},     // 1
    {FindSolarSystemObject, true},        // 2
    {FindCometObjects, true},             // 3
    {FindMinorPlanetObjects, true},       // 4
    {FindStarObjects, true},              // 5
    {FindGalaxyObjects, false},           // 6
    {FindQuasarObjects, false},           // 7
    {FindPlanetaryNebulaObjects, false},  // 8
    {FindDiffuseNebulaObjects, false},    // 9
    {FindOpenClusterObjects, false},      // 10
    {FindGlobularObjects, false},         // 11
    {FindUserStarObjects, true},          // 12
    {FindUserCometObjects, true},         // 13
    {FindUserMinorPlanetObjects, true},   // 14
    {nullptr, false},                     // 15: fixed position, reload only
    {FindGalaxyGroupObjects, false},      // 16
    {FindDarkNebulaObjects, false},       // 17
    {FindUserDeepSkyObjects, false},      // 18
    {nullptr, false},                     // 19: not used
    {nullptr, false},                     // 20: plotted image, reload only
};

// The finder that looks the type up by designation, or null.
ObjectFinder DesignationFinder(int32_t type) {
    if (type < 0 || type > kLastDispatchedType || type == kObjectPlottedImage) return nullptr;
    return kTypeFinders[type].find;
}

// A finder's count as the caller's array can hold it: 0 to `limit`.
int32_t CutCount(int32_t count, int32_t limit) { return std::clamp(count, 0, limit); }

}  // namespace

int32_t FindObjectsByDesignation(int32_t type, int32_t kind, char component, uint32_t number, const char* text,
                                 double altitude, LocationRecord* location, TimeContext* time,
                                 ObjectRecord records[3]) {
    if (!records) return 0;
    for (int i = 0; i < kMaxFoundRecords; ++i) ClearObjectRecord(&records[i]);
    ObjectRecord& first = records[0];
    first.objectType = static_cast<uint8_t>(type);
    first.designationKind = static_cast<uint8_t>(kind);
    const bool starNamedInConstellation = type == kObjectStar &&
                                          (kind == kStarBayer || kind == kStarFlamsteed || kind == kStarVariable);
    first.designationQualifier = starNamedInConstellation ? number : 0;
    // The component letter of a star, compared as a signed byte: bytes above
    // 127 never qualify; 'A' (and 'a') is the primary, stored as none.
    const signed char letter = static_cast<signed char>(component);
    if (type == kObjectStar && letter != 0 && letter >= 'A' && letter <= 'z') {
        const int upper = std::toupper(static_cast<unsigned char>(letter));
        SetComponentIndex(&first, static_cast<uint8_t>(upper - 'B'));
    }
    first.classFlags = ClassFlagsFromType(static_cast<uint32_t>(type), 0, 0, 0);

    const ObjectFinder find = DesignationFinder(type);
    if (!find) return 0;
    // Some designations name more stars or galaxies than the three records
    // hold, and the BD look-up can answer -1: the count is cut to 0 ... 3.
    const int32_t count = CutCount(find(number, text, location, time, records, 0), kMaxFoundRecords);
    if (location && time) return EvaluateFoundObjects(location, time, records, altitude, count);
    ComputeChartReferences(&first);
    return count;
}

int32_t ReloadObject(ObjectRecord* record, double altitude, LocationRecord* location, TimeContext* time) {
    if (!record) return 0;
    const int32_t type = record->objectType;
    record->classFlags = ClassFlagsFromType(static_cast<uint32_t>(type), 0, 0, 0);
    if (type == kObjectNone || type > kLastDispatchedType) return 0;
    const TypeFinder& row = kTypeFinders[type];
    if (row.reloadNeedsTime && !time) return 0;

    int32_t count = 0;
    if (type == kObjectFixedPosition) {
        count = LoadFixedPositionObject(location, time, record);
    } else if (type == kObjectPlottedImage) {
        count = FindPlottedImageObject(record->objectId, nullptr, location, time, record, 1);
    } else if (row.find) {
        count = row.find(record->objectId, nullptr, location, time, record, 1);
    } else {
        return 0;
    }
    count = CutCount(count, 1);
    if (location && time) return EvaluateFoundObjects(location, time, record, altitude, count);
    if (count) ComputeChartReferences(record);
    return count;
}
