// The observer store "user/observer.bin": the user's favourite observers, an
// i16 count followed by 84-byte observer records, with its backup
// "user/observer.bak".
#pragma once

#include <cstdint>
#include <cstdio>

#include "astro/optics.h"
#include "files/change/storefile.h"
#include "stores/countedstore.h"

inline constexpr const char kObserverStorePath[] = "user/observer.bin";
inline constexpr const char kObserverBackupPath[] = "user/observer.bak";
// An append is refused at this many records (the count is signed 16-bit).
inline constexpr int kMaxObservers = 32767;
// The store's shape: an i16 count, then the records.
inline constexpr CountedStore kObserverStore{kObserverStorePath,     kObserverBackupPath, 2, 0, true,
                                             sizeof(ObserverRecord), kMaxObservers};

// Opens "user/observer.bin" for update and reads the count into *count; a store
// that does not exist is created empty first. Null when the file exists but
// cannot be opened, is shorter than its count, holds a negative count, or
// cannot be created. The stream is left just after the count.
StoreStream OpenObserverStore(uint16_t* count);
// Copies the count and the counted records to "user/observer.bak" (an older
// backup is replaced only by a whole new one). 1 or 0.
int BackupObserverStore();
// Copies "user/observer.bak" back over "user/observer.bin"; the store stays as
// it was unless the whole backup was copied. 1 or 0.
int RestoreObserverStore();
// Reads the record at the current position and copies its name (at most 63
// characters and the NUL) into name, which holds at least 64 bytes. No seek.
int ReadNextObserverName(FILE* file, char* name);
// Adds the record at slot count. 1, or 0 with nothing counted; refused at
// kMaxObservers records.
int AppendObserver(FILE* file, const ObserverRecord* record);
// Reads slot index (0 <= index < count).
int ReadObserver(FILE* file, int16_t index, ObserverRecord* record);
// Overwrites slot index (0 <= index < count) with the record as given.
int WriteObserver(FILE* file, int16_t index, const ObserverRecord* record);
// Removes slot index, moving the later records down; the file is not
// shortened. 1, or 0 with the store as it was.
int DeleteObserver(FILE* file, int16_t index);
// Finds the first stored observer whose name begins the query's name, ignoring
// case (a stored "*" or empty name matches any query): 0 none (*index =
// count), 1 found with the same pupil and experience (the stored record is
// copied over the query), 2 found with different data (*index is its slot).
int FindObserverByName(FILE* file, ObserverRecord* query, uint16_t* index);
// Reads the store file as it stands (a negative count read as 0; the counted
// records read as far as the file goes): 1 with the first observer whose
// stored name (within its whole field) begins name, ignoring case (or is
// empty or begins with '*'), copied to out; 0 for an empty name or none.
int FindObserverByNamePrefix(FILE* file, const char* name, ObserverRecord* out);
