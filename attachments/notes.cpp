#include "attachments/notes.h"

#include <array>
#include <cstring>
#include <map>

#include "astro/location.h"
#include "astro/stringutil.h"
#include "astro/timecontext.h"
#include "attachments/alias.h"
#include "attachments/userobjectdata.h"
#include "files/binsearch.h"
#include "files/change/heldwrite.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr int64_t kIndexNextOffset = 5;
constexpr int64_t kIndexCountOffset = 9;
// What of a new text is looked for in the note before it is appended.
constexpr std::size_t kAppendProbe = 64;

bool HasFolder(int32_t objectClass) { return objectClass >= 0 && objectClass < kObjectClassFolderCount; }

std::string ClassFolder(int32_t objectClass) {
    return std::string(kNoteStore.root) + "/" + kObjectClassFolders[objectClass];
}

std::string IndexPathOfClass(int32_t objectClass) { return ClassFolder(objectClass) + "/index.bin"; }

std::string NoteFileName(uint32_t number, const char* suffix) { return SignedFileNumber(number, 8) + "." + suffix; }

std::string NotePathOfClass(int32_t objectClass, uint32_t number, const char* suffix = "bin") {
    return ClassFolder(objectClass) + "/" + NoteFileName(number, suffix);
}

// A class index read whole: its bytes (the file is never shortened, so stale
// entries may follow the counted ones), the next number and the entries.
struct NoteIndexFile {
    std::vector<unsigned char> bytes;
    uint32_t next = 0;
    std::vector<NoteIndexEntry> entries;
};

// The class indexes an import holds (HoldNoteIndexes): each as its file would
// be after every write of the hold, by path. Inside a batch the change layer
// holds the write of each (files/change/storechange.h, "Held writes"), each
// write of the hold one change of it, kept there with the change level that
// made it: a note's change that rolls back takes its changes of the index
// back, and the layer writes the index once, before the batch commits or
// before any other call of the layer on the file. Of the bytes, the held
// ones are those of the file as last laid out: the next number, the count
// and the entries are laid over them when the layer writes the index (and
// before a write that counts fewer entries, whose stale bytes behind them
// are those of the longer list, as a write of each change would leave
// them). After a rollback (or once the layer has written them) the held
// index is read again from its file, with the changes the layer still
// holds unwritten laid over it in their order. Where the layer holds
// nothing (no batch), each write goes to the file.
struct HeldIndex {
    NoteIndexFile index;
    StoreHeldWrite write;  // the layer's held write of the index
    // The batch's epoch and the restore count it was read (or made again)
    // under: a rollback moves one of them, and it is read again.
    uint64_t epoch = 0;
    uint64_t restores = 0;
};
bool g_holding = false;
std::map<std::string, HeldIndex> g_held;

// The records of the changes the layer holds: an entry inserted where a new
// entry goes with the next number after it, or the whole index written.
constexpr char kInsertChange = 'I';
constexpr char kWholeChange = 'W';

int ReadNoteIndexFromDisk(const std::string& path, NoteIndexFile* index) {
    StoreStream file = StoreOpen(path.c_str(), "rb");
    if (!file) return 0;
    const int64_t length = StoreFileLength(file.get());
    if (length < kNoteIndexEntriesOffset || length > INT32_MAX) return 0;
    index->bytes.resize(static_cast<std::size_t>(length));
    if (!StoreReadAt(file.get(), 0, index->bytes.data(), index->bytes.size())) return 0;
    VersionHead head;
    std::memcpy(&head, index->bytes.data(), sizeof head);
    if (!IsVersionHeadAccepted(&head)) return 0;
    uint32_t count = 0;
    std::memcpy(&index->next, index->bytes.data() + kIndexNextOffset, sizeof index->next);
    std::memcpy(&count, index->bytes.data() + kIndexCountOffset, sizeof count);
    // A count beyond the entries the file holds is damage: nothing past the end is read.
    if (count > static_cast<uint64_t>(length - kNoteIndexEntriesOffset) / sizeof(NoteIndexEntry)) return 0;
    index->entries.resize(count);
    if (count > 0)
        std::memcpy(index->entries.data(), index->bytes.data() + kNoteIndexEntriesOffset,
                    count * sizeof(NoteIndexEntry));
    return 1;
}

