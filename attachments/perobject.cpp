#include "attachments/perobject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "attachments/alias.h"
#include "attachments/userobjectdata.h"
#include "files/backupfolder.h"
#include "files/binsearch.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "files/storeheader.h"
#include "platform/kernel/fileio.h"
#include "stores/registry.h"

namespace {

constexpr int64_t kIndexCountOffset = 5;
constexpr int64_t kIndexKeysOffset = 9;

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool HasFolder(int32_t objectClass) { return objectClass >= 0 && objectClass < kObjectClassFolderCount; }

std::string ClassFolder(const PerObjectStore& store, int32_t objectClass) {
    return Join(store.root, kObjectClassFolders[objectClass]);
}

std::string IndexPathOfClass(const PerObjectStore& store, int32_t objectClass) {
    return Join(ClassFolder(store, objectClass), "index.bin");
}

// The bytes of an index file, read whole, with its count and keys: the count
// must fit in the file.
struct IndexFile {
    std::vector<unsigned char> bytes;
    uint32_t count = 0;

    uint32_t KeyAt(uint32_t i) const {
        uint32_t key;
        std::memcpy(&key, bytes.data() + kIndexKeysOffset + 4 * static_cast<std::size_t>(i), sizeof key);
        return key;
    }
};

enum class IndexRead { kRead, kNotOpened, kDamaged };

IndexRead ReadIndexFile(const std::string& path, bool checkHead, IndexFile* index) {
    StoreStream file = StoreOpen(path.c_str(), "rb");
    if (!file) return IndexRead::kNotOpened;
    const int64_t length = StoreFileLength(file.get());
    if (length < kIndexKeysOffset || length > INT32_MAX) return IndexRead::kDamaged;
    index->bytes.resize(static_cast<std::size_t>(length));
    if (!StoreReadAt(file.get(), 0, index->bytes.data(), index->bytes.size())) return IndexRead::kDamaged;
    VersionHead head;
    std::memcpy(&head, index->bytes.data(), sizeof head);
    if (checkHead && !IsVersionHeadAccepted(&head)) return IndexRead::kDamaged;
    std::memcpy(&index->count, index->bytes.data() + kIndexCountOffset, sizeof index->count);
    // A count beyond the keys the file holds is damage: nothing past the end is read.
    if (index->count > static_cast<uint64_t>(length - kIndexKeysOffset) / 4) return IndexRead::kDamaged;
    return IndexRead::kRead;
}

// Writes count and keys over an index's bytes (growing them when the keys
// reach further; bytes behind the keys stay) and replaces the file with them.
int WriteIndexFile(const std::string& path, IndexFile* index, const std::vector<uint32_t>& keys) {
    const std::size_t end = kIndexKeysOffset + 4 * keys.size();
    if (index->bytes.size() < end) index->bytes.resize(end);
    const uint32_t count = static_cast<uint32_t>(keys.size());
    std::memcpy(index->bytes.data() + kIndexCountOffset, &count, sizeof count);
    if (!keys.empty()) std::memcpy(index->bytes.data() + kIndexKeysOffset, keys.data(), 4 * keys.size());
    return StoreReplaceWith(path.c_str(), index->bytes.data(), index->bytes.size());
}

std::vector<uint32_t> KeysOf(const IndexFile& index) {
    std::vector<uint32_t> keys(index.count);
    for (uint32_t i = 0; i < index.count; ++i) keys[i] = index.KeyAt(i);
    return keys;
}

std::string HeadLinesOf(const ObjectRecord* rec) {
    const uint32_t id = rec->objectId;
    const uint32_t flags = rec->classFlags;
    return VersionHeadLinesText(static_cast<int>(id), rec->objectType, static_cast<int>(flags));
}

// Cuts a line read from a file at its line end (LF, or the CR of a CRLF).
std::string_view WithoutLineEnd(std::string_view line) {
    const std::size_t end = line.find_first_of("\r\n");
    return end == std::string_view::npos ? line : line.substr(0, end);
}

void CopyPart(char* out, std::string_view text) {
    const std::size_t n = std::min(text.size(), kObjectLineSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string RegistryPath(const PerObjectStore& store) { return Join(store.root, "registry.bin"); }

int EnsureRoot(const PerObjectStore& store) { return EnsureDirectory(store.root); }

}  // namespace

uint32_t ObjectKeyOf(const ObjectRecord* rec) {
    if (!rec) return 0;
    const uint32_t id = rec->objectId;
    return IsUserObjectType(rec->objectType) ? id | kUserKeyBits : id;
}

int IsUserKey(uint32_t key) { return (key & kUserKeyBits) != 0 ? 1 : 0; }

// ---- Class indexes ----

int CreateObjectIndex(const PerObjectStore& store, int32_t objectClass) {
    if (!HasFolder(objectClass)) return 0;
    const std::string folder = ClassFolder(store, objectClass);
    // The folders and the index are one change.
    StoreChange change;
    if (!change.Begun() || !EnsureRoot(store) || !EnsureDirectory(folder.c_str())) return 0;
    unsigned char empty[kIndexKeysOffset] = {};
    VersionHead head;
    SetVersionHead(&head);
    std::memcpy(empty, &head, sizeof head);
    return StoreReplaceWith(IndexPathOfClass(store, objectClass).c_str(), empty, sizeof empty) && change.Commit() ? 2
                                                                                                                  : 0;
}

int EnsureObjectIndexes(const PerObjectStore& store) {
    // The missing indexes are made as one change: all of them, or none when
    // one cannot be made.
    StoreChange change;
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        if (!FileExists(IndexPathOfClass(store, c).c_str()) && !CreateObjectIndex(store, c)) {
            change.Rollback();
            return 1;
        }
    }
    change.Commit();
    return 1;
}

std::string ObjectIndexPath(const PerObjectStore& store, uint32_t classFlag) {
    EnsureObjectIndexes(store);
    const int32_t objectClass = ClassFromFlag(classFlag);
    return HasFolder(objectClass) ? IndexPathOfClass(store, objectClass) : std::string();
}

std::string ObjectFilePath(const PerObjectStore& store, uint32_t type, uint32_t classFlag, uint32_t id) {
    EnsureObjectIndexes(store);
    const int32_t objectClass = ClassFromFlag(classFlag);
    if (!HasFolder(objectClass)) return std::string();
    const std::string name = SignedFileNumber(id, 1) + (IsUserObjectType(type) ? "s.dat" : ".dat");
    return Join(ClassFolder(store, objectClass), name);
}

int LoadObjectIndexes(const PerObjectStore& store, ObjectIndexSet* set) {
    if (!set) return 0;
    FreeObjectIndexes(set);
    EnsureObjectIndexes(store);
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        IndexFile index;
        if (ReadIndexFile(IndexPathOfClass(store, c), true, &index) != IndexRead::kRead) {
            FreeObjectIndexes(set);
            return 0;
        }
        set->keys[c] = KeysOf(index);
    }
    return 1;
}

