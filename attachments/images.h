// The images store "user/images": image files (photographs, sketches,
// charts) attached to sky objects with a description each, kept like the
// links: one text file per object in the folder of its class, listing the
// image paths, with a sorted index of the objects that have images per
// class; image packages (exchange kind 4) with their registry, and named
// backups that may carry the image files too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attachments/perobject.h"
#include "files/change/storefile.h"
#include "objects/objectrecord.h"

using ImageIndexSet = ObjectIndexSet;

// ---- As the links store, under "user/images" ----
int EnsureImageIndexes();
int CreateImageIndex(int32_t objectClass);
std::string ImageIndexPath(uint32_t classFlag);
std::string ImageFilePath(uint32_t type, uint32_t classFlag, uint32_t id);
int LoadImageIndexes(ImageIndexSet* set);
void FreeImageIndexes(ImageIndexSet* set);
int CompareImageKey(const void* key, const void* source, int32_t index, const void** element);
int IsObjectInImageIndexes(const ImageIndexSet* set, const ObjectRecord* rec);
int ListImagedObjects(std::vector<ClassKey>* entries);
int MarkUserIdsInImages(uint32_t type, uint8_t* marks, uint32_t size);
// Paths and descriptions travel in buffers of kObjectLineSize (1,024) bytes.
StoreStream OpenImageFile(const ObjectRecord* rec);
int ReadImageLine(FILE* file, char* path, char* description);
int SplitImageLine(const char* line, char* path, char* description);
int ReadImageLineAt(FILE* file, int32_t n, char* path, char* description);
int32_t FindImageRegistryEntry(const char* name, uint32_t* stamp);
int RegisterImagePackage(const char* name, const uint32_t* stamp);
// The kind-4 header; the object count goes into the fifth counter.
StoreStream CreateImagePackage(const char* path, const char* title, const char* description);
int WriteImagePackageEnd(FILE* package);
int CloseImagePackage(StoreStream& package, int32_t objects);
// Deletes "tmp/images" (the save area of earlier releases).
void DeleteImageTemp();
// As ResolveLinkedObject, for images.
int ResolveImagedObject(const ImageIndexSet* set, ObjectRecord* rec);
// As AddLink, with AppendImageLine: 1 added (a listed path with a new
// description replaces its lines), -1 not added (an empty path, a class
// without a folder or an index that does not open, a CR or LF, a line of
// more than 1,023 characters), 0 on failure with the store as it was.
int AddImage(const ObjectRecord* rec, const char* path, const char* description);
// As DeleteObjectLinks: the object's image file and key go; the image files
// themselves are kept.
int DeleteObjectImages(const ObjectRecord* rec, int32_t exactOnly);

// ---- Of its own ----

// Lists "<path>#<description>" for the object. A path that is listed already
// is listed again with a new description in place of its lines (in one
// step); with an empty description it is listed once more; a file that the
// open makes is part of the same change. 1, or 0 on failure (the file as it
// was), also for a path or description holding a CR
// or LF, or a line of more than 1,023 characters.
int AppendImageLine(const ObjectRecord* rec, const char* path, const char* description);
// Removes every line of that path (ignoring case). When no line is left the
// object's file is deleted and its key leaves the class index. 1, or 0 with
// both as they were.
int DeleteImage(const ObjectRecord* rec, const char* path);
// Takes the object's key out of its class index (count lowered, the later
// keys moved down, the file never shortened). 1 (also when it is not there),
// or 0 with the index as it was.
int RemoveImageIndexKey(const ObjectRecord* rec);
// Removes the lines of that path from every object's file, as one change.
// 1, or 0 when the objects cannot be listed, a write failed (every object's
// file and index as they were), or the lines of an object could not be
// removed because its file does not open or names another object (the other
// objects are done all the same).
int DeleteImageEverywhere(const char* path);
// Copies n bytes from one stream to the other in chunks of min(n, 2048)
// bytes, each write checked: 1, or 0. n <= 0 copies nothing and gives 1.
int CopyStreamBytes(FILE* from, FILE* to, int32_t n);
// The image entries of a package object, behind its head and user-object
// data: per image whose file opens a u8 marker (1, or 2 followed by the
// image's 188-byte plot record), u32 L and the line with its newline and NUL,
// u32 the file's size and its bytes; then u8 0.
// Writes the images that an open image file lists, from its position: an
// image whose file does not open, or holds 2^31 bytes or more, is passed
// over; the plot record is the registry's record of the line's base name.
// The number written, or -1 (also for a line without '#').
int WritePackageImages(FILE* package, FILE* imageFile);

// One image read from a package.
struct PackageImage {
    std::string path;  // "<folder>/<base name of the stored path>"
    std::string description;
    bool written = false;     // this import wrote the file (it was not there)
    bool passedOver = false;  // its bytes were skipped and nothing is to be added
};
// Reads the next image entry of a package object into folder: 1 with the
// image, 0 at the object's end marker, -1 for a short read, another marker,
// an L outside 2 .. 1,024 or without a NUL at L - 1, a size beyond the bytes
// left in the package, or a failed write. A file that is there already (in
// any letter case) is kept and the package's bytes are skipped. A new file
// is written as "<path>.tmp" and renamed when complete, so no cut image ever
// stands under its name; only then is the image's plot record (named by the
// lower-cased base name) added or replaced in the registry. A stored path
// whose base name is empty, "." or "..", or a line with a CR or LF inside,
// is passed over. The store's own folder ("user/images", with its class
// folders) is made before the first image is written into it.
int ReadPackageImage(FILE* package, const char* folder, PackageImage* image);

// Writes the object's block into an image package (WritePackageImages for
// its images): the number of images written; 0 when the object has no
// images (nothing written); -1 on failure.
int ExportObjectImages(FILE* package, const ObjectRecord* rec);
// Reads the objects of an image package at its position until the five
// zero bytes, adding each object's user-object data to this database, its
// image files to imageFolder ("user/images" when null or empty; through
// ReadPackageImage) and their lines with AddImage; progress(10) at every
// max(objects / 10, 1) images. The number of images added, or -1 (a short
// read, a bad entry, damaged user-object data, an add that failed: the file
// this import wrote for it is removed; what was added before stays).
int ImportImagePackageBody(FILE* package, const char* imageFolder, int32_t objects, void (*progress)(int32_t));
// Imports the image package at path as ImportLinkPackage does, with kind 4
// and the object count of the fifth counter.
int ImportImagePackage(const char* imageFolder, const char* path, StoreFileHeader* header, char** description,
                       void (*progress)(int32_t));

// "<root>/noctivue backup <name>/images": the class folders with every
// object file, with withFiles the image files (under their base names, in
// the object's class folder), "implot.bin" and the registry. The copies of
// the image files, "implot.bin" and the registry are not checked. 1, 2 when
// the backup already holds images, 0.
int BackupImages(const char* root, const char* name, int32_t withFiles);
// Restores the images as RestoreLinks does (one change), rebuilding with
// AddImage. An image file that the backup holds (under its base name in the
// object's class folder) is copied to "<imageFolder>/<base name>" when a
// folder is given, else to the stored path (to "user/images/<base name>"
// when the stored path has a ".." component), and the line then names that
// path; a file already there is kept as it is. At the end "implot.bin" and
// the registry are copied (a copy that fails fails the restore; a file
// missing from the backup leaves the live one). 1, 0, -1 as RestoreLinks; the
// image files a failed restore copied are removed again (also those outside
// the working folder, which the change's journal does not keep).
int RestoreImages(const char* root, const char* name, const char* imageFolder);
