/*
 * Steps through the finder's browse lists and their label lists, one entry per call, and tells how
 * many objects a type has. A browse call is passed by object type to the star, deep-sky or
 * solar-system and user-store lists, which work on the caller's context. The label lists instead
 * keep their position in file-level counters: a call gives one text and 1, and the call after the
 * last label gives 0 and rewinds. Callers therefore loop until 0; a loop left early resumes at the
 * next label, and two callers of one list share its position without a lock.
 */
#include "finder/browse.h"

#include <cstring>
#include <iterator>

#include "astro/stringutil.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "finder/browse_deepsky.h"
#include "finder/browse_solar_user.h"
#include "finder/browse_stars.h"
#include "finder/common.h"
#include "objects/identity.h"

namespace {

// The longest texts, such as "Planetary Nebulae", have 17 characters plus the NUL; a longer one
// does not compile until this grows.
constexpr std::size_t kDeepSkyClassTextSize = 18;
constexpr int kDeepSkyClasses = 9;

// The catalog classes of the designation lists, in 18-byte texts, with the
// number of designation kinds of each.
constexpr char kDeepSkyClassTexts[kDeepSkyClasses][kDeepSkyClassTextSize] = {
    "Stars",           "Galaxies",     "Galaxy Groups", "Quasars",           "Planetary Nebulae",
    "Diffuse Nebulae", "Dark Nebulae", "Open Clusters", "Globular Clusters",
};
// Same order as the texts: index 4, Planetary Nebulae, has 14. The kind lists take their lengths
// from DesignationKindCount instead, so a new kind has to be entered here separately.
constexpr int32_t kDeepSkyClassKinds[kDeepSkyClasses] = {19, 10, 3, 3, 14, 10, 5, 53, 7};

// The counters of the label lists.
int gObjectClassCounter = 0;
int gDeepSkyClassCounter = 0;
int gStarKindCounter = 0;
int gGalaxyKindCounter = 0;
int gGalaxyGroupKindCounter = 0;
int gQuasarKindCounter = 0;
int gPlanetaryNebulaKindCounter = 0;
int gOpenClusterKindCounter = 0;
int gGlobularKindCounter = 0;
int gCometKindCounter = 0;
int gMinorPlanetKindCounter = 0;
int gDiffuseNebulaKindCounter = 0;
int gDarkNebulaKindCounter = 0;

// One step of a label list of `count` labels: label(i) gives label i (0-based).
template <class Label>
int32_t NextLabel(int& counter, int count, char* out, Label label) {
    // Refused before the counter is touched, so the list keeps its place.
    if (!out) return -1;
    // With 9 labels, calls 1 to 9 return 1 with labels 0 to 8, call 10 returns 0 and leaves out
    // unwritten, and call 11 starts over at label 0. An empty list returns 0 each time.
    if (counter >= count) {
        counter = 0;
        return 0;
    }
    // The bound is a constant, not the caller's size, so out must have room for kBrowseTextSize
    // bytes.
    CopyBounded(out, label(counter), kBrowseTextSize);
    ++counter;
    return 1;
}

// A label list of the designation kinds of one ObjectType.
int32_t NextKindLabel(int& counter, uint8_t type, char* out) {
    // Kinds are numbered from 1 while the counter starts at 0, hence the + 1: the first call asks
    // for kind 1.
    return NextLabel(counter, DesignationKindCount(type), out,
                     [type](int i) { return DesignationKindLabel(type, static_cast<uint32_t>(i) + 1); });
}

// The record count of a user store opened by `open`, which is closed again;
// 0 when it cannot be opened.
int32_t StoreRecordCount(StoreStream (*open)(uint32_t*)) {
    uint32_t count = 0;
    StoreStream store(open(&count));
    if (!store) return 0;
    // Clamped so that a count above 2147483647 does not turn negative in the signed result.
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

}  // namespace

// Chooses the list by type alone and returns its result unchanged. Only the star list receives
// number, and it gets no type because it serves a single one.
int32_t NextBrowseEntry(BrowseListContext* context, uint32_t type, uint32_t kind, uint32_t number, const char* typed,
                        int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text) {
    switch (type) {
        case kObjectStar: return NextStarBrowseEntry(context, kind, number, typed, page, size, select, id, text);
        case kObjectGalaxy:
        case kObjectQuasar:
        case kObjectPlanetaryNebula:
        case kObjectDiffuseNebula:
        case kObjectOpenCluster:
        case kObjectGlobularCluster:
        case kObjectGalaxyGroup:
        case kObjectDarkNebula: return NextDeepSkyBrowseEntry(context, type, kind, typed, page, size, select, id, text);
        case kObjectConstellation:
        case kObjectSolarSystem:
        case kObjectComet:
        case kObjectMinorPlanet:
        case kObjectUserStar:
        case kObjectUserComet:
        case kObjectUserMinorPlanet:
        case kObjectUserDeepSky:
            return NextSolarUserBrowseEntry(context, type, kind, typed, page, size, select, id, text);
        default: {
            // Fixed positions and the types without lists end at once.
            const int32_t result = BeginBrowseCall(context, typed, size, select, id, text);
            // Only a result of 1 from the begin step leads on to the end step, with 0 entries;
            // other results go straight back to the caller. page is not used here.
            return result == 1 ? EndBrowseCall(context, 0, size, select) : result;
        }
    }
}

// Class labels are asked for from 0, unlike the designation kinds, which start at 1.
int32_t NextObjectClassLabel(char* out) {
    return NextLabel(gObjectClassCounter, static_cast<int>(kObjectClassCount), out,
                     [](int i) { return ObjectClassLabel(static_cast<uint32_t>(i)); });
}

int32_t NextDeepSkyClassLabel(char* out) {
    return NextLabel(gDeepSkyClassCounter, kDeepSkyClasses, out, [](int i) { return kDeepSkyClassTexts[i]; });
}

// Each of these wrappers pairs a type with a counter of its own, so a loop over one kind list can
// run inside a loop over another without disturbing it.
int32_t NextStarKindLabel(char* out) { return NextKindLabel(gStarKindCounter, kObjectStar, out); }
int32_t NextGalaxyKindLabel(char* out) { return NextKindLabel(gGalaxyKindCounter, kObjectGalaxy, out); }
int32_t NextGalaxyGroupKindLabel(char* out) { return NextKindLabel(gGalaxyGroupKindCounter, kObjectGalaxyGroup, out); }
int32_t NextQuasarKindLabel(char* out) { return NextKindLabel(gQuasarKindCounter, kObjectQuasar, out); }
int32_t NextPlanetaryNebulaKindLabel(char* out) {
    return NextKindLabel(gPlanetaryNebulaKindCounter, kObjectPlanetaryNebula, out);
}
int32_t NextOpenClusterKindLabel(char* out) { return NextKindLabel(gOpenClusterKindCounter, kObjectOpenCluster, out); }
int32_t NextGlobularKindLabel(char* out) { return NextKindLabel(gGlobularKindCounter, kObjectGlobularCluster, out); }
// Comets and minor planets have kind lists but no row in kDeepSkyClassTexts, so
// DeepSkyClassKindCount does not cover them.
int32_t NextCometKindLabel(char* out) { return NextKindLabel(gCometKindCounter, kObjectComet, out); }
int32_t NextMinorPlanetKindLabel(char* out) { return NextKindLabel(gMinorPlanetKindCounter, kObjectMinorPlanet, out); }
int32_t NextDiffuseNebulaKindLabel(char* out) {
    return NextKindLabel(gDiffuseNebulaKindCounter, kObjectDiffuseNebula, out);
}
int32_t NextDarkNebulaKindLabel(char* out) { return NextKindLabel(gDarkNebulaKindCounter, kObjectDarkNebula, out); }

// Rewinds every label list. A counter added above must be added here too, or its position carries
// over from one test to the next.
void ResetBrowseLabelsForTest() {
    for (int* counter :
         {&gObjectClassCounter, &gDeepSkyClassCounter, &gStarKindCounter, &gGalaxyKindCounter, &gGalaxyGroupKindCounter,
          &gQuasarKindCounter, &gPlanetaryNebulaKindCounter, &gOpenClusterKindCounter, &gGlobularKindCounter,
          &gCometKindCounter, &gMinorPlanetKindCounter, &gDiffuseNebulaKindCounter, &gDarkNebulaKindCounter})
        *counter = 0;
}

int32_t DeepSkyClassKindCount(uint32_t classIndex) {
    // Index 7 gives 53 and index 9 gives 0; a negative number passed in becomes a huge unsigned
    // one and gives 0 as well.
    return classIndex < std::size(kDeepSkyClassKinds) ? kDeepSkyClassKinds[classIndex] : 0;
}

// Catalog sizes are constants that must be edited when the catalog data changes. User types open
// their store on each call, so their count follows its present contents; 0 can mean an empty
// store, one that does not open, or an unknown type.
int32_t CatalogObjectCount(uint32_t type) {
    switch (type) {
        case kObjectConstellation: return 89;
        case kObjectSolarSystem: return 10;
        case kObjectComet: return 1017;
        case kObjectMinorPlanet: return 10000;
        case kObjectStar: return 2591873;
        case kObjectGalaxy: return 1049653;
        case kObjectQuasar: return 12062;
        case kObjectPlanetaryNebula: return 1878;
        case kObjectDiffuseNebula: return 418;
        case kObjectOpenCluster: return 1149;
        case kObjectGlobularCluster: return 154;
        case kObjectGalaxyGroup: return 4086;
        case kObjectDarkNebula: return 3081;
        case kObjectUserStar: return StoreRecordCount(&OpenSupplementalStarStore);
        case kObjectUserComet: return StoreRecordCount(&OpenSupplementalCometStore);
        case kObjectUserMinorPlanet: return StoreRecordCount(&OpenSupplementalMinorPlanetStore);
        case kObjectUserDeepSky: return StoreRecordCount(&OpenSupplementalDeepSkyStore);
        default: return 0;
    }
}
