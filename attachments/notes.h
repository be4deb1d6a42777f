// The notes store: one free-text note with a title for any sky object the
// user writes about, under "user/notes", one folder per object class, each
// with a sorted index of the objects that have a note and one file per note
// ("%08d.bin", numbered per class and never reused). A built-in comet or
// minor planet finds the note of the user comet or user minor planet of the
// same designation (its alias).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attachments/perobject.h"
#include "files/storeheader.h"
#include "objects/objectrecord.h"

// The store as the per-object machinery sees it: its folder, the backup part
// "notes", the save area of a restore, its exchange kind 2 with the note count
// in the third counter, its note files, and a registry that compares titles
// exactly.
inline constexpr PerObjectStore kNoteStore{"user/notes", "notes", "tmp/notes", 2, 3, "*.bin", kRegistryExact};

// Keys: the ObjectId, with bit 30 set for a user object; ordered as signed
// 32-bit numbers.
inline constexpr uint32_t kNoteUserKeyBit = 0x40000000u;

inline constexpr std::size_t kNoteTitleSize = 65;        // 64 characters and the NUL
inline constexpr std::size_t kNoteRecordTitleSize = 60;  // what a note record carries of it
inline constexpr int64_t kNoteIndexEntriesOffset = 13;

#pragma pack(push, 1)
struct NoteIndexEntry {
    uint32_t number;  // 0: the note file's number
    uint32_t key;     // 4: the object's key
};

struct NoteFileHead {
    VersionHead head;            // 0
    uint8_t objectType;          // 5
    uint32_t objectId;           // 6: without bit 30
    uint32_t classFlags;         // 10: the ObjectClassFlag mask
    char title[kNoteTitleSize];  // 14
    uint32_t textLength;         // 79: strlen + 1
};

// The head of a note record in exchange files and list packages; the text
// with its NUL and the user-object data follow it.
struct NoteRecordHead {
    int32_t textLength;                // 0: strlen + 1; -1 in the end record
    uint8_t objectType;                // 4
    uint32_t objectId;                 // 5
    char title[kNoteRecordTitleSize];  // 9
};
#pragma pack(pop)

static_assert(sizeof(NoteIndexEntry) == 8);
static_assert(offsetof(NoteIndexEntry, number) == 0);
static_assert(offsetof(NoteIndexEntry, key) == 4);
static_assert(sizeof(NoteFileHead) == 83);
static_assert(offsetof(NoteFileHead, head) == 0);
static_assert(offsetof(NoteFileHead, objectType) == 5);
static_assert(offsetof(NoteFileHead, objectId) == 6);
static_assert(offsetof(NoteFileHead, classFlags) == 10);
static_assert(offsetof(NoteFileHead, title) == 14);
static_assert(offsetof(NoteFileHead, textLength) == 79);
static_assert(sizeof(NoteRecordHead) == 69);
static_assert(offsetof(NoteRecordHead, textLength) == 0);
static_assert(offsetof(NoteRecordHead, objectType) == 4);
static_assert(offsetof(NoteRecordHead, objectId) == 5);
static_assert(offsetof(NoteRecordHead, title) == 9);

// One note of ListAllNotes.
struct NoteListEntry {
    uint32_t classFlag;
    uint32_t number;
    uint32_t key;
};
static_assert(sizeof(NoteListEntry) == 12);

// The entries of every class index, loaded by LoadNoteIndexes.
struct NoteIndexLists {
    std::array<std::vector<NoteIndexEntry>, kObjectClassFolderCount> entries;
};

// The key of an object: its ObjectId, with bit 30 for a user type; 0 for null.
uint32_t NoteKeyOf(const ObjectRecord* obj);

// Creates the index of every class 0..12 that has none (an index that exists
// but does not open is left alone), as one change. 1.
int EnsureNoteFolders();
// Makes "user/notes" and the class folder, and replaces the class's index by
// an empty one (next number 0, count 0) through a replacement, as one
// change. Nonzero when written; 0 for a class without a folder (-1, 13) and
// on failure (nothing changed).
int CreateNoteClassIndex(int32_t objectClass);
// The index path and a note file's path of a mask's class, after
// EnsureNoteFolders; empty for a mask without a class folder.
std::string GetNoteIndexPath(uint32_t mask);
std::string GetNoteFilePath(uint32_t mask, uint32_t number);