void FreeObjectIndexes(ObjectIndexSet* set) {
    if (!set) return;
    for (auto& keys : set->keys) std::vector<uint32_t>().swap(keys);
}

int CompareObjectKey(const void* key, const void* source, int32_t index, const void** element) {
    const auto* keys = static_cast<const uint32_t*>(source);
    const int32_t wanted = static_cast<int32_t>(*static_cast<const uint32_t*>(key));
    const int32_t here = static_cast<int32_t>(keys[index]);
    if (wanted == here) {
        if (element) *element = &keys[index];
        return 0;
    }
    return wanted > here ? 1 : -1;
}

int IsObjectInIndexes(const ObjectIndexSet* set, const ObjectRecord* rec) {
    if (!set || !rec) return 0;
    const int32_t objectClass = ClassFromFlag(rec->classFlags);
    if (!HasFolder(objectClass)) return 0;
    const std::vector<uint32_t>& keys = set->keys[objectClass];
    if (keys.empty() || keys.size() > INT32_MAX) return 0;
    const uint32_t key = ObjectKeyOf(rec);
    return BinarySearchArray(keys.data(), 0, static_cast<int32_t>(keys.size() - 1), &key, CompareObjectKey) ? 1 : 0;
}

int ListObjectKeys(const PerObjectStore& store, std::vector<ClassKey>* keys) {
    if (!keys) return 0;
    keys->clear();
    EnsureObjectIndexes(store);
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        const uint32_t flag = FlagFromClass(c);
        IndexFile index;
        if (ReadIndexFile(IndexPathOfClass(store, c), true, &index) != IndexRead::kRead) {
            keys->clear();
            return 0;
        }
        for (uint32_t i = 0; i < index.count; ++i) keys->push_back({flag, index.KeyAt(i)});
    }
    return 1;
}

