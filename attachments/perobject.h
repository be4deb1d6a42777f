// What the links and images stores share, driven by a small descriptor: per
// object class a folder with a sorted index of the objects that have entries
// and one text file per object (three head lines, then one "<first>#<second>"
// line per entry), the package header and end, the registry of packages and
// the backup frame. The two stores name these functions as their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/storeheader.h"
#include "objects/objectrecord.h"
#include "stores/progress.h"
#include "stores/registry.h"

struct PerObjectStore {
    const char* root;                   // "user/links"
    const char* backupPart;             // the part of a named backup: "web links"
    const char* saveArea;               // where earlier releases' restores kept the live files: "tmp/links"
    uint8_t packageKind;                // the ExchangeKind of its packages
    int objectCounter;                  // the header counter (1..5) that holds a package's object count
    const char* objectFiles = "*.dat";  // the files a backup copies ("index.bin" never)
    RegistryMatch registryMatch = kRegistryIgnoreCase;  // how its registry compares titles
};

inline constexpr PerObjectStore kLinkStore{"user/links", "web links", "tmp/links", 3, 4};
inline constexpr PerObjectStore kImageStore{"user/images", "images", "tmp/images", 4, 5};

// Keys: the ObjectId, with these bits added for a user object; sorted and
// searched as signed 32-bit numbers.
inline constexpr uint32_t kUserKeyBits = 0x50000000u;
inline constexpr uint32_t kKeyIdMask = 0xAFFFFFFFu;

// Every line and text buffer of the object files holds this many bytes: a
// line is read up to 1,023 characters, and each half of it fits.
inline constexpr std::size_t kObjectLineSize = 1024;

// The key of an object; 0 for null.
uint32_t ObjectKeyOf(const ObjectRecord* rec);
// 1 when a key has any of the user bits, else 0.
int IsUserKey(uint32_t key);

// ---- Class indexes ----
// "<root>/<class folder>/index.bin": the version head, a u32 count at 5 and
// the keys from 9.

// The keys of every class folder, loaded from the indexes.
struct ObjectIndexSet {
    std::array<std::vector<uint32_t>, kObjectClassFolderCount> keys;
};

// Creates the index of class 0..12 (its folders first), empty, through a
// replacement, as one change: 2, or 0 (the old index as it was).
int CreateObjectIndex(const PerObjectStore& store, int32_t objectClass);
// Creates every class index that does not exist (one that exists but does
// not open is left alone), as one change: all of them, or none when one
// cannot be made. 1.
int EnsureObjectIndexes(const PerObjectStore& store);
// The index path of a class flag, or empty for a flag without a class
// folder; the file path of an object, "<class>/<id>.dat", or "<id>s.dat" for
// a user type, the id printed signed (SignedFileNumber). Both first make
// sure that every index exists.
std::string ObjectIndexPath(const PerObjectStore& store, uint32_t classFlag);
std::string ObjectFilePath(const PerObjectStore& store, uint32_t type, uint32_t classFlag, uint32_t id);

// Loads the keys of every class. 1, or 0 with the set empty when an index
// cannot be opened or read, its head is not this release's, or it counts
// more keys than it holds.
int LoadObjectIndexes(const PerObjectStore& store, ObjectIndexSet* set);
void FreeObjectIndexes(ObjectIndexSet* set);
// The compare function of the key bisection: key and element as signed
// numbers (key points to a u32, source to the u32 keys).
int CompareObjectKey(const void* key, const void* source, int32_t index, const void** element);
// 1 when the object's key is among the keys of its class, else 0 (also for
// a class flag without a folder).
int IsObjectInIndexes(const ObjectIndexSet* set, const ObjectRecord* rec);

// One key of one class, as ListObjectKeys hands them out.
struct ClassKey {
    uint32_t classFlag;
    uint32_t key;
};
// Every key of every class, in class order. 1, or 0 with keys empty.
int ListObjectKeys(const PerObjectStore& store, std::vector<ClassKey>* keys);
// For a user type, sets marks[key AND 0xAFFFFFFF] = 2 for every user key of
// the type's class index below size. 1 when every key was read; 0 for other
// types, an index that cannot be read, holds fewer keys than it counts or
// counts none.
int MarkUserIds(const PerObjectStore& store, uint32_t type, uint8_t* marks, uint32_t size);

// Puts the object's key into its class index before the first greater key,
// through a replacement of the index (the bytes behind the keys stay). 1;
// -1 when the class has no folder or its index cannot be opened; 0 when it
// cannot be read or written (the index as it was). One change (inside an
// open one, a level of it), so that a crash leaves no temporary file.
int InsertObjectKey(const PerObjectStore& store, const ObjectRecord* rec);
// Takes the object's key out of its class index the same way: the count
// lowered, the other keys moved down, the file never shortened. 1 (also when
// the key is not there: nothing is written), or 0 with the index as it was.
int RemoveObjectKey(const PerObjectStore& store, const ObjectRecord* rec);

