// The notes that travel: the registry of notes exchange files
// ("user/notes/registry.bin", titles compared exactly), the note record that
// exchange files (kind 2) and observing-list packages carry for each object
// (its type and identifier, the title, the text and, for a user object, the
// object's own data), and the whole store's backup into a named backup
// folder and its restore, which files every saved note again.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "files/storeheader.h"
#include "objects/objectrecord.h"
#include "platform/kernel/winbase.h"
#include "stores/progress.h"

// The first record of the registry with exactly this name (its stamp copied
// to stamp when given); -1 when there is none or the registry cannot be read.
int32_t FindNoteRegistryEntry(const char* name, FILETIME* stamp);
// Registers name with its stamp (a registered name gets the new stamp), as
// one change with the store's folder. 1, or 0 with the registry as it was
// (also for a null stamp).
int AddNoteRegistryEntry(const char* name, const FILETIME* stamp);

// Writes the note record of the object's note (its alias's included) at the
// stream's position, in one write. 1 written; 0 when the object has no note
// (nothing written); -1 for null arguments, indexes that cannot be loaded, a
// note that cannot be read or whose stored identifier is not the object's,
// user-object data that cannot be built, or a failed write.
int WriteObjectNoteRecord(FILE* out, ObjectRecord* obj);
// Creates a notes exchange file ("w+b") with its header (kind 2, the title,
// stamped now, counters 0) and description. The stream, or null with no file
// left.
StoreStream CreateNotesExchangeFile(const char* path, const char* title, const char* description);
// Writes the 9-byte end record (L = -1). 1 or 0.
int WriteNoteRecordsEnd(FILE* file);
// Writes the end record, sets the third counter to count, closes the stream
// and registers title and stamp. 0 when every step was done; nonzero when any
// failed (nothing is registered then).
int FinishNotesExchangeFile(StoreStream& file, uint32_t count);
// Reads note records up to the end record and appends each text to its
// object's note, a user object first added to this user database. Each note
// with its user object is one change, the class indexes are written once at
// the end (HoldNoteIndexes), and the whole is one change around them. The
// number of notes added to or filed (a text already in its note does not
// count), or -1 on a short read, a text longer than the rest of the stream,
// an object that cannot be added, a note that cannot be filed or written,
// or indexes that cannot be written (then nothing of the import stays);
// otherwise what was appended before a failure stays.
int32_t ImportNoteRecords(FILE* in, int32_t expected, ImportProgress progress);
// Imports a notes exchange file: its header must be this release's with kind
// 2; on success its title and stamp are registered. One batch of the write
// layer (unless a change is open already): a crash anywhere in it leaves
// every file as before. The count, or -1 (the description freed and
// *description null), also when the registration or the batch's end fails.
int32_t ImportNotesExchangeFile(const char* path, StoreFileHeader* header, char** description, ImportProgress progress);

// Backs the store up into "<root>/noctivue backup <date>/notes": the class
// folders with copies of the note files, and the registry. 1 done; 2 when
// the backup exists already (nothing written); 0 on failure (nothing of it
// left) or for a date text that is empty or holds '/' or '\'.
int BackupNotesStore(const char* root, const char* dateText);
// Restores the store from that backup, as one change (RestoreObjectStore):
// the store emptied and every backed-up note filed again (numbered from 0 per
// class in folder order, user objects added to this database). 1 restored; 0
// when the backup is missing or a step failed (the live store as it was, also
// after a crash from the next start on); -1 when it could not be put back at
// once (the journal stays for the next start).
int RestoreNotesStore(const char* root, const char* dateText);
// Deletes "tmp/notes" (the save area of earlier releases) with everything
// below it.
void ClearNotesRestoreTemp();