int MarkUserIds(const PerObjectStore& store, uint32_t type, uint8_t* marks, uint32_t size) {
    if (!IsUserObjectType(type) || (!marks && size)) return 0;
    const std::string path = ObjectIndexPath(store, ClassFlagsFromType(type, 0, 0, 0));
    IndexFile index;
    if (path.empty() || ReadIndexFile(path, false, &index) != IndexRead::kRead || index.count == 0) return 0;
    for (uint32_t i = 0; i < index.count; ++i) {
        const uint32_t key = index.KeyAt(i);
        const uint32_t id = key & kKeyIdMask;
        if (IsUserKey(key) && id < size) marks[id] = 2;
    }
    return 1;
}

namespace {

// InsertObjectKey, handing out the index's path and its bytes before.
int InsertKey(const PerObjectStore& store, const ObjectRecord* rec, std::string* path, IndexFile* before) {
    if (!rec) return 0;
    *path = ObjectIndexPath(store, rec->classFlags);
    if (path->empty()) return -1;
    switch (ReadIndexFile(*path, false, before)) {
        case IndexRead::kNotOpened: return -1;
        case IndexRead::kDamaged: return 0;
        case IndexRead::kRead: break;
    }
    if (before->count == UINT32_MAX) return 0;
    std::vector<uint32_t> keys = KeysOf(*before);
    const int32_t key = static_cast<int32_t>(ObjectKeyOf(rec));
    const auto place = std::find_if(keys.begin(), keys.end(),
                                    [key](uint32_t k) { return static_cast<int32_t>(k) > key; });
    keys.insert(place, static_cast<uint32_t>(key));
    IndexFile written = *before;
    // One change: a crash leaves no temporary file of it.
    StoreChange change;
    return change.Begun() && WriteIndexFile(*path, &written, keys) && change.Commit() ? 1 : 0;
}

}  // namespace

int InsertObjectKey(const PerObjectStore& store, const ObjectRecord* rec) {
    std::string path;
    IndexFile before;
    return InsertKey(store, rec, &path, &before);
}

int RemoveObjectKey(const PerObjectStore& store, const ObjectRecord* rec) {
    if (!rec) return 0;
    const std::string path = ObjectIndexPath(store, rec->classFlags);
    IndexFile index;
    if (path.empty() || ReadIndexFile(path, false, &index) != IndexRead::kRead) return 0;
    std::vector<uint32_t> keys = KeysOf(index);
    const uint32_t key = ObjectKeyOf(rec);
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (keys.size() == index.count) return 1;  // not there: nothing to write
    StoreChange change;
    return change.Begun() && WriteIndexFile(path, &index, keys) && change.Commit() ? 1 : 0;
}

// ---- Object files ----

