#include "logbook/lists.h"

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "astro/stringutil.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/filecache.h"
#include "files/fileutil.h"
#include "platform/kernel/fileio.h"

namespace {

// Lengths kept of a name given to CreateList and to RenameList.
constexpr unsigned kCreatedNameSize = 48;  // 47 characters and the NUL
constexpr unsigned kRenamedNameSize = 46;  // 45 characters and the NUL

int64_t SlotOffset(int64_t slot) { return kListSlotsBase + static_cast<int64_t>(sizeof(ObservingListEntry)) * slot; }

int64_t SlotCountOffset(int64_t slot) { return SlotOffset(slot) + offsetof(ObservingListEntry, count); }

std::string SlotPath(const char* format, int16_t slot) {
    char path[64];
    std::snprintf(path, sizeof path, format, kListFolder, static_cast<int>(slot));
    return path;
}

bool InSlotRange(int16_t slot, uint16_t slotCount) { return slot >= 0 && slot < slotCount; }

// The slot's name, read within its field.
std::string_view NameOf(const ObservingListEntry& entry) {
    return std::string_view(entry.name, strnlen(entry.name, sizeof entry.name));
}

void CopyNameOut(const ObservingListEntry& entry, char* name) {
    if (name) ferrimo::CopyFieldText(name, kListNameSize, entry.name);
}

int SeekTo(FILE* file, int64_t offset) {
    if (!file || offset < 0) return 0;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

// Reads the slots of the index that are there, up to slotCount of them; fewer
// when the file ends early.
std::vector<ObservingListEntry> ReadSlots(FILE* index, uint16_t slotCount) {
    std::vector<ObservingListEntry> slots;
    const int64_t length = StoreFileLength(index);
    if (length <= kListSlotsBase) return slots;
    const int64_t present = (length - kListSlotsBase) / static_cast<int64_t>(sizeof(ObservingListEntry));
    slots.resize(static_cast<std::size_t>(present < slotCount ? present : slotCount));
    if (!slots.empty() && !StoreReadAt(index, kListSlotsBase, slots.data(), slots.size() * sizeof slots[0]))
        slots.clear();
    return slots;
}

// ---- What the store keeps within a batch ----
// Inside a batch only the layer's own calls are meant to change the store,
// so what the store read of its index and of the names of its folder is
// kept as a batch's cache (files/filecache.h): each for as long as the index
// or the folder is as it was read, which is looked at on every use (a change
// by another program is so seen at the next look-up), and kept up to date by
// the store's own writes. A write of the store that does not keep it up to
// date forgets it first.

// The slots of the index, as last read or written: all slotCount of them.
// The slots of each list name (free slots are no list), for the look-ups by
// name of a batch that adds many lists.
using SlotsByName = std::map<std::string, std::set<std::size_t>, std::less<>>;

struct CachedIndex {
    uint16_t slotCount = 0;
    std::vector<ObservingListEntry> slots;
    std::optional<SlotsByName> byName;  // made at the first look-up by name
};
CachedFile<CachedIndex> g_index{CacheSpan::kBatch};

// The names in "user/lists": every spelling on the disk, by the name as the
// platform compares names ignoring letter case.
struct CachedNames {
    std::map<std::string, std::set<std::string>> byFolded;
};
CachedFile<CachedNames> g_names{CacheSpan::kBatch};

void ForgetCached() {
    g_index.Drop();
    g_names.Drop();
}

// The kept slots while they hold, else null (nothing is kept then).
CachedIndex* CachedSlots() { return g_index.Get(); }

// Keeps all slotCount slots of the open index, just read or (written) by
// the store itself, taking them from *slots (within a batch, when the
// index's name still names the open file): the kept slots, or null with
// *slots as it was.
CachedIndex* CacheSlots(FILE* index, uint16_t slotCount, std::vector<ObservingListEntry>* slots, bool written = true,
                        std::optional<SlotsByName>* byName = nullptr) {
    g_index.Drop();
    if (!index || slots->size() != slotCount) return nullptr;
    CachedIndex* cached = g_index.Start(kListIndexPath, written, index);
    if (!cached) return nullptr;
    cached->slotCount = slotCount;
    cached->slots = std::move(*slots);
    if (byName) cached->byName = std::move(*byName);
    return cached;
}

// The kept names of the folder while they hold, else read again; null
// outside a batch or when the folder cannot be read.
CachedNames* CachedFolderNames() {
    if (CachedNames* cached = g_names.Get()) return cached;
    std::vector<std::string> names;
    CachedNames* cached = g_names.StartFolder(kListFolder, &names);
    if (!cached) return nullptr;
    for (std::string& name : names) cached->byFolded[PlatformFoldedName(name)].insert(std::move(name));
    return cached;
}

// A file of the folder as the store is to name it: the path that names it
// on the disk, and whether it is there (1), missing under every letter case
// (0), or not known (-1: no names are kept, and the platform looks for it
// whatever its letter case).
struct FolderFile {
    std::string path;
    int there = -1;
};

FolderFile FindInFolder(const std::string& name) {
    FolderFile file{std::string(kListFolder) + "/" + name, -1};
    const CachedNames* names = CachedFolderNames();
    if (!names) return file;
    const auto found = names->byFolded.find(PlatformFoldedName(name));
    if (found == names->byFolded.end() || found->second.empty()) {
        file.there = 0;
        return file;
    }
    // The name as spelled when it is there so, else the smallest of its
    // other spellings, as the platform chooses.
    if (!found->second.count(name)) file.path = std::string(kListFolder) + "/" + *found->second.begin();
    file.there = 1;
    return file;
}

// After the store made (there) or removed a file of the folder: the kept
// names take it in, with the folder's new stamp.
void NoteInFolder(const std::string& path, bool there) {
    CachedNames* cached = g_names.ToUpdate();
    if (!cached) return;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::set<std::string>& spellings = cached->byFolded[PlatformFoldedName(name)];
    if (there)
        spellings.insert(name);
    else
        spellings.erase(name);
    g_names.Written();
}

std::string SlotName(const char* format, int16_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, format, static_cast<int>(slot));
    return name;
}

// Makes "user/lists" when it is missing and replaces the index by one of slot
// count 0. With opened, the new index is handed over open for update, so that
// no second open can fail once it is in place. 1 or 0.
int WriteEmptyIndex(StoreStream* opened) {
    ForgetCached();
    if (!StoreFileExists(kListFolder) && !StoreMakeFolder(kListFolder)) return 0;
    const uint16_t empty = 0;
    if (!opened) return StoreReplaceWith(kListIndexPath, &empty, sizeof empty, kListTempPath);
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, kListIndexPath, kListTempPath);
    if (!file || !StoreWriteHere(file, &empty, sizeof empty)) return 0;
    *opened = StoreCommitReplaceOpen(&replacement);
    return *opened ? 1 : 0;
}

}  // namespace

