// The shape shared by the counted stores of the user database (a header that
// holds a 16-bit count, then fixed-size records) and the calls over it: open
// or create, backup and restore, and the record operations, so that each
// store names its shape once instead of repeating the wrappers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "files/change/storefile.h"

// One counted store: the file and its backup, a header of headerSize bytes
// with the count (signed or unsigned 16-bit) at countOffset, then records of
// recordSize bytes. An append is refused at maxCount records.
struct CountedStore {
    const char* path;
    const char* backupPath;  // null: the store has no backup
    std::size_t headerSize;
    int64_t countOffset;
    bool signedCount;
    std::size_t recordSize;
    long maxCount;
};

// Opens the store for update and reads its count into *count (0 on failure);
// a store that does not exist is created first, holding a header of zeros
// (one that exists but does not open is left alone). Null when it neither
// opens nor can be created, is shorter than its count field or holds a
// negative count. The stream is left just after the count; the caller closes it.
StoreStream OpenCountedStore(const CountedStore& store, uint16_t* count);
// Copies the header and the counted records to the backup (an older backup is
// replaced only by a whole new one). 1 or 0.
int BackupCountedStore(const CountedStore& store);
// Copies the backup's header and counted records back over the store; the
// store stays as it was unless the whole backup was copied. 1 or 0.
int RestoreCountedStore(const CountedStore& store);

// Runs the writes of an append (the record in the slot past the count, then
// the count that takes it in) and, when they fail, cuts the file back to the
// length it had before them: a write that failed part way (a disk that
// filled up) leaves nothing of the record past the count. Only while the
// count is as it was (oldCount, countSize bytes at countOffset): a count that
// could not be put back may name the record, which then stays. The cut is a
// write-side call like the others, kept by the open change. write's result.
int AppendLeavingNoTail(FILE* file, int64_t countOffset, const void* oldCount, std::size_t countSize,
                        const std::function<int()>& write);

// The record operations of the file layer on this shape (StoreAppendCounted,
// StoreReadCounted, StoreOverwriteCounted, StoreDeleteCounted): 1, or 0 with
// the store as it was (an append through AppendLeavingNoTail).
int AppendCountedRecord(const CountedStore& store, FILE* file, const void* record);
int ReadCountedRecord(const CountedStore& store, FILE* file, int64_t index, void* out);
int WriteCountedRecord(const CountedStore& store, FILE* file, int64_t index, const void* record);
int DeleteCountedRecord(const CountedStore& store, FILE* file, int64_t index);