StoreStream OpenObjectFile(const PerObjectStore& store, const ObjectRecord* rec) {
    if (!rec) return nullptr;
    // The indexes that a new store gets and a file created for the object
    // are one change.
    StoreChange change;
    if (!change.Begun()) return nullptr;
    const std::string path = ObjectFilePath(store, rec->objectType, rec->classFlags, rec->objectId);
    if (path.empty()) return nullptr;
    if (!FileExists(path.c_str())) {
        // Created whole, head lines and all, and handed over open.
        const std::string head = HeadLinesOf(rec);
        StoreStream file;
        const int made = StoreCreateIfMissing(path.c_str(), head.data(), head.size(), &file);
        if (made == 1) {
            if (fseeko(file.get(), static_cast<off_t>(head.size()), SEEK_SET) != 0 || !change.Commit()) return nullptr;
            return file;
        }
        if (made == 0) return nullptr;
    }
    if (!change.Commit()) return nullptr;
    StoreStream file = StoreOpen(path.c_str(), "r+b");
    if (!file) return nullptr;
    int id = 0, type = 0, flags = 0;
    if (!ReadVersionHeadLines(file.get(), &id, &type, &flags)) return nullptr;
    const uint32_t wantedId = rec->objectId;
    const uint32_t wantedFlags = rec->classFlags;
    if (static_cast<uint32_t>(id) != wantedId || type != rec->objectType || static_cast<uint32_t>(flags) != wantedFlags)
        return nullptr;
    return file;
}

int SplitObjectLine(const char* line, char* first, char* second) {
    if (first) first[0] = '\0';
    if (second) second[0] = '\0';
    if (!line || !first || !second) return 0;
    const std::string_view text = WithoutLineEnd(line);
    const std::size_t mark = text.find('#');
    if (mark == std::string_view::npos) return 0;
    CopyPart(first, text.substr(0, mark));
    CopyPart(second, text.substr(mark + 1));
    return 1;
}

int ReadObjectLine(FILE* file, char* first, char* second) {
    if (!file || !first || !second) return 0;
    char line[kObjectLineSize];
    if (!std::fgets(line, sizeof line, file)) return 0;
    SplitObjectLine(line, first, second);
    return 1;
}

int ReadObjectLineAt(FILE* file, int32_t n, char* first, char* second) {
    if (!file || n < 0) return 0;
    char line[kObjectLineSize];
    for (int32_t i = 0; i < n; ++i) {
        if (!std::fgets(line, sizeof line, file)) return 0;
    }
    return ReadObjectLine(file, first, second);
}

int IsStorableLine(const char* first, const char* second) {
    if (!first || !second) return 0;
    if (std::strpbrk(first, "\r\n") || std::strpbrk(second, "\r\n")) return 0;
    return std::strlen(first) + 1 + std::strlen(second) + 1 <= kObjectLineSize - 1 ? 1 : 0;
}

std::vector<std::string> ReadObjectLines(FILE* file) {
    std::vector<std::string> lines;
    char line[kObjectLineSize];
    while (file && std::fgets(line, sizeof line, file)) {
        std::string text(line);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.erase(text.size() - 2, 1);
        lines.push_back(std::move(text));
    }
    return lines;
}

std::string FirstPartOf(const std::string& line) {
    char first[kObjectLineSize];
    char second[kObjectLineSize];
    SplitObjectLine(line.c_str(), first, second);
    return first;
}

int AppendObjectLine(FILE* file, const char* first, const char* second) {
    if (!file || !IsStorableLine(first, second)) return 0;
    const std::string line = std::string(first) + "#" + second + "\n";
    return StoreAppendWithUndo(file, line.data(), line.size());
}

int ReplaceObjectFile(const PerObjectStore& store, const ObjectRecord* rec, const std::vector<std::string>& lines) {
    if (!rec) return 0;
    const std::string path = ObjectFilePath(store, rec->objectType, rec->classFlags, rec->objectId);
    if (path.empty()) return 0;
    std::string bytes = HeadLinesOf(rec);
    for (const std::string& line : lines) bytes += line;
    // One change: a crash leaves no temporary file of it.
    StoreChange change;
    return change.Begun() && StoreReplaceWith(path.c_str(), bytes.data(), bytes.size(), (path + "T").c_str()) &&
                   change.Commit()
               ? 1
               : 0;
}

