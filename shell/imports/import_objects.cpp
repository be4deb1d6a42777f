#include "shell/imports/import_objects.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "astro/calendar.h"
#include "astro/stringutil.h"
#include "astro/timecontext.h"
#include "catalogs/access.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "finder/common.h"
#include "finder/names.h"
#include "finder/parse_designation.h"
#include "platform/kernel/fileio.h"
#include "shell/importlog/importlog.h"
#include "shell/v1/v1readers.h"

namespace {

// The site of the look-ups: Palomar Observatory.
constexpr double kLookupLongitude = 2.0395917638805736;  // 116.86 degrees west
constexpr double kLookupLatitude = 0.5822418384653083;   // 33.36 degrees north
constexpr double kLookupLimitingMagnitude = 6.5;
constexpr double kLookupZone = -8.0;
constexpr char kLookupSiteName[] = "Palomar Observatory";

// The ObjectId of a user object that no store took.
constexpr uint32_t kNoObjectId = 0xFFFFFFFFu;

// What a resolver gives when the catalogs named the object: the record is
// the finder's, whole.
constexpr int kImportObjectFound = -1;

// The DesignationKind of a common name, whatever the type.
constexpr uint8_t kCommonNameKind = 1;

// The user stores, as the log lines name them.
constexpr char kSupplementalStarPath[] = "user/stellar.bin";
constexpr char kSupplementalCometPath[] = "user/comet.bin";
constexpr char kSupplementalMinorPlanetPath[] = "user/mp.bin";

// The highest id the 16-bit comet ids of "comet.bin" can name.
constexpr int32_t kMaxV1CometId = 65535;

// Type, class flags and the 1.x flags of a user object, whatever its identifier.
void SetUserObject(ObjectRecord* record, uint8_t type, uint8_t flags) {
    record->objectType = type;
    record->classFlags = ClassFlagsFromType(type, 0, 0, 0);
    record->listFlags = flags;
}

// The first object that the star's name finds in the catalogs, into record;
// false when the name finds none.
bool FindStarDesignation(const SupplementalStarRecord& star, ImportLookupContext* context, ObjectRecord* record) {
    // The parser gets a copy within the name's field: the field may lack its NUL.
    char name[sizeof star.name + 1];
    ferrimo::CopyFullWidthField(name, star.name);
    ObjectRecord found[kMaxFoundRecords];
    std::memset(found, 0, sizeof found);
    LocationRecord* site = context ? &context->site : nullptr;
    TimeContext* time = context ? &context->time : nullptr;
    if (ParseDesignation(name, 0.0, site, time, found) < 1) return false;
    // A name is looked up by its beginning: "Alb" finds Albireo. A star
    // found by its common name is taken only when that name is the user's
    // whole, letter case aside; otherwise the star stays the user's own.
    if (found[0].designationKind == kCommonNameKind) {
        char shown[kObjectNameSize];
        if (FormatObjectName(&found[0], shown, nullptr, nullptr, nullptr) == 0) return false;
        if (CompareNoCase(shown, name) != 0) return false;
    }
    *record = found[0];
    return true;
}

// The failed read-side calls already counted when the conversion began.
long g_readMark = 0;

// The trouble of a user store that does not open, or whose add failed to
// write; the status to hand back. A store that does not open for a file it
// could not read names that file.
int StoreTrouble(int status, const char* kind, const char* name, std::size_t nameSize, const char* store, long mark,
                 ImportObjectTrouble* trouble) {
    if (trouble) {
        trouble->object = std::string(kind) + " \"" + std::string(name, strnlen(name, nameSize)) + "\"";
        trouble->store = store;
        trouble->cause = StoreFailureSince(mark);
        if (trouble->cause.empty()) trouble->cause = StoreReadFailureSince(g_readMark);
        if (trouble->cause.empty()) trouble->cause = "the store cannot be opened";
    }
    return status;
}

// Whether an add that took nothing without a failed write met a failed read
// of the store's files since the conversion began: the store may have
// refused the record for what it could not read (an index), so the object
// is unknown, not refused. (A store that read its files after all took it.)
bool RefusedAfterFailedRead() { return StoreReadFailedCalls() != g_readMark; }

// A reference file the conversion needed could not be read ("<path>
// (<reason>)"): the object is unknown.
int ReadTrouble(const std::string& what, ImportObjectTrouble* trouble) {
    if (trouble) {
        trouble->store.clear();
        trouble->cause = what;
    }
    return kImportObjectReadFailed;
}

int ResolveUserStar(int32_t pid, ImportLookupContext* context, ObjectRecord* record, ImportObjectTrouble* trouble) {
    if (pid < 1) return kImportObjectUnresolved;
    SupplementalStarRecord star;
    {
        uint32_t count = 0;
        UniqueFile v1(OpenV1Stars(&count));
        if (!v1) return kImportObjectNoV1Stars;
        if (GetV1StarByPid(v1.get(), pid, &star, nullptr) == 0) return kImportObjectV1StarNotFound;
    }
    // Whether the name is a designation cannot be told without the nutation
    // table (positions) and the catalog tables it reads: a table that is
    // there but could not be read makes the star unknown, not the user's own.
    const std::string nutation = NutationTableTrouble();
    if (!nutation.empty()) return ReadTrouble(nutation, trouble);
    ClearCatalogTableTrouble();
    const bool designation = FindStarDesignation(star, context, record);
    const std::string table = CatalogTableTrouble();
    if (!table.empty()) return ReadTrouble(table, trouble);
    if (designation) return kImportObjectFound;
    const long mark = StoreFailedCalls();
    auto fail = [&](int status) {
        return StoreTrouble(status, "the user star", star.name, sizeof star.name, kSupplementalStarPath, mark, trouble);
    };
    uint32_t count = 0;
    StoreStream store = OpenSupplementalStarStore(&count);
    if (!store) return fail(kImportObjectNoStarStore);
    if (AddOrReplaceSupplementalStar(store.get(), &star) != 0)
        record->objectId = star.id;
    else if (StoreFailedSince(mark))
        return fail(kImportObjectStoreFailed);
    else if (RefusedAfterFailedRead())
        return ReadTrouble(StoreReadFailureSince(g_readMark), trouble);
    return kImportObjectReady;
}

int ResolveUserComet(int32_t id, ObjectRecord* record, ImportObjectTrouble* trouble) {
    if (id < 1 || id > kMaxV1CometId) return kImportObjectUnresolved;
    uint32_t v1Count = 0;
    UniqueFile v1(OpenV1Comets(&v1Count));
    if (!v1) return kImportObjectNoV1Comets;
    V1CometRecord set;
    RewindV1Comets(v1.get(), &set);
    const long mark = StoreFailedCalls();
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    uint16_t index = 0;
    bool found = FindV1Comet(v1.get(), &set, &index, static_cast<uint16_t>(id), static_cast<uint16_t>(v1Count)) == 1;
    auto fail = [&](int status) {
        return StoreTrouble(status, "the comet", set.name, sizeof set.name, kSupplementalCometPath, mark, trouble);
    };
    if (!store) return fail(kImportObjectNoCometStore);
    // Every element set of the comet is read before any is added: a comet
    // whose sets cannot all be read adds none (the caller is told why).
    std::vector<V1CometRecord> sets;
    for (; found;
         found = FindV1Comet(v1.get(), &set, &index, static_cast<uint16_t>(id), static_cast<uint16_t>(v1Count)) == 1)
        sets.push_back(set);
    if (V1ReadTroubleNoted()) return kImportObjectUnresolved;
    for (const V1CometRecord& read : sets) {
        set = read;
        CometRecord comet;
        CometRecordFromV1(set, &comet);
        // Also a set already stored (-1) names the comet.
        if (AddSupplementalComet(store.get(), &comet) != 0)
            record->objectId = comet.cometId;
        else if (StoreFailedSince(mark))
            return fail(kImportObjectStoreFailed);
        else if (RefusedAfterFailedRead())
            return ReadTrouble(StoreReadFailureSince(g_readMark), trouble);
    }
    return kImportObjectReady;
}

int ResolveUserMinorPlanet(int32_t id, ObjectRecord* record, ImportObjectTrouble* trouble) {
    if (id < 1) return kImportObjectUnresolved;
    uint32_t v1Count = 0;
    UniqueFile v1(OpenV1MinorPlanets(&v1Count));
    if (!v1) return kImportObjectNoV1MinorPlanets;
    SupplementalMinorPlanetRecord set;
    RewindV1MinorPlanets(v1.get(), &set);
    const long mark = StoreFailedCalls();
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    uint32_t index = 0;
    auto next = [&] {
        return FindV1MinorPlanet(v1.get(), &set, &index, static_cast<uint32_t>(id), static_cast<int32_t>(v1Count)) == 1;
    };
    bool found = next();
    auto fail = [&](int status) {
        return StoreTrouble(status, "the minor planet", set.name, sizeof set.name, kSupplementalMinorPlanetPath, mark,
                            trouble);
    };
    if (!store) return fail(kImportObjectNoMinorPlanetStore);
    // Every element set is read before any is added, as for the comets.
    std::vector<SupplementalMinorPlanetRecord> sets;
    for (; found; found = next()) sets.push_back(set);
    if (V1ReadTroubleNoted()) return kImportObjectUnresolved;
    for (const SupplementalMinorPlanetRecord& read : sets) {
        set = read;
        // The add writes the store's identifier into what it is given; the
        // set read keeps the 1.x id.
        SupplementalMinorPlanetRecord added = set;
        if (AddSupplementalMinorPlanet(store.get(), &added, &count) != 0)
            record->objectId = added.objectId;
        else if (StoreFailedSince(mark))
            return fail(kImportObjectStoreFailed);
        else if (RefusedAfterFailedRead())
            return ReadTrouble(StoreReadFailureSince(g_readMark), trouble);
    }
    return kImportObjectReady;
}

}  // namespace

