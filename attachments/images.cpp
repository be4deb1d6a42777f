/*
 * Keeps a list of image paths for each sky object and carries those lists, with the image files
 * themselves, through packages and backups. Listing, indexing and the framing of packages are
 * handed to the shared per-object store code; the work done here is on the image files and their
 * plot records. AppendImageLine does the writing behind AddImage, which both the package import
 * and the restore go through. WritePackageImages and ReadPackageImage are two halves of one byte
 * layout and have to change together.
 */
#include "attachments/images.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "astro/stringutil.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "files/storeheader.h"
#include "platform/kernel/fileio.h"
#include "stores/imageplot.h"

namespace {

bool SamePath(const std::string& line, const char* path) { return CompareNoCase(FirstPartOf(line).c_str(), path) == 0; }

// The part of a stored path after its last '\' or '/'.
std::string BaseNameOf(const char* path) {
    auto name = std::make_unique<char[]>(kObjectLineSize);
    ExtractFileName(path, name.get(), kObjectLineSize);
    return name.get();
}

// A base name that names a file in a folder: not empty, "." or "..".
bool IsFileBaseName(const std::string& base) { return !base.empty() && base != "." && base != ".."; }

// True when a path climbs out of a folder: one of its components ('/' or '\'
// apart) is "..".
bool HasParentStep(std::string_view path) {
    // The piece is compared before the end is tested, so the last component is checked too. For
    // "a/../b" the pieces are "a" and then "..", which gives true; "a/b..c" gives false because
    // only a whole component counts.
    for (;;) {
        const std::size_t end = path.find_first_of("/\\");
        if (path.substr(0, end) == "..") return true;
        if (end == std::string_view::npos) return false;
        path.remove_prefix(end + 1);
    }
}

// Copies the image files that an object file lists into the backup's class
// folder, under their base names (not checked: a missing image is no fault
// of the backup).
void CopyListedImages(const std::string& objectFile, const std::string& classFolder) {
    StoreStream file = StoreOpen(objectFile.c_str(), "rb");
    // The version head has to be read off first, since the object lines are taken from the
    // stream's position after it.
    if (!file || !ReadVersionHeadLines(file.get(), nullptr, nullptr, nullptr)) return;
    auto path = std::make_unique<char[]>(kObjectLineSize);
    auto description = std::make_unique<char[]>(kObjectLineSize);
    for (const std::string& line : ReadObjectLines(file.get())) {
        if (!SplitImageLine(line.c_str(), path.get(), description.get())) continue;
        const std::string base = BaseNameOf(path.get());
        if (!IsFileBaseName(base)) continue;
        CopyFileContents(path.get(), (classFolder + "/" + base).c_str());
    }
}

}  // namespace

// From here to DeleteImageTemp the functions only pass their arguments on to the shared per-object
// code, adding kImageStore where the store has to be named.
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

StoreStream OpenImageFile(const ObjectRecord* rec) { return OpenObjectFile(kImageStore, rec); }

int ReadImageLine(FILE* file, char* path, char* description) { return ReadObjectLine(file, path, description); }

int SplitImageLine(const char* line, char* path, char* description) { return SplitObjectLine(line, path, description); }

int ReadImageLineAt(FILE* file, int32_t n, char* path, char* description) {
    return ReadObjectLineAt(file, n, path, description);
}

int32_t FindImageRegistryEntry(const char* name, uint32_t* stamp) {
    return FindObjectRegistryEntry(kImageStore, name, stamp);
}

int RegisterImagePackage(const char* name, const uint32_t* stamp) {
    return RegisterObjectPackage(kImageStore, name, stamp);
}

StoreStream CreateImagePackage(const char* path, const char* title, const char* description) {
    return CreateObjectPackage(kImageStore, path, title, description);
}

int WriteImagePackageEnd(FILE* package) { return WriteObjectPackageEnd(package); }

int CloseImagePackage(StoreStream& package, int32_t objects) {
    return CloseObjectPackage(kImageStore, package, objects);
}

void DeleteImageTemp() { DeleteObjectTemp(kImageStore); }

