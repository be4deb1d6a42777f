// The layer's record of the streams it opened (changestreams.cpp), for the
// face and the change layer only. It stands below both and below the
// change layer's state, and needs nothing of them: a stream is known here
// by its FILE*, and a StoreStream only by name.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

class StoreStream;

// The layer's door to a StoreStream (changestreams.cpp), for the face and the
// change layer only: it makes one of a stream the layer opened, and takes
// the stream out of one to close it; nothing else makes or takes a
// StoreStream's file.
struct StoreStreamMaker {
    static StoreStream Adopt(FILE* file);
    static FILE* Take(StoreStream& stream);
};

namespace change_internal {

// What the layer knows of a stream it opened for writing: the program path
// it was opened under (by which the change layer keeps what a write on it
// changes, and the failure notes name it), and the file's identity, which
// tells a stale entry (a stream closed around the layer whose address came
// back) from the stream's own.
struct StreamRecord {
    std::string path;
    bool tracked = true;  // part of the changes of the working folder
    bool append = false;  // every write goes to the end
    dev_t device = 0;
    ino_t inode = 0;
};
// Records a stream opened for writing; known: what the open found at the
// descriptor, when it looked (else null, and it is looked at now).
void RegisterStream(FILE* file, const char* path, const char* mode, bool tracked, const struct stat* known = nullptr);
// Records the path of a stream opened for reading, which its failed reads
// name (forgotten at its close).
void RegisterReadStream(FILE* file, const char* path);
// The record of a stream (null for one the layer did not open for writing).
StreamRecord* StreamRecordOf(FILE* file);
// Its path, for a call that names it only when it fails ("" for another
// stream).
const char* StreamPathName(FILE* file);
// The streams open below a renamed folder follow it.
void MoveStreamsBelow(const char* from, const char* to);
// Closes a stream with its record (so that no later stream at the same
// address is taken for it): checked, a write-side call (see StoreClose);
// else only dropped.
int CloseStream(FILE* file, bool checked);
// Puts the stream at offset: 1, or 0.
int SeekTo(FILE* file, int64_t offset);
// The stream's own descriptor when what the file holds can be read and told
// through it directly (nothing buffered for writing is pending), else -1.
int DirectDescriptor(FILE* file);

}  // namespace change_internal