void BuildImportLookupContext(ImportLookupContext* context) {
    if (!context) return;
    std::memset(context, 0, sizeof *context);
    char name[sizeof kLookupSiteName];
    std::memcpy(name, kLookupSiteName, sizeof name);
    InitLocation(&context->site, kLookupLongitude, kLookupLatitude, 0.0, kLookupLimitingMagnitude, kLookupZone, name);
    SetDateRecord(&context->time.date, &context->site, 1, 1, 2000, 0.0, kTimeUniversal);
    ComputeTimeContext(&context->time, 0.0);
    ComputeSiderealTime(&context->site, &context->time);
}

namespace {

// What the conversion of a user object names it by before it is read.
std::string UserObjectName(uint8_t type, int32_t id) {
    const char* kind = type == kObjectUserStar    ? "the user star with PID "
                       : type == kObjectUserComet ? "the user comet with id "
                                                  : "the user minor planet with id ";
    return kind + std::to_string(id);
}

}  // namespace

std::string ReadFailureText(const ImportObjectTrouble& trouble) {
    return trouble.store.empty() ? trouble.cause : trouble.store + ": " + trouble.cause;
}

int LogUnreadV1Records(const char* area, const ImportObjectTrouble& trouble) {
    int logged = 0;
    for (const V1ReadTrouble& record : trouble.unread) logged += LogV1Trouble(area, record);
    return logged;
}