std::string ListFilePath(int16_t slot) { return SlotPath("%s/obs.%03d", slot); }

std::string ListDescriptionPath(int16_t slot) { return SlotPath("%s/desc.%03d", slot); }

int64_t ListRecordOffset(int64_t index) {
    return kListRecordsBase + static_cast<int64_t>(sizeof(ObjectRecord)) * index;
}

// ---- Index ----

StoreStream OpenListIndex(uint16_t* slotCount) {
    if (!slotCount) return nullptr;
    *slotCount = 0;
    // An index that is there but does not open is never replaced: that would
    // orphan every list. A missing one is created empty and kept open.
    StoreStream index;
    if (StoreFileExists(kListIndexPath)) {
        index = StoreOpen(kListIndexPath, "r+b");
    } else {
        WriteEmptyIndex(&index);
    }
    if (!index) return nullptr;
    uint16_t count = 0;
    if (!StoreReadAt(index.get(), 0, &count, sizeof count)) {
        StoreClose(index);
        return nullptr;
    }
    *slotCount = count;
    return index;
}

int ResetListIndex(int32_t keepFiles) {
    // The new index and the removal of the list files are one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    ForgetCached();
    // The lists whose files go, read from the old index before it is replaced.
    std::vector<int16_t> dropped;
    if (!keepFiles) {
        StoreStream old = StoreOpen(kListIndexPath, "rb");
        uint16_t count = 0;
        if (old && StoreReadAt(old.get(), 0, &count, sizeof count)) {
            const std::vector<ObservingListEntry> slots = ReadSlots(old.get(), count);
            for (std::size_t s = 0; s < slots.size() && s < static_cast<std::size_t>(kMaxListSlots); ++s) {
                const uint16_t objects = slots[s].count;
                if (static_cast<int16_t>(objects) >= 0) dropped.push_back(static_cast<int16_t>(s));
            }
        }
    }
    if (!WriteEmptyIndex(nullptr)) return 0;
    for (int16_t slot : dropped) {
        const std::string path = ListFilePath(slot);
        if (StoreFileExists(path.c_str()) && !StoreRemove(path.c_str())) return 0;
    }
    return change.Commit();
}