// Writes next number, count and entries over the bytes (growing them when
// the entries reach further; stale bytes behind them stay).
void PutNoteIndexBytes(std::vector<unsigned char>* bytes, uint32_t next, const std::vector<NoteIndexEntry>& entries) {
    const std::size_t end = kNoteIndexEntriesOffset + sizeof(NoteIndexEntry) * entries.size();
    if (bytes->size() < end) bytes->resize(end);
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::memcpy(bytes->data() + kIndexNextOffset, &next, sizeof next);
    std::memcpy(bytes->data() + kIndexCountOffset, &count, sizeof count);
    if (count > 0) std::memcpy(bytes->data() + kNoteIndexEntriesOffset, entries.data(), count * sizeof(NoteIndexEntry));
}

// Where a new entry of key is filed: in key order, before the first entry
// of a key not below it.
std::vector<NoteIndexEntry>::iterator NewEntryPlace(std::vector<NoteIndexEntry>* entries, uint32_t key) {
    auto at = entries->begin();
    while (at != entries->end() && static_cast<int32_t>(uint32_t{at->key}) < static_cast<int32_t>(key)) ++at;
    return at;
}

// The index with next and entries written: fewer entries than before lay
// the longer list first, whose bytes stay behind the shorter one.
void SetWholeIndex(NoteIndexFile* index, uint32_t next, std::vector<NoteIndexEntry> entries) {
    if (entries.size() < index->entries.size()) PutNoteIndexBytes(&index->bytes, index->next, index->entries);
    index->next = next;
    index->entries = std::move(entries);
}

std::string InsertRecord(NoteIndexEntry entry, uint32_t next) {
    std::string record(1, kInsertChange);
    record.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    record.append(reinterpret_cast<const char*>(&next), sizeof next);
    return record;
}

std::string WholeRecord(uint32_t next, const std::vector<NoteIndexEntry>& entries) {
    std::string record(1, kWholeChange);
    record.append(reinterpret_cast<const char*>(&next), sizeof next);
    record.append(reinterpret_cast<const char*>(entries.data()), sizeof(NoteIndexEntry) * entries.size());
    return record;
}

// Lays one change's record over the index: false for a record it did not
// make.
bool ApplyRecord(NoteIndexFile* index, std::string_view record) {
    if (record.empty()) return false;
    const char kind = record.front();
    record.remove_prefix(1);
    uint32_t next = 0;
    if (kind == kInsertChange && record.size() == sizeof(NoteIndexEntry) + sizeof next) {
        NoteIndexEntry entry;
        std::memcpy(&entry, record.data(), sizeof entry);
        std::memcpy(&next, record.data() + sizeof entry, sizeof next);
        index->entries.insert(NewEntryPlace(&index->entries, uint32_t{entry.key}), entry);
        index->next = next;
        return true;
    }
    if (kind != kWholeChange || record.size() < sizeof next ||
        (record.size() - sizeof next) % sizeof(NoteIndexEntry) != 0)
        return false;
    std::memcpy(&next, record.data(), sizeof next);
    std::vector<NoteIndexEntry> entries((record.size() - sizeof next) / sizeof(NoteIndexEntry));
    if (!entries.empty()) std::memcpy(entries.data(), record.data() + sizeof next, record.size() - sizeof next);
    SetWholeIndex(index, next, std::move(entries));
    return true;
}

// Whether the held index is as its file and the changes the layer holds
// unwritten make it: read under this epoch and restore count.
bool Current(const HeldIndex& held) {
    return held.epoch == StoreChangeBatchEpoch() && held.restores == StoreChangeRestoreCount();
}

// Reads the held index of path again from its file (as the disk has it: the
// layer writes nothing held of it for this read) and lays the changes the
// layer holds unwritten over it. False when it cannot be read.
bool ReadHeldAgain(const std::string& path, HeldIndex* held) {
    NoteIndexFile index;
    if (!StoreHeldWrite::OnDisk(path.c_str(), [&] { return ReadNoteIndexFromDisk(path, &index); }) ||
        !held->write.LayUnwritten([&](std::string_view record) { return ApplyRecord(&index, record); }))
        return false;
    held->index = std::move(index);
    held->epoch = StoreChangeBatchEpoch();
    held->restores = StoreChangeRestoreCount();
    return true;
}