// ---- Held indexes ----
// An import that files many notes holds the class indexes in memory while it
// runs: each is read from its file once, and every note filed (or deleted)
// changes the held index. Inside a batch the change layer holds the write of
// each index that changed (files/change/storechange.h, "Held writes"): a
// note's change that rolls back takes its changes back, and each index is
// written once (outside a batch each change is written to the file). Every
// function of this module reads and changes the held indexes meanwhile. The
// import makes each note and its user object one change, and the hold with
// its final writes one change around them (storechange), so that a crash
// leaves every file as before.

// Begins a hold (the class folders and indexes made sure of first).
void HoldNoteIndexes();
// Ends the hold: what the layer holds of the indexes is written now. 1; 0
// when a write failed (the hold is over all the same; the batch then fails
// at its end).
int ReleaseNoteIndexes();

// Loads every class index. 1; 0 at the first index that cannot be opened,
// whose head is not accepted or that counts more entries than it holds, with
// every list empty.
int LoadNoteIndexes(NoteIndexLists* lists);
void FreeNoteIndexes(NoteIndexLists* lists);
// The compare function of the key bisection over NoteIndexEntry arrays (key
// points to an i32): -1, 1, or 0 with *element set to the entry.
int CompareNoteKey(const void* key, const void* source, int32_t index, const void** element);
// The note number of the object in its class (not its alias); -1 when it has
// none or its mask has no class folder.
int32_t FindNoteNumber(const NoteIndexLists* lists, const ObjectRecord* obj);
// The note number of the object or of its alias; when the alias's note is
// found, the alias's record replaces *obj. -1 when there is none, and when
// the alias data cannot be read.
int32_t FindObjectNote(const NoteIndexLists* lists, ObjectRecord* obj);

// Every note of every class, in class order and index order. 1; 0 with the
// list empty when an index cannot be opened or read.
int ListAllNotes(std::vector<NoteListEntry>* notes);
// For a user type: marks[id] = 2 for every user key of the type's class index
// whose id is below size. 1 when every entry was read; 0 otherwise (also for
// another type).
int MarkUserObjectsWithNotes(uint8_t type, uint8_t* marks, uint32_t size);

// Reads a note file's head (its version head must be accepted), the
// user-object data of a user type, and the text. With mergeUserObject the
// data's object is added to this user database and its identifier here
// stored in the head (a failed add fails the read); without, the data is
// stepped over and no store is touched. 1; 0 on a short read or a text length
// beyond the bytes left. The text is read up to its first NUL.
int ReadNoteHeadAndText(FILE* file, NoteFileHead* head, std::string* text, int mergeUserObject);
// Opens note file number of the mask's class and reads it without merging.
// 0 when it cannot be opened or read.
int ReadNoteFile(uint32_t mask, uint32_t number, NoteFileHead* head, std::string* text);
// Sets the head's version head and text length and writes the head, the
// user-object data of a user type and the text with its NUL in one write.
// 1; 0 when the object's data cannot be built (a user star or deep-sky
// object that is not stored: nothing is written) or the write fails.
int WriteNoteHeadAndText(FILE* file, NoteFileHead* head, const char* text);
// Writes note file number through a replacement, as one change, so that a
// failure or a crash leaves the old file whole. 1 or 0.
int WriteNoteFile(uint32_t mask, uint32_t number, NoteFileHead* head, const char* text);

// Files a new note for the object under key: the note file N (the index's
// next number) first, then the index with {N, key} in key order, N + 1 and
// count + 1, through a replacement; both are one change. N, or -1 (nothing
// left behind, also after a crash).
int32_t AddNoteEntry(const ObjectRecord* obj, uint32_t key, const char* title, const char* text);
// Adds the text to the object's note (or its alias's, whose record then
// replaces *obj), or files a new note. Title and text lose their trailing
// blanks in place. The note number; -2 when there is nothing to add (both
// empty, or the first 64 characters of the text are in the note already); 0
// when the note cannot be read or written; -1 when the indexes cannot be
// loaded or a new note cannot be filed.
int32_t AppendObjectNote(ObjectRecord* obj, char* title, char* text);
// Replaces title and text of the object's note; empty title and text delete
// it (its former number, or 0). An object without a note gets a new one,
// also an empty one. Results as AppendObjectNote.
int32_t SetObjectNote(ObjectRecord* obj, char* title, char* text);
// Deletes the object's note: the index rewritten without the key, then the
// file removed, as one change. 1 deleted; 0 when there is no note (a store that does not exist is not
// made for it), the note is an alias's of another type
// while exactOnly is set, or on failure (nothing changed); -1 when the indexes
// cannot be loaded.
int DeleteObjectNote(ObjectRecord* obj, int32_t exactOnly);
