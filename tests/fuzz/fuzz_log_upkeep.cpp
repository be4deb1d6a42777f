// The upkeep of the observing log over damaged files: an object's ".pix",
// the class's "pid.bin", two record files and the class and observer
// indexes, read by the search, an edit, a deletion and the deletion of every
// entry of the object; then a backup holding a record file and a
// miscellaneous note from the input, restored over that log.
// Input: the eight files, split at kPartSeparator.
#include <cstdlib>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logbackup.h"
#include "logbook/logedit.h"
#include "logbook/logindex.h"
#include "logbook/logsearch.h"
#include "logbook/logstore.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// Each run resets the shared state, writes the input's parts to the paths listed here, and sends
// the log code over them in a fixed order: search, edit, delete, delete by object, restore,
// backup. The steps share only the files on disk, so a later one meets whatever the earlier ones
// left. A part belongs to a path by its position in the list, so a change of order changes what
// stored inputs mean. The seed writes its log through AddLogEntry and packs the result by the same
// list.
const std::vector<std::string> kFiles = {
    "user/.keep",
    "user/log/galaxies/000000224.pix",
    "user/log/galaxies/pid.bin",
    "user/log/galaxies/00000000.bin",
    "user/log/galaxies/00000001.bin",
    "user/log/class/05.idx",
    "user/log/observer/Ann.idx",
    "bk/noctivue backup d/logs/galaxies/00000000.bin",
    "bk/noctivue backup d/logs/misc/00000000.bin",
};

ferrimo::test::LogEntryFixture Entry(double julianDay, const char* observer) {
    ferrimo::test::LogEntryFixture e;
    e.julianDay = julianDay;
    e.observer = observer;
    return e;
}

int64_t Add(const ferrimo::test::LogEntryFixture& e) {
    LogEntryRecord rec = ferrimo::test::LogRecordOf(e);
    return AddLogEntry(&rec, nullptr);
}

void Search() {
    LogSelection classes, constellations, names[3];
    InitLogSelection(&classes, 2, 2);
    classes.flags[0] = 5;
    classes.flags[1] = 200;
    InitLogSelection(&constellations, 1, 1);
    constellations.flags[0] = 255;
    using Begin = int (*)(LogFacetEnumState*);
    using Next = int (*)(LogFacetEnumState*, char*);
    const Begin begins[3] = {BeginLogObserverEnum, BeginLogLocationEnum, BeginLogInstrumentEnum};
    const Next nexts[3] = {NextLogObserver, NextLogLocation, NextLogInstrument};
    for (int f = 0; f < 3; ++f) {
        uint32_t n = 0;
        LogFacetEnumState state;
        char name[256];
        // The limit of 64 names ends the loop even if a damaged index keeps yielding more. If the
        // enumeration doesn't begin, n stays 0, but the selection is still initialised, so it can
        // go to the query and be freed below.
        if (begins[f](&state))
            while (n < 64 && nexts[f](&state, name) == 1) ++n;
        InitLogSelection(&names[f], n, n);
        for (uint32_t i = 0; i < n; ++i) names[f].flags[i] = 0;
    }
    LogQuery query;
    // The range takes in the seed's own entries: 2451984.75 is 16 March 2001 at 6h and 2451985.75
    // the same hour a day later.
    if (InitLogQuery(&query, 2001, 3, 1, 2001, 3, 31, &classes, &names[0], &names[1], &names[2], &constellations)) {
        LogQueryResult* results = nullptr;
        uint32_t count = 0;
        RunLogQuery(&query, &results, &count);
        std::free(results);
    }
    // Freed even when InitLogQuery failed, and before the selections whose addresses it was given.
    FreeLogQuery(&query);
    for (LogSelection* s : {&classes, &constellations, &names[0], &names[1], &names[2]}) FreeLogSelection(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StoreFaultReset();
    ResetLogClassNameCursor();
    PutInputParts(kFiles, data, size, {}, kEveryPart);
    EnsureLogClassFiles();

    Search();
    // Moves the entry to another day and another observer. Bob has no index among the parts, while
    // Ann does.
    LogEntryRecord edited = ferrimo::test::LogRecordOf(Entry(2451985.75, "Bob"));
    UpdateLogEntry(kClassGalaxy, 1, &edited, "edited");
    LogEntryRecord rec = ferrimo::test::LogRecordOf(Entry(2451984.75, "Ann"));
    DeleteLogEntry(&rec, 0);
    ObjectRecord obj;
    ClearObjectRecord(&obj);
    // The same object as the part 000000224.pix: type, number and class must agree with that path
    // for the deletion to concern the input's file.
    obj.objectType = kObjectGalaxy;
    obj.objectId = 224;
    obj.classFlags = kClassGalaxy;
    DeleteObjectLogEntries(&obj);

    // Comes last because it puts other files over the log that the steps above were to meet
    // damaged. The backup under the new name "e" then reads back what the restore left.
    RestoreLogStore("bk", "d");
    BackupLogStore("bk", "e");
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    const std::string record = ferrimo::test::LogRecordFileBytes(Entry(2451990.75, "Cy"));
    return {
        {"two entries and a backup",
         PackWritten(kFiles,
                     [&] {
                         PutFile("user/.keep", "");
                         Add(Entry(2451984.75, "Ann"));
                         Add(Entry(2451985.75, "Ann"));
                         ferrimo::test::WriteLogBackup(
                             "bk", "d",
                             {{"galaxies/00000000.bin", record},
                              {"misc/00000000.bin", ferrimo::test::MiscNoteBytes("Seeing", "Steady")}});
                     })},
    };
}
