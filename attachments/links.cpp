/*
 * Binds the shared per-object store routines to the links store; most functions here only pass on
 * their arguments, usually with kLinkStore. The parts with logic of their own are the append with
 * its duplicate check, the test for which links may travel in packages, and the length-prefixed
 * package entries. Import and restore both end in AddLink, which hands AppendLinkLine to the
 * shared routine as the step that writes a line. A package is built by CreateLinkPackage,
 * ExportObjectLinks for each object, WriteLinkPackageEnd and CloseLinkPackage, in that order.
 */
#include "attachments/links.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "astro/stringutil.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"

int EnsureLinkIndexes() { return EnsureObjectIndexes(kLinkStore); }

int CreateLinkIndex(int32_t objectClass) { return CreateObjectIndex(kLinkStore, objectClass); }

std::string LinkIndexPath(uint32_t classFlag) { return ObjectIndexPath(kLinkStore, classFlag); }

std::string LinkFilePath(uint32_t type, uint32_t classFlag, uint32_t id) {
    return ObjectFilePath(kLinkStore, type, classFlag, id);
}

int LoadLinkIndexes(LinkIndexSet* set) { return LoadObjectIndexes(kLinkStore, set); }

void FreeLinkIndexes(LinkIndexSet* set) { FreeObjectIndexes(set); }

int CompareLinkKey(const void* key, const void* source, int32_t index, const void** element) {
    return CompareObjectKey(key, source, index, element);
}

int IsObjectInLinkIndexes(const LinkIndexSet* set, const ObjectRecord* rec) { return IsObjectInIndexes(set, rec); }

int ListLinkedObjects(std::vector<ClassKey>* entries) { return ListObjectKeys(kLinkStore, entries); }

int MarkUserIdsInLinks(uint32_t type, uint8_t* marks, uint32_t size) {
    return MarkUserIds(kLinkStore, type, marks, size);
}

StoreStream OpenLinkFile(const ObjectRecord* rec) { return OpenObjectFile(kLinkStore, rec); }

int ReadLinkLine(FILE* file, char* address, char* description) { return ReadObjectLine(file, address, description); }

int SplitLinkLine(const char* line, char* address, char* description) {
    return SplitObjectLine(line, address, description);
}

int ReadLinkLineAt(FILE* file, int32_t n, char* address, char* description) {
    return ReadObjectLineAt(file, n, address, description);
}

int AppendLinkLine(const ObjectRecord* rec, const char* address, const char* description) {
    // Tested before anything is opened, because OpenLinkFile creates a missing file and a refused
    // line must not leave one behind.
    if (!rec || !IsStorableLine(address, description)) return 0;
    // A file that the open makes and the line are one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    StoreStream file = OpenLinkFile(rec);
    if (!file) return 0;
    // The stream stands behind the head lines after the open, so the scan compares links only.
    for (const std::string& line : ReadObjectLines(file.get())) {
        if (CompareNoCase(FirstPartOf(line).c_str(), address) == 0) return change.Commit() ? -1 : 0;
    }
    // The file is closed before the commit, so a close that fails gives 0 and the change is not
    // committed.
    if (!AppendObjectLine(file.get(), address, description) || !StoreClose(file)) return 0;
    return change.Commit();
}

int DeleteLink(const ObjectRecord* rec, const char* address) {
    return DeleteObjectLines(kLinkStore, rec, address, false);
}

StoreStream CreateLinkPackage(const char* path, const char* title, const char* description) {
    return CreateObjectPackage(kLinkStore, path, title, description);
}

int WriteLinkPackageEnd(FILE* package) { return WriteObjectPackageEnd(package); }

int CloseLinkPackage(StoreStream& package, int32_t objects) { return CloseObjectPackage(kLinkStore, package, objects); }

int32_t FindLinkRegistryEntry(const char* name, uint32_t* stamp) {
    return FindObjectRegistryEntry(kLinkStore, name, stamp);
}

int RegisterLinkPackage(const char* name, const uint32_t* stamp) {
    return RegisterObjectPackage(kLinkStore, name, stamp);
}

int IsPortableLink(const char* line) {
    auto address = std::make_unique<char[]>(kObjectLineSize);
    auto description = std::make_unique<char[]>(kObjectLineSize);
    SplitLinkLine(line, address.get(), description.get());
    const std::string lower = LowerCase(address.get());
    const std::string_view text = lower;
    if (text.starts_with("http://") || text.starts_with("https://")) {
        for (const char* part : {"cgi", ".pl", "=", "&", "?"}) {
            if (text.find(part) != std::string_view::npos) return 0;
        }
        return 1;
    }
    return text.starts_with("ftp") ? 1 : 0;
}

int WritePortableLinks(FILE* package, FILE* linkFile) {
    if (!package || !linkFile) return -1;
    int written = 0;
    for (std::string& line : ReadObjectLines(linkFile)) {
        if (!IsPortableLink(line.c_str())) continue;
        const uint32_t length = static_cast<uint32_t>(line.size() + 1);
        if (!StoreWriteHere(package, &length, sizeof length) || !StoreWriteHere(package, line.c_str(), length))
            return -1;
        ++written;
    }
    // Written even when no link was portable, since the reader stops only at a zero length. No
    // entry can be mistaken for it: the NUL alone makes a length of 1.
    const uint32_t end = 0;
    return StoreWriteHere(package, &end, sizeof end) ? written : -1;
}