int AppendImageLine(const ObjectRecord* rec, const char* path, const char* description) {
    if (!rec || !IsStorableLine(path, description)) return 0;
    // A file that the open makes and the new line are one change.
    StoreChange change;
    // Leaving without Commit gives the change up, so a return of 0 further down also takes back a
    // file that OpenImageFile has just made.
    if (!change.Begun()) return 0;
    StoreStream file = OpenImageFile(rec);
    if (!file) return 0;
    std::vector<std::string> lines = ReadObjectLines(file.get());
    const bool listed = std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return SamePath(l, path); });
    // A listed path with an empty description goes this way too: adding "a.jpg" with "" to a file
    // that holds "a.jpg#Moon" keeps that line and appends a second one without a description.
    if (!listed || description[0] == '\0') {
        // The close has to succeed before the commit, because buffered bytes may reach the file
        // only then.
        if (!AppendObjectLine(file.get(), path, description) || !StoreClose(file)) return 0;
        return change.Commit();
    }
    // A new description: the path's lines give way to the new line, in one
    // rewrite of the file (the key stays, so the object keeps its images).
    file.reset();
    // The lines as read stay intact for the comparison further down. With "a.jpg#old" and
    // "b.jpg#x" listed, a new description for a.jpg gives "b.jpg#x", "a.jpg#new": the path moves
    // to the end and the others keep their order.
    std::vector<std::string> kept = lines;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const std::string& l) { return SamePath(l, path); }),
               kept.end());
    // The newline is part of the text because the lines read from the file carry theirs; without
    // it the comparison below would not recognise an unchanged list.
    kept.push_back(std::string(path) + "#" + description + "\n");
    // Listed last already with that description: nothing to rewrite.
    if (kept == lines) return change.Commit();
    return ReplaceObjectFile(kImageStore, rec, kept) && change.Commit() ? 1 : 0;
}

int DeleteImage(const ObjectRecord* rec, const char* path) { return DeleteObjectLines(kImageStore, rec, path, true); }

int RemoveImageIndexKey(const ObjectRecord* rec) { return RemoveObjectKey(kImageStore, rec); }

int DeleteImageEverywhere(const char* path) {
    if (!path) return 0;
    // Every object's file and index is one change: when a write fails, the
    // path stays with every object. An object whose file is refused (it does
    // not open or names another object) keeps its lines; the others are done.
    StoreChange change;
    if (!change.Begun()) return 0;
    // The count of failed store calls tells two kinds of 0 from DeleteImage apart. If it has
    // moved, a file operation failed and the whole change is given up; if it has not, only that
    // object was refused and the loop goes on.
    const long failures = StoreFailedCalls();
    std::vector<ClassKey> objects;
    if (!ListImagedObjects(&objects)) return 0;
    int all = 1;
    for (const ClassKey& object : objects) {
        ObjectRecord rec{};
        ClearObjectRecord(&rec);
        // An index entry holds just a key and a class flag, so the record that DeleteImage needs
        // is rebuilt from them: the masked key gives the identifier, and the key's user mark helps
        // to choose the object type.
        rec.objectId = object.key & kKeyIdMask;
        rec.classFlags = object.classFlag;
        rec.objectType = NoteTypeFromClass(ClassFromFlag(object.classFlag), IsUserKey(object.key));
        if (DeleteImage(&rec, path)) continue;
        if (StoreFailedCalls() != failures) return 0;
        all = 0;
    }
    return change.Commit() ? all : 0;
}

// The count is tested before the streams, so n <= 0 succeeds even when a stream is null. For n =
// 5000 the chunks are 2048, 2048 and 904 bytes. A failure part-way can leave the earlier chunks in
// the target, so the caller has to discard what it was writing.
int CopyStreamBytes(FILE* from, FILE* to, int32_t n) {
    if (n <= 0) return 1;
    if (!from || !to) return 0;
    constexpr int32_t kChunk = 2048;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(n, kChunk)));
    for (int32_t left = n; left > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min(left, kChunk));
        if (!StoreReadHere(from, buffer.data(), chunk) || !StoreWriteHere(to, buffer.data(), chunk)) return 0;
        left -= static_cast<int32_t>(chunk);
    }
    return 1;
}