int SeekFirstListSlot(FILE* index) { return SeekTo(index, kListSlotsBase); }

int NextUsedListSlot(FILE* index, int16_t slotCount, char* name) {
    if (!index) return -1;
    const off_t position = ftello(index);
    if (position < kListSlotsBase) return -1;
    int64_t slot = (static_cast<int64_t>(position) - kListSlotsBase) / static_cast<int64_t>(sizeof(ObservingListEntry));
    for (; slot < slotCount; ++slot) {
        ObservingListEntry entry;
        if (!StoreReadHere(index, &entry, sizeof entry)) return -1;
        if (entry.count != kFreeListSlot) {
            CopyNameOut(entry, name);
            return static_cast<int>(slot) + 1;
        }
    }
    return 0;
}

int ReadListSlot(FILE* index, int16_t slot, char* name) {
    if (!SeekTo(index, SlotOffset(slot))) return 0;
    ObservingListEntry entry;
    if (!StoreReadHere(index, &entry, sizeof entry)) return -1;
    CopyNameOut(entry, name);
    return static_cast<int16_t>(entry.count);
}

// ---- Lists ----

int FindListByName(const char* name, uint32_t stamp[2]) {
    if (!name) return -1;
    std::vector<ObservingListEntry> read;
    CachedIndex* cached = CachedSlots();
    if (!cached) {
        uint16_t slotCount = 0;
        StoreStream index = OpenListIndex(&slotCount);
        if (!index) return -1;
        read = ReadSlots(index.get(), slotCount);
        cached = CacheSlots(index.get(), slotCount, &read, false);
    }
    if (cached) {
        // The first slot of that name, from the names of the kept slots.
        if (!cached->byName) {
            cached->byName.emplace();
            for (std::size_t s = 0; s < cached->slots.size(); ++s)
                if (cached->slots[s].count != kFreeListSlot)
                    (*cached->byName)[std::string(NameOf(cached->slots[s]))].insert(s);
        }
        const auto found = cached->byName->find(std::string_view(name));
        if (found == cached->byName->end()) return -1;
        const std::size_t s = *found->second.begin();
        if (stamp) std::memcpy(stamp, cached->slots[s].stamp, sizeof cached->slots[s].stamp);
        return static_cast<int>(s);
    }
    for (std::size_t s = 0; s < read.size(); ++s) {
        if (read[s].count == kFreeListSlot || NameOf(read[s]) != std::string_view(name)) continue;
        if (stamp) std::memcpy(stamp, read[s].stamp, sizeof read[s].stamp);
        return static_cast<int>(s);
    }
    return -1;
}