// The held index of path, read from its file at its first use (and again
// after a rollback); null when it cannot be read.
HeldIndex* HeldIndexOf(const std::string& path) {
    auto it = g_held.find(path);
    if (it == g_held.end()) it = g_held.emplace(path, HeldIndex{}).first;
    HeldIndex& held = it->second;
    if (Current(held) && !held.index.bytes.empty()) return &held;
    if (ReadHeldAgain(path, &held)) return &held;
    if (!held.write.Still()) g_held.erase(it);
    return nullptr;
}

// The held write's bytes, asked by the layer when it writes them: the
// index's bytes with the next number, the count and the entries laid over
// them. False when the index cannot be read.
bool HeldIndexPieces(const std::string& path, StoreHeldPieces* pieces) {
    HeldIndex* held = HeldIndexOf(path);
    if (!held) return false;
    PutNoteIndexBytes(&held->index.bytes, held->index.next, held->index.entries);
    pieces->emplace_back(0, std::string(held->index.bytes.begin(), held->index.bytes.end()));
    return true;
}

// Records a change just made to the held index of path with the layer: 1;
// 0 when the layer holds nothing now and the index was written to its file
// instead (failed: -1, the index then read again).
int HoldChange(const std::string& path, HeldIndex* held, std::string record) {
    const int64_t bytes = static_cast<int64_t>(std::max(
        held->index.bytes.size(), kNoteIndexEntriesOffset + sizeof(NoteIndexEntry) * held->index.entries.size()));
    const int kept = held->write.Hold(path.c_str(), bytes, std::move(record), [&path] {
        return [path](StoreHeldPieces* pieces) { return HeldIndexPieces(path, pieces); };
    });
    if (kept != 0) return kept;
    PutNoteIndexBytes(&held->index.bytes, held->index.next, held->index.entries);
    if (StoreReplaceWith(path.c_str(), held->index.bytes.data(), held->index.bytes.size())) {
        held->epoch = StoreChangeBatchEpoch();
        held->restores = StoreChangeRestoreCount();
        return 0;
    }
    held->epoch = 0;
    return -1;
}

// Reads a class index from its file, or, inside a hold, the held one (read
// from its file at its first use). The bytes are left empty in a hold: its
// writes build them on the held ones.
int ReadNoteIndexFile(const std::string& path, NoteIndexFile* index) {
    if (!g_holding) return ReadNoteIndexFromDisk(path, index);
    const HeldIndex* held = HeldIndexOf(path);
    if (!held) return 0;
    index->bytes.clear();
    index->next = held->index.next;
    index->entries = held->index.entries;
    return 1;
}

// Writes the index's next number, count and entries over its bytes and
// replaces the file with them; inside a hold, the held index takes them (its
// file is written when the layer writes what it holds).
int WriteNoteIndexFile(const std::string& path, NoteIndexFile* index) {
    if (g_holding) {
        HeldIndex* held = HeldIndexOf(path);
        if (!held) return 0;
        SetWholeIndex(&held->index, index->next, index->entries);
        return HoldChange(path, held, WholeRecord(index->next, index->entries)) >= 0 ? 1 : 0;
    }
    PutNoteIndexBytes(&index->bytes, index->next, index->entries);
    return StoreReplaceWith(path.c_str(), index->bytes.data(), index->bytes.size());
}

// Files a new entry in the held index of path, where a new entry goes, and
// the next number after it: false when that failed.
bool InsertHeldEntry(const std::string& path, NoteIndexEntry entry, uint32_t next) {
    HeldIndex* held = HeldIndexOf(path);
    if (!held) return false;
    auto& entries = held->index.entries;
    entries.insert(NewEntryPlace(&entries, uint32_t{entry.key}), entry);
    held->index.next = next;
    return HoldChange(path, held, InsertRecord(entry, next)) >= 0;
}