int ConvertV1Object(const V1ObjectEntry& entry, ImportLookupContext* context, ObjectRecord* record,
                    ImportObjectTrouble* trouble) {
    std::memset(record, 0, sizeof *record);
    ClearObjectRecord(record);
    const uint8_t type = entry.objectType;
    const int32_t id = entry.objectId;
    const uint8_t flags = entry.flags;
    if (!IsUserObjectType(type)) {
        record->objectId = static_cast<uint32_t>(id);
        record->objectType = type;
        record->classFlags = ClassFlagsFromType(type, 0, 0, 0);
        record->listFlags = flags;
        return kImportObjectReady;
    }
    record->objectId = kNoObjectId;
    int status = kImportObjectUnresolved;
    TakeV1ReadTrouble();
    const long readMark = StoreReadFailedCalls();
    g_readMark = readMark;
    switch (type) {
        case kObjectUserStar: status = ResolveUserStar(id, context, record, trouble); break;
        case kObjectUserComet: status = ResolveUserComet(id, record, trouble); break;
        case kObjectUserMinorPlanet: status = ResolveUserMinorPlanet(id, record, trouble); break;
        default: break;  // a user deep-sky object has no 1.x store
    }
    if (status == kImportObjectReadFailed) {
        // A reference file the conversion needed: the resolver said which.
        if (trouble) trouble->object = UserObjectName(type, id);
        SetUserObject(record, type, flags);
        record->objectId = kNoObjectId;
        return kImportObjectReadFailed;
    }
    std::vector<V1ReadTrouble> unread = TakeV1PassedOver();
    if (!IsUserStoreFailure(status)) {
        const V1ReadTrouble v1 = TakeV1ReadTrouble();
        // A read of the object's 1.x file that failed leaves it unread,
        // whatever was read before (the resolvers then add nothing).
        if (!v1.reason.empty()) unread.insert(unread.begin(), v1);
        // A store that could not read a file but took the object after all
        // (it rebuilt an index it could not open) did its work; one that
        // took nothing may have refused it for what it could not read: the
        // object is unknown, not missing.
        const bool taken = v1.reason.empty() && status == kImportObjectReady && record->objectId != kNoObjectId;
        const std::string stored = taken ? std::string() : StoreReadFailureSince(readMark);
        if (!stored.empty() || (!taken && !unread.empty())) {
            if (trouble) {
                trouble->object = UserObjectName(type, id);
                if (stored.empty()) {
                    // The 1.x file gave no record of the object: the first
                    // record that could not be read names why; the others
                    // are said on their own.
                    const V1ReadTrouble& first = unread.front();
                    trouble->store = first.path + (first.record >= 0 ? ", record " + std::to_string(first.record) : "");
                    trouble->cause = first.reason;
                    trouble->unread.assign(unread.begin() + 1, unread.end());
                } else {
                    trouble->store.clear();
                    trouble->cause = stored;
                }
            }
            SetUserObject(record, type, flags);
            record->objectId = kNoObjectId;
            return stored.empty() ? kImportObjectV1Unreadable : kImportObjectReadFailed;
        }
    }
    if (trouble) trouble->unread = std::move(unread);
    // A catalog object found for a user star stays as the finder gave it.
    if (status == kImportObjectFound) return kImportObjectReady;
    SetUserObject(record, type, flags);
    if (status == kImportObjectReady && record->objectId == kNoObjectId) return kImportObjectUnresolved;
    return status;
}

