/*
 * Keeps lists of image files for sky objects, one "path#description" line per image, mostly by
 * handing each call to the shared object store code with kImageStore naming the store to work on.
 * The logic of its own lies in giving a listed path a new description, taking a path out of all
 * listed objects, copying bytes between streams and adding image files to a backup. Calls that
 * take an ObjectRecord find the object's file through it, while the line readers work on a stream
 * that is already open.
 */
#include "stores/images.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "astro/stringutil.h"
#include "files/fileutil.h"
#include "files/storefile.h"
#include "files/storeheader.h"
#include "platform/kernel/fileio.h"
#include "stores/imageplot.h"

namespace {

// Descriptions play no part and letter case is ignored, so "M31.jpg#Core" matches the path
// "m31.JPG".
bool SamePath(const std::string& line, const char* path) {
    return CompareNoCase(FirstPartOf(line).c_str(), path) == 0;
}

// The part of a stored path after its last '\' or '/'.
std::string BaseNameOf(const char* path) {
    auto name = std::make_unique<char[]>(kObjectLineSize);
    ExtractFileName(path, name.get(), kObjectLineSize);
    return name.get();
}

// Copies the image files that an object file lists into the backup's class
// folder, under their base names (not checked: a missing image is no fault
// of the backup).
void CopyListedImages(const std::string& objectFile, const std::string& classFolder) {
    UniqueFile file(PlatformFopen(objectFile.c_str(), "rb"));
    // The head is read before the lines. A file that does not open, or whose head does not read,
    // adds no images and reports nothing.
    if (!file || !ReadVersionHeadLines(file.get(), nullptr, nullptr, nullptr)) return;
    auto path = std::make_unique<char[]>(kObjectLineSize);
    auto description = std::make_unique<char[]>(kObjectLineSize);
    for (const std::string& line : ReadObjectLines(file.get())) {
        if (!SplitImageLine(line.c_str(), path.get(), description.get())) continue;
        const std::string base = BaseNameOf(path.get());
        // Such a base name would make the target the class folder itself or its parent instead of
        // a file inside it.
        if (base.empty() || base == "." || base == "..") continue;
        CopyFileContents(path.get(), (classFolder + "/" + base).c_str());
    }
}

}  // namespace

int EnsureImageIndexes() { return EnsureObjectIndexes(kImageStore); }

int CreateImageIndex(int32_t objectClass) { return CreateObjectIndex(kImageStore, objectClass); }

std::string ImageIndexPath(uint32_t classFlag) { return ObjectIndexPath(kImageStore, classFlag); }

std::string ImageFilePath(uint32_t type, uint32_t classFlag, uint32_t id) {
    return ObjectFilePath(kImageStore, type, classFlag, id);
}

int LoadImageIndexes(ImageIndexSet* set) { return LoadObjectIndexes(kImageStore, set); }

void FreeImageIndexes(ImageIndexSet* set) { FreeObjectIndexes(set); }

int CompareImageKey(const void* key, const void* source, int32_t index, const void** element) {
    return CompareObjectKey(key, source, index, element);
}

int IsObjectInImageIndexes(const ImageIndexSet* set, const ObjectRecord* rec) { return IsObjectInIndexes(set, rec); }

int ListImagedObjects(std::vector<ClassKey>* entries) { return ListObjectKeys(kImageStore, entries); }

int MarkUserIdsInImages(uint32_t type, uint8_t* marks, uint32_t size) {
    return MarkUserIds(kImageStore, type, marks, size);
}

// The stream comes back as a raw pointer that the caller must close; AppendImageLine hands it to a
// UniqueStoreFile for that.
FILE* OpenImageFile(const ObjectRecord* rec) { return OpenObjectFile(kImageStore, rec); }

int ReadImageLine(FILE* file, char* path, char* description) { return ReadObjectLine(file, path, description); }

// No buffer sizes are passed, so the caller must provide the room; CopyListedImages gives each
// buffer kObjectLineSize bytes.
int SplitImageLine(const char* line, char* path, char* description) {
    return SplitObjectLine(line, path, description);
}