// FindNoteNumber and FindObjectNote over the entries of each class that
// entriesOf(class) gives.
template <class EntriesOf>
int32_t FindNoteNumberWith(EntriesOf entriesOf, const ObjectRecord* obj) {
    if (!obj) return -1;
    const int32_t c = NoteClassFromFlag(obj->classFlags);
    if (!HasFolder(c)) return -1;
    const std::vector<NoteIndexEntry>& entries = entriesOf(c);
    if (entries.empty()) return -1;
    const int32_t key = static_cast<int32_t>(NoteKeyOf(obj));
    const void* found = BinarySearchArray(entries.data(), 0, static_cast<int32_t>(entries.size()) - 1, &key,
                                          CompareNoteKey);
    if (!found) return -1;
    return static_cast<int32_t>(uint32_t{static_cast<const NoteIndexEntry*>(found)->number});
}

template <class EntriesOf>
int32_t FindObjectNoteWith(EntriesOf entriesOf, ObjectRecord* obj) {
    if (!obj) return -1;
    const int32_t n = FindNoteNumberWith(entriesOf, obj);
    if (n >= 0) return n;
    // A built-in comet or minor planet: the note of its user alias.
    LocationRecord site;
    TimeContext time;
    MakeAliasSiteAndTime(&site, &time);
    ObjectRecord alias;
    if (FindObjectAlias(obj, &site, &time, &alias) != 1) return -1;
    const int32_t m = FindNoteNumberWith(entriesOf, &alias);
    if (m < 0) return -1;
    *obj = alias;
    return m;
}

// The two loads of the indexes that AppendObjectNote, SetObjectNote and
// DeleteObjectNote begin with: the number of the object's note (or its
// alias's), -2 when the indexes cannot be loaded.
int32_t LookUpNote(ObjectRecord* obj) {
    if (g_holding) {
        // The held indexes themselves, every one of them loaded as
        // LoadNoteIndexes loads them, none copied.
        std::array<const std::vector<NoteIndexEntry>*, kObjectClassFolderCount> held{};
        for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
            const HeldIndex* index = HeldIndexOf(IndexPathOfClass(c));
            if (!index) return -2;
            held[c] = &index->index.entries;
        }
        return FindObjectNoteWith([&held](int32_t c) -> const std::vector<NoteIndexEntry>& { return *held[c]; }, obj);
    }
    NoteIndexLists lists;
    if (!LoadNoteIndexes(&lists)) return -2;
    const int32_t n = FindObjectNote(&lists, obj);
    FreeNoteIndexes(&lists);
    return n;
}

// The result of a routine that is one change, once the change is committed;
// failed when the commit fails.
int32_t Committed(StoreChange* change, int32_t result, int32_t failed) { return change->Commit() ? result : failed; }

// A new note filed inside the routine's change: its number, or -1.
int32_t AddedAndCommitted(StoreChange* change, const ObjectRecord* obj, const char* title, const char* text) {
    const int32_t added = AddNoteEntry(obj, NoteKeyOf(obj), title, text);
    return added < 0 ? -1 : Committed(change, added, -1);
}

}  // namespace

uint32_t NoteKeyOf(const ObjectRecord* obj) {
    if (!obj) return 0;
    const uint32_t id = obj->objectId;
    return IsUserObjectType(obj->objectType) ? id | kNoteUserKeyBit : id;
}

// ---- Folders and paths ----

int EnsureNoteFolders() {
    // While the indexes are held (an import), they were made sure of when
    // the hold began, and only the hold's end writes them.
    if (g_holding) return 1;
    // The missing indexes are made as one change: all of them, or none
    // when one cannot be made.
    StoreChange change;
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        if (!FileExists(IndexPathOfClass(c).c_str()) && !CreateNoteClassIndex(c)) {
            change.Rollback();
            return 1;
        }
    }
    change.Commit();
    return 1;
}

int CreateNoteClassIndex(int32_t objectClass) {
    if (!HasFolder(objectClass)) return 0;
    // The folders and the index are one change.
    StoreChange change;
    if (!change.Begun() || !EnsureDirectory(kNoteStore.root) || !EnsureDirectory(ClassFolder(objectClass).c_str()))
        return 0;
    unsigned char empty[kNoteIndexEntriesOffset] = {};
    VersionHead head;
    SetVersionHead(&head);
    std::memcpy(empty, &head, sizeof head);
    // A held copy of the index it replaces is read again at its next use.
    if (const auto held = g_held.find(IndexPathOfClass(objectClass)); held != g_held.end()) held->second.epoch = 0;
    return StoreReplaceWith(IndexPathOfClass(objectClass).c_str(), empty, sizeof empty) && change.Commit() ? 1 : 0;
}