namespace {

// These markers stand in the package bytes and the reader refuses any other value, so changing one
// would make packages already written unreadable.
constexpr uint8_t kImageEnd = 0;
constexpr uint8_t kImageAlone = 1;
constexpr uint8_t kImageWithPlot = 2;
// The largest size that still fits the int32_t count of CopyStreamBytes; both the writer and the
// reader of packages test against it before they cast.
constexpr uint32_t kLargestImage = 0x7FFFFFFFu;

// The registry's record of an image file, by its base name.
bool FindPlotOf(const std::string& base, PlotRecord* record) {
    // A registry that does not open counts as "no record": the image is then exported alone,
    // without a plot record.
    uint32_t count = 0;
    StoreStream registry = OpenPlotFile(&count);
    return registry && FindPlotRecord(registry.get(), base.c_str(), record) > 0;
}

}  // namespace

// Writes the fields of an entry in the order in which ReadPackageImage takes them apart. A result
// of -1 can come after part of an entry is already in the package, so the caller must not go on
// appending to it.
int WritePackageImages(FILE* package, FILE* imageFile) {
    if (!package || !imageFile) return -1;
    auto path = std::make_unique<char[]>(kObjectLineSize);
    auto description = std::make_unique<char[]>(kObjectLineSize);
    int written = 0;
    for (const std::string& line : ReadObjectLines(imageFile)) {
        if (!SplitImageLine(line.c_str(), path.get(), description.get())) return -1;
        StoreStream image = StoreOpenRegular(path.get());
        // Its whole size: an image too large for one entry is passed over.
        const int64_t whole = image ? StoreFileLength(image.get()) : -1;
        // Measured first and then set back to byte 0, so that the copy below starts at the
        // beginning of the image. A file that did not open arrives here as -1 and is skipped
        // before its null stream is used.
        if (whole < 0 || whole > kLargestImage || fseeko(image.get(), 0, SEEK_SET) != 0) continue;
        const uint32_t size = static_cast<uint32_t>(whole);
        PlotRecord plot;
        const uint8_t marker = FindPlotOf(BaseNameOf(path.get()), &plot) ? kImageWithPlot : kImageAlone;
        // The length counts the closing NUL: "a.jpg#x" with its newline is 8 characters, so 9 is
        // written.
        const uint32_t length = static_cast<uint32_t>(line.size() + 1);
        // The size goes ahead of the bytes, so an image that has become shorter since it was
        // measured makes the copy fail instead of shifting the entries behind it.
        if (!StoreWriteHere(package, &marker, sizeof marker) ||
            (marker == kImageWithPlot && !StoreWriteHere(package, &plot, sizeof plot)) ||
            !StoreWriteHere(package, &length, sizeof length) || !StoreWriteHere(package, line.c_str(), length) ||
            !StoreWriteHere(package, &size, sizeof size) ||
            !CopyStreamBytes(image.get(), package, static_cast<int32_t>(size)))
            return -1;
        ++written;
    }
    // The end marker is written even when no image was, because the reader goes on taking entries
    // until it meets one.
    return StoreWriteHere(package, &kImageEnd, sizeof kImageEnd) ? written : -1;
}