int CreateList(const char* name, const uint32_t stamp[2]) {
    if (!name) return -1;
    // The list file, the removal of a stale description and the slot are one
    // change: after a failure or a crash there is no new list at all.
    StoreChange change;
    if (!change.Begun()) return -1;
    uint16_t slotCount = 0;
    StoreStream index = OpenListIndex(&slotCount);
    if (!index) return -1;

    // The first free slot is taken; without one the list gets a new last slot.
    std::vector<ObservingListEntry> slots;
    std::optional<SlotsByName> byName;
    if (CachedIndex* cached = CachedSlots(); cached && cached->slotCount == slotCount) {
        slots = std::move(cached->slots);
        byName = std::move(cached->byName);
    } else {
        slots = ReadSlots(index.get(), slotCount);
    }
    g_index.Drop();
    int64_t slot = -1;
    for (std::size_t s = 0; s < slots.size() && slot < 0; ++s)
        if (slots[s].count == kFreeListSlot) slot = static_cast<int64_t>(s);
    if (slot < 0 && slots.size() < slotCount) return -1;  // the index ends inside its slots
    const bool grows = slot < 0;
    if (grows) slot = slotCount;
    if (slot >= kMaxListSlots) return -1;  // slot counts are 16-bit signed numbers

    ObservingListEntry entry;
    std::memset(&entry, 0, sizeof entry);
    CopyBounded(entry.name, name, kCreatedNameSize);
    entry.count = 0;
    if (stamp) std::memcpy(entry.stamp, stamp, sizeof entry.stamp);

    ObservingListHeader header;
    std::memset(&header, 0, sizeof header);
    header.cacheInvalid = 1;
    // The list file is written in its place: the change removes it again
    // after a failure or a crash. A file of its name left by a former list
    // of this slot number (under any letter case) is emptied; a name the
    // folder is known not to have is made as spelled.
    const FolderFile list = FindInFolder(SlotName("obs.%03d", static_cast<int16_t>(slot)));
    StoreStream file = list.there == 0 ? StoreOpenAsSpelled(list.path.c_str(), "wb")
                                       : StoreOpen(list.path.c_str(), "wb");
    if (!file) return -1;
    NoteInFolder(list.path, true);
    const bool headed = StoreWriteHere(file.get(), &header, sizeof header) == 1;
    if (!StoreClose(file) || !headed) return -1;
    // A description left by a former list of this slot number is not the new
    // list's.
    const FolderFile description = FindInFolder(SlotName("desc.%03d", static_cast<int16_t>(slot)));
    if (description.there != 0 && StoreFileExists(description.path.c_str())) {
        if (!StoreRemove(description.path.c_str())) return -1;
        NoteInFolder(description.path, false);
    }
    // The slot, then (for a new last slot) the count that takes it in.
    if (!StoreWriteAt(index.get(), SlotOffset(slot), &entry, sizeof entry)) return -1;
    const uint16_t newCount = grows ? static_cast<uint16_t>(slotCount + 1) : slotCount;
    if (grows && !StoreWriteAt(index.get(), 0, &newCount, sizeof newCount)) return -1;
    if (grows)
        slots.push_back(entry);
    else
        slots[static_cast<std::size_t>(slot)] = entry;
    // The slot taken was free (or new), so no name had it.
    if (byName) (*byName)[std::string(NameOf(entry))].insert(static_cast<std::size_t>(slot));
    CacheSlots(index.get(), newCount, &slots, true, &byName);
    index.reset();
    return change.Commit() ? static_cast<int>(slot) : -1;
}