int DeleteObjectLines(const PerObjectStore& store, const ObjectRecord* rec, const char* first, bool removeKey) {
    if (!rec || !first) return 0;
    // The file (which the open makes when it is missing) and the index are
    // one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    std::vector<std::string> kept;
    std::size_t removed = 0;
    {
        StoreStream file = OpenObjectFile(store, rec);
        if (!file) return 0;
        for (std::string& line : ReadObjectLines(file.get())) {
            if (CompareNoCase(FirstPartOf(line).c_str(), first) == 0) {
                ++removed;
            } else {
                kept.push_back(std::move(line));
            }
        }
    }
    if (!kept.empty()) return (removed == 0 || ReplaceObjectFile(store, rec, kept)) && change.Commit() ? 1 : 0;

    return RemoveObjectFile(store, rec, removeKey) && change.Commit() ? 1 : 0;
}

int RemoveObjectFile(const PerObjectStore& store, const ObjectRecord* rec, bool removeKey) {
    if (!rec) return 0;
    // The key and the file go as one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    const std::string path = ObjectFilePath(store, rec->objectType, rec->classFlags, rec->objectId);
    if (path.empty()) return 0;
    if (removeKey) {
        StoreChangeKeep(ObjectIndexPath(store, rec->classFlags).c_str());
        StoreChangeKeep(path.c_str());
        if (!RemoveObjectKey(store, rec)) return 0;
    }
    if (FileExists(path.c_str()) && !StoreRemove(path.c_str())) return 0;
    return change.Commit();
}

// ---- Registry ----

int32_t FindObjectRegistryEntry(const PerObjectStore& store, const char* name, uint32_t* stamp) {
    return FindRegistryRecord(RegistryPath(store).c_str(), name, stamp, store.registryMatch);
}

int RegisterObjectPackage(const PerObjectStore& store, const char* name, const uint32_t* stamp) {
    if (!name || !stamp) return 0;
    // The store's folder (when missing) and the registry are one change.
    StoreChange change;
    if (!change.Begun() || !EnsureRoot(store)) return 0;
    const int added = AddRegistryRecord(RegistryPath(store).c_str(), name, stamp, store.registryMatch);
    return added && change.Commit() ? added : 0;
}

// ---- Packages ----

StoreStream CreateObjectPackage(const PerObjectStore& store, const char* path, const char* title,
                                const char* description) {
    if (!path) return nullptr;
    StoreStream package = StoreOpen(path, "w+b");
    if (!package) return nullptr;
    const char* text = description ? description : "";
    StoreFileHeader header;
    FillStoreHeader(&header, store.packageKind, title ? title : "", text);
    StampStoreHeader(&header, nullptr);
    if (WriteStoreHeader(package.get(), &header, text)) return package;
    StoreClose(package);
    StoreRemove(path);
    return nullptr;
}

int WriteObjectPackageEnd(FILE* package) {
    static const unsigned char kEnd[5] = {};
    return package && StoreWriteHere(package, kEnd, sizeof kEnd) ? 1 : 0;
}

int CloseObjectPackage(const PerObjectStore& store, StoreStream& package, int32_t objects) {
    if (!package) return EOF;
    return FinishObjectPackage(store, package, objects, WriteObjectPackageEnd(package.get()));
}