// ---- Object files ----

// Opens the object's file for update, positioned behind its head lines. A
// file that does not exist is first created holding the head lines, in one
// step; the indexes a new store gets and that file are one change. Null when the class has no folder, the file cannot
// be opened or created, or its head is not this release's or names another object.
StoreStream OpenObjectFile(const PerObjectStore& store, const ObjectRecord* rec);

// Reads the next line (up to 1,023 characters; a longer line comes in
// pieces), cut at its line end (LF or CRLF) and split at its first '#' into
// first and second, each a buffer of kObjectLineSize bytes. A line without
// '#' gives two empty texts. 1 when a line was read, 0 at the end.
int ReadObjectLine(FILE* file, char* first, char* second);
// Splits line, cut at its first CR or LF, at its first '#' into the two
// kObjectLineSize buffers (each text cut to fit): 1, or 0 with both empty
// when there is no '#'.
int SplitObjectLine(const char* line, char* first, char* second);
// Reads n lines on and splits the one after them: 1, or 0 (also for n < 0).
int ReadObjectLineAt(FILE* file, int32_t n, char* first, char* second);

// 1 when "<first>#<second>" and its newline can stand as one line of an
// object file: neither holds a CR or LF, and the line is at most 1,023
// characters with its newline. 0 otherwise (also for null).
int IsStorableLine(const char* first, const char* second);

// The entry lines behind the head of an open object file, from the current
// position, each with its LF (a CRLF becomes a LF; the pieces of a long line
// stay as they were read).
std::vector<std::string> ReadObjectLines(FILE* file);
// The first part of a line as ReadObjectLine splits it.
std::string FirstPartOf(const std::string& line);

// Appends "<first>#<second>\n" to the end of an open object file. 1, or 0
// with the file as it was (also for a line that IsStorableLine refuses).
int AppendObjectLine(FILE* file, const char* first, const char* second);
// Replaces the object's file by its head lines and the given lines, through
// "<file>T" beside it: written, flushed, closed and renamed over the file,
// as one change. 1, or 0 with the file as it was.
int ReplaceObjectFile(const PerObjectStore& store, const ObjectRecord* rec, const std::vector<std::string>& lines);

// Removes every line whose first part equals first (ignoring case) from the
// object's file. When no line is left the file is deleted, and with
// removeKey the object's key leaves its class index first; all of it one
// change. 1, or 0 with the file and the index as they were.
int DeleteObjectLines(const PerObjectStore& store, const ObjectRecord* rec, const char* first, bool removeKey);

// Removes the object's file (one that is missing counts as removed) and,
// with removeKey, its key from the class index before it, as one change. 1,
// or 0 with both as they were.
int RemoveObjectFile(const PerObjectStore& store, const ObjectRecord* rec, bool removeKey);

// ---- Objects that have entries ----

// 1 when the object has entries: its key is in its class's keys, or it is a
// built-in comet or minor planet whose alias (the user comet or minor planet
// of its designation, looked up at the neutral site and instant) has its key
// there, and then *rec becomes the alias. Else 0, also when the built-in
// name or comet file cannot be read.
int ResolveObjectInIndexes(const ObjectIndexSet* set, ObjectRecord* rec);

// Adds the line "<first>#<second>" to the object (or to its alias, when the
// alias has entries) with append, the store's own line append; an object
// without entries first gets its key in its class index. -1 for an empty
// first part, a part holding a CR or LF, a line of more than 1,023
// characters, a class without a folder or an index that does not open; 0
// when the indexes cannot be loaded or written, or the append fails; else
// append's result. All of it is one change: a failure or a crash leaves no
// key, file or index that the add made. The caller's record is not changed.
int AddObjectEntry(const PerObjectStore& store, const ObjectRecord* rec, const char* first, const char* second,
                   int (*append)(const ObjectRecord*, const char*, const char*));
// Deletes the object's file (or its alias's) and takes its key out of the
// class index: 1 (also when the file was missing already); 0 when the object
// has no entries (a store that does not exist is not made for it), the
// indexes cannot be loaded, a step fails (both as they were), or with
// exactOnly when the entries are filed under an alias of another type.
int DeleteObjectEntries(const PerObjectStore& store, const ObjectRecord* rec, int32_t exactOnly);

// ---- Packages of objects ----
// Per object: u8 ObjectType and u32 ObjectId, the user-object data, then the
// entries of the store; five zero bytes end the objects.
inline constexpr std::size_t kPackageObjectHeadSize = 5;

// Writes the object's block (of its alias when the alias has the entries):
// head, user-object data and what entries writes from the open object file.
// entries' result (the number written or -1); 0 when the object has no
// entries (nothing written); -1 for a null argument, indexes that cannot be
// loaded, an object file that does not open, or a failed write.
int ExportObjectEntries(const PerObjectStore& store, FILE* package, const ObjectRecord* rec,
                        int (*entries)(FILE* package, FILE* objectFile));

