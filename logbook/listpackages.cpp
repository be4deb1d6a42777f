#include "logbook/listpackages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/notesexchange.h"
#include "attachments/userobjectdata.h"
#include "catalogs/supplemental.h"
#include "files/backupfolder.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "logbook/lists.h"
#include "logbook/logexchange.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"

const uint32_t kListPackageSupportedParts = kListPackageNotes | kListPackageLinks | kListPackageLogEntries |
                                            kListPackageImages;

namespace {

constexpr int32_t kProgressTick = 10;
constexpr uint8_t kObjectHeadSize = 5;

std::string Join(const std::string& folder, const std::string& file) { return folder + "/" + file; }

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The slot of the first list in use named exactly name, in *slot (-1 when
// there is none): 1, or 0 when the index cannot be read, so that a failed
// read never passes for a missing list.
int FindListSlot(const char* name, int* slot) {
    *slot = -1;
    uint16_t slots = 0;
    StoreStream index = OpenListIndex(&slots);
    if (!index || !SeekFirstListSlot(index.get())) return 0;
    char found[kListNameSize];
    for (;;) {
        const int next = NextUsedListSlot(index.get(), static_cast<int16_t>(slots), found);
        if (next < 0) return 0;
        if (next == 0) return 1;
        if (std::strncmp(found, name, kListNameSize) == 0) {
            *slot = next - 1;
            return 1;
        }
    }
}

// Whether the index files of the user stars and deep-sky objects are gone.
bool SupplementalIndexesGone() {
    for (const FixedStoreLayout* layout : {&kSupplementalStarLayout, &kSupplementalDeepSkyLayout})
        for (const char* path : {layout->nameIndexPath, layout->idIndexPath, layout->numberIndexPath})
            if (path && StoreFileExists(path)) return false;
    return true;
}

// What an export has written of the parts, for the header's counters.
struct PartCounts {
    uint32_t logEntries = 0, notes = 0, links = 0, images = 0;
};

// The log part's site and time: a neutral site ("zero": longitude,
// latitude, elevation and zone 0, limiting magnitude 6.5) at the current
// time.
struct LogPartContext {
    LocationRecord site{};
    TimeContext time{};
    LogPartContext() {
        char name[] = "zero";
        InitLocation(&site, 0.0, 0.0, 0.0, 6.5, 0.0, name);
        GetNowDateRecord(&site, &time.date);
        ComputeTimeContext(&time, 0.0);
        ComputeSiderealTime(&site, &time);
    }
};

// Writes the parts of flags behind one object, in the order log entries,
// note, links, images, each ended by its marker. 1, or 0 when a part or its
// end marker fails.
int ExportObjectParts(FILE* package, uint32_t flags, const LogPartContext& log, const ObjectRecord* rec,
                      PartCounts* counts) {
    if (flags & kListPackageLogEntries) {
        ObjectRecord object = *rec;
        const int32_t written = WriteObjectLogEntries(package, &log.site, &log.time, &object, -1, nullptr);
        if (written < 0 || !WriteLogEntriesEnd(package)) return 0;
        counts->logEntries += static_cast<uint32_t>(written);
    }
    if (flags & kListPackageNotes) {
        ObjectRecord object = *rec;
        const int written = WriteObjectNoteRecord(package, &object);
        if (written < 0 || !WriteNoteRecordsEnd(package)) return 0;
        counts->notes += static_cast<uint32_t>(written);
    }
    if (flags & kListPackageLinks) {
        const int written = ExportObjectLinks(package, rec);
        if (written < 0 || !WriteLinkPackageEnd(package)) return 0;
        counts->links += static_cast<uint32_t>(written);
    }
    if (flags & kListPackageImages) {
        const int written = ExportObjectImages(package, rec);
        if (written < 0 || !WriteImagePackageEnd(package)) return 0;
        counts->images += static_cast<uint32_t>(written);
    }
    return 1;
}

// Reads the parts of flags behind one object in the order of the export. 1,
// or 0 when a part fails (the package is then out of step).
int ImportObjectParts(FILE* package, uint32_t flags, const char* imageFolder) {
    if ((flags & kListPackageLogEntries) && ImportLogEntries(package, 0, nullptr) < 0) return 0;
    if ((flags & kListPackageNotes) && ImportNoteRecords(package, 0, nullptr) < 0) return 0;
    if ((flags & kListPackageLinks) && ImportLinkPackageBody(package, 0, nullptr) < 0) return 0;
    if ((flags & kListPackageImages) && ImportImagePackageBody(package, imageFolder, 0, nullptr) < 0) return 0;
    return 1;
}

}  // namespace

StoreStream CreateListPackage(const char* path, const char* title, const char* description) {
    if (!path) return nullptr;
    StoreStream package = StoreOpen(path, "w+b");
    if (!package) return nullptr;
    const char* text = description ? description : "";
    StoreFileHeader header;
    std::memset(&header, 0, sizeof header);
    FillStoreHeader(&header, kExchangeObservingList, title ? title : "", text);
    StampStoreHeader(&header, nullptr);
    if (WriteStoreHeader(package.get(), &header, text)) return package;
    StoreClose(package);
    StoreRemove(path);
    return nullptr;
}

int ExportList(FILE* package, int16_t slot, uint32_t flags, void (*progress)(int32_t)) {
    if (!package || (flags & ~kListPackageSupportedParts) != 0) return 0;
    ListPackageRecord record;
    std::memset(&record, 0, sizeof record);
    int count = 0;
    {
        uint16_t slots = 0;
        StoreStream index = OpenListIndex(&slots);
        if (!index || !SeekFirstListSlot(index.get())) return 0;
        count = ReadListSlot(index.get(), slot, record.name);
    }
    if (count <= 0) return 0;  // empty, free or unreadable

    uint16_t listCount = 0;
    StoreStream list = OpenList(slot, &listCount);
    if (!list || !SeekFirstListRecord(list.get())) return 0;
    record.count = static_cast<uint16_t>(count);
    record.flags = static_cast<uint16_t>(flags);
    if (!StoreWriteHere(package, &record, sizeof record)) return 0;

    const int32_t tick = std::max(count / 10, 1);
    uint32_t objects = 0;
    PartCounts parts;
    const LogPartContext log;
    for (int i = 0; i < count; ++i) {
        if (progress && i > 0 && i % tick == 0) progress(kProgressTick);
        ObjectRecord rec;
        if (!ReadListRecordAt(list.get(), static_cast<int16_t>(i), static_cast<int16_t>(count), &rec)) return 0;
        const uint8_t type = rec.objectType;
        if (type == kObjectNone || type == kObjectFixedPosition) continue;
        unsigned char head[kObjectHeadSize];
        const uint32_t id = rec.objectId;
        head[0] = type;
        std::memcpy(head + 1, &id, sizeof id);
        if (!StoreWriteHere(package, head, sizeof head) || !WriteUserObjectRecord(package, type, id) ||
            !ExportObjectParts(package, flags, log, &rec, &parts))
            return 0;
        ++objects;
    }
    if (progress && count > 0 && count % tick == 0) progress(kProgressTick);

    StoreFileHeader header;
    return UpdateStoreHeaderCounts(package, &header, objects, parts.logEntries, parts.notes, parts.links, parts.images)
               ? 1
               : 0;
}

int BeginListPackageImport(ListPackageImport* state, const char* path, int32_t percentPerStep, StoreFileHeader* header,
                           char** description) {
    if (description) *description = nullptr;
    if (!state || !path || !header) return 0;
    StoreStream package = StoreOpenRegular(path);
    if (!package) return 0;
    char* text = nullptr;
    if (!ReadStoreHeader(package.get(), header, &text)) return 0;
    std::unique_ptr<char, FreeDeleter> owned(text);
    ListPackageRecord record;
    const uint32_t objects = header->counter1;
    if (!IsStoreHeaderAccepted(header, kExchangeObservingList) || objects > static_cast<uint32_t>(kMaxListObjects) ||
        !StoreReadHere(package.get(), &record, sizeof record))
        return 0;
    const uint16_t flags = record.flags;
    if ((flags & ~kListPackageSupportedParts) != 0) return 0;

    // The name as a list name: within its field, at most 47 characters.
    char name[kListNameSize];
    ferrimo::CopyToField(name, ferrimo::FieldText(record.name).substr(0, kListNameSize - 1));
    uint32_t stamp[2];
    const FILETIME created = header->created;
    std::memcpy(stamp, &created, sizeof stamp);

    // Everything the import writes until its end is one change, which
    // EndListPackageImport commits or rolls back (a crash rolls it back at
    // the next start): a list written over is back as it was, a new one gone.
    if (!StoreChangeBegin()) return 0;
    const int depth = StoreChangeDepth();
    auto undo = [] {
        StoreChangeRollback();
        return 0;
    };
    int slot = -1;
    if (!FindListSlot(name, &slot)) return undo();
    if (slot >= 0) {
        if (!SetListStamp(static_cast<int16_t>(slot), stamp)) return undo();
    } else {
        slot = CreateList(name, stamp);
        if (slot < 0) return undo();
    }
    uint16_t listCount = 0;
    StoreStream list = OpenList(static_cast<int16_t>(slot), &listCount);
    if (!list || !SeekListRecord(list.get(), 0)) {
        list.reset();
        return undo();
    }
    if (!WriteListDescription(static_cast<int16_t>(slot), owned.get() ? owned.get() : "")) {
        list.reset();
        return undo();
    }

    state->list = std::move(list);
    state->package = std::move(package);
    state->slot = slot;
    state->processed = 0;
    state->toRead = static_cast<int16_t>(objects);
    state->written = 0;
    state->perStep = static_cast<int32_t>(percentPerStep * 0.01 * state->toRead);
    state->stepCounter = 0;
    state->record = record;
    state->changeDepth = depth;
    if (description) *description = owned.release();
    return 1;
}

int ImportListPackageStep(ListPackageImport* state, const char* imageFolder) {
    if (!state || !state->list || !state->package) return -1;
    // One buffer for the step: zeroed, so that no stray byte (the display
    // size is not cleared) reaches the list, then given the defaults.
    ObjectRecord rec;
    std::memset(&rec, 0, sizeof rec);
    ClearObjectRecord(&rec);
    while (state->processed < state->toRead) {
        unsigned char head[kObjectHeadSize];
        if (!StoreReadHere(state->package.get(), head, sizeof head)) return -1;
        uint32_t id = 0;
        std::memcpy(&id, head + 1, sizeof id);
        const uint8_t type = head[0];
        rec.objectType = type;
        rec.classFlags = ClassFlagsFromType(type, 0, 0, 0);
        if (!ReadUserObjectRecord(state->package.get(), type, &id)) return -1;
        rec.objectId = id;
        uint16_t written = state->written;
        if (!AppendListRecord(state->list.get(), &rec, &written)) return -1;
        state->written = written;
        if (!ImportObjectParts(state->package.get(), state->record.flags, imageFolder)) return -1;

        ++state->processed;
        if (++state->stepCounter > state->perStep) {
            state->stepCounter = 0;
            return 1;
        }
    }
    return 0;
}

int EndListPackageImport(ListPackageImport* state, int32_t discard) {
    if (!state) return 0;
    state->package.reset();
    StoreStream list = std::move(state->list);
    const int16_t slot = static_cast<int16_t>(state->slot);
    const int depth = state->changeDepth;
    state->changeDepth = 0;
    state->slot = -1;
    // The import's change is the innermost one open, unless the calling
    // order was broken.
    const bool ours = slot >= 0 && depth > 0 && StoreChangeDepth() == depth;
    if (!ours) {
        if (list) StoreClose(list);
        return 0;
    }
    if (!discard && list) {
        // CloseList closes the list whatever it returns.
        const int closed = CloseList(list, slot, state->written);
        // The indexes of the user stars and deep-sky objects are rebuilt from
        // their stores: one that could not be deleted would name the objects
        // as before the import, so the import fails then.
        if (closed) {
            DeleteSupplementalStarIndexes();
            DeleteSupplementalDeepSkyIndexes();
            if (SupplementalIndexesGone()) return StoreChangeCommit();
        }
    }
    // Discarded, or the list could not be closed with its count: everything
    // goes back.
    if (list) StoreClose(list);
    const int undone = StoreChangeRollback();
    return discard && undone ? 1 : 0;
}

int BackupLists(const char* root, const char* name) {
    return MakeBackupPart(root, name, "lists", [](const std::string& folder) {
        return CopyDirectoryFiles(kListFolder, folder.c_str()) != 0;
    });
}

void DeleteListTemp() { DeleteDirectoryTree(kListRestoreSafetyCopy); }

int RestoreLists(const char* root, const char* name) {
    if (!root || !IsAcceptedBackupName(name)) return 0;
    const std::string backup = Join(BackupFolderPath(root, name), "lists");
    if (!FileExists(backup.c_str())) return 0;

    // The backup's files in place, each through a replacement, and the live
    // files it lacks removed: one change, so that after a failure or a crash
    // the lists are as they were.
    StoreChange change;
    if (!change.Begun()) return 0;
    if (!StoreMakeFolder("user") || !StoreMakeFolder(kListFolder)) return 0;
    const std::vector<std::string> live = ListPlainFiles(kListFolder, "*");
    const std::vector<std::string> files = ListPlainFiles(backup.c_str(), "*");
    for (const std::string& file : files)
        if (!PutFileInPlace(Join(backup, file), Join(kListFolder, file))) return 0;
    std::vector<std::string> gone;
    for (const std::string& file : live) {
        if (std::find(files.begin(), files.end(), file) != files.end()) continue;
        const std::string path = Join(kListFolder, file);
        if (FileExists(path.c_str())) gone.push_back(path);
    }
    return StoreRemoveFiles(gone) && change.Commit();
}

int MarkUserIdsInLists(ObjectType type, uint8_t* marks, int32_t size) {
    if (!marks) return -1;
    if (size > 0) std::memset(marks, 0, static_cast<std::size_t>(size));
    uint16_t slots = 0;
    StoreStream index = OpenListIndex(&slots);
    if (!index || !SeekFirstListSlot(index.get())) return -1;
    for (;;) {
        const int next = NextUsedListSlot(index.get(), static_cast<int16_t>(slots), nullptr);
        if (next < 0) return -1;
        if (next == 0) return 1;
        uint16_t count = 0;
        StoreStream list = OpenList(static_cast<int16_t>(next - 1), &count);
        if (!list) continue;
        const int16_t counted = static_cast<int16_t>(count);
        for (int16_t i = 0; i < counted; ++i) {
            ObjectRecord rec;
            if (!ReadListRecordAt(list.get(), i, counted, &rec)) break;
            const uint32_t id = rec.objectId;
            if (rec.objectType == type && id < static_cast<uint32_t>(std::max(size, 0))) marks[id] = 1;
        }
    }
}