int FinishObjectPackage(const PerObjectStore& store, StoreStream& package, int32_t objects, int endWritten) {
    if (!package) return EOF;
    uint32_t counters[5] = {0, 0, 0, 0, 0};
    if (store.objectCounter >= 1 && store.objectCounter <= 5)
        counters[store.objectCounter - 1] = static_cast<uint32_t>(objects);
    int ok = endWritten ? 1 : 0;
    StoreFileHeader header;
    if (!UpdateStoreHeaderCounts(package.get(), &header, counters[0], counters[1], counters[2], counters[3],
                                 counters[4]))
        ok = 0;
    if (!StoreClose(package)) ok = 0;
    if (!ok) return EOF;
    // Only a package written whole is registered.
    const FILETIME created = header.created;
    const uint32_t stamp[2] = {created.dwLowDateTime, created.dwHighDateTime};
    return RegisterObjectPackage(store, ferrimo::FieldText(header.title).c_str(), stamp) ? 0 : EOF;
}

// ---- Backup ----

int BackupObjectStore(
    const PerObjectStore& store, const char* root, const char* name,
    const std::function<void(const std::string& objectFile, const std::string& classFolder)>& eachFile,
    const std::function<void(const std::string& folder)>& beforeRegistry) {
    // One change: a crash leaves no part of the backup in the making.
    StoreChange change;
    if (!change.Begun()) return 0;
    const int made = MakeBackupPart(root, name, store.backupPart, [&](const std::string& partial) {
        for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
            const std::string live = ClassFolder(store, c);
            const std::string copy = Join(partial, kObjectClassFolders[c]);
            if (!StoreMakeFolder(copy.c_str())) return false;
            for (const std::string& file : ListPlainFiles(live.c_str(), store.objectFiles)) {
                if (CompareNoCase(file.c_str(), "index.bin") == 0) continue;
                const std::string source = Join(live, file);
                if (!CopyFileContents(source.c_str(), Join(copy, file).c_str())) return false;
                if (eachFile) eachFile(source, copy);
            }
        }
        if (beforeRegistry) beforeRegistry(partial);
        CopyFileContents(RegistryPath(store).c_str(), Join(partial, "registry.bin").c_str());
        return true;
    });
    return made != 0 && change.Commit() ? made : 0;
}

namespace {

// Removes every plain file of every class folder of the store.
// All in one call: one sync of the change's journal before the first goes.
bool EmptyClassFolders(const PerObjectStore& store) {
    std::vector<std::string> paths;
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        const std::string live = ClassFolder(store, c);
        for (const std::string& file : ListPlainFiles(live.c_str(), "*")) paths.push_back(Join(live, file));
    }
    return StoreRemoveFiles(paths) != 0;
}

}  // namespace

int RestoreObjectStore(const PerObjectStore& store, const char* root, const char* name,
                       const std::function<int(const std::string& part)>& rebuild,
                       const std::function<int(const std::string& part)>& beforeRegistry) {
    if (!root || !IsAcceptedBackupName(name) || !rebuild) return 0;
    const std::string part = Join(BackupFolderPath(root, name), store.backupPart);
    if (!FileExists(part.c_str())) return 0;

    // One change: the live store is kept in its journal, and a failed step
    // or a crash puts it back whole. The backup is only read.
    return RunRestoreChange(
        [&] {
            if (!EmptyClassFolders(store) || !rebuild(part)) return 0;
            if (beforeRegistry && !beforeRegistry(part)) return 0;
            // A registry missing from the backup leaves the live one.
            return CopyFileContents(Join(part, "registry.bin").c_str(), RegistryPath(store).c_str()) != 0 ? 1 : 0;
        },
        1, 0, -1);
}

void DeleteObjectTemp(const PerObjectStore& store) {
    if (FileExists(store.saveArea)) DeleteDirectoryTree(store.saveArea);
}

// ---- Objects that have entries ----