int DeleteList(int16_t slot) {
    // The freed slot and the removal of the list file are one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    ForgetCached();
    uint16_t slotCount = 0;
    StoreStream index = OpenListIndex(&slotCount);
    if (!index || !InSlotRange(slot, slotCount)) return 0;
    ObservingListEntry freed;
    std::memset(&freed, 0, sizeof freed);
    freed.count = kFreeListSlot;
    if (!StoreWriteAt(index.get(), SlotOffset(slot), &freed, sizeof freed)) return 0;
    if (slot == slotCount - 1) {
        // Only the last slot drops out of the count.
        const uint16_t newCount = static_cast<uint16_t>(slotCount - 1);
        if (!StoreWriteAt(index.get(), 0, &newCount, sizeof newCount)) return 0;
    }
    index.reset();
    // A list whose file is gone already is still freed (there is no file to
    // delete: 0); a file that is there but cannot be deleted keeps the list.
    const std::string path = ListFilePath(slot);
    const bool present = StoreFileExists(path.c_str()) != 0;
    if (present && !StoreRemove(path.c_str())) return 0;
    return change.Commit() && present ? 1 : 0;
}

int SetListStamp(int16_t slot, const uint32_t stamp[2]) {
    if (!stamp) return 0;
    ForgetCached();
    uint16_t slotCount = 0;
    StoreStream index = OpenListIndex(&slotCount);
    if (!index || !InSlotRange(slot, slotCount)) return 0;
    uint8_t bytes[8];
    std::memcpy(bytes, stamp, sizeof bytes);
    return StoreOverwrite(index.get(), SlotOffset(slot) + offsetof(ObservingListEntry, stamp), bytes, sizeof bytes);
}

int RenameList(int16_t slot, const char* name) {
    if (!name) return 0;
    ForgetCached();
    uint16_t slotCount = 0;
    StoreStream index = OpenListIndex(&slotCount);
    if (!index || !InSlotRange(slot, slotCount)) return 0;
    char field[kListNameSize];
    if (!StoreReadAt(index.get(), SlotOffset(slot), field, sizeof field)) return 0;
    CopyBounded(field, name, kRenamedNameSize);
    return StoreOverwrite(index.get(), SlotOffset(slot), field, sizeof field);
}

StoreStream OpenList(int16_t slot, uint16_t* count) {
    if (!count) return nullptr;
    *count = 0;
    uint16_t objects = 0;
    if (const CachedIndex* cached = CachedSlots()) {
        if (!InSlotRange(slot, cached->slotCount)) return nullptr;
        objects = cached->slots[static_cast<std::size_t>(slot)].count;
    } else {
        uint16_t slotCount = 0;
        StoreStream index = OpenListIndex(&slotCount);
        if (!index || !InSlotRange(slot, slotCount)) return nullptr;
        if (!StoreReadAt(index.get(), SlotCountOffset(slot), &objects, sizeof objects)) return nullptr;
    }
    // A free slot names no list, whatever file of its number is left.
    if (objects == kFreeListSlot) return nullptr;
    StoreStream list = StoreOpen(ListFilePath(slot).c_str(), "r+b");
    if (!list) return nullptr;
    *count = objects;
    return list;
}

int CloseList(StoreStream& list, int16_t slot, uint16_t count) {
    if (!list) return 0;
    // Records that a failing close lost must not be counted.
    if (!StoreClose(list)) return 0;
    return WriteListCount(slot, count);
}

int WriteListCount(int16_t slot, uint16_t count) {
    uint16_t slotCount = 0;
    StoreStream index = OpenListIndex(&slotCount);
    if (!index || !InSlotRange(slot, slotCount)) return 0;
    std::vector<ObservingListEntry> slots;
    std::optional<SlotsByName> byName;
    if (CachedIndex* cached = CachedSlots(); cached && cached->slotCount == slotCount) {
        slots = std::move(cached->slots);
        byName = std::move(cached->byName);
    }
    g_index.Drop();
    if (!StoreOverwrite(index.get(), SlotCountOffset(slot), &count, sizeof count)) return 0;
    if (!slots.empty()) {
        ObservingListEntry& entry = slots[static_cast<std::size_t>(slot)];
        // A count that frees the slot or takes a free one changes which
        // slots are lists: their names are found again.
        if ((entry.count == kFreeListSlot) != (count == kFreeListSlot)) byName.reset();
        entry.count = count;
        CacheSlots(index.get(), slotCount, &slots, true, &byName);
    }
    return 1;
}