// ---- Held indexes ----

void HoldNoteIndexes() {
    // A held index whose write the layer still holds stays: the layer asks it
    // for its bytes.
    for (auto it = g_held.begin(); it != g_held.end();) {
        if (!it->second.write.Still()) {
            it = g_held.erase(it);
        } else {
            it->second.epoch = 0;
            ++it;
        }
    }
    EnsureNoteFolders();
    g_holding = true;
}

int ReleaseNoteIndexes() {
    g_holding = false;
    bool ok = true;
    for (auto& [path, held] : g_held)
        if (!held.write.Write(path.c_str())) ok = false;
    return ok ? 1 : 0;
}

std::string GetNoteIndexPath(uint32_t mask) {
    const int32_t c = NoteClassFromFlag(mask);
    if (!HasFolder(c)) return {};
    EnsureNoteFolders();
    return IndexPathOfClass(c);
}

std::string GetNoteFilePath(uint32_t mask, uint32_t number) {
    const int32_t c = NoteClassFromFlag(mask);
    if (!HasFolder(c)) return {};
    EnsureNoteFolders();
    return NotePathOfClass(c, number);
}

// ---- Indexes ----

int LoadNoteIndexes(NoteIndexLists* lists) {
    if (!lists) return 0;
    EnsureNoteFolders();
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        NoteIndexFile index;
        if (!ReadNoteIndexFile(IndexPathOfClass(c), &index)) {
            FreeNoteIndexes(lists);
            return 0;
        }
        lists->entries[c] = std::move(index.entries);
    }
    return 1;
}

void FreeNoteIndexes(NoteIndexLists* lists) {
    if (!lists) return;
    for (auto& entries : lists->entries) std::vector<NoteIndexEntry>().swap(entries);
}

int CompareNoteKey(const void* key, const void* source, int32_t index, const void** element) {
    int32_t wanted;
    std::memcpy(&wanted, key, sizeof wanted);
    const auto* entries = static_cast<const NoteIndexEntry*>(source);
    const int32_t here = static_cast<int32_t>(uint32_t{entries[index].key});
    if (wanted < here) return -1;
    if (wanted > here) return 1;
    if (element) *element = &entries[index];
    return 0;
}

namespace {

// The entries of each class of loaded lists, for FindNoteNumberWith.
auto EntriesOfLists(const NoteIndexLists* lists) {
    return [lists](int32_t c) -> const std::vector<NoteIndexEntry>& { return lists->entries[c]; };
}

}  // namespace

int32_t FindNoteNumber(const NoteIndexLists* lists, const ObjectRecord* obj) {
    if (!lists) return -1;
    return FindNoteNumberWith(EntriesOfLists(lists), obj);
}

int32_t FindObjectNote(const NoteIndexLists* lists, ObjectRecord* obj) {
    if (!lists) return -1;
    return FindObjectNoteWith(EntriesOfLists(lists), obj);
}

int ListAllNotes(std::vector<NoteListEntry>* notes) {
    if (!notes) return 0;
    notes->clear();
    EnsureNoteFolders();
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        NoteIndexFile index;
        if (!ReadNoteIndexFile(IndexPathOfClass(c), &index)) {
            notes->clear();
            return 0;
        }
        for (const NoteIndexEntry& entry : index.entries)
            notes->push_back({NoteFlagFromClass(c), entry.number, entry.key});
    }
    return 1;
}

int MarkUserObjectsWithNotes(uint8_t type, uint8_t* marks, uint32_t size) {
    if (!IsUserObjectType(type) || !marks) return 0;
    const int32_t c = NoteClassFromFlag(ClassFlagsFromType(type, 0, 0, 0));
    if (!HasFolder(c)) return 0;
    EnsureNoteFolders();
    NoteIndexFile index;
    if (!ReadNoteIndexFile(IndexPathOfClass(c), &index)) return 0;
    for (const NoteIndexEntry& entry : index.entries) {
        const uint32_t key = entry.key;
        if (!(key & kNoteUserKeyBit)) continue;
        const uint32_t id = key & ~kNoteUserKeyBit;
        if (id < size) marks[id] = 2;
    }
    return 1;
}