int ResolveObjectInIndexes(const ObjectIndexSet* set, ObjectRecord* rec) {
    if (!set || !rec) return 0;
    if (IsObjectInIndexes(set, rec)) return 1;
    // Only a built-in comet or minor planet has an alias; the look-up's
    // instant is built only for them.
    const uint32_t mask = rec->classFlags;
    if (IsUserObjectType(rec->objectType) || (mask != kClassComet && mask != kClassMinorPlanet)) return 0;
    LocationRecord site;
    TimeContext time;
    MakeAliasSiteAndTime(&site, &time);
    ObjectRecord alias;
    // A name or comet file that cannot be read (-1) leaves the object itself.
    if (FindObjectAlias(rec, &site, &time, &alias) != 1 || !IsObjectInIndexes(set, &alias)) return 0;
    *rec = alias;
    return 1;
}

namespace {

// The object that the store files rec's entries under, in *target: 1, 0 when
// it has none, -1 when the indexes cannot be loaded.
int FindFiledObject(const PerObjectStore& store, const ObjectRecord* rec, ObjectRecord* target) {
    ObjectIndexSet set;
    if (!LoadObjectIndexes(store, &set)) return -1;
    *target = *rec;
    return ResolveObjectInIndexes(&set, target);
}

}  // namespace

int AddObjectEntry(const PerObjectStore& store, const ObjectRecord* rec, const char* first, const char* second,
                   int (*append)(const ObjectRecord*, const char*, const char*)) {
    if (!rec || !first || !second || !append || first[0] == '\0' || !IsStorableLine(first, second)) return -1;
    // One change from the first write on: the indexes that a new store gets,
    // the key of a new object, its file and its line.
    StoreChange change;
    if (!change.Begun()) return 0;
    ObjectRecord target;
    const int found = FindFiledObject(store, rec, &target);
    if (found < 0) return 0;
    if (!found) {
        // A new object: its key first, then its line.
        std::string indexPath;
        IndexFile before;
        // Both files with their replacements' temporary files, in the
        // journal's first write.
        for (const std::string& path : {ObjectFilePath(store, rec->objectType, rec->classFlags, rec->objectId),
                                        ObjectIndexPath(store, rec->classFlags)})
            if (!path.empty()) StoreChangeKeepReplacement(path.c_str());
        const int inserted = InsertKey(store, rec, &indexPath, &before);
        if (inserted != 1) return inserted == -1 && change.Commit() ? -1 : 0;
        target = *rec;
    }
    const int appended = append(&target, first, second);
    return appended != 0 && change.Commit() ? appended : 0;
}

int DeleteObjectEntries(const PerObjectStore& store, const ObjectRecord* rec, int32_t exactOnly) {
    // A store that does not exist holds nothing to delete, and is not made
    // for it.
    if (!rec || !FileExists(store.root)) return 0;
    // One change from the first write on (indexes that the look-up makes
    // included).
    StoreChange change;
    if (!change.Begun()) return 0;
    ObjectRecord target;
    if (FindFiledObject(store, rec, &target) != 1) return 0;
    // What is filed under an alias of another type belongs to that object.
    if (exactOnly && target.objectType != rec->objectType) return 0;
    return RemoveObjectFile(store, &target, true) && change.Commit() ? 1 : 0;
}

int ExportObjectEntries(const PerObjectStore& store, FILE* package, const ObjectRecord* rec,
                        int (*entries)(FILE* package, FILE* objectFile)) {
    if (!package || !rec || !entries) return -1;
    ObjectRecord target;
    const int found = FindFiledObject(store, rec, &target);
    if (found <= 0) return found;
    StoreStream file = OpenObjectFile(store, &target);
    if (!file) return -1;
    const uint32_t id = target.objectId;
    unsigned char head[kPackageObjectHeadSize];
    head[0] = target.objectType;
    std::memcpy(head + 1, &id, sizeof id);
    if (!StoreWriteHere(package, head, sizeof head) || !WriteUserObjectRecord(package, target.objectType, id))
        return -1;
    return entries(package, file.get());
}

