#include "tests/fuzz/support/fuzz_finders.h"

#include "finder/common.h"
#include "stores/objectrecord.h"

namespace ferrimo::fuzz {

void RunFinderOverKinds(const TypedFinder& finder, const char* text, uint32_t number, LocationRecord* location,
                        TimeContext* time) {
    const ObjectFinder find = finder.find;
    for (int kind = 0; kind <= finder.kinds + 1; ++kind) {
        ObjectRecord records[kMaxFoundRecords];
        for (ObjectRecord& r : records) ClearObjectRecord(&r);
        records[0].objectType = finder.type;
        records[0].designationKind = static_cast<uint8_t>(kind);
        find(0, text, location, time, records, 0);
        find(number, text, location, time, records, 0);
    }
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.objectType = finder.type;
    find(number, nullptr, location, time, &record, 1);
}

}  // namespace ferrimo::fuzz