// Reads and checks the whole head of an entry before any file is touched, then either steps over
// the image bytes or writes them to a new file. With a result of 1 the package stands at the next
// marker in both cases, which the import loop relies on.
int ReadPackageImage(FILE* package, const char* folder, PackageImage* image) {
    if (!package || !folder || !image) return -1;
    *image = PackageImage{};
    uint8_t marker = 0;
    if (!StoreReadHere(package, &marker, sizeof marker)) return -1;
    if (marker == kImageEnd) return 0;
    if (marker != kImageAlone && marker != kImageWithPlot) return -1;
    PlotRecord plot;
    if (marker == kImageWithPlot && !StoreReadHere(package, &plot, sizeof plot)) return -1;

    uint32_t length = 0;
    char line[kObjectLineSize];
    // The order of the tests matters: the length is held to the buffer's size before that many
    // bytes are read into it, and its last byte is looked at only after the read.
    if (!StoreReadHere(package, &length, sizeof length) || length < 2 || length > kObjectLineSize ||
        !StoreReadHere(package, line, length) || line[length - 1] != '\0')
        return -1;
    // The text ends at the first NUL, even one ahead of the last byte. Its single closing newline
    // is dropped so that the later search for CR or LF finds only those inside the line.
    std::string_view text(line, strnlen(line, length - 1));
    if (text.ends_with('\n')) text.remove_suffix(1);
    auto stored = std::make_unique<char[]>(kObjectLineSize);
    auto description = std::make_unique<char[]>(kObjectLineSize);
    SplitImageLine(std::string(text).c_str(), stored.get(), description.get());
    const std::string base = BaseNameOf(stored.get());

    uint32_t size = 0;
    if (!StoreReadHere(package, &size, sizeof size)) return -1;
    // A size larger than the rest of the package is refused here, before a file is created for it.
    const int64_t left = StoreBytesLeft(package);
    if (left < 0 || size > left || size > kLargestImage) return -1;
    image->path = std::string(folder) + "/" + base;
    image->description = description.get();
    image->passedOver = !IsFileBaseName(base) || text.find_first_of("\r\n") != std::string_view::npos;
    // An image that is already there still gives 1 with written false, so its line is added to the
    // object while the file is left alone.
    if (image->passedOver || FileExists(image->path.c_str())) {
        return fseeko(package, static_cast<off_t>(size), SEEK_CUR) == 0 ? 1 : -1;
    }

    // A database without images has no "user/images" yet: the store's folder
    // (with its class folders and indexes) is made before its first image.
    if (!StoreFileExists(folder) && std::string_view(folder) == kImageStore.root) EnsureImageIndexes();
    // Written beside its place and renamed when complete.
    StoreReplacement replacement;
    // A failure in any of the three steps returns before written is set and before the plot
    // registry is touched.
    if (!StoreBeginReplace(&replacement, image->path.c_str()) ||
        !CopyStreamBytes(package, replacement.file.get(), static_cast<int32_t>(size)) ||
        !StoreCommitReplace(&replacement))
        return -1;
    // The import removes the file again if its line cannot be added, but only with this flag set;
    // setting it for a file found in place would let that file be deleted.
    image->written = true;
    if (marker == kImageWithPlot) {
        // The placement of the file this import wrote, under its own name.
        ferrimo::CopyToField(plot.fileName, LowerCase(base));
        // The plot record is an extra: a registry that does not open leaves the image in place and
        // the result at 1.
        uint32_t count = 0;
        StoreStream registry = OpenPlotFile(&count);
        if (registry) AddOrReplacePlotRecord(registry.get(), &plot);
    }
    return 1;
}

// Without image files the per-object callback is null and only the lists are backed up; the plot
// file is copied either way.
int BackupImages(const char* root, const char* name, int32_t withFiles) {
    return BackupObjectStore(
        kImageStore, root, name, withFiles ? CopyListedImages : nullptr,
        [](const std::string& folder) { CopyFileContents(kPlotFilePath, (folder + "/implot.bin").c_str()); });
}

int ResolveImagedObject(const ImageIndexSet* set, ObjectRecord* rec) { return ResolveObjectInIndexes(set, rec); }

int AddImage(const ObjectRecord* rec, const char* path, const char* description) {
    return AddObjectEntry(kImageStore, rec, path, description, AppendImageLine);
}

int DeleteObjectImages(const ObjectRecord* rec, int32_t exactOnly) {
    return DeleteObjectEntries(kImageStore, rec, exactOnly);
}

int ExportObjectImages(FILE* package, const ObjectRecord* rec) {
    return ExportObjectEntries(kImageStore, package, rec, WritePackageImages);
}

namespace {

std::string ImageFolderOr(const char* folder) {
    return folder && folder[0] ? std::string(folder) : std::string(kImageStore.root);
}

}  // namespace

