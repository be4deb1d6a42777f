#include "events/eventtext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "astro/anglefmt.h"
#include "astro/calendar.h"
#include "files/binsearch.h"
#include "files/fileutil.h"
#include "files/storefile.h"
#include "finder/identity.h"
#include "platform/kernel/fileio.h"

namespace {

// The record whose sub-events SortSubEvents is ordering: CompareSubEvents
// reads its type, sort column and body.
const EventRecord* gSorting = nullptr;

// The magnitudes the scores of the sort columns are taken for.
constexpr double kEclipseScoreMagnitude = -20.0;
constexpr double kContactScoreMagnitude = 5.0;

// Highest start (Julian day) of a head that CollectEventUserObjects reads.
constexpr double kLatestHeadStart = 5000000.0;

// Descending order: the larger value first.
int Descending(double a, double b) { return -CompareDoubles(a, b); }

}  // namespace

void FormatEventDateTime(char* date, char* time, const LocationRecord* site, double julianDay, int nightFlag) {
    if (date) FormatDate(date, site, julianDay, nightFlag);
    if (!time) return;
    DateRecord local{};
    local.julianDay = julianDay;
    DateRecordFromJulianDay(site, &local);
    FormatClockHM(time, local.localHours);
}

int CompareDoubles(double a, double b) {
    const bool aNumber = !std::isnan(a), bNumber = !std::isnan(b);
    if (!aNumber || !bNumber) return aNumber == bNumber ? 0 : (aNumber ? -1 : 1);
    if (a > b) return 1;
    if (a < b) return -1;
    return 0;
}

