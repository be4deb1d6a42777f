#include "attachments/notesexchange.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "attachments/notes.h"
#include "attachments/perobject.h"
#include "attachments/userobjectdata.h"
#include "catalogs/supplemental.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "platform/kernel/fileio.h"

namespace {

// The class flag under which an imported object's note is filed: a user
// deep-sky object's comes from its own deep-sky type in this database (0
// when it cannot be read back); every other type's from its type.
uint32_t ImportedClassFlags(uint8_t type, uint32_t id) {
    if (type != kObjectUserDeepSky) return ClassFlagsFromType(type, 0, 0, 0);
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    if (!store) return 0;
    SupplementalDeepSkyRecord record;
    if (GetSupplementalDeepSkyById(store.get(), id, &record, nullptr) != id || id == 0) return 0;
    return MapDeepSkyTypeToClassFlag(record.type);
}

// Reads the records up to the end record and files each, the note with its
// user object one change: the count, or -1 at the first that fails (that one
// rolled back, the held indexes with it).
int32_t FileNoteRecords(FILE* in, int32_t expected, ImportProgress progress) {
    ProgressTicker ticker(expected, progress);
    int32_t count = 0;
    for (;;) {
        ticker.Tick();
        NoteRecordHead head;
        if (!StoreReadHere(in, &head, offsetof(NoteRecordHead, title))) return -1;
        const int32_t length = head.textLength;
        if (length < 0) return count;
        if (!StoreReadHere(in, head.title, sizeof head.title)) return -1;
        // The text must fit in what is left of the stream before anything is
        // allocated for it.
        const int64_t left = StoreBytesLeft(in);
        if (left < 0 || length > left) return -1;
        std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
        if (length > 0 && !StoreReadHere(in, text.data(), static_cast<std::size_t>(length))) return -1;

        StoreChange change;
        if (!change.Begun()) return -1;
        const auto fail = [&change] {
            change.Rollback();
            return -1;
        };
        const uint8_t type = head.objectType;
        uint32_t id = head.objectId;
        if (!ReadUserObjectRecord(in, type, &id)) return fail();
        ObjectRecord rec{};
        ClearObjectRecord(&rec);
        rec.objectType = type;
        rec.objectId = id;
        rec.classFlags = ImportedClassFlags(type, id);
        if (type == kObjectUserDeepSky && uint32_t{rec.classFlags} == 0) return fail();
        char title[kNoteRecordTitleSize + 1];
        ferrimo::CopyFieldText(title, sizeof title, head.title);
        const long failedBefore = StoreFailedCalls();
        const int32_t result = AppendObjectNote(&rec, title, text.data());
        // 0 is also the result of a note whose file could not be written:
        // a write that failed fails the import rather than being counted.
        if (result == -1 || (result == 0 && StoreFailedCalls() != failedBefore) || !change.Commit()) return fail();
        if (result >= 0) ++count;
    }
}

}  // namespace

// ---- Registry ----

int32_t FindNoteRegistryEntry(const char* name, FILETIME* stamp) {
    uint32_t found[2] = {0, 0};
    const int32_t at = FindObjectRegistryEntry(kNoteStore, name, found);
    if (at >= 0 && stamp) {
        stamp->dwLowDateTime = found[0];
        stamp->dwHighDateTime = found[1];
    }
    return at;
}

int AddNoteRegistryEntry(const char* name, const FILETIME* stamp) {
    if (!stamp) return 0;
    const uint32_t value[2] = {stamp->dwLowDateTime, stamp->dwHighDateTime};
    // The store's folder and the registry record: one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    return RegisterObjectPackage(kNoteStore, name, value) && change.Commit() ? 1 : 0;
}

// ---- Note records ----

int WriteObjectNoteRecord(FILE* out, ObjectRecord* obj) {
    if (!out || !obj) return -1;
    NoteIndexLists lists;
    if (!LoadNoteIndexes(&lists)) return -1;
    const int32_t n = FindObjectNote(&lists, obj);
    FreeNoteIndexes(&lists);
    if (n < 0) return 0;

    NoteFileHead head;
    std::string text;
    if (!ReadNoteFile(obj->classFlags, static_cast<uint32_t>(n), &head, &text)) return -1;
    if (uint32_t{head.objectId} != uint32_t{obj->objectId}) return -1;
    std::vector<uint8_t> data;
    const uint8_t type = head.objectType;
    if (IsUserObjectType(type) && !UserObjectDataBytes(type, head.objectId, &data)) return -1;

    NoteRecordHead record{};
    record.textLength = static_cast<int32_t>(text.size() + 1);
    record.objectType = type;
    record.objectId = head.objectId;
    std::memcpy(record.title, head.title, sizeof record.title);
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return StoreWriteHere(out, bytes.data(), bytes.size()) ? 1 : -1;
}