namespace {
bool g_starIndexTroubleLogged = false;
}  // namespace

void BeginV1ObjectRun() {
    g_starIndexTroubleLogged = false;
    // A nutation table whose file could not be read at start-up is read
    // again: the user may have mended it since.
    RetryNutationTable();
    TakeV1StarIndexTrouble();
}

void LogV1StarIndexTrouble(const char* area) {
    const std::string trouble = TakeV1StarIndexTrouble();
    if (trouble.empty() || g_starIndexTroubleLogged) return;
    g_starIndexTroubleLogged = true;
    WriteImportLog("%s: Warning: %s; the user stars are read from stellar.bin instead\n", area, trouble.c_str());
}

bool IsUserStoreFailure(int status) {
    return status == kImportObjectNoStarStore || status == kImportObjectNoCometStore ||
           status == kImportObjectNoMinorPlanetStore || status == kImportObjectStoreFailed;
}

int LogV1ObjectFileTrouble(const char* area, int status) {
    const char* file = nullptr;
    switch (status) {
        case kImportObjectNoV1Stars: file = "stellar.bin"; break;
        case kImportObjectNoV1Comets: file = "comet.bin"; break;
        case kImportObjectNoV1MinorPlanets: file = "mp.bin"; break;
        default: return 0;
    }
    return LogV1FileTrouble(area, BuildV1FilePath(file));
}

void CometRecordFromV1(const V1CometRecord& v1, CometRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->number = v1.periodicNumber;
    out->type = v1.typeLetter;
    CopyBounded(out->name, v1.name, sizeof out->name);
    std::memcpy(out->designation, v1.designation, sizeof v1.designation);
    out->cometId = v1.id;
    out->perihelionTime = v1.perihelionTime;
    out->epoch = v1.epoch;
    // q, e, the argument of perihelion, the node, the inclination, g and k,
    // in this order on both sides.
    std::memcpy(reinterpret_cast<char*>(out) + offsetof(CometRecord, perihelionDistance),
                reinterpret_cast<const char*>(&v1) + offsetof(V1CometRecord, elements), sizeof v1.elements);
    out->tailParameter = v1.scaledParameter;
    CopyBounded(out->reference, v1.reference, sizeof v1.reference);
}
