// Observing lists on the move: the list package (exchange kind 1) that
// carries one list's name, description and objects with the user objects'
// own data and, by its content flags, each object's attachments; its import
// into this database as a new list or over the list of the same name; the
// named backup and restore of the whole list folder; and the marks of the
// user objects that the lists refer to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "files/storeheader.h"
#include "objects/identity.h"

#pragma pack(push, 1)

// The list record that follows the package's header and description (52
// bytes).
struct ListPackageRecord {
    char name[48];   // 0: the list's name as in its index slot
    uint16_t count;  // 48: objects of the list (fixed positions included)
    uint16_t flags;  // 50: the ListPackageContent parts carried
};

#pragma pack(pop)

static_assert(sizeof(ListPackageRecord) == 52);
static_assert(offsetof(ListPackageRecord, name) == 0);
static_assert(offsetof(ListPackageRecord, count) == 48);
static_assert(offsetof(ListPackageRecord, flags) == 50);

// Content flags: the parts carried behind each object.
enum ListPackageContent : uint32_t {
    kListPackageNotes = 1,
    kListPackageLinks = 2,
    kListPackageLogEntries = 4,
    kListPackageImages = 8,
};
// The parts this build can write and read.
extern const uint32_t kListPackageSupportedParts;

// The state of one import, from BeginListPackageImport to
// EndListPackageImport.
struct ListPackageImport {
    StoreStream list;  // the list file written
    StoreStream package;
    int32_t slot = -1;
    int32_t processed = 0;  // objects read so far
    int16_t toRead = 0;     // the objects the export wrote
    uint16_t written = 0;   // records written to the list
    int32_t perStep = 0;    // objects per step
    int32_t stepCounter = 0;
    ListPackageRecord record{};
    int32_t changeDepth = 0;  // the level of the import's change (storechange); 0: none open
};

// The scratch folder of the lists below "tmp", which DeleteListTemp removes.
inline constexpr char kListRestoreSafetyCopy[] = "tmp/lists";

// Creates the package at path ("w+b"): the header (kind 1, the title, the
// stamp of now, counters 0) and the description with its NUL. The stream, or
// null (nothing left at path).
StoreStream CreateListPackage(const char* path, const char* title, const char* description);

// Writes the list of the slot into the package: the list record, then every
// object that is not a fixed position (or of type 0) with its user-object
// data and the parts of flags in the order log entries (at a neutral site
// and the current time), note, links, images, each ended by its marker, then
// the counters of the header (objects, log entries, notes, links, images
// written). progress(10) is called after every max(count / 10, 1) records. 1
// written; 0 for a null package, a free or empty slot, flags beyond the four
// parts, or any failed read, write, part or end marker (a partial package is
// left for the caller to remove). The caller closes the package.
int ExportList(FILE* package, int16_t slot, uint32_t flags, void (*progress)(int32_t));

// Opens a package and prepares its import: the header (magic 55555, major
// version 2 or more, kind 1, at most 32,767 objects), the description (into
// *description, when given: the caller frees it with free) and the list
// record. Then a change (storechange) begins that holds everything the
// import writes until EndListPackageImport: the list of that name is
// created, or the existing one given the package's stamp, the list is
// opened at its first record and the description written. percentPerStep
// sets the objects per step. 1 ready; 0 on any failure, with the lists as
// they were and no change left open.
int BeginListPackageImport(ListPackageImport* state, const char* path, int32_t percentPerStep, StoreFileHeader* header,
                           char** description);

// Imports the next step of objects (each with its user-object data, merged
// into this database, and the parts of the package's flags), appended to the
// list as records of type, id and class flags that ask for a new evaluation.
// Image files go into imageFolder, a folder that exists ("user/images" when
// null or empty). 1 a step done and more to come; 0 all imported; -1 on a
// failure (a cut or damaged package, a full list, a failed write or a part
// whose import fails).
int ImportListPackageStep(ListPackageImport* state, const char* imageFolder);

// Ends an import, and its change. discard 0: the list is closed with the
// number of records written, the supplemental stores' indexes are deleted
// (they are rebuilt) and the change committed: 1, or 0 when a step failed
// (everything is then rolled back). Otherwise the change is rolled back: a
// new list is gone, an overwritten one as it was, and so is every object and
// part the steps added in the working folder (image files written elsewhere
// stay): 1, or 0 when the rollback could not finish (the journal is applied
// again at the next start).
int EndListPackageImport(ListPackageImport* state, int32_t discard);

// Backs up every plain file of "user/lists" into "<root>/noctivue backup
// <name>/lists", through "lists.partial" renamed when complete. 1 done, 2
// that backup holds lists already (nothing written), 0 on failure or for a
// name with '/' or '\'.
int BackupLists(const char* root, const char* name);

// Puts the lists of the backup in place of "user/lists", as one change: each
// backup file goes in through a replacement (an empty one removes its live
// file), and live files the backup lacks are removed. 1 restored; 0 on
// failure (the lists as they were, also after a crash once the next start
// has rolled the change back), without such a backup (nothing changed) or
// for a refused name.
int RestoreLists(const char* root, const char* name);

// Deletes "tmp/lists" with everything in it.
void DeleteListTemp();

// Clears marks[0 .. size - 1], then sets marks[id] = 1 for the id of every
// record of that type (id < size) in every list in use. A list file that
// cannot be opened is passed over. 1, or -1 when the index or a slot cannot
// be read (or marks is null).
int MarkUserIdsInLists(ObjectType type, uint8_t* marks, int32_t size);