int CompareInts(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

int CompareSubEventScores(SkyRating a, SkyRating b, uint32_t type, double magnitude) {
    const double first = ScoreSkyRating(a, type, magnitude), second = ScoreSkyRating(b, type, magnitude);
    if (first == second) return 0;
    return first > second ? -1 : 1;
}

int CompareSubEvents(const SubEvent* a, const SubEvent* b) {
    if (!a || !b || !gSorting) return 0;
    const int32_t column = gSorting->sortColumn;
    const double timeA = a->time, timeB = b->time;
    const double sepA = a->value1, sepB = b->value1;
    const double darkA = a->value2, darkB = b->value2;
    const double altA = a->value3, altB = b->value3;
    switch (gSorting->type) {
        case kEventSolarEclipse:
        case kEventLunarEclipse:
            switch (column) {
                case 0:
                case 1:
                    return CompareDoubles(timeA, timeB);
                case 2:
                    return CompareDoubles(sepA, sepB);
                case 3:
                    return Descending(altA, altB);
                case 4:
                    return Descending(darkA, darkB);
                case 5:
                    return CompareSubEventScores(a->rating, b->rating, gSorting->body1Type, kEclipseScoreMagnitude);
                default:
                    return 0;
            }
        case kEventOccultation:
        case kEventTransit:
            switch (column) {
                case 0:
                case 1:
                    return CompareDoubles(timeA, timeB);
                case 4:
                    return CompareDoubles(sepA, sepB);
                case 5:
                    return Descending(altA, altB);
                case 6:
                    return Descending(darkA, darkB);
                case 7:
                    return CompareSubEventScores(a->rating, b->rating, kObjectSolarSystem, kContactScoreMagnitude);
                default:
                    return 0;
            }
        case kEventGalilean:
            switch (column) {
                case 0:
                case 1:
                    return CompareDoubles(timeA, timeB);
                case 4:
                    return Descending(altA, altB);
                case 5:
                    return Descending(darkA, darkB);
                case 6:
                    return CompareSubEventScores(a->rating, b->rating, kObjectSolarSystem, kContactScoreMagnitude);
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

int SortSubEvents(const EventFileHead* head, EventRecord* record, int32_t index) {
    if (!head || !record || index < 0) return 0;
    const int32_t column = record->sortColumn;
    const int32_t stored = record->subEventCount;
    const int32_t count = std::clamp(stored, 0, kMaxSubEvents);
    if (column < 0 || count == 0) return 0;

    EventFileHead opened;
    std::memcpy(&opened, head, sizeof opened);
    UniqueStoreFile file(OpenEventFile(&opened));
    // A record past the counted ones would land outside the file's events.
    if (!file || index >= opened.count) return 0;

    gSorting = record;
    std::sort(record->subEvents, record->subEvents + count,
              [](const SubEvent& a, const SubEvent& b) { return CompareSubEvents(&a, &b) < 0; });
    gSorting = nullptr;
    const int64_t offset = kEventHeadSize + kEventRecordSize * static_cast<int64_t>(index);
    return StoreOverwrite(file.get(), offset, record, sizeof *record) ? 1 : 0;
}

void AppendObjectPair(ObjectPair** pairs, uint32_t type, uint32_t id, int32_t* count) {
    if (!pairs || !count || *count < 0 || *count == std::numeric_limits<int32_t>::max()) return;
    const std::size_t n = static_cast<std::size_t>(*count);
    void* grown = n == 0 ? std::malloc(sizeof(ObjectPair)) : std::realloc(*pairs, (n + 1) * sizeof(ObjectPair));
    if (!grown) return;
    *pairs = static_cast<ObjectPair*>(grown);
    (*pairs)[n] = ObjectPair{type, id};
    ++*count;
}

int CompareObjectPairs(const ObjectPair* a, const ObjectPair* b) {
    const int byType = CompareInts(static_cast<int32_t>(a->objectType), static_cast<int32_t>(b->objectType));
    if (byType != 0) return byType;
    return CompareInts(static_cast<int32_t>(a->objectId), static_cast<int32_t>(b->objectId));
}

int CompareObjectPairAt(const void* key, const void* source, int32_t index, const void** element) {
    const ObjectPair* pair = static_cast<const ObjectPair*>(source) + index;
    const int order = CompareObjectPairs(static_cast<const ObjectPair*>(key), pair);
    if (order == 0 && element) *element = pair;
    return order;
}

int32_t CollectEventUserObjects(ObjectPair** pairs) {
    if (!pairs) return 0;
    *pairs = nullptr;
    int32_t count = 0;
    // Appends a user-database object; false when the array could not grow.
    auto add = [&](uint32_t type, uint32_t id) {
        if (!IsUserObjectType(type)) return true;
        const int32_t before = count;
        AppendObjectPair(pairs, type, id, &count);
        return count != before;
    };
    bool grown = true;
    for (const std::string& name : ListPlainFiles(kEventFolder, "*.bin")) {
        const std::string path = std::string(kEventFolder) + "/" + name;
        EventFileHead head;
        {
            UniqueFile file(PlatformFopen(path.c_str(), "rb"));
            if (!file || std::fread(&head, sizeof head, 1, file.get()) != 1) continue;
        }
        const double start = head.start;
        const int32_t listed = head.bodyCount;
        if (!(start >= 0.0 && start <= kLatestHeadStart) || listed > kMaxListedBodies) continue;
        if (head.kind == kEventSetCustom) {
            for (int32_t i = 0; i < listed && grown; ++i) {
                const ListedBody body = head.bodies[i];
                grown = add(body.type, body.id);
            }
        } else {
            grown = add(head.body1Type, head.body1Id) && add(head.body2Type, head.body2Id);
        }
        if (!grown) break;
    }
    if (count > 1)
        std::sort(*pairs, *pairs + count,
                  [](const ObjectPair& a, const ObjectPair& b) { return CompareObjectPairs(&a, &b) < 0; });
    return count;
}

int IsObjectInEventObjects(const ObjectPair* pairs, const ObjectRecord* object, int32_t count) {
    if (!pairs || !object || count <= 0) return 0;
    const ObjectPair key{object->objectType, object->objectId};
    return BinarySearchArray(pairs, 0, count - 1, &key, CompareObjectPairAt) != nullptr ? 1 : 0;
}