// Reads object blocks until the five zero bytes (type 0 and id 0): each
// object's user-object data is added to this database, and entries reads its
// entries for the record made of the type, the id here and the type's class
// flags. The step of the progress is max(objects / 10, 1). The sum of
// entries' results, or -1 for a short read, damaged user-object data, or an
// entries result below 0 (what was added before stays).
int ImportObjectBlocks(FILE* package, int32_t objects, void (*progress)(int32_t),
                       const std::function<int(FILE*, const ObjectRecord&, ProgressTicker&)>& entries);
// Opens the package at path and reads its header (into header when given)
// and description: body reads the objects, given the store's object counter.
// A file that does not open, a header that is not this release's, another
// kind or a description beyond the file, and a body result below 0 give -1
// (no description handed out); otherwise the package's title and stamp are
// registered and body's result is returned, with the description (malloc'd,
// the caller frees it) in *description when asked for. A registration that
// fails gives -1 too (what the body added stays).
int ImportObjectPackage(const PerObjectStore& store, const char* path, StoreFileHeader* header, char** description,
                        const std::function<int(FILE* package, int32_t objects)>& body);

// The rebuild step of a restore from the backup's part: every class index
// made empty, then addLine called with every line of every "*.dat" of the
// backup's class folders, the record made of its head lines, all as one
// change. 1, or 0 when an index cannot be made, an object file does not
// open or has a wrong head, or addLine gives 0 (the store as it was).
int RebuildObjectStore(const PerObjectStore& store, const std::string& part,
                       const std::function<int(const ObjectRecord& rec, const std::string& line,
                                               const std::string& backupClassFolder)>& addLine);

// ---- Registry of packages: "<root>/registry.bin", titles compared as the
// store's descriptor says ----

int32_t FindObjectRegistryEntry(const PerObjectStore& store, const char* name, uint32_t* stamp);
// Registers the title with its stamp, making the store's folder when it is
// missing. 1 or 0.
int RegisterObjectPackage(const PerObjectStore& store, const char* name, const uint32_t* stamp);

// ---- Packages ----

// Creates the package at path ("w+b") and writes its header (the store's
// kind, the title cut to 64 characters, stamped now, counters 0) and the
// description. Null on failure, with no file left.
StoreStream CreateObjectPackage(const PerObjectStore& store, const char* path, const char* title,
                                const char* description);
// Writes the 5 zero bytes that end the objects. 1 or 0.
int WriteObjectPackageEnd(FILE* package);
// Writes the end, sets the store's object counter, closes the file and then
// registers its title and stamp. 0 when every step was done (only then is it
// registered); nonzero otherwise, when the caller removes the file.
int CloseObjectPackage(const PerObjectStore& store, StoreStream& package, int32_t objects);
// The same for a package whose end the caller has written already (endWritten
// 1) or failed to write (0): counter, close and registration.
int FinishObjectPackage(const PerObjectStore& store, StoreStream& package, int32_t objects, int endWritten);

// ---- Backup ----

// Builds "<root>/noctivue backup <name>/<backup part>": the 13 class folders
// with a copy of every object file of the store's class folders (each checked);
// eachFile (when given) is called with every object file copied and the
// backup's class folder, and beforeRegistry with the backup folder; then the
// registry is copied (not checked). The backup is built in "<part>.partial"
// and renamed when complete, all as one change. 1, 2 when the backup already
// holds the part, 0 on failure (nothing of it is left, also after a crash)
// or for a name that is empty or holds '/' or '\'.
int BackupObjectStore(
    const PerObjectStore& store, const char* root, const char* name,
    const std::function<void(const std::string& objectFile, const std::string& classFolder)>& eachFile,
    const std::function<void(const std::string& folder)>& beforeRegistry);
// The frame of a whole-store restore from "<root>/noctivue backup
// <name>/<backup part>". A backup that is missing, or a refused name, gives 0
// before anything changes. The restore is one change inside a write batch
// (RunRestoreChange): the live class folders are emptied and rebuild puts
// the backup's entries into the emptied store (1, or 0 for a failure); then
// beforeRegistry (when given: 0 fails the restore) and the copy of the
// backup's registry (a missing one leaves the live registry) follow. 1
// restored; 0 when a step failed, the live store then as before (also after
// a crash, from the next start on); -1 when it could not be put back at once
// (the journal stays for the next start). The backup is only read; a save
// area that an earlier release left is not touched.
int RestoreObjectStore(const PerObjectStore& store, const char* root, const char* name,
                       const std::function<int(const std::string& part)>& rebuild,
                       const std::function<int(const std::string& part)>& beforeRegistry);
// Deletes the save area that earlier releases made for a restore ("tmp/links",
// "tmp/images" or "tmp/notes").
void DeleteObjectTemp(const PerObjectStore& store);
