#include "shell/imports/import_locations.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "controls/table.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "shell/importlog/importlog.h"
#include "shell/listtab/listdlg.h"
#include "shell/v1/v1readers.h"
#include "stores/locations.h"

namespace {

constexpr std::size_t kNameSize = sizeof(LocationRecord::name);

}  // namespace

namespace {

int ImportV1LocationsWalk(const uint8_t* checks, int checkCount, ImportCounters* counters) {
    ImportCounters local;
    ImportCounters& count = counters ? *counters : local;
    count = ImportCounters{};
    MarkStoreFailures();

    SetImportLogFile(BuildV1FilePath("loc.bin"));
    uint16_t v1Count = 0;
    UniqueFile v1(OpenV1Locations(&v1Count));
    // A missing file ends the import without a word; one that exists but
    // cannot be read is an error of the import.
    if (!v1) {
        if (!LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"))) return kImportNoV1File;
        CountCheckedNotReached(&count, checks, checkCount, 0);
        return kImportIncomplete;
    }

    uint16_t storeCount = 0;
    StoreStream store = OpenLocationStore(&storeCount);
    if (!store) {
        WriteImportLog("Location: error opening location database\n");
        LogStoreFailure("Location");
        CountCheckedNotReached(&count, checks, checkCount, 0);
        return kImportIncomplete;
    }
    if (!checks) {
        WriteImportLog("Location: Internal error\n");
        return kImportIncomplete;
    }

    for (int i = 0; i < v1Count; ++i) {
        LocationStoreEntry entry;
        bool damaged = false;
        if (!ReadV1LocationEntry(v1.get(), &entry, &damaged)) {
            if (damaged) {
                // A damaged site costs only itself: passed over with its
                // line (the table did not list it), counted as skipped, and
                // the walk goes on.
                LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"));
                ++count.errors;
                ++count.skipped;
                ++count.total;
                continue;
            }
            WriteImportLog("Location: error reading V1.x location database\n");
            LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"));
            CountCheckedNotReached(&count, checks, checkCount, i);
            return kImportIncomplete;
        }
        if (i >= checkCount || checks[i] == 0) continue;
        ++count.total;

        // A name that fills its field gets its NUL in the last byte.
        if (strnlen(entry.record.name, kNameSize) == kNameSize) entry.record.name[kNameSize - 1] = '\0';
        if (entry.record.name[0] == '\0') {
            // An unnamed site would never be found again: every run would add it anew.
            WriteImportLog("Location: Warning site %d has no name (not added)\n", i);
            ++count.skipped;
            continue;
        }

        // The look-up clears (and may overwrite) what it is given: it works
        // on copies, and the site goes into the store as it came.
        LocationRecord query = entry.record;
        LocationExtra scratch = entry.extra;
        uint16_t index = 0;
        if (FindLocationByName(store.get(), &query, &scratch, &index) != 0) {
            WriteImportLog("Location: Warning %s already exists (not added)\n", entry.record.name);
            ++count.skipped;
            continue;
        }
        if (AppendLocation(store.get(), &entry.record, &entry.extra)) {
            ++count.imported;
        } else {
            WriteImportLog("Location: error adding new location\n");
            LogStoreFailure("Location");
            ++count.skipped;
            ++count.errors;
        }
    }
    return kImportCompleted;
}

}  // namespace

int ImportV1LocationsCore(const uint8_t* checks, int checkCount, ImportCounters* counters) {
    return ImportInOneBatch(
        "Location", "error saving the imported sites", counters,
        [&] { return ImportV1LocationsWalk(checks, checkCount, counters); },
        [&] { CountNothingReached(counters, checks, checkCount); });
}

int ImportV1Locations(HWND listDialog) { return RunListImport(listDialog, ImportV1LocationsCore); }

int FindV1SiteByName(const char* area, const char* name, LocationStoreEntry* entry) {
    if (!name || name[0] == '\0' || !entry) return kV1SiteNotThere;
    const std::string path = BuildV1FilePath("loc.bin");
    TakeV1ReadTrouble();
    uint16_t count = 0;
    UniqueFile v1(OpenV1Locations(&count));
    if (!v1) return LogV1FileTrouble(area, path) ? kV1SiteUnread : kV1SiteNotThere;
    // Names as the stores keep them: one that fills its field gets its NUL
    // in the last byte.
    const std::string wanted(name, strnlen(name, kNameSize - 1));
    for (int i = 0; i < count; ++i) {
        LocationStoreEntry read;
        if (!ReadV1LocationEntry(v1.get(), &read)) {
            // A damaged record read whole is passed over; a read that failed
            // or ended leaves the rest of the file unknown.
            const V1ReadTrouble trouble = TakeV1ReadTrouble();
            const off_t at = ftello(v1.get());
            if (!trouble.reason.empty() && at == static_cast<off_t>(2 + static_cast<int64_t>(sizeof read) * (i + 1)))
                continue;
            return LogV1FileTrouble(area, path, 2 + static_cast<int64_t>(sizeof read) * count) ? kV1SiteUnread
                                                                                               : kV1SiteNotThere;
        }
        if (strnlen(read.record.name, kNameSize) == kNameSize) read.record.name[kNameSize - 1] = '\0';
        if (wanted == read.record.name) {
            *entry = read;
            return kV1SiteFound;
        }
    }
    return kV1SiteNotThere;
}