int ImportImagePackageBody(FILE* package, const char* imageFolder, int32_t objects, void (*progress)(int32_t)) {
    const std::string folder = ImageFolderOr(imageFolder);
    return ImportObjectBlocks(package, objects, progress,
                              [&folder](FILE* in, const ObjectRecord& rec, ProgressTicker& steps) {
                                  int added = 0;
                                  for (;;) {
                                      PackageImage image;
                                      const int read = ReadPackageImage(in, folder.c_str(), &image);
                                      if (read < 0) return -1;
                                      if (read == 0) return added;
                                      // Counted before the test for passed-over images, so
                                      // progress follows the entries read and not the lines added.
                                      steps.Tick();
                                      if (image.passedOver) continue;
                                      const int result = AddImage(&rec, image.path.c_str(), image.description.c_str());
                                      if (result == 0) {
                                          // Only a file that this import wrote is taken away again.
                                          if (image.written) StoreRemove(image.path.c_str());
                                          return -1;
                                      }
                                      // A result of -1 from AddImage means the line was not taken,
                                      // which neither counts nor ends the import. The count stops
                                      // at INT32_MAX instead of overflowing.
                                      if (result == 1 && added < INT32_MAX) ++added;
                                  }
                              });
}

int ImportImagePackage(const char* imageFolder, const char* path, StoreFileHeader* header, char** description,
                       void (*progress)(int32_t)) {
    // Kept in a local string because the callback holds a reference to it; it has to outlive the
    // ImportObjectPackage call.
    const std::string folder = ImageFolderOr(imageFolder);
    return ImportObjectPackage(kImageStore, path, header, description,
                               [&folder, progress](FILE* package, int32_t objects) {
                                   return ImportImagePackageBody(package, folder.c_str(), objects, progress);
                               });
}

int RestoreImages(const char* root, const char* name, const char* imageFolder) {
    // An empty folder stays empty here, unlike in the import, where it becomes the store's root:
    // in a restore it means that images go back to their stored paths.
    const std::string folder = imageFolder && imageFolder[0] ? std::string(imageFolder) : std::string();
    return RestoreObjectStore(
        kImageStore, root, name,
        [&folder](const std::string& part) {
            // Image files copied back by a rebuild that then fails are taken
            // away again.
            std::vector<std::string> copied;
            const int rebuilt = RebuildObjectStore(
                kImageStore, part,
                [&](const ObjectRecord& rec, const std::string& line, const std::string& backupClassFolder) {
                    auto stored = std::make_unique<char[]>(kObjectLineSize);
                    auto description = std::make_unique<char[]>(kObjectLineSize);
                    SplitImageLine(line.c_str(), stored.get(), description.get());
                    std::string path = stored.get();
                    const std::string base = BaseNameOf(stored.get());
                    const std::string copy = backupClassFolder + "/" + base;
                    // When the backup holds no copy of the image, this block is skipped and the
                    // line is restored with its stored path unchanged, even if a folder was given.
                    if (IsFileBaseName(base) && FileExists(copy.c_str())) {
                        // A stored path that climbs out of its folder (a
                        // backup made elsewhere) is not followed: the copy
                        // goes into the store's folder under its base name.
                        if (!folder.empty()) {
                            // A given folder takes precedence over the stored path. Without one,
                            // "../pics/m31.jpg" becomes "m31.jpg" in the store's root folder,
                            // while "pics/m31.jpg" is used as it stands.
                            path = folder + "/" + base;
                        } else if (HasParentStep(path)) {
                            path = std::string(kImageStore.root) + "/" + base;
                        }
                        // A file there already is kept: two images of one base
                        // name share one copy in the backup.
                        if (!FileExists(path.c_str())) {
                            if (!CopyFileContents(copy.c_str(), path.c_str())) return 0;
                            // Only files made by this restore are noted, so the clean-up after a
                            // failed rebuild leaves alone those that were there before.
                            copied.push_back(path);
                        }
                    }
                    // Only 0 stops the rebuild. A line that AddImage turns down with -1 is left
                    // out and the rest of the backup is still restored.
                    return AddImage(&rec, path.c_str(), description.get()) != 0 ? 1 : 0;
                });
            if (!rebuilt) {
                for (const std::string& path : copied) StoreRemove(path.c_str());
            }
            return rebuilt;
        },
        [](const std::string& part) {
            return CopyFileContents((part + "/implot.bin").c_str(), kPlotFilePath) != 0 ? 1 : 0;
        });
}
