// The observing log's facet notes: one free text per night, observer, site,
// instrument, object class or constellation, kept in a small file beside the
// facet's index files, with the append rule and the facet-note exchange
// files (kind 7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "files/storeheader.h"
#include "stores/progress.h"

inline constexpr std::size_t kLogFacetKeySize = 128;

#pragma pack(push, 1)
// The head of one note in a kind-7 file; L + 1 bytes follow it (the text,
// its NUL and one pad byte). Flag 0 and L 0 end the notes.
struct LogFacetNoteRecord {
    uint16_t flag;               // 0: the LogFacetFlag of the note's facet
    uint32_t length;             // 2: L, strlen + 1 of the text
    char key[kLogFacetKeySize];  // 6: "%d" class, "%04d %02d %02d" night, a name, or "%d" constellation
};
#pragma pack(pop)

static_assert(sizeof(LogFacetNoteRecord) == 134);
static_assert(offsetof(LogFacetNoteRecord, flag) == 0);
static_assert(offsetof(LogFacetNoteRecord, length) == 2);
static_assert(offsetof(LogFacetNoteRecord, key) == 6);

// ---- Note files: u32 L (0 for an empty note), then L bytes, the text and its NUL ----

// The openers make sure the facet folder exists and open the note file for
// update, creating it (L = 0) only when it does not exist. The stream at 0,
// or null: the folder or the file cannot be made or opened, or the value has
// no file (an observer or site name that cannot stand as a file name as
// given, an empty instrument name, a class outside 0..12, a constellation
// outside 0..88 and 255).
StoreStream OpenLogNightNote(int32_t year, int32_t month, int32_t day);
StoreStream OpenLogObserverNote(const char* name);
StoreStream OpenLogLocationNote(const char* name);    // "loc/<name as given>.bin"
StoreStream OpenLogInstrumentNote(const char* name);  // "instrument/<encoded name>.bin"
StoreStream OpenLogClassNote(int32_t objectClass);
StoreStream OpenLogConstellationNote(int32_t index);

// Reads L at the current position and the L bytes after it into a malloc'd
// buffer of L + 1 bytes, ended at L (the caller frees it). 1, or 0 with *text
// null (also for an L beyond the bytes the file still holds).
int ReadLogFacetNote(FILE* file, char** text);
// Writes L (a negative L as 0) and L bytes of text (a shorter text padded
// with NULs) at the current position. 1 when both were written; 0 for an L
// of 0 and on failure.
int WriteLogFacetNote(FILE* file, const char* text, int32_t length);
// Appends text (n = strlen + 1) to the note: the old text, one blank when it
// is not empty, and the whole new text. The text goes in first, from offset
// 4, then the length at 0, undone together on a reported failure. 1
// appended; 2 when the new text without its leading blanks is not empty and
// the old text holds it (exactly), nothing written; 0 failure or n < 1.
int AppendLogFacetNote(FILE* file, const char* text, int32_t n);

// ---- Exchange files (kind 7) ----

// Writes a kind-7 file with the non-empty notes of the chosen facets (the
// LogFacetFlag bits), facet by facet in the order class, night, observer,
// site, instrument, constellation and their values in folder order; values
// that their enumeration cannot use are passed over. The number of notes, or
// -1 when a write fails (the partial file stays). The file is registered in
// the log registry.
int32_t ExportLogFacetNotes(uint16_t facets, const char* path, const char* title, const char* description);
// Appends the text to the note the record names, through a replacement of
// the note file: AppendLogFacetNote's result, or 0 for an empty text, an
// unknown flag, a key that does not parse or names no note file, or a note
// that cannot be opened.
int ImportLogFacetNoteRecord(const LogFacetNoteRecord* record, const char* text);
// Imports every note of a kind-7 file and registers it: the number of notes
// appended, or -1 (the file cannot be opened, is not a kind-7 file of this
// release, is damaged, or a note could not be written; the description is
// then freed and *description cleared, the notes appended before stay and
// the file is not registered). Each record is one change, the import one
// batch (ImportLogExchangeKindFile).
int32_t ImportLogFacetNotesFile(const char* path, StoreFileHeader* header, char** description, ImportProgress progress);
