#include "shell/imports/import_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "controls/table.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "logbook/lists.h"
#include "platform/kernel/fileio.h"
#include "shell/importlog/importlog.h"
#include "shell/imports/import_objects.h"
#include "shell/listtab/listdlg.h"
#include "shell/v1/v1readers.h"

namespace {

constexpr const char kArea[] = "Observing List";

// The log line of an object left out, by the status of its conversion; all
// of them take the list's name, the object's place and the list's count. (A
// user store that fails is an error of the list, with a line of its own.)
const char* SkippedObjectLine(int status) {
    switch (status) {
        case kImportObjectUnresolved: return "Observing List: No object PID for %s -> %d of %d (skipped)\n";
        case kImportObjectNoV1Stars:
            return "Observing List: Error opening V1.x stellar data for %s -> %d of %d (skipped)\n";
        case kImportObjectV1StarNotFound:
            return "Observing List: Error finding V1.x stellar database entry for %s -> %d of %d (skipped)\n";
        case kImportObjectNoV1Comets:
            return "Observing List: Error opening V1.x comet data for %s -> %d of %d (skipped)\n";
        case kImportObjectNoV1MinorPlanets:
            return "Observing List: Error opening V1.x MP data for %s -> %d of %d (skipped)\n";
        default: return nullptr;
    }
}

void WriteSkippedObjectLine(int status, const std::string& name, int j, int m) {
    if (const char* line = SkippedObjectLine(status)) WriteImportLog(line, name.c_str(), j, m);
}

// Types 1 to 14 are objects; 0 is none, and 15 and above are not carried.
bool IsImportedType(uint8_t type) { return type != 0 && type < kObjectFixedPosition; }

// The new list being filled: closed with the number of objects written when
// it is kept, else closed as it is (its change then rolls it back).
struct NewList {
    StoreStream file;
    int16_t slot = -1;
    uint16_t written = 0;
    int Close() {
        if (!file) return 1;
        return CloseList(file, slot, written);
    }
};

// How one list ended: imported, or not (the import goes on with the next
// list), or not and the import stops. A list that is not imported counts as
// skipped, whatever the reason.
enum ListEnd { kListImported, kListSkipped, kStopImport };

// A list whose file could not be read whole is not made: its change goes
// back (with the user objects it added), the objects it left out no longer
// count, and the next run imports the file once it is whole.
ListEnd ListNotMade(ImportCounters& count, int objectsSkippedBefore) {
    count.objectsSkipped = objectsSkippedBefore;
    ++count.errors;
    return kListSkipped;
}

ListEnd ImportOneList(int position, const V1ListIndexEntry& entry, ImportLookupContext* context,
                      ImportCounters& count) {
    const std::string name = ferrimo::FieldText(entry.name);
    const int m = static_cast<int16_t>(entry.objectCount);
    const std::string path = BuildV1ListFileName(position);
    SetImportLogFile(path);

    uint16_t listed = 0;
    UniqueFile v1(OpenV1List(position, &listed));
    if (!v1) {
        WriteImportLog("Observing List: Warning: unable to open V1.x observing list -> %s (%d)\n", path.c_str(),
                       position);
        // A list file that is there but cannot be read is an error of the import.
        if (LogV1FileTrouble(kArea, path)) ++count.errors;
        return kListSkipped;
    }
    if (!SkipV1ListHeader(v1.get())) {
        WriteImportLog("Observing List: Warning: error initializing V1.x observing list -> %d\n", position);
        return kListSkipped;
    }
    if (FindListByName(name.c_str(), nullptr) >= 0) {
        WriteImportLog("Observing List: Warning: observing list already exists (not imported) -> %s\n", name.c_str());
        return kListSkipped;
    }

    // The list with its records, its description and its count, and the
    // user objects its records name, is one change: after an error (or a
    // crash) it is not there at all, and the next run imports it whole.
    StoreChange change;
    NewList list;
    if (!change.Begun()) {
        WriteImportLog("Observing List: Error creating new observing list\n");
        LogChangeNotBegun(kArea);
        return kStopImport;
    }
    const int slot = CreateList(name.c_str(), nullptr);
    if (slot < 0) {
        WriteImportLog("Observing List: Error creating new observing list\n");
        LogStoreFailure("Observing List");
        return kStopImport;
    }
    list.slot = static_cast<int16_t>(slot);
    uint16_t stored = 0;
    list.file = OpenList(list.slot, &stored);
    if (!list.file) {
        WriteImportLog("Observing List: Error opening new observing list\n");
        LogStoreFailure("Observing List");
        return kStopImport;
    }
    list.written = stored;
    if (!SeekListRecord(list.file.get(), static_cast<int16_t>(stored))) {
        WriteImportLog("Observing List: Error inializing new observing list\n");
        LogStoreFailure("Observing List");
        return kStopImport;
    }
    if (!WriteListDescription(list.slot, kImportedListDescription)) {
        WriteImportLog("Observing List: Error writing new observing list description\n");
        LogStoreFailure("Observing List");
        return kStopImport;
    }

    const int objectsSkippedBefore = count.objectsSkipped;
    // The file ends (or its read fails) before its objects, at object j: the
    // list is not made, so that the repaired file imports.
    // Its reason: what the reader met, or (without one) the file's length.
    auto notWhole = [&](int j) {
        WriteImportLog("Observing List: Error reading %s -> %d of %d\n", name.c_str(), j, m);
        LogV1FileTrouble(kArea, path);
        WriteImportLog("Observing List: error reading %s: it does not hold its %d objects (list %s not imported)\n",
                       path.c_str(), m, name.c_str());
        return ListNotMade(count, objectsSkippedBefore);
    };
    // A file without the whole header that the importer passes over is not
    // whole either, whatever its count.
    const int64_t size = StoreFileSize(v1.get());
    if (size >= 0 && size < kV1ListHeaderSize) return notWhole(0);
    // The entries that hold no object to import: passed over (no object, a
    // kind that is not carried) or damaged.
    int withoutObject = 0;
    for (int j = 0; j < m; ++j) {
        V1ObjectEntry object;
        bool damaged = false;
        if (!ReadV1ListObject(v1.get(), &object, &damaged)) {
            if (damaged) {
                // A damaged object costs only itself: its line, and the list
                // goes on without it.
                LogV1FileTrouble(kArea, path);
                ++count.objectsSkipped;
                ++count.errors;
                ++withoutObject;
                continue;
            }
            return notWhole(j);
        }
        if (!IsImportedType(object.objectType)) {
            ++withoutObject;
            continue;
        }
        ObjectRecord record;
        ImportObjectTrouble trouble;
        const int status = ConvertV1Object(object, context, &record, &trouble);
        LogV1StarIndexTrouble(kArea);
        if (status == kImportObjectReadFailed) {
            // A file the object is read from failed: the list is not made
            // (its change goes back whole, with the user objects it added),
            // so that the next run imports it.
            WriteImportLog("Observing List: Error reading %s for %s -> %d of %d: %s (list not imported)\n",
                           trouble.object.c_str(), name.c_str(), j, m, ReadFailureText(trouble).c_str());
            return ListNotMade(count, objectsSkippedBefore);
        }
        if (IsUserStoreFailure(status)) {
            // The user store failed, not the 1.x object: an error of the
            // list, which is not finished; the import stops.
            WriteImportLog("Observing List: Error adding %s to %s for %s -> %d of %d: %s\n", trouble.object.c_str(),
                           trouble.store.c_str(), name.c_str(), j, m, trouble.cause.c_str());
            return kStopImport;
        }
        // The records of the 1.x files passed over on the way (a damaged
        // element set) are errors, each with its line.
        count.errors += LogUnreadV1Records(kArea, trouble);
        if (status == kImportObjectV1Unreadable) {
            // The object's own 1.x record cannot be read: it costs only
            // that object.
            WriteImportLog("Observing List: Error reading %s for %s -> %d of %d: %s (skipped)\n",
                           trouble.object.c_str(), name.c_str(), j, m, ReadFailureText(trouble).c_str());
            ++count.objectsSkipped;
            ++count.errors;
            continue;
        }
        if (status != kImportObjectReady) {
            WriteSkippedObjectLine(status, name, j, m);
            ++count.objectsSkipped;
            if (LogV1ObjectFileTrouble(kArea, status)) ++count.errors;
            continue;
        }
        if (!WriteListEntry(list.file.get(), &record, &list.written)) {
            WriteImportLog("Observing List: Error adding object to database for %s -> %d of %d\n", name.c_str(), j, m);
            LogStoreFailure("Observing List");
            return kStopImport;
        }
    }
    if (m > 0 && withoutObject == m) {
        // A list whose count says it holds objects while none of its entries
        // holds one is damaged (random or zeroed bytes): it is not made (its
        // change goes back), so that no empty list takes its name, and the
        // next run imports it once the file is good.
        WriteImportLog(
            "Observing List: error reading %s: none of its %d entries holds an object (list %s not imported)\n",
            path.c_str(), m, name.c_str());
        return ListNotMade(count, objectsSkippedBefore);
    }
    if (!list.Close() || !change.Commit()) {
        // The count could not be written: the list goes back whole.
        WriteImportLog("Observing List: Error closing new observing list -> %s\n", name.c_str());
        LogStoreFailure("Observing List");
        return kStopImport;
    }
    return kListImported;
}

// The walk over the index; kImportCompleted when every position was visited.
int WalkV1Lists(const uint8_t* checks, int checkCount, ImportLookupContext* context, ImportCounters& count) {
    if (!checks) {
        WriteImportLog("Observing List: Internal error\n");
        return kImportIncomplete;
    }
    uint16_t positions = 0;
    UniqueFile index(OpenV1ListIndex(&positions));
    if (!index) {
        WriteImportLog("Observing List: Unable to open V1.x observing list index\n");
        LogV1FileTrouble(kArea, BuildV1FilePath("obs.idx"));
        CountCheckedNotReached(&count, checks, checkCount, 0);
        return kImportIncomplete;
    }
    if (!RewindV1ListIndex(index.get())) {
        WriteImportLog("Observing List: Error initializing V1.x observing list index\n");
        CountCheckedNotReached(&count, checks, checkCount, 0);
        return kImportIncomplete;
    }
    for (int i = 0; i < positions; ++i) {
        V1ListIndexEntry entry;
        bool damaged = false;
        if (!ReadV1ListEntry(index.get(), &entry, &damaged)) {
            if (damaged) {
                // A damaged entry costs only its list: passed over with its
                // line (the table did not list it), counted as skipped, and
                // the walk goes on.
                LogV1FileTrouble(kArea, BuildV1FilePath("obs.idx"));
                ++count.errors;
                ++count.total;
                ++count.skipped;
                continue;
            }
            WriteImportLog("Observing List: Error reading V1.x observing list index -> %d of %d\n", i,
                           static_cast<int>(positions));
            LogV1FileTrouble(kArea, BuildV1FilePath("obs.idx"));
            CountCheckedNotReached(&count, checks, checkCount, i);
            return kImportIncomplete;
        }
        if (i >= checkCount || checks[i] == 0) continue;
        ++count.total;
        const ListEnd end = ImportOneList(i, entry, context, count);
        if (end == kListImported) {
            ++count.imported;
            continue;
        }
        ++count.skipped;
        if (end == kStopImport) {
            CountCheckedNotReached(&count, checks, checkCount, i + 1);
            return kImportIncomplete;
        }
    }
    return kImportCompleted;
}

}  // namespace

int WriteListEntry(FILE* list, const ObjectRecord* record, uint16_t* count) {
    if (!list || !record || !count || *count >= kMaxListObjects) return 0;
    if (!StoreWriteHere(list, record, sizeof *record)) return 0;
    ++*count;
    return 1;
}

int ImportV1ObservingListsCore(const uint8_t* checks, int checkCount, ImportCounters* counters) {
    // The site and time of every designation look-up of the run, first.
    ImportLookupContext context;
    BuildImportLookupContext(&context);
    BeginV1ObjectRun();
    MarkStoreFailures();
    ImportCounters local;
    ImportCounters& count = counters ? *counters : local;
    count = ImportCounters{};

    // The list and description files of the import are new: they are synced
    // once, at the end, rather than one by one.
    return ImportInOneBatch(
        kArea, "Error saving the imported lists", &count,
        [&] { return WalkV1Lists(checks, checkCount, &context, count); },
        [&] { CountNothingReached(&count, checks, checkCount); });
}

int ImportV1ObservingLists(HWND listDialog) {
    return RunListImport(listDialog, ImportV1ObservingListsCore, FormatListImportResult);
}
