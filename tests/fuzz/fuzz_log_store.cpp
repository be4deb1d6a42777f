// The observing log's files: a class's "pid.bin", an object's ".pix", an
// entry's record file and two facet indexes, read by the pid lists, the
// record and summary readers, the index search and the enumerations, and
// then written by an add of the same object (which runs the duplicate test
// over the summaries and records) and by index adds and removes.
// Input: the five files, split at kPartSeparator.
#include <cstdio>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logindex.h"
#include "logbook/logstore.h"
#include "tests/fixtures/log_files.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

const std::vector<std::string> kFiles = {"user/log/galaxies/pid.bin", "user/log/galaxies/000000224.pix",
                                         "user/log/galaxies/00000000.bin", "user/log/class/05.idx",
                                         "user/log/night/20010315.idx"};

ferrimo::test::LogEntryFixture Entry(double julianDay, const char* description) {
    ferrimo::test::LogEntryFixture e;
    e.julianDay = julianDay;
    e.hasDescription = description != nullptr;
    e.description = description ? description : "";
    return e;
}

int64_t Add(const ferrimo::test::LogEntryFixture& e) {
    LogEntryRecord rec = ferrimo::test::LogRecordOf(e);
    return AddLogEntry(&rec, e.hasDescription ? e.description.c_str() : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StoreFaultReset();
    ResetLogClassNameCursor();
    PutInputParts({"user/.keep", kFiles[0], kFiles[1], kFiles[2], kFiles[3], kFiles[4]}, data, size, {}, kEveryPart);
    EnsureLogClassFiles();

    LogPidLists lists;
    LoadPidLists(&lists);
    FreePidLists(&lists);
    uint8_t marks[16] = {};
    MarkUserObjectsWithLogs(kObjectUserDeepSky, marks, sizeof marks);

    LogEntryRecord rec;
    std::string description;
    ReadLogRecordBySerial(kClassGalaxy, 0, &rec, &description);
    uint32_t count = 0;
    if (StoreStream pix{OpenObjectLogFile(kClassGalaxy, 224, 0, &count)}) {
        LogObjectEntry entry;
        for (uint32_t j = 0; j < count && j < 64; ++j)
            if (ReadLogObjectEntry(pix.get(), &entry) < 0) break;
    }
    if (StoreStream index{OpenLogClassIndex(5, &count)}) {
        LogIndexEntry entry;
        FindLogIndexEntry(index.get(), 5, 224, &count);
        for (int32_t i = 0; i < 64 && ReadLogIndexEntry(index.get(), i, &entry); ++i) {}
        ObjectRecord obj;
        ClearObjectRecord(&obj);
        obj.objectType = kObjectGalaxy;
        obj.objectId = 31;
        obj.classFlags = kClassGalaxy;
        AddLogIndexEntry(index.get(), &obj, 9);
        RemoveLogIndexEntry(index.get(), &obj);
    }

    LogFacetEnumState state;
    char text[64];
    int32_t value = 0;
    if (BeginLogClassEnum(&state))
        for (int i = 0; i < 8 && NextLogClass(&state, &value, text) != 0; ++i) {}
    if (BeginLogNightEnum(&state))
        for (int i = 0; i < 8 && NextLogNightText(&state, text) != 0; ++i) {}

    Add(Entry(2451984.75, "Faint"));
    Add(Entry(2451984.75, nullptr));
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    auto pack = [](const std::function<void()>& write) {
        return PackWritten({"user/.keep", kFiles[0], kFiles[1], kFiles[2], kFiles[3], kFiles[4]}, [&] {
            PutFile("user/.keep", "");
            write();
        });
    };
    return {
        {"one entry", pack([] { Add(Entry(2451984.75, "Faint")); })},
        {"two entries", pack([] {
             Add(Entry(2451984.75, nullptr));
             Add(Entry(2451984.80, "Edge-on"));
         })},
    };
}
