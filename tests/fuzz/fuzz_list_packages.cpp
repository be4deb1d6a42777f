// List packages (exchange kind 1) imported as the list window imports them:
// the header, description and list record read, the objects with their
// user-object data read step by step into a list of this database, and the
// import kept or discarded (the log entries, notes, links and images go
// into the stores of this database, image files into "images"); the list
// written is then read back.
// Input: the package, "user/lists/obs.idx", "user/lists/obs.000" (parts; an
// empty part is no file), so that the import also runs over an existing list.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/listpackages.h"
#include "logbook/lists.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/package_writer.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

const std::vector<std::string> kFiles = {"in.pkg", "user/lists/obs.idx", "user/lists/obs.000"};
constexpr int kMaxSteps = 40000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts(kFiles, data, size, {"user/lists/.keep", "images/.keep"});
    StoreFaultReset();

    ListPackageImport state;
    StoreFileHeader header;
    char* description = nullptr;
    if (BeginListPackageImport(&state, "in.pkg", 10, &header, &description)) {
        std::free(description);
        int result = 1;
        for (int step = 0; step < kMaxSteps && result == 1; ++step) result = ImportListPackageStep(&state, "images");
        const int16_t slot = static_cast<int16_t>(state.slot);
        EndListPackageImport(&state, result != 0);
        uint16_t count = 0;
        if (StoreStream list = OpenList(slot, &count)) {
            ObjectRecord record;
            for (int16_t i = 0; i < static_cast<int16_t>(count); ++i)
                ReadListRecordAt(list.get(), i, static_cast<int16_t>(count), &record);
            StoreClose(list);
        }
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    ListPackageFixture p;
    p.title = "Spring";
    p.description = "galaxies";
    p.counters[0] = 3;
    p.name = "Spring";
    p.count = 4;
    p.objects = ObjectHeadBytes(6, 31) + ObjectHeadBytes(12, 2) + UserDataBlock(12, 2, 0, 0) + ObjectHeadBytes(13, 1) +
                UserDataBlock(13, 1, 2, 2);
    const std::string package = ListPackageBytes(p);
    ListPackageFixture cut = p;
    cut.objects = ObjectHeadBytes(14, 1) + UserDataBlock(14, 1, 3, 1);
    cut.counters[0] = 1;
    ListPackageFixture notes = p;
    notes.flags = kListPackageNotes;
    notes.counters[0] = 2;
    notes.objects = ObjectHeadBytes(6, 31) + NoteRecordBytes({6, 31, "Faint", "averted vision", ""}) +
                    NoteRecordsEnd() + ObjectHeadBytes(12, 2) + UserDataBlock(12, 2, 0, 0) +
                    NoteRecordBytes({12, 2, "Pair", "close", UserDataBlock(12, 2, 0, 0)}) + NoteRecordsEnd();
    ListPackageFixture logs = p;
    logs.flags = kListPackageLogEntries | kListPackageNotes;
    logs.counters[0] = 1;
    LogEntryFixture seen;
    seen.type = 6;
    seen.id = 31;
    logs.objects = ObjectHeadBytes(6, 31) + LogBlockBytes({{LogRecordBytes(seen), "", "", {}}}) + NoteRecordsEnd();
    ListPackageFixture attached = p;
    attached.flags = kListPackageLinks | kListPackageImages;
    attached.counters[0] = 2;
    const std::string noLinks = "\0\0\0\0\0";
    const std::string image = ImageEntryBytes({1, "", "pics/sun.png#sketch\n", "PNG", -1}) + ImageEntriesEnd();
    attached.objects = ObjectHeadBytes(2, 0) + ObjectHeadBytes(2, 0) +
                       LinkEntryBytes("https://example.org/sun#the Sun\n") + LinkEntriesEnd() + noLinks +
                       ObjectHeadBytes(2, 0) + image + noLinks + ObjectHeadBytes(12, 2) + UserDataBlock(12, 2, 0, 0) +
                       noLinks + ObjectHeadBytes(12, 2) + UserDataBlock(12, 2, 0, 0) + image + noLinks;
    ListPackageFixture full = p;
    full.name = std::string(48, 'N');
    return {
        {"new-list", JoinParts({package, "", ""})},
        {"over-existing",
         JoinParts({package, ListIndexBytes({{"Spring", 1, {7, 8}}}), ListFileBytes({ListObject(5)})})},
        {"user-block-cut", JoinParts({ListPackageBytes(cut), "", ""})},
        {"notes", JoinParts({ListPackageBytes(notes), "", ""})},
        {"log-entries", JoinParts({ListPackageBytes(logs), "", ""})},
        {"links-images", JoinParts({ListPackageBytes(attached), "", ""})},
        {"name-without-nul", JoinParts({ListPackageBytes(full).substr(0, package.size() - 10), "", ""})},
    };
}
