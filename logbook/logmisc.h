// The observing log's miscellaneous notes: named free texts in
// "user/log/misc", one file "%08d.bin" per note number behind a name index
// "index.bin" sorted ignoring letter case, and their exchange files (kind 8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "files/storeheader.h"
#include "stores/progress.h"

inline constexpr char kLogMiscFolder[] = "user/log/misc";
inline constexpr char kLogMiscIndexPath[] = "user/log/misc/index.bin";
inline constexpr std::size_t kLogMiscNameSize = 49;  // 48 characters and the NUL
inline constexpr int64_t kLogMiscEntriesOffset = 8;

#pragma pack(push, 1)
// One entry of the index: u32 next note number at 0, u32 count at 4, then
// count entries from 8, sorted by name ignoring case. Never shortened.
struct LogMiscIndexEntry {
    char name[kLogMiscNameSize];  // 0
    uint32_t number;              // 49: the note's file number
};

// The head of a note file and of a note in a kind-8 file; text length + 1
// bytes (the text and its NUL) follow it.
struct LogMiscNoteHead {
    VersionHead version;          // 0
    char name[kLogMiscNameSize];  // 5
    uint32_t textLength;          // 54: strlen of the text
};
#pragma pack(pop)

static_assert(sizeof(LogMiscIndexEntry) == 53);
static_assert(offsetof(LogMiscIndexEntry, name) == 0);
static_assert(offsetof(LogMiscIndexEntry, number) == 49);
static_assert(sizeof(LogMiscNoteHead) == 58);
static_assert(offsetof(LogMiscNoteHead, version) == 0);
static_assert(offsetof(LogMiscNoteHead, name) == 5);
static_assert(offsetof(LogMiscNoteHead, textLength) == 54);

// ---- Store files ----

// Makes sure "user/log" and "user/log/misc" exist and opens the index for
// update, creating it (next number 0, count 0) only when it does not exist.
// The stream at 0, or null (also for an index that exists but does not open).
StoreStream OpenLogMiscIndex();
// The same for note file number, created empty when it does not exist.
StoreStream OpenLogMiscNote(int32_t number);

// Reads a head and its text length + 1 bytes at the current position into a
// malloc'd buffer (the caller frees it); the name and the text are ended
// within their bytes. 1, or 0 with *text null (also for a text length beyond
// the bytes the file still holds).
int ReadLogMiscNote(FILE* file, LogMiscNoteHead* head, char** text);
// Sets the head's version bytes (a text length that reads as negative
// becomes 0) and writes the head and, with a text, text length + 1 bytes of
// it (a shorter text padded with NULs) at the current position. 1 or 0.
int WriteLogMiscNote(FILE* file, LogMiscNoteHead* head, const char* text);

// Search callback of BinarySearchFile over the index: reads entry index into
// one static buffer and compares the name (a const char*) with its name
// ignoring case; on a match *record points to the buffer. A failed read
// compares as "before".
int CompareMiscIndexEntry(const void* name, FILE* index, int32_t i, void** record);

// The note number of a name (cut to 48 characters), ignoring case; -1 when
// absent or when the index is missing or cannot be read.
int32_t FindLogMiscNote(const char* name);

// Adds a note under name (cut to 48 characters) with text (none: empty):
// writes its file under the next number, then the index with the entry in
// its place and the next number raised, through a replacement. 1 added, 2 a
// note of that name exists (nothing written), 0 failure (every file as it
// was: the note file, the index and the folders are one change).
int AddLogMiscNote(const char* name, const char* text);
// Removes the number's entry from the index (through a replacement that
// keeps the file's length and stale tail) and deletes its note file. 1 when
// the file was deleted; 0 when the number is not listed or on failure (both
// as they were: one change), and also when the listed note has no file (its
// entry is then dropped).
int DeleteLogMiscNote(int32_t number);
// Rewrites note number with the head's name and text, or, when the name is
// new, adds the note under it (a new number) and then deletes the old note.
// 1 done; 2 the name belongs to another note (nothing changed); 0 failure:
// the old note as it was (the add and the delete are one change).
int UpdateLogMiscNote(int32_t number, LogMiscNoteHead* head, const char* text);
// Every index entry into a malloc'd array (the caller frees it; null for an
// empty index). 1, or 0 with both outs cleared.
int LoadLogMiscIndex(LogMiscIndexEntry** entries, uint32_t* count);

// ---- Exchange files (kind 8) ----

// Creates the file ("w+b") with the header (stamped now) and the
// description. The stream, or null.
StoreStream CreateLogMiscExchangeFile(const char* path, const char* title, const char* description);
// Copies the head and text of the note of that name to out; a note with an
// empty text or name is passed over. 1 written or passed over, 0 when the
// note is not found, cannot be read or cannot be written.
int WriteLogMiscNoteToExchange(FILE* out, const char* name);
// Writes the end head and its NUL, sets the second counter to count (the
// others 0) and registers the title and stamp in the log registry. 1 when
// the end and the counters were written (the registration does not change
// it). The caller closes the stream.
int FinishLogMiscExchangeFile(FILE* file, uint32_t count);
// Adds every note of a kind-8 file (a name already present is passed over,
// not counted) and registers the file. The number added, or -1 (the file
// cannot be opened, is not a kind-8 file of this release, is damaged, or an
// add fails; the notes added before stay, the description is freed and
// *description cleared).
int32_t ImportLogMiscExchangeFile(const char* path, StoreFileHeader* header, char** description,
                                  ImportProgress progress);