// ---- Note files ----

int ReadNoteHeadAndText(FILE* file, NoteFileHead* head, std::string* text, int mergeUserObject) {
    if (!file || !head || !text) return 0;
    NoteFileHead read;
    if (!StoreReadHere(file, &read, sizeof read) || !IsVersionHeadAccepted(&read.head)) return 0;
    read.title[kNoteTitleSize - 1] = '\0';
    const uint8_t type = read.objectType;
    if (IsUserObjectType(type)) {
        if (mergeUserObject) {
            uint32_t id = read.objectId;
            if (!ReadUserObjectRecord(file, type, &id)) return 0;
            read.objectId = id;
        } else if (!SkipUserObjectRecord(file, type, nullptr)) {
            return 0;
        }
    }
    const uint32_t length = read.textLength;
    const int64_t left = StoreBytesLeft(file);
    if (left < 0 || length > static_cast<uint64_t>(left)) return 0;
    std::vector<char> bytes(length + std::size_t{1}, '\0');
    if (length > 0 && !StoreReadHere(file, bytes.data(), length)) return 0;
    text->assign(bytes.data());
    *head = read;
    return 1;
}

int ReadNoteFile(uint32_t mask, uint32_t number, NoteFileHead* head, std::string* text) {
    const std::string path = GetNoteFilePath(mask, number);
    if (path.empty()) return 0;
    StoreStream file = StoreOpen(path.c_str(), "rb");
    if (!file) return 0;
    return ReadNoteHeadAndText(file.get(), head, text, 0);
}

int WriteNoteHeadAndText(FILE* file, NoteFileHead* head, const char* text) {
    if (!file || !head || !text) return 0;
    SetVersionHead(&head->head);
    const std::size_t length = std::strlen(text) + 1;
    if (length > UINT32_MAX) return 0;
    head->textLength = static_cast<uint32_t>(length);
    std::vector<uint8_t> data;
    const uint8_t type = head->objectType;
    if (IsUserObjectType(type) && !UserObjectDataBytes(type, head->objectId, &data)) return 0;
    std::vector<uint8_t> bytes(sizeof *head);
    std::memcpy(bytes.data(), head, sizeof *head);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), text, text + length);
    return StoreWriteHere(file, bytes.data(), bytes.size());
}

int WriteNoteFile(uint32_t mask, uint32_t number, NoteFileHead* head, const char* text) {
    const std::string path = GetNoteFilePath(mask, number);
    if (path.empty()) return 0;
    // One change: a crash leaves no temporary file of it.
    StoreChange change;
    if (!change.Begun()) return 0;
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, path.c_str());
    if (!file) return 0;
    if (!WriteNoteHeadAndText(file, head, text)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement) && change.Commit() ? 1 : 0;
}

// ---- Operations ----

int32_t AddNoteEntry(const ObjectRecord* obj, uint32_t key, const char* title, const char* text) {
    if (!obj) return -1;
    const uint32_t mask = obj->classFlags;
    const int32_t c = NoteClassFromFlag(mask);
    if (!HasFolder(c)) return -1;
    EnsureNoteFolders();
    const std::string indexPath = IndexPathOfClass(c);
    // Inside a hold the entry goes into the held index itself, which is not
    // copied for it.
    NoteIndexFile index;
    uint32_t number = 0;
    if (g_holding) {
        const HeldIndex* held = HeldIndexOf(indexPath);
        if (!held) return -1;
        number = held->index.next;
    } else {
        if (!ReadNoteIndexFile(indexPath, &index)) return -1;
        number = index.next;
    }

    NoteFileHead head{};
    head.objectType = obj->objectType;
    head.objectId = obj->objectId;
    head.classFlags = mask;
    ferrimo::CopyToField(head.title, title ? title : "");
    // The note file and the index entry that names it are one change; both,
    // with the temporary files of their replacements, are in the journal's
    // first write (a held index is written later).
    StoreChange change;
    if (!change.Begun()) return -1;
    const std::string notePath = NotePathOfClass(c, number);
    StoreChangeKeepReplacement(notePath.c_str());
    if (!g_holding) StoreChangeKeepReplacement(indexPath.c_str());
    if (!WriteNoteFile(mask, number, &head, text ? text : "")) return -1;

    if (g_holding) {
        if (!InsertHeldEntry(indexPath, NoteIndexEntry{number, key}, number + 1)) return -1;
        return change.Commit() ? static_cast<int32_t>(number) : -1;
    }
    index.entries.insert(NewEntryPlace(&index.entries, key), NoteIndexEntry{number, key});
    index.next = number + 1;
    if (!WriteNoteIndexFile(indexPath, &index) || !change.Commit()) return -1;
    return static_cast<int32_t>(number);
}