int ReadPackageLinkEntry(FILE* package, std::string* line) {
    if (!package || !line) return -1;
    line->clear();
    uint32_t length = 0;
    if (!StoreReadHere(package, &length, sizeof length)) return -1;
    if (length == 0) return 0;
    // Must come before the read, which fills a fixed buffer of kObjectLineSize bytes. The smallest
    // entry is one character and its NUL.
    if (length < 2 || length > kObjectLineSize) return -1;
    char bytes[kObjectLineSize];
    if (!StoreReadHere(package, bytes, length) || bytes[length - 1] != '\0') return -1;
    // Cuts at an earlier NUL if there is one: the six bytes "ab", NUL, "cd", NUL give "ab". The
    // whole entry has been read by then, so the stream stands at the next one.
    line->assign(bytes, strnlen(bytes, length - 1));
    return 1;
}

int SplitPackageLink(const std::string& line, char* address, char* description) {
    // Emptied first, so a line that is passed over leaves no text of the previous link in buffers
    // the caller reuses.
    if (address) address[0] = '\0';
    if (description) description[0] = '\0';
    std::string_view text = line;
    // Takes off one LF only; a line ending in CR LF keeps its CR and is refused by the next test.
    if (text.ends_with('\n')) text.remove_suffix(1);
    // A line end inside would add lines that the portability check never saw.
    if (text.find_first_of("\r\n") != std::string_view::npos) return 0;
    const std::string cut(text);
    // The export filter is applied again on reading, so the rule holds whatever the package
    // contains.
    if (!IsPortableLink(cut.c_str())) return 0;
    return SplitLinkLine(cut.c_str(), address, description);
}

int BackupLinks(const char* root, const char* name) {
    return BackupObjectStore(kLinkStore, root, name, nullptr, nullptr);
}

void DeleteLinkTemp() { DeleteObjectTemp(kLinkStore); }

int ResolveLinkedObject(const LinkIndexSet* set, ObjectRecord* rec) { return ResolveObjectInIndexes(set, rec); }

int AddLink(const ObjectRecord* rec, const char* address, const char* description) {
    return AddObjectEntry(kLinkStore, rec, address, description, AppendLinkLine);
}

int DeleteObjectLinks(const ObjectRecord* rec, int32_t exactOnly) {
    return DeleteObjectEntries(kLinkStore, rec, exactOnly);
}

int ExportObjectLinks(FILE* package, const ObjectRecord* rec) {
    return ExportObjectEntries(kLinkStore, package, rec, WritePortableLinks);
}

int ImportLinkPackageBody(FILE* package, int32_t objects, void (*progress)(int32_t)) {
    return ImportObjectBlocks(package, objects, progress, [](FILE* in, const ObjectRecord& rec, ProgressTicker& steps) {
        std::string line;
        auto address = std::make_unique<char[]>(kObjectLineSize);
        auto description = std::make_unique<char[]>(kObjectLineSize);
        int added = 0;
        for (;;) {
            const int read = ReadPackageLinkEntry(in, &line);
            if (read < 0) return -1;
            steps.Tick();  // end markers count too
            if (read == 0) return added;
            // A passed-over entry has already been read in full, so the loop goes straight on to
            // the next length.
            if (!SplitPackageLink(line, address.get(), description.get())) continue;
            const int result = AddLink(&rec, address.get(), description.get());
            // Only 0 stops the import. A result of -1, such as an address already listed, is
            // neither an error nor counted.
            if (result == 0) return -1;
            if (result == 1 && added < INT32_MAX) ++added;
        }
    });
}

int ImportLinkPackage(const char* path, StoreFileHeader* header, char** description, void (*progress)(int32_t)) {
    // One batch: the files the import writes (each new object's key in its
    // class index, its link file) are synced once, at its end, rather than
    // object by object; a crash anywhere in it leaves the links as before.
    const bool batched = StoreBeginBatch() == 1;
    int added = ImportObjectPackage(kLinkStore, path, header, description, [progress](FILE* package, int32_t objects) {
        return ImportLinkPackageBody(package, objects, progress);
    });
    // Only a batch begun here is ended here. StoreEndBatch stands before the test of added, so the
    // batch is ended after a failed import too.
    if (batched && !StoreEndBatch() && added >= 0) {
        // The links could not be saved: the import is reported as failed.
        if (description) {
            // The text is malloc'd, hence free; the pointer is then cleared so that the caller
            // does not free it again.
            std::free(*description);
            *description = nullptr;
        }
        added = -1;
    }
    return added;
}

int RestoreLinks(const char* root, const char* name) {
    return RestoreObjectStore(
        kLinkStore, root, name,
        [](const std::string& part) {
            return RebuildObjectStore(kLinkStore, part,
                                      [](const ObjectRecord& rec, const std::string& line, const std::string&) {
                                          auto address = std::make_unique<char[]>(kObjectLineSize);
                                          auto description = std::make_unique<char[]>(kObjectLineSize);
                                          SplitLinkLine(line.c_str(), address.get(), description.get());
                                          // A link that AddLink declines with -1, such as a
                                          // duplicate or an empty address, counts as handled; only
                                          // a real failure (0) is reported to the rebuild.
                                          return AddLink(&rec, address.get(), description.get()) != 0 ? 1 : 0;
                                      });
        },
        nullptr);
}