StoreStream CreateNotesExchangeFile(const char* path, const char* title, const char* description) {
    return CreateObjectPackage(kNoteStore, path, title, description);
}

int WriteNoteRecordsEnd(FILE* file) {
    unsigned char end[offsetof(NoteRecordHead, title)] = {};
    const int32_t last = -1;
    std::memcpy(end, &last, sizeof last);
    return file && StoreWriteHere(file, end, sizeof end) ? 1 : 0;
}

int FinishNotesExchangeFile(StoreStream& file, uint32_t count) {
    if (!file) return EOF;
    return FinishObjectPackage(kNoteStore, file, static_cast<int32_t>(count), WriteNoteRecordsEnd(file.get()));
}

int32_t ImportNoteRecords(FILE* in, int32_t expected, ImportProgress progress) {
    if (!in) return -1;
    // The class indexes are held while the notes are filed and written once
    // at the end; the notes and those writes are one change, so that after a
    // crash no index names a note that is not there, and the notes filed
    // before a failure stay with their index entries.
    StoreChange whole;
    if (!whole.Begun()) return -1;
    HoldNoteIndexes();
    const int32_t count = FileNoteRecords(in, expected, progress);
    if (!ReleaseNoteIndexes() || !whole.Commit()) return -1;
    return count;
}

int32_t ImportNotesExchangeFile(const char* path, StoreFileHeader* header, char** description,
                                ImportProgress progress) {
    if (description) *description = nullptr;
    if (!path || !header) return -1;
    StoreStream file = StoreOpenRegular(path);
    if (!file) return -1;
    char* text = nullptr;
    if (!ReadStoreHeader(file.get(), header, &text) || !IsStoreHeaderAccepted(header, kNoteStore.packageKind)) {
        std::free(text);
        return -1;
    }
    // One batch: the files the import writes are synced once, at its end,
    // and a crash anywhere in it leaves the notes as before.
    const bool batched = StoreBeginBatch() == 1;
    int32_t count = ImportNoteRecords(file.get(), static_cast<int32_t>(uint32_t{header->counter3}), progress);
    const FILETIME created = header->created;
    // A file whose registration fails is not imported whole: the notes stay,
    // the failure is reported.
    if (count >= 0 && !AddNoteRegistryEntry(ferrimo::FieldText(header->title).c_str(), &created)) count = -1;
    if (batched && !StoreEndBatch()) count = -1;
    if (count < 0) {
        std::free(text);
        return -1;
    }
    if (description)
        *description = text;
    else
        std::free(text);
    return count;
}

// ---- Backup and restore ----

int BackupNotesStore(const char* root, const char* dateText) {
    return BackupObjectStore(kNoteStore, root, dateText, nullptr, nullptr);
}

int RestoreNotesStore(const char* root, const char* dateText) {
    return RestoreObjectStore(
        kNoteStore, root, dateText,
        [](const std::string& part) {
            for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
                if (!CreateNoteClassIndex(c)) return 0;
                const std::string folder = part + "/" + kObjectClassFolders[c];
                for (const std::string& name : ListPlainFiles(folder.c_str(), "*.bin")) {
                    if (CompareNoCase(name.c_str(), "index.bin") == 0) continue;
                    StoreStream file = StoreOpenRegular((folder + "/" + name).c_str());
                    NoteFileHead head;
                    std::string text;
                    if (!file || !ReadNoteHeadAndText(file.get(), &head, &text, 1)) return 0;
                    ObjectRecord rec{};
                    ClearObjectRecord(&rec);
                    rec.objectType = head.objectType;
                    rec.objectId = head.objectId;
                    rec.classFlags = head.classFlags;
                    char title[kNoteTitleSize];
                    ferrimo::CopyFieldText(title, sizeof title, head.title);
                    if (AppendObjectNote(&rec, title, text.data()) == -1) return 0;
                }
            }
            return 1;
        },
        nullptr);
}

void ClearNotesRestoreTemp() { DeleteObjectTemp(kNoteStore); }