int32_t AppendObjectNote(ObjectRecord* obj, char* title, char* text) {
    if (!obj || !title || !text) return -1;
    TrimTrailingBlanks(title);
    TrimTrailingBlanks(text);
    if (!*title && !*text) return -2;
    // One change from the first write on (the indexes that the look-up
    // makes in a new store included).
    StoreChange change;
    if (!change.Begun()) return -1;
    const int32_t n = LookUpNote(obj);
    if (n == -2) return -1;
    if (n < 0) return AddedAndCommitted(&change, obj, title, text);

    NoteFileHead head;
    std::string old;
    if (!ReadNoteFile(obj->classFlags, static_cast<uint32_t>(n), &head, &old)) return 0;
    // An empty probe is always found: there is nothing to add.
    const std::string probe(text, strnlen(text, kAppendProbe));
    if (old.find(probe) != std::string::npos) return Committed(&change, -2, 0);
    const std::string joined = old + "\r\n" + text;
    if (!WriteNoteFile(obj->classFlags, static_cast<uint32_t>(n), &head, joined.c_str())) return 0;
    return Committed(&change, n, 0);
}

int32_t SetObjectNote(ObjectRecord* obj, char* title, char* text) {
    if (!obj || !title || !text) return -1;
    TrimTrailingBlanks(title);
    TrimTrailingBlanks(text);
    const bool bothEmpty = !*title && !*text;
    StoreChange change;
    if (!change.Begun()) return -1;
    const int32_t n = LookUpNote(obj);
    if (n == -2) return -1;
    if (n < 0) return AddedAndCommitted(&change, obj, title, text);
    if (bothEmpty) return DeleteObjectNote(obj, 0) == 1 ? Committed(&change, n, 0) : 0;

    NoteFileHead head;
    std::string old;
    if (!ReadNoteFile(obj->classFlags, static_cast<uint32_t>(n), &head, &old)) return 0;
    ferrimo::CopyToField(head.title, title);
    if (!WriteNoteFile(obj->classFlags, static_cast<uint32_t>(n), &head, text)) return 0;
    return Committed(&change, n, 0);
}

int DeleteObjectNote(ObjectRecord* obj, int32_t exactOnly) {
    // A store that does not exist holds no note, and is not made for a delete.
    if (!obj || !FileExists(kNoteStore.root)) return 0;
    // One change from the first write on (indexes that the look-up makes
    // included).
    StoreChange change;
    if (!change.Begun()) return 0;
    const uint8_t type = obj->objectType;
    const int32_t n = LookUpNote(obj);
    if (n == -2) return -1;
    if (n < 0) return 0;
    if (exactOnly && obj->objectType != type) return 0;

    const int32_t c = NoteClassFromFlag(obj->classFlags);
    if (!HasFolder(c)) return 0;
    const std::string note = NotePathOfClass(c, static_cast<uint32_t>(n));
    const std::string indexPath = IndexPathOfClass(c);
    NoteIndexFile index;
    if (!ReadNoteIndexFile(indexPath, &index)) return 0;
    const uint32_t key = NoteKeyOf(obj);
    std::erase_if(index.entries, [key](const NoteIndexEntry& entry) { return uint32_t{entry.key} == key; });
    // The index entry and the note file go together; an entry whose file is
    // gone already is still taken out.
    if (!g_holding) StoreChangeKeep(indexPath.c_str());
    StoreChangeKeep(note.c_str());
    if (!WriteNoteIndexFile(indexPath, &index)) return 0;
    if (FileExists(note.c_str()) && !StoreRemove(note.c_str())) return 0;
    return change.Commit() ? 1 : 0;
}