int SeekListRecord(FILE* list, int16_t index) {
    if (index < 0) return 0;
    return SeekTo(list, ListRecordOffset(index));
}

int SeekFirstListRecord(FILE* list) { return SeekTo(list, kListRecordsBase); }

int AppendListRecord(FILE* list, ObjectRecord* record, uint16_t* count) {
    if (!list || !record || !count || *count >= kMaxListObjects) return 0;
    record->listFlags = static_cast<uint8_t>(record->listFlags & ~1u);
    const off_t position = ftello(list);
    if (position < 0) return 0;
    // At the list's end (record count) the write goes where nothing counted
    // lies, so a failed one leaves nothing to put back; a record written over
    // another one is put back on a failure.
    const bool atEnd = static_cast<int64_t>(position) == ListRecordOffset(*count);
    const int written = atEnd ? StoreWriteHere(list, record, sizeof *record)
                              : StoreOverwrite(list, static_cast<int64_t>(position), record, sizeof *record);
    if (!written) return 0;
    ++*count;
    return 1;
}

int ReadListRecordAt(FILE* list, int16_t index, int16_t count, ObjectRecord* out) {
    if (!list || !out || index < 0 || index >= count) return 0;
    ObjectRecord record;
    if (!StoreReadAt(list, ListRecordOffset(index), &record, sizeof record)) return 0;
    std::memcpy(out, &record, sizeof record);
    return 1;
}

int WriteListDescription(int16_t slot, const char* text) {
    if (!text || slot < 0) return 0;
    const std::size_t length = std::strlen(text);
    if (length > UINT32_MAX - 1) return 0;
    std::vector<unsigned char> bytes(sizeof(uint32_t) + length + 1, 0);
    const uint32_t stored = static_cast<uint32_t>(length);
    std::memcpy(bytes.data(), &stored, sizeof stored);
    std::memcpy(bytes.data() + sizeof stored, text, length);
    const FolderFile description = FindInFolder(SlotName("desc.%03d", slot));
    if (description.there == 0 && StoreChangeOpen()) {
        // A first description within a change is written in its place (the
        // change removes it again after a crash), as spelled.
        StoreStream file = StoreOpenAsSpelled(description.path.c_str(), "wb");
        if (!file) return 0;
        NoteInFolder(description.path, true);
        const bool written = StoreWriteHere(file.get(), bytes.data(), bytes.size()) == 1;
        if (StoreClose(file) && written) return 1;
        if (StoreRemove(description.path.c_str())) NoteInFolder(description.path, false);
        return 0;
    }
    const int replaced = StoreReplaceWith(description.path.c_str(), bytes.data(), bytes.size(), kListTempPath);
    if (replaced && description.there >= 0) NoteInFolder(description.path, true);
    return replaced;
}

int ReadListDescription(int16_t slot, std::string* text) {
    if (!text) return 0;
    text->clear();
    if (slot < 0) return 0;
    StoreStream file = StoreOpen(ListDescriptionPath(slot).c_str(), "rb");
    if (!file) return 0;
    const int64_t size = StoreFileLength(file.get());
    uint32_t length = 0;
    if (size < 0 || !StoreReadAt(file.get(), 0, &length, sizeof length)) return 0;
    // The text and its NUL must be there: a length from the file never sizes
    // more than the file holds.
    const uint64_t stored = static_cast<uint64_t>(length) + 1;
    if (stored > static_cast<uint64_t>(size) - sizeof length) return 0;
    std::string bytes(static_cast<std::size_t>(stored), '\0');
    if (!StoreReadHere(file.get(), bytes.data(), bytes.size())) return 0;
    text->assign(bytes.data(), strnlen(bytes.data(), length));
    return 1;
}