int ImportObjectBlocks(FILE* package, int32_t objects, void (*progress)(int32_t),
                       const std::function<int(FILE*, const ObjectRecord&, ProgressTicker&)>& entries) {
    if (!package || !entries) return -1;
    ProgressTicker steps(objects, progress);
    int64_t added = 0;
    for (;;) {
        unsigned char head[kPackageObjectHeadSize];
        if (!StoreReadHere(package, head, sizeof head)) return -1;
        const uint8_t type = head[0];
        uint32_t id = 0;
        std::memcpy(&id, head + 1, sizeof id);
        // The writers end the objects with five zero bytes; an object of id
        // 0 (the Sun, constellation part 0) is an object like any other.
        if (type == 0 && id == 0) return static_cast<int>(std::min<int64_t>(added, INT32_MAX));
        if (!ReadUserObjectRecord(package, type, &id)) return -1;
        ObjectRecord rec{};
        ClearObjectRecord(&rec);
        rec.objectType = type;
        rec.objectId = id;
        rec.classFlags = ClassFlagsFromType(type, 0, 0, 0);
        const int n = entries(package, rec, steps);
        if (n < 0) return -1;
        added += n;
    }
}

int ImportObjectPackage(const PerObjectStore& store, const char* path, StoreFileHeader* header, char** description,
                        const std::function<int(FILE* package, int32_t objects)>& body) {
    if (description) *description = nullptr;
    StoreFileHeader local;
    StoreFileHeader* head = header ? header : &local;
    StoreStream file = path ? StoreOpenRegular(path) : nullptr;
    if (!file || !body) return -1;
    // The description is read whole (the objects follow it), also when the
    // caller does not ask for it.
    char* text = nullptr;
    if (!ReadStoreHeader(file.get(), head, &text)) return -1;
    const uint32_t counters[5] = {head->counter1, head->counter2, head->counter3, head->counter4, head->counter5};
    const uint32_t objects = store.objectCounter >= 1 && store.objectCounter <= 5 ? counters[store.objectCounter - 1]
                                                                                  : 0;
    const int added = IsStoreHeaderAccepted(head, store.packageKind)
                          ? body(file.get(), static_cast<int32_t>(std::min<uint32_t>(objects, INT32_MAX)))
                          : -1;
    const FILETIME created = head->created;
    const uint32_t stamp[2] = {created.dwLowDateTime, created.dwHighDateTime};
    // A package that could not be registered is reported as not imported:
    // importing it again adds nothing twice and registers it.
    if (added < 0 || !RegisterObjectPackage(store, ferrimo::FieldText(head->title).c_str(), stamp)) {
        std::free(text);
        return -1;
    }
    if (description) {
        *description = text;
    } else {
        std::free(text);
    }
    return added;
}

int RebuildObjectStore(const PerObjectStore& store, const std::string& part,
                       const std::function<int(const ObjectRecord& rec, const std::string& line,
                                               const std::string& backupClassFolder)>& addLine) {
    if (!addLine) return 0;
    // The whole rebuild is one change (its adds are levels of it, with one
    // journal): a failure leaves the store as the rebuild found it.
    StoreChange change;
    if (!change.Begun()) return 0;
    // Every index is made empty first, so that no object filed in another
    // class than its backup folder's is lost to a later class's new index.
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        if (CreateObjectIndex(store, c) != 2) return 0;
    }
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        const std::string folder = Join(part, kObjectClassFolders[c]);
        for (const std::string& name : ListPlainFiles(folder.c_str(), "*.dat")) {
            StoreStream file = StoreOpenRegular(Join(folder, name).c_str());
            int id = 0, type = 0, flags = 0;
            if (!file || !ReadVersionHeadLines(file.get(), &id, &type, &flags)) return 0;
            ObjectRecord rec{};
            ClearObjectRecord(&rec);
            rec.objectId = static_cast<uint32_t>(id);
            rec.objectType = static_cast<uint8_t>(type);
            rec.classFlags = static_cast<uint32_t>(flags);
            for (const std::string& line : ReadObjectLines(file.get())) {
                if (!addLine(rec, line, folder)) return 0;
            }
        }
    }
    return change.Commit();
}
