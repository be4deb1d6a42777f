// The observing-list store of "user/lists": its index walked slot by slot and
// searched by name, a list's description read, its list file opened and read
// record by record, its selected records deleted and the list closed with its
// new count, as the list window does with them.
// Input: "user/lists/obs.idx", "user/lists/obs.000", "user/lists/desc.000"
// (parts; an empty part is no file).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/listrecords.h"
#include "logbook/lists.h"
#include "tests/fixtures/list_files.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

const std::vector<std::string> kFiles = {"user/lists/obs.idx", "user/lists/obs.000", "user/lists/desc.000"};
constexpr int kMaxSlotsWalked = 2000;
constexpr int kMaxRecordsRead = 2000;

// The names of the slots in use, walked as the list window fills its list;
// every slot before the slot count read one by one as well.
std::vector<std::string> WalkIndex() {
    std::vector<std::string> names;
    uint16_t slotCount = 0;
    StoreStream index = OpenListIndex(&slotCount);
    if (!index) return names;
    // The name buffer is filled before each read, so that a copy that left
    // it without a NUL shows.
    char name[kListNameSize];
    if (SeekFirstListSlot(index.get())) {
        for (int step = 0; step < kMaxSlotsWalked; ++step) {
            std::memset(name, 'x', sizeof name);
            if (NextUsedListSlot(index.get(), static_cast<int16_t>(slotCount), name) <= 0) break;
            CheckTerminated(name, sizeof name);
            if (names.size() < 4) names.emplace_back(name);
        }
    }
    for (int slot = 0; slot < slotCount && slot < kMaxSlotsWalked; ++slot) {
        std::memset(name, 'x', sizeof name);
        if (ReadListSlot(index.get(), static_cast<int16_t>(slot), name) > 0) CheckTerminated(name, sizeof name);
    }
    return names;
}

// Opens the list of the slot, reads every counted record, deletes the
// selected ones and closes it with the new count.
void UseList(int16_t slot) {
    std::string description;
    ReadListDescription(slot, &description);
    uint16_t count = 0;
    StoreStream list = OpenList(slot, &count);
    if (!list) return;
    const int16_t counted = static_cast<int16_t>(count);
    ObjectRecord record;
    for (int16_t i = 0; i < counted && i < kMaxRecordsRead; ++i) ReadListRecordAt(list.get(), i, counted, &record);
    int16_t left = counted;
    DeleteSelectedRecords(list.get(), &left);
    CloseList(list, slot, static_cast<uint16_t>(left));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts(kFiles, data, size, {"user/lists/.keep"});
    StoreFaultReset();

    const std::vector<std::string> names = WalkIndex();
    uint32_t stamp[2] = {0, 0};
    for (const std::string& name : names) FindListByName(name.c_str(), stamp);
    FindListByName("Spring", stamp);
    UseList(0);
    UseList(1);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<ObjectRecordFixture> records = {ListObject(1, 3, 1), ListObject(2, 2, 0), ListObject(3, 3, 255),
                                                      ListObject(4, 2, 1)};
    ListSlotFixture spring{"Spring", 4, {7, 8}};
    ListSlotFixture full{std::string(48, 'N'), 0, {0, 0}};
    return {
        {"three-slots", JoinParts({ListIndexBytes({spring, FreeSlot(), {"Autumn", 1, {1, 2}}}), ListFileBytes(records),
                                   DescriptionBytes("Galaxies of spring")})},
        {"stale-records",
         JoinParts({ListIndexBytes({{"Spring", 2, {0, 0}}}), ListFileBytes(records), DescriptionBytes("")})},
        {"name-without-nul",
         JoinParts({ListIndexBytes({full}), ListFileBytes({}), DescriptionBytes("x", 0xFFFFFFFFu)})},
        {"count-beyond-slots", JoinParts({ListIndexBytes({spring}, 5), ListFileBytes(records).substr(0, 300),
                                          DescriptionBytes("long", 4000)})},
    };
}