int ReadImageLineAt(FILE* file, int32_t n, char* path, char* description) {
    return ReadObjectLineAt(file, n, path, description);
}

int32_t FindImageRegistryEntry(const char* name, uint32_t* stamp) {
    return FindObjectRegistryEntry(kImageStore, name, stamp);
}

int RegisterImagePackage(const char* name, const uint32_t* stamp) {
    return RegisterObjectPackage(kImageStore, name, stamp);
}

FILE* CreateImagePackage(const char* path, const char* title, const char* description) {
    return CreateObjectPackage(kImageStore, path, title, description);
}

int WriteImagePackageEnd(FILE* package) { return WriteObjectPackageEnd(package); }

int CloseImagePackage(FILE* package, int32_t objects) { return CloseObjectPackage(kImageStore, package, objects); }

void DeleteImageTemp() { DeleteObjectTemp(kImageStore); }

int AppendImageLine(const ObjectRecord* rec, const char* path, const char* description) {
    if (!rec || !IsStorableLine(path, description)) return 0;
    UniqueStoreFile file(OpenImageFile(rec));
    if (!file) return 0;
    std::vector<std::string> lines = ReadObjectLines(file.get());
    const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return SamePath(l, path); });
    // Only a listed path with a non-empty description goes on to the rewrite. With "a.jpg#old"
    // stored, adding "A.JPG" with "new" leaves the single line "A.JPG#new", in the caller's
    // spelling.
    if (!listed || description[0] == '\0') return AppendObjectLine(file.get(), path, description);
    // A new description: the path's lines give way to the new line, in one
    // rewrite of the file (the key stays, so the object keeps its images).
    file.reset();
    // All lines of the path go, so repeated entries shrink to one. The other lines keep their
    // order and the new one moves to the end.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const std::string& l) { return SamePath(l, path); }),
                lines.end());
    lines.push_back(std::string(path) + "#" + description + "\n");
    return ReplaceObjectFile(kImageStore, rec, lines);
}

int DeleteImage(const ObjectRecord* rec, const char* path) { return DeleteObjectLines(kImageStore, rec, path, true); }

int RemoveImageIndexKey(const ObjectRecord* rec) { return RemoveObjectKey(kImageStore, rec); }

int DeleteImageEverywhere(const char* path) {
    std::vector<ClassKey> objects;
    if (!path || !ListImagedObjects(&objects)) return 0;
    int all = 1;
    // The keys were collected before the first deletion, so changes to the indexes cannot upset
    // this walk. With no objects listed the result is 1.
    for (const ClassKey& object : objects) {
        ObjectRecord rec{};
        ClearObjectRecord(&rec);
        rec.objectId = object.key & kKeyIdMask;
        rec.classFlags = object.classFlag;
        // The user test needs the whole key, not the masked identifier stored above.
        rec.objectType = NoteTypeFromClass(ClassFromFlag(object.classFlag), IsUserKey(object.key));
        if (!DeleteImage(&rec, path)) all = 0;  // the others are still done
    }
    return all;
}

int CopyStreamBytes(FILE* from, FILE* to, int32_t n) {
    if (n <= 0) return 1;
    if (!from || !to) return 0;
    constexpr int32_t kChunk = 2048;
    // The buffer is never larger than the copy needs: n = 100 takes 100 bytes, while n = 5000
    // takes 2048 and copies chunks of 2048, 2048 and 904.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(n, kChunk)));
    for (int32_t left = n; left > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min(left, kChunk));
        // A failure ends the copy with 0, and chunks already written are not taken back here.
        if (!StoreReadHere(from, buffer.data(), chunk) || !StoreWriteHere(to, buffer.data(), chunk)) return 0;
        left -= static_cast<int32_t>(chunk);
    }
    return 1;
}

int BackupImages(const char* root, const char* name, int32_t withFiles) {
    // Without withFiles no image files are copied, but the plot registry copy is still requested.
    // Its result is dropped, so a missing registry does not fail the backup.
    return BackupObjectStore(kImageStore, root, name, withFiles ? CopyListedImages : nullptr,
                             [](const std::string& folder) {
                                 CopyFileContents(kPlotFilePath, (folder + "/implot.bin").c_str());
                             });
}
